#pragma once
// The two conversions of `txbasket`: one item per record (consecutive records with equal
// transaction ids form one transaction) and one item per column (every record is one
// transaction; a categorical column gives the item "name=value", a numeric one its bin).

#include <cstdint>

#include "assoc/txbasket/Binning.h"
#include "assoc/txbasket/FormatFile.h"
#include "assoc/txbasket/ItemTable.h"
#include "assoc/txbasket/Records.h"
#include "base/Result.h"

namespace txbasket {

/// Converts every record; returns the number of records read. Fewer than 3 records is an error
/// (after the conversion, as the files show).
[[nodiscard]] base::Result<std::uint64_t> convertOnePerRecord(const Format1& format,
                                                              RecordSource& source,
                                                              ItemTable& items,
                                                              TransactionWriter& out);
[[nodiscard]] base::Result<std::uint64_t> convertOnePerColumn(const Format2& format,
                                                              RecordSource& source,
                                                              ItemTable& items,
                                                              TransactionWriter& out,
                                                              const BinSettings& settings);

}  // namespace txbasket
