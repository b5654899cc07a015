/*
 * Converts option and mapping records to and from separator-joined strings, and those strings to
 * the quoted lists of the session file. Options are cut item by item through split_options_string,
 * mappings piece by piece through convert_mapping_string_to_vector, which SetMappings uses as
 * well. An empty mapping piece stands for an unmapped slot in both directions, which keeps the
 * later slots in their positions.
 */
#include "tooloptions/ToolOptions.h"

#include <fmt/format.h>

#include <cstdlib>

#include "tooloptions/OptionTable.h"

namespace tooloptions {

// An unmapped slot still gets its separator: slots a, none, b with ';' give "a;;b", which
// SetMappings reads back as the same three slots.
std::string ToolOptions::GetMappings(char separator) const {
  std::string out;
  for (std::size_t i = 0; i < mappings.size(); ++i) {
    if (i > 0) out += separator;
    if (mappings[i]) out += *mappings[i];
  }
  return out;
}

void ToolOptions::SetMappings(std::optional<std::string_view> text, char separator) {
  mappings.clear();
  if (text) {
    for (const std::string& piece : convert_mapping_string_to_vector(text, separator))
      mappings.push_back(piece.empty() ? std::nullopt : std::optional<std::string>(piece));
  }
  // Pieces beyond mapping_count are kept; this only pads. The max with 0 stops a negative count
  // from turning into a huge unsigned size.
  while (mappings.size() < static_cast<std::size_t>(std::max(mapping_count, 0)))
    mappings.emplace_back();
}

// Leaves mappings and table_name as they are, so a record that is initialised again keeps its
// mapped columns.
void ToolOptions::Init() {
  table = nullptr;
  data_name.reset();
  mapping_count = 0;
}

void ToolOptions::growSlots(std::int32_t count) {
  mapping_count = count;
  while (mappings.size() < static_cast<std::size_t>(count)) mappings.emplace_back();
}

// The pointer refers into mappings and is valid only until that vector or the slot changes.
const std::string* ToolOptions::slot(std::size_t index) const {
  if (index >= mappings.size() || !mappings[index]) return nullptr;
  return &*mappings[index];
}

// Only the first colon splits, so with ';' the text "a:b:c;d:1" gives key "a", value "b:c" and
// rest "d:1". The views point into the caller's text, which must outlive the item. A trailing
// separator gives an empty rest, not a missing one.
std::optional<OptionItem> split_options_string(std::string_view text, char separator) {
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  OptionItem item;
  item.key = text.substr(0, colon);
  std::string_view after = text.substr(colon + 1);
  std::size_t end = after.find(separator);
  if (end == std::string_view::npos) {
    item.value = after;
  } else {
    item.value = after.substr(0, end);
    item.rest = after.substr(end + 1);
  }
  return item;
}

std::string sessionQuote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if (c == '"')
      out += "\\\"";
    else if (c == '\\')
      out += "\\\\";
    else if (byte >= 32 && byte <= 126)
      out += c;
    else if (c == '\n')
      out += "\\n";
    else
      out += fmt::format("\\{:03o}", byte);
  }
  out += '"';
  return out;
}

std::string convert_option_string_to_comma_list(std::string_view options, char separator) {
  std::string out;
  std::optional<std::string_view> rest = options;
  while (rest) {
    std::optional<OptionItem> item = split_options_string(*rest, separator);
    if (!item) break;
    std::string text(item->key);
    text += ':';
    text += item->value;
    out += sessionQuote(text);
    rest = item->rest;
    // Only an item that follows gets a comma, so the list always reads back.
    if (rest && rest->find(':') != std::string_view::npos) out += ", ";
  }
  return out;
}

std::string convert_mapping_string_to_comma_list(std::optional<std::string_view> mappings,
                                                 char separator) {
  std::string out;
  std::vector<std::string> pieces = convert_mapping_string_to_vector(mappings, separator);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) out += ", ";
    out += sessionQuote(pieces[i]);
  }
  return out;
}

// N separators give N + 1 pieces, so an empty text yields one empty piece, whereas an absent text
// yields none.
std::vector<std::string> convert_mapping_string_to_vector(std::optional<std::string_view> mappings,
                                                          char separator) {
  std::vector<std::string> out;
  if (!mappings) return out;
  std::string_view rest = *mappings;
  for (;;) {
    std::size_t end = rest.find(separator);
    out.emplace_back(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return out;
}

std::string convert_list_to_options_string(const std::vector<std::string>& items, char separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += separator;
    out += items[i];
  }
  return out;
}

// The g format keeps six significant digits: 0.5 stays "0.5", but 1234567 becomes "1.23457e+06".
std::string formatNumber(double value) { return fmt::format("{:g}", value); }

// The copy supplies the terminating null that strtol needs and a view lacks. Text without leading
// digits gives 0, and "12abc" gives 12.
long readInteger(std::string_view text) {
  std::string copy(text);
  return std::strtol(copy.c_str(), nullptr, 10);
}

double readReal(std::string_view text) {
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

}  // namespace tooloptions
