#pragma once
// ToolOptions: the option record of one downstream tool (the classifier utility, the association
// search, the visualisers). It holds one mapping slot per input the tool requires and defines how
// the rest of the program reads and writes a record without knowing its tool: the option string
// (every option as "key:value" followed by a separator), the mapping string (the slot names
// joined by the separator), the tool's input file, and the tool's name.
//
// A record is built empty and given its defaults by `Init`; a derived `Init` on a live record
// resets the options and keeps the mapped columns. Records own all their texts; `table` is
// borrowed.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "client/VdTableDescript.h"

namespace tooloptions {

using client::DvTypeCompat;

// The column-type sets of the requirement tables: a mask over data-library type numbers and a
// type number. Constants, so the console programs see the same sets as the main window.
inline constexpr DvTypeCompat dt_int{0x7, 0};
inline constexpr DvTypeCompat dt_number{0x107, 1};
inline constexpr DvTypeCompat dt_anything{0x1FF, 13};
inline constexpr DvTypeCompat dt_anything_but_date{0x213F, 13};
inline constexpr DvTypeCompat dt_bin_or_string{0x138, 13};
inline constexpr DvTypeCompat dt_string{0x38, 13};
inline constexpr DvTypeCompat dt_number_not_bin{0x7, 1};
inline constexpr DvTypeCompat dt_bin{0x100, 8};

/// True when a column of compatibility `column` may serve an input accepting `types`.
[[nodiscard]] constexpr bool acceptsColumn(const DvTypeCompat& types, const DvTypeCompat& column) {
  return column.dv_type >= 0 && column.dv_type < 14 && ((types.mask >> column.dv_type) & 1U) != 0;
}

/// One input of a tool. Labels of optional inputs begin with "*".
struct requirement {
  const char* label;
  bool required;
  const DvTypeCompat* types;
};

class ToolOptions {
 public:
  virtual ~ToolOptions() = default;

  /// One slot per input; a slot holds the mapped column's name or nothing.
  std::vector<std::optional<std::string>> mappings;
  /// The table whose columns the slots name; borrowed, may be null.
  const client::VdTable* table = nullptr;
  /// Path of the tool's data and schema files without their extensions.
  std::optional<std::string> data_name;
  std::int32_t mapping_count = 0;
  /// The table the tool's results refer to, when a destination panel sets one.
  std::optional<std::string> table_name;

  virtual int ChangeMapping() { return 1; }
  virtual int ChangeOptions() { return 1; }
  /// Writes the tool's input file body; non-zero on success. A refused mapping or a failed
  /// write is reported and gives 0.
  virtual int WriteOptions(std::ostream& /*out*/) { return 1; }
  [[nodiscard]] virtual std::string GetOptions(char /*separator*/) const { return {}; }
  virtual void SetOptions(std::string_view /*options*/, char /*separator*/) {}
  [[nodiscard]] virtual std::string GetMappings(char separator) const;
  /// Replaces every slot by the pieces of `text` (none: no pieces), then pads with unmapped
  /// slots up to `mapping_count`.
  virtual void SetMappings(std::optional<std::string_view> text, char separator);
  [[nodiscard]] virtual const char* GetToolName() const { return ""; }
  /// An error text for mapping `column` to `slot`, or null when the mapping is acceptable.
  [[nodiscard]] virtual const char* CheckMapping(int /*slot*/,
                                                 const client::VdTable_column& /*column*/) const {
    return nullptr;
  }
  virtual void Init();

 protected:
  /// Sets `mapping_count` and appends unmapped slots up to it; present slots stay.
  void growSlots(std::int32_t count);
  /// The column name in `slot`, or null when the slot is unmapped or missing.
  [[nodiscard]] const std::string* slot(std::size_t index) const;
};

// Session-list forms of option and mapping strings.

struct OptionItem {
  std::string_view key;
  std::string_view value;
  /// The text after the item's separator; none when the value ran to the end.
  std::optional<std::string_view> rest;
};

/// Cuts the first item off `text`: the key up to the first colon, the value up to the next
/// separator. None when `text` holds no colon.
[[nodiscard]] std::optional<OptionItem> split_options_string(std::string_view text, char separator);

/// Calls `onItem(key, value)` for each item of an option string, in order, until the text ends
/// or holds no further colon.
template <class F>
void forEachOption(std::string_view text, char separator, F&& onItem) {
  std::optional<std::string_view> rest = text;
  while (rest) {
    std::optional<OptionItem> item = split_options_string(*rest, separator);
    if (!item) break;
    onItem(item->key, item->value);
    rest = item->rest;
  }
}

/// A text in the session file quoting: in double quotes, with the double quote and backslash
/// escaped, a newline as \n and other non-printable bytes as three octal digits.
[[nodiscard]] std::string sessionQuote(std::string_view text);

/// The options as a session list: each "key:value" quoted, joined by ", ".
[[nodiscard]] std::string convert_option_string_to_comma_list(std::string_view options,
                                                              char separator);
/// The mapping pieces as a session list: each quoted (an empty piece as ""), joined by ", ".
[[nodiscard]] std::string convert_mapping_string_to_comma_list(
    std::optional<std::string_view> mappings, char separator);
/// One entry per piece of the mapping string; no text gives no entries.
[[nodiscard]] std::vector<std::string> convert_mapping_string_to_vector(
    std::optional<std::string_view> mappings, char separator);
/// The items joined by the separator, none after the last.
[[nodiscard]] std::string convert_list_to_options_string(const std::vector<std::string>& items,
                                                         char separator);

}  // namespace tooloptions
