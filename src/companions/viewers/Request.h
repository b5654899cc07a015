#pragma once
// The drill-through request a viewer sends back: the filter that picks the chosen rows out of
// the data the viewer shows, and the request text around it,
//
//     history { SESSION } drillThru [dataOnly] "FILTER"
//
// where SESSION is the history section of the data's schema. The filter is in the printed form
// of column expressions (docs/expressions.md): one test per column the view keys its rows by,
// a bin compared by its label text, an array index by its enumeration's name (the `_k` name),
// a real by the shortest digits that read back to it. The tests of a row are joined by "&&" and
// the rows by "||", a test that several rows share written once in front of them, so that the
// filter of a large selection stays within what the session grammar reads as one string.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "companions/viewers/ViewData.h"

namespace viewers {

/// One chosen value: a row and the element of its arrays that the sliders showed.
struct Pick {
  std::size_t row = 0;
  std::vector<int> sliders;  // a position per slider index, as `sliderIndexes` orders them
  std::vector<int> columns;  // the columns that pick the row; empty: the selection's
};

struct Selection {
  std::vector<int> columns;                // the columns whose values pick the rows
  std::vector<std::string> sliderIndexes;  // the array indexes the sliders step through
  std::vector<Pick> picks;
};

/// A column name as the expression grammar reads it: between back quotes, escaped.
[[nodiscard]] std::string expressionName(std::string_view name);
/// A text constant between double quotes, escaped.
[[nodiscard]] std::string expressionText(std::string_view text);

/// The filter of `selection` over `data`; an error when nothing is chosen, no column of the
/// selection can be compared, or the filter is longer than a request can carry.
[[nodiscard]] base::Result<std::string> selectionFilter(const ViewData& data,
                                                        const Selection& selection);

/// The request text for `filter`; an error when the data has no history section.
[[nodiscard]] base::Result<std::string> requestText(const ViewData& data, std::string_view filter,
                                                    bool dataOnly);

/// Writes `text` to a new file of mode 0600 in a directory of the process's own (mode 0700,
/// under the temporary directory), and gives the file's path. The receiver deletes the file;
/// the directory stays and takes the process's later requests.
[[nodiscard]] base::Result<std::string> writeRequestFile(std::string_view text);

}  // namespace viewers
