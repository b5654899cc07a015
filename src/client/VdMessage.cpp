#include "client/VdMessage.h"

#include <strings.h>

#include <cstring>

#include "base/BigEndian.h"
#include "client/VdStringBlob.h"

namespace client {

std::int32_t Message::field(std::size_t offset) const {
  if (offset < kMessageHead || offset + 4 > kMessageHead + fields.size()) return 0;
  return static_cast<std::int32_t>(
      base::loadBig<std::uint32_t>(fields.data() + offset - kMessageHead));
}

std::string_view Message::text() const {
  if (data.empty()) return {};
  const char* begin = reinterpret_cast<const char*>(data.data());
  const void* end = std::memchr(begin, '\0', data.size());
  return {begin,
          end ? static_cast<std::size_t>(static_cast<const char*>(end) - begin) : data.size()};
}

Message makeMessage(std::int32_t tag, std::initializer_list<std::int32_t> fields,
                    std::span<const std::uint8_t> data) {
  base::BeWriter w;
  for (std::int32_t f : fields) w.i32(f);
  return Message{tag, w.take(), {data.begin(), data.end()}};
}

Message makeTextMessage(std::int32_t tag, std::initializer_list<std::int32_t> fields,
                        std::string_view text) {
  Message m = makeMessage(tag, fields);
  m.data.assign(text.begin(), text.end());
  m.data.push_back(0);
  return m;
}

std::vector<std::uint8_t> encodeBody(const Message& message) {
  base::BeWriter w;
  w.i32(message.tag);
  w.i32(message.fixedSize());
  w.i32(0);
  w.i32(static_cast<std::int32_t>(message.data.size()));
  w.bytes(message.fields);
  w.bytes(message.data);
  return w.take();
}

base::Result<Message> decodeBody(std::span<const std::uint8_t> body) {
  base::BeReader r(body);
  Message m;
  m.tag = r.i32();
  std::int32_t fixedSize = r.i32();
  r.skip(4);
  std::int32_t varLength = r.i32();
  if (!r.ok() || fixedSize < static_cast<std::int32_t>(kMessageHead) || varLength < 0 ||
      static_cast<std::uint64_t>(fixedSize) + static_cast<std::uint64_t>(varLength) != body.size())
    return base::fail("corrupt message body");
  auto fields = r.bytes(static_cast<std::uint64_t>(fixedSize) - kMessageHead);
  auto data = r.bytes(static_cast<std::uint64_t>(varLength));
  m.fields.assign(fields.begin(), fields.end());
  m.data.assign(data.begin(), data.end());
  return m;
}

std::int32_t dbmsTypeCode(std::string_view vendor) {
  auto is = [&](const char* name) {
    return vendor.size() == std::strlen(name) &&
           strncasecmp(vendor.data(), name, vendor.size()) == 0;
  };
  if (is("informix")) return 2;
  if (is("sybase")) return 1;
  return 0;
}

Message makeDbmsLogin(std::string_view vendor, std::string_view login, std::string_view password,
                      std::string_view name) {
  StringBlob list;
  list.addString(login);
  list.addString(password);
  list.addString(name);
  return makeMessage(kDbmsLogin, {dbmsTypeCode(vendor)}, list.serialize());
}

ServerError readServerError(const Message& message) {
  return {message.field(16), std::string(message.text())};
}

namespace {
std::string boundedText(std::span<const std::uint8_t> bytes) {
  const char* begin = reinterpret_cast<const char*>(bytes.data());
  const void* end = std::memchr(begin, '\0', bytes.size());
  return std::string(begin, end ? static_cast<const char*>(end) - begin : bytes.size());
}
}  // namespace

base::Result<std::vector<DbmsRecord>> readDbmsList(const Message& message) {
  std::int32_t count = message.field(16);
  base::BeReader r(message.data);
  if (count < 0 || !r.has(static_cast<std::uint64_t>(count), 128))
    return base::fail("DBMS list holds fewer records than it announces");
  std::vector<DbmsRecord> out;
  for (std::int32_t i = 0; i < count; ++i) {
    DbmsRecord record;
    record.name = boundedText(r.bytes(64));
    record.vendor = boundedText(r.bytes(64));
    out.push_back(std::move(record));
  }
  return out;
}

std::optional<std::string> SchemaReply::string(std::int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= strings.size()) return std::nullopt;
  return strings[static_cast<std::size_t>(index)];
}

base::Result<SchemaReply> readSchemaReply(const Message& message) {
  if (message.fixedSize() < 52) return base::fail("schema message too short");
  SchemaReply out;
  std::int32_t count = message.field(20);
  out.schemaTextIndex = message.field(24);
  out.firstClassIndex = message.field(28);
  out.classCount = message.field(32);
  out.targetIndex = message.field(36);
  out.extra1 = message.field(40);
  out.extra2 = message.field(44);
  std::int32_t listOffset = message.field(48);
  base::BeReader records(message.data);
  if (count < 0 || !records.has(static_cast<std::uint64_t>(count), 12))
    return base::fail("schema message holds fewer columns than it announces");
  if (listOffset < 0 || static_cast<std::size_t>(listOffset) > message.data.size() ||
      static_cast<std::uint64_t>(count) * 12 > static_cast<std::uint64_t>(listOffset))
    return base::fail("schema message string list lies outside the message");
  std::span<const std::uint8_t> list(message.data);
  out.strings = StringBlob::strings(list.subspan(static_cast<std::size_t>(listOffset)));
  for (std::int32_t i = 0; i < count; ++i) {
    SchemaColumn column;
    column.mask = records.i32();
    column.dvType = records.i32();
    records.skip(4);
    column.name = out.string(2 * i).value_or("");
    column.dbmsTypeName = out.string(2 * i + 1).value_or("");
    out.columns.push_back(std::move(column));
  }
  return out;
}

std::vector<std::string> readStringList(const Message& message) {
  return StringBlob::strings(message.data);
}

}  // namespace client
