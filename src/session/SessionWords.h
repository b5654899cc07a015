#pragma once
// The words of session text that stand for values: column types, aggregations, row
// aggregations, binning algorithms and date units, classifier modes and inducers. One table
// each, read by the writer and the reader alike, so what is written always reads back.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/VdTableDescript.h"
#include "history/TableOp.h"

namespace session {

/// The word the writer uses for a column type ("unknown_type" for a value outside the enum).
[[nodiscard]] std::string_view typeWord(client::ColumnType type);
/// The column type of a word in a type position, older synonyms included; none for a word that
/// names no type there ("date" and "unsupported" among them).
[[nodiscard]] std::optional<client::ColumnType> typeOfWord(std::string_view word);
/// The data-library type a change of type to `type` records (a bin gives 12, no library type).
[[nodiscard]] std::int32_t dataTypeOf(client::ColumnType type);

[[nodiscard]] std::string_view aggregationWord(history::aggregation_ops op);
[[nodiscard]] std::optional<history::aggregation_ops> aggregationOfWord(std::string_view word);

/// The row aggregation words in flag order: sum 1, avg 2, min 4, max 8, count 16.
inline constexpr std::string_view kRowAggregationWords[] = {"sum", "avg", "min", "max", "count"};
/// The flags of a row aggregation word; "none" means count.
[[nodiscard]] std::optional<history::row_aggregations> rowAggregationOfWord(std::string_view word);

/// Automatic binning: 0 entropy, 1 uniform range, 2 uniform weight ("uniform" reads as 1).
[[nodiscard]] std::string_view algorithmWord(std::int32_t algorithm);
[[nodiscard]] std::optional<std::int32_t> algorithmOfWord(std::string_view word);

/// Date units of evenly spaced bins, 0 none to 7 seconds.
[[nodiscard]] std::string_view unitWord(std::int32_t unit);
[[nodiscard]] std::optional<std::int32_t> unitOfWord(std::string_view word);

/// The classifier mode word the writer uses for `mode`, and the mode a word reads as.
[[nodiscard]] std::string_view classifyModeWord(std::int32_t mode);
[[nodiscard]] std::optional<std::int32_t> classifyModeOfWord(std::string_view word);
/// The inducer word of `algorithm` (empty for a value without one), and the reverse.
[[nodiscard]] std::string_view inducerWord(std::int32_t algorithm);
[[nodiscard]] std::optional<std::int32_t> inducerOfWord(std::string_view word);

/// The DBMS vendors that are keywords of session text, spelled as the keywords are.
inline constexpr std::string_view kVendorKeywords[] = {"Oracle", "Informix", "Sybase"};
/// The keyword spelling of a vendor that names one without regard to case, or none.
[[nodiscard]] std::optional<std::string_view> vendorKeyword(std::string_view vendor);

/// A real with its decimal point shown and six significant digits, so it reads as a real.
[[nodiscard]] std::string sessionReal(double value);

}  // namespace session
