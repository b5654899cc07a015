#pragma once
// Messages between the client and the mining server: one value type for every kind, the body
// encoder and decoder, builders for what the client sends and checked readers for what it gets.
//
// A body is the 16-byte common head (tag, fixed size, data slot, variable length), the kind's
// own fixed fields and the variable part. `Message` keeps the tag, the fixed fields after the
// head and the variable part as bytes; every field is read and written through BeReader and
// BeWriter, never by casting memory. The data slot carries no meaning on the wire and is sent as
// zero.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace client {

/// The message kinds by tag.
enum MsgTag : std::int32_t {
  kDbmsLogin = 2,
  kErrorMsg = 3,
  kSchemaMsg = 4,
  kFileReceived = 5,
  kFileListRequest = 7,
  kFileList = 8,
  kSchemaRequest = 9,
  kAck = 10,
  kFileChunk = 11,
  kDbmsListRequest = 12,
  kDbmsList = 13,
  kDatabaseList = 14,
  kDatabaseSelect = 15,
  kTableList = 16,
  kUtilityOutput = 17,
  kResultFilesFollow = 18,
  kResultFileList = 19,
  kStopOtherServer = 21,
  kLockRequest = 22,
};

/// The kind of a transferred file.
enum class FileTransmitType : std::int32_t { job = 0, data = 1 };

/// Position of a chunk in its file.
enum ChunkPosition : std::int32_t {
  kChunkMiddle = 0,
  kChunkLast = 1,
  kChunkFirst = 2,
  kChunkOnly = 3
};

inline constexpr std::size_t kMessageHead = 16;

struct Message {
  std::int32_t tag = 0;
  std::vector<std::uint8_t> fields;  // fixed part after the common head
  std::vector<std::uint8_t> data;    // variable part

  [[nodiscard]] std::int32_t fixedSize() const {
    return static_cast<std::int32_t>(kMessageHead + fields.size());
  }
  /// The 32-bit field at `offset` of the body (16 or more); 0 when the fixed part is shorter.
  [[nodiscard]] std::int32_t field(std::size_t offset) const;
  /// The variable part up to its first zero byte (all of it when it has none).
  [[nodiscard]] std::string_view text() const;
};

/// A message of `tag` with 32-bit fixed fields and a variable part.
[[nodiscard]] Message makeMessage(std::int32_t tag, std::initializer_list<std::int32_t> fields = {},
                                  std::span<const std::uint8_t> data = {});
/// The same with a text and its terminator as the variable part.
[[nodiscard]] Message makeTextMessage(std::int32_t tag, std::initializer_list<std::int32_t> fields,
                                      std::string_view text);

/// The wire body of a message.
[[nodiscard]] std::vector<std::uint8_t> encodeBody(const Message& message);
/// Decodes a body; fails when its two sizes are negative, too small or do not add up to the
/// body's length.
[[nodiscard]] base::Result<Message> decodeBody(std::span<const std::uint8_t> body);

/// DBMS type code of a vendor: 2 "informix", 1 "sybase" (any case), else 0.
[[nodiscard]] std::int32_t dbmsTypeCode(std::string_view vendor);
/// The DBMS login: the string list login, password, DBMS name.
[[nodiscard]] Message makeDbmsLogin(std::string_view vendor, std::string_view login,
                                    std::string_view password, std::string_view name);

/// An error message (tag 3).
struct ServerError {
  std::int32_t severity = 0;
  std::string text;
};
[[nodiscard]] ServerError readServerError(const Message& message);

/// One DBMS of a DBMS list (tag 13).
struct DbmsRecord {
  std::string name;
  std::string vendor;
};
/// The records of a DBMS list; fails when the count does not fit the variable part.
[[nodiscard]] base::Result<std::vector<DbmsRecord>> readDbmsList(const Message& message);

/// One column record of a schema message.
struct SchemaColumn {
  std::int32_t mask = 0;
  std::int32_t dvType = 0;
  std::string name;
  std::string dbmsTypeName;
};
/// A schema message (tag 4), checked against its body.
struct SchemaReply {
  std::vector<SchemaColumn> columns;
  std::vector<std::string> strings;  // the whole string list
  std::int32_t schemaTextIndex = -1;
  std::int32_t firstClassIndex = 0;
  std::int32_t classCount = 0;
  std::int32_t targetIndex = -1;
  std::int32_t extra1 = 0;
  std::int32_t extra2 = 0;
  /// The string at `index`, or none when it is -1 or outside the list.
  [[nodiscard]] std::optional<std::string> string(std::int32_t index) const;
};
[[nodiscard]] base::Result<SchemaReply> readSchemaReply(const Message& message);

/// The strings of a message whose variable part is a string list (tags 8, 14, 16, 19).
[[nodiscard]] std::vector<std::string> readStringList(const Message& message);

}  // namespace client
