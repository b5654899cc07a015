// The parts of automatic binning that need no server: which columns qualify, their new names,
// the midpoint thresholds and the reading of a discretisation result.

#include "jobs/AutoBin.h"

#include <fmt/format.h>

#include <cstdlib>

#include "base/Messages.h"
#include "config/BinListParse.h"

namespace jobs {

bool IsNumberType(const client::VdTable_column& column) {
  return !column.hasDims() && column.compat.dv_type >= 0 && column.compat.dv_type <= 2;
}

std::string GetUniqueBinnedName(std::string_view column, const client::VdTable& table) {
  auto taken = [&](const std::string& name) {
    for (const client::VdTable_column& c : table.columns)
      if (c.name == name) return true;
    return false;
  };
  std::string name = fmt::format("{}_bin", column);
  for (int n = 1; taken(name); ++n) name = fmt::format("{}_bin{}", column, n);
  return name;
}

std::optional<std::string> GetDistinctValues(const std::vector<SummaryRow>& summary,
                                             std::string_view column, std::int32_t& count,
                                             std::uint8_t& single_value) {
  single_value = 0;
  count = 0;
  const SummaryRow* row = nullptr;
  for (const SummaryRow& r : summary)
    if (r.column_name == column) {
      row = &r;
      break;
    }
  if (!row) {
    reportError(
        fmt::format("Error: Could not obtain distinct values for the column \"{}\".", column));
    return std::nullopt;
  }
  // The null value, listed first when the column has one, is no value to bin at.
  const std::size_t first = row->firstValue();
  count = static_cast<std::int32_t>(row->values.size() - first);
  if (count == 0) return std::nullopt;
  if (count == 1) {
    single_value = 1;
    return std::nullopt;
  }
  std::string list;
  for (std::size_t i = first; i + 1 < row->values.size(); ++i) {
    double mid = (std::atof(row->values[i].c_str()) + std::atof(row->values[i + 1].c_str())) / 2;
    if (!list.empty()) list += ", ";
    list += config::BinListParse::formatReal(mid);
  }
  config::BinListParse parser;
  if (!parser.parseString(list)) {
    count = 0;
    return std::nullopt;
  }
  return parser.numberText;
}

void applyDiscretisation(std::string_view results, std::vector<history::BinningDescript>& bins) {
  while (!results.empty()) {
    std::size_t end = results.find('\n');
    std::string_view line = results.substr(0, end);
    results = end == std::string_view::npos ? std::string_view() : results.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t colon = line.rfind(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon);
    std::string_view list = line.substr(colon + 1);
    while (!list.empty() && (list.front() == ' ' || list.front() == '\t')) list.remove_prefix(1);
    for (history::BinningDescript& bin : bins) {
      if (bin.method == 0 || bin.old_col_name != name) continue;
      bin.auto_thresholds = std::string(list);
      break;
    }
  }
  // A column without a cut point stays as it is: a step without thresholds could not be run
  // again, and every later run of the session would fail on it.
  std::string unbinned;
  int count = 0;
  for (history::BinningDescript& bin : bins) {
    if (!bin.foundNoCutPoint()) continue;
    bin.method = 0;
    bin.auto_thresholds = std::string();
    unbinned += fmt::format("{}\"{}\"", count++ ? ", " : "", bin.old_col_name.value_or(""));
  }
  if (count == 1)
    reportWarning(fmt::format(
        "Warning: No cut point was found for the column {}, so it is left unbinned.", unbinned));
  else if (count > 1)
    reportWarning(fmt::format(
        "Warning: No cut point was found for the columns {}, so they are left unbinned.",
        unbinned));
}

}  // namespace jobs
