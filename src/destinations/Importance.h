#pragma once
// Column importances, without widgets: the importance file that the mining utility writes for
// the runs that find important columns ("feature.fss" in the receipt directory), read into one
// value per column of a table, and the listing that the easy run shows.
//
// Each line of the file is a column name, a colon and a number; the name ends at the last colon
// (a name may hold colons) and lines of any length are read whole. A line without a colon, or
// naming no column, is skipped; a later line for the same column wins.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "client/VdTableDescript.h"
#include "tooloptions/ClassifyOptions.h"

namespace destinations {

/// The base of the file name the utility writes, and the file name.
inline constexpr const char* kImportanceBase = "feature";
inline constexpr const char* kImportanceFile = "feature.fss";

/// One value per column of `table` from the file's text; -1 where it gives none.
[[nodiscard]] std::vector<float> readImportances(std::string_view text,
                                                 const client::VdTable& table);

/// Reads and then removes `path`; the error names the file and the reason.
[[nodiscard]] base::Result<std::vector<float>> takeImportanceFile(const std::string& path,
                                                                  const client::VdTable& table);

/// The columns with a value, by ascending value, ties in table order: (column index, value).
[[nodiscard]] std::vector<std::pair<std::size_t, float>> importanceOrder(
    const std::vector<float>& values);

/// The easy run's message: the label, the numbered columns and the cumulative purity.
[[nodiscard]] std::string importanceListing(const std::string& label,
                                            const std::vector<float>& values,
                                            const client::VdTable& table);

/// Sets the classifier record for the easy run: mode 6, `count` columns, the file names, no
/// fixed columns and `label` when one is chosen.
void prepareEasyImportance(tooloptions::ClassifyOptions& record,
                           const std::optional<std::string>& label, int count);

/// A leading decimal integer of `text` (0 when it starts with none).
[[nodiscard]] int leadingNumber(std::string_view text);

}  // namespace destinations
