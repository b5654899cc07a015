// key K c = bin a thresholds ( t1, ..., tn );   key c = bin a start S end E binsize B labels {...};
// Adds c, the bin number of each value counted from 0, the number of its label. A bin includes
// its upper threshold: bin i holds t(i) < v <= t(i+1), bin 0 everything up to t1 and bin n
// everything above tn. An even binning comes as thresholds from its start (see Job.h), so its
// first bin holds the values at or below the start, and its last those above the bound that
// first reaches the end. A null stays null. Dates are binned the same way by date thresholds.

#include <algorithm>
#include <cstring>

#include "companions/ferrant/Statements.h"
#include "datalib/types/DvDateTimeType.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

/// Dates against date thresholds, compared as the date type's seconds.
base::Status binDates(const BinColumn& bin, const RowColumn& source, RowSet& rows) {
  if (!source.type->isExactly<DvDateTimeType>())
    return base::fail(fmt::format("bin: \"{}\" is not a date", bin.source));
  DvPtr<DvDataType> type = typeOfWord("int");
  auto values = dvMake<DvDataColumnStorage>(type.get(), rows.rows + 1);
  values->setCount(rows.rows);
  auto* out = static_cast<std::int32_t*>(values->base());
  for (std::uint32_t r = 0; r < rows.rows; ++r) {
    const void* v = source.at(r);
    if (source.type->isNull(v)) {
      type->setNull(&out[r]);
      continue;
    }
    std::int64_t seconds;
    std::memcpy(&seconds, v, sizeof seconds);
    out[r] = static_cast<std::int32_t>(
        std::lower_bound(bin.dateThresholds.begin(), bin.dateThresholds.end(), seconds) -
        bin.dateThresholds.begin());
  }
  placeColumn(rows, {DvName(std::string_view(bin.name)), type, values, bin.labels});
  return {};
}

}  // namespace

base::Status applyStatement(const BinColumn& bin, RowSet& rows) {
  int at = rows.find(bin.source);
  if (at < 0) return base::fail(fmt::format("bin: no column \"{}\"", bin.source));
  const RowColumn& source = rows.columns[static_cast<std::size_t>(at)];
  if (bin.dates) return binDates(bin, source, rows);
  if (!source.type->supportsDoubleValue())
    return base::fail(fmt::format("bin: \"{}\" is not a number", bin.source));
  DvPtr<DvDataType> type = typeOfWord("int");
  auto values = dvMake<DvDataColumnStorage>(type.get(), rows.rows + 1);
  values->setCount(rows.rows);
  auto* out = static_cast<std::int32_t*>(values->base());
  for (std::uint32_t r = 0; r < rows.rows; ++r) {
    const void* v = source.at(r);
    if (source.type->isNull(v)) {
      type->setNull(&out[r]);
      continue;
    }
    double d = source.type->doubleValue(v);
    out[r] = static_cast<std::int32_t>(
        std::lower_bound(bin.thresholds.begin(), bin.thresholds.end(), d) - bin.thresholds.begin());
  }
  placeColumn(rows, {DvName(std::string_view(bin.name)), type, values, bin.labels});
  return {};
}

}  // namespace ferrant
