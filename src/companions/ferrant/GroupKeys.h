#pragma once
// The group look-up of an aggregate: a row's key as bytes, an index of groups by those bytes,
// and the numbering of a stream's keys that a worker does ahead of the aggregate.
//
// The aggregate finds its groups by the bytes of their keys (appendKey), which a key's values
// give whatever their block. KeyNumbers, on a worker, numbers the keys it meets by cheaper
// codes of its own and hands the aggregate the bytes only of keys new to it, once each.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "companions/ferrant/Rows.h"

namespace ferrant {

/// Appends the bytes that identify a key value: a null marker, or the value's text (`text`) or
/// its raw bytes.
void appendKey(std::string& key, const DvDataType& type, bool text, const void* value);

/// Group numbers by the bytes of their keys: open addressing over one array of slots, the keys
/// kept one after another in one text, so a look-up compares a stored hash before any byte.
class GroupIndex {
 public:
  /// The hash that find() takes, never 0.
  static std::uint64_t hashOf(std::string_view key);
  /// The group of `key` (whose hashOf is `hash`), or `next` after adding it as that group.
  std::uint32_t find(std::string_view key, std::uint64_t hash, std::uint32_t next, bool& added);

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::size_t offset = 0;
    std::uint32_t length = 0, group = 0;
  };
  void grow();
  std::vector<Slot> slots_;
  std::string keys_;
  std::size_t count_ = 0;
};

/// Numbers the keys of the blocks of one stream in the order it first meets them.
///
/// A row's key is looked up by codes of fixed width, not by its bytes: a text column gives the
/// number of its text in a dictionary of this object's own, a column of any other type its raw
/// bytes. Within one block, equal addresses hold equal texts, and the texts of an interned type
/// (which the block alone holds while it lives, see TextTypes) have one address each; so a memo by
/// address spares measuring and hashing a text met before. A text stored in its column type's
/// table keeps its address for as long as the table lives, whatever blocks the table serves, so
/// its code is kept with the table's serial; any other address is remembered for its block alone.
/// Two codes may give one key (nulls of one type held in bytes that differ): each gets a number
/// of its own, and the aggregate, which finds groups by the bytes of keys, gives both one group.
class KeyNumbers {
 public:
  /// A key first met in a block: its first row, and its bytes in the block's `bytes`.
  struct Fresh {
    std::uint32_t row;
    std::uint64_t hash;  // GroupIndex::hashOf the bytes
    std::size_t offset, length;
  };

  /// `columns`: where the key columns are in the blocks of `header`; `texts`: for each, whether
  /// its values are texts (pointers to them). A block's columns have the header's widths.
  KeyNumbers(const RowSet& header, const std::vector<int>& columns, const std::vector<bool>& texts);

  /// Sets ids[r] to the number of the key of row r of `block`, and appends the keys met first
  /// in this block to `fresh` in the order of their rows, their bytes to `bytes`.
  void number(const RowSet& block, std::vector<std::uint32_t>& ids, std::vector<Fresh>& fresh,
              std::string& bytes);

  /// The bytes of the key of row `r`, into `key`.
  void keyOf(const RowSet& block, std::uint32_t r, std::string& key) const;

 private:
  /// Codes by the address of a text.
  class AddressMemo {
   public:
    /// Forgets every address.
    void clear();
    /// The code of `text`: found, or a place to store it that the caller fills.
    std::uint32_t* find(const char* text, bool& found);
    /// The code of `text` when it is known. Inline, as numberOf is: defined in GroupKeys.cpp
    /// for the loop of number(), their one caller.
    [[nodiscard]] inline const std::uint32_t* seek(const char* text) const;
    [[nodiscard]] std::uint32_t size() const { return count_; }

    std::uint64_t serial = 0;  // of the table whose texts it holds; 0 for none
    std::uint64_t used = 0;    // the block it last served

   private:
    struct Slot {
      const char* text;
      std::uint32_t code, round;  // a slot of another round is empty
    };
    void grow();
    std::vector<Slot> slots_;
    std::uint32_t round_ = 1, count_ = 0;  // round 0 marks a slot never used
    int shift_ = 64;
  };
  struct Column {
    int at;
    bool text;
    std::size_t offset, width;          // of its code in a row's codes
    GroupIndex dictionary;              // the codes of the texts met, by their bytes
    std::optional<std::uint32_t> null;  // the code of the null, once met
    std::uint32_t texts = 0;
    // The texts of the tables that a worker's blocks take turns with (see TextTypes).
    std::array<AddressMemo, TextTypes::kKept> memos;
    AddressMemo memo;  // the other texts of the block
  };
  /// The memo of the table with `serial`: its own, else the one longest unused, emptied.
  AddressMemo& memoOf(Column& column, std::uint64_t serial);
  /// The code of the text at `value`, of `type`.
  std::uint32_t textCode(Column& column, const DvDataType& type, const void* value);
  // kWords: the words of a row's codes where known when compiled (most keys take one), else 0.
  template <std::size_t kWords = 0>
  [[nodiscard]] std::uint64_t hashOfCodes(const std::uint64_t* codes) const;
  template <std::size_t kWords = 0>
  [[nodiscard]] bool sameCodes(const std::uint64_t* a, const std::uint64_t* b) const;
  /// The number of `codes`, or `count_` after giving it that number.
  template <std::size_t kWords>
  inline std::uint32_t numberOf(const std::uint64_t* codes, std::uint64_t hash, bool& added);
  /// Numbers the block's rows by their codes in codes_, calling met(r) for a key first met.
  template <std::size_t kWords, class Met>
  void numberRows(std::uint32_t rows, std::vector<std::uint32_t>& ids, Met met);
  void grow();

  std::vector<Column> columns_;
  std::size_t words_ = 0;              // of a row's codes
  std::vector<std::uint64_t> codes_;   // the codes of a block's rows, row-major
  std::vector<std::uint64_t> hashes_;  // of each row's codes
  // The keys met: slots of (a check from the hash, number + 1; 0 is empty), and the codes by
  // number. A key of one text column needs neither: its code is its number.
  struct Slot {
    std::uint32_t check = 0, number = 0;
  };
  std::vector<Slot> slots_;
  std::vector<std::uint64_t> known_;
  std::uint32_t count_ = 0;  // the numbers given
  std::size_t growAt_ = 0;   // the count at which the slots are made more
  int shift_ = 64;
  std::uint64_t blocks_ = 0;  // numbered so far
};

}  // namespace ferrant
