/*
 * Reads "name: number" lines into one float per table column, with -1 for a column that got no
 * line, and turns such values into a sorted order and a numbered listing. The easy search first
 * has its record prepared here, then its output file taken here, and the values that result go
 * into the listing. Nothing is kept between calls; the vector's index is the column's index in the
 * table.
 */
#include "destinations/Importance.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/Files.h"

namespace destinations {

std::vector<float> readImportances(std::string_view text, const client::VdTable& table) {
  std::vector<float> values(table.columns.size(), -1.0F);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline leaves the text empty, which ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    const std::size_t colon = line.rfind(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, colon);
    const std::string value(line.substr(colon + 1));
    // There is no early exit, so columns sharing a name all get the value. Text that is no number
    // reads as 0, which still counts as a value because importanceOrder() takes anything from 0
    // up.
    for (std::size_t i = 0; i < table.columns.size(); ++i)
      if (table.columns[i].name && *table.columns[i].name == name)
        values[i] = static_cast<float>(std::atof(value.c_str()));
  }
  return values;
}

base::Result<std::vector<float>> takeImportanceFile(const std::string& path,
                                                    const client::VdTable& table) {
  base::Result<std::string> text = base::readFile(path);
  if (!text) {
    // Saved at once, since building the message could change errno.
    const int error = errno;
    std::string message = fmt::format(
        "While retrieving column importances values,\nError opening input file \"{}\"", path);
    if (error != 0) message += fmt::format("\n     {}", std::strerror(error));
    return base::fail(message);
  }
  // Removed once read, so that a later search that writes no file is not answered with these
  // values.
  std::remove(path.c_str());
  return readImportances(*text, table);
}

std::vector<std::pair<std::size_t, float>> importanceOrder(const std::vector<float>& values) {
  std::vector<std::pair<std::size_t, float>> order;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] >= 0) order.emplace_back(i, values[i]);
  // Values {0.5, -1, 0.2, 0.5} give (2, 0.2), (0, 0.5), (3, 0.5).
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  return order;
}

std::string importanceListing(const std::string& label, const std::vector<float>& values,
                              const client::VdTable& table) {
  std::string text = fmt::format("Important columns for determining label: {}\n\n", label);
  double purity = 0;
  int number = 0;
  for (const auto& [column, value] : importanceOrder(values)) {
    text += fmt::format("{}. {}\n", ++number, table.columns[column].name.value_or(""));
    // The order ascends, so what remains is the largest value, or 0 when no column has one.
    purity = value;
  }
  return text + fmt::format("\nCumulative purity: {:g}", purity);
}

void prepareEasyImportance(tooloptions::ClassifyOptions& record,
                           const std::optional<std::string>& label, int count) {
  if (label) record.label = *label;
  record.flat_file = kImportanceBase;
  record.mode = 6;
  record.select_n = count;
  record.output_file = kImportanceFile;
  record.column_names.clear();
  record.column_bins.clear();
}

int leadingNumber(std::string_view text) {
  // atoi needs a terminated string, which a view does not promise.
  const std::string s(text);
  return std::atoi(s.c_str());
}

}  // namespace destinations
