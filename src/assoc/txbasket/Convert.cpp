// Record conversion: see Convert.h.

#include "assoc/txbasket/Convert.h"

#include <string>

#include "assoc/txbasket/Fields.h"

namespace txbasket {

namespace {

// Both conversions pull records until the source ends, extract fields, turn them into item ids and
// hand the ids to the writer, whose flush() closes a transaction. They differ in what closes one:
// a change of transaction id, or the end of each record. The count check runs last, so its error
// comes after the output has been written.
base::Result<std::uint64_t> checkCount(std::uint64_t records) {
  if (records < 3) return base::fail("Number of records must be > 2\n");
  return records;
}

}  // namespace

base::Result<std::uint64_t> convertOnePerRecord(const Format1& format, RecordSource& source,
                                                ItemTable& items, TransactionWriter& out) {
  const std::string itemPattern = missingPattern(format.item, true);
  // Starts as NUL bytes of the id's full length. A first record with any other id triggers a
  // flush, which writes nothing because no ids are pending.
  std::string previous(static_cast<std::size_t>(format.txId.total), '\0');
  std::string current, item, description;
  std::uint64_t records = 0;
  for (;;) {
    auto record = source.next();
    if (!record) return record.error();
    if (!*record) break;
    ++records;
    rawText(*record, format.txId, current);
    fieldText(*record, format.item, true, item);
    const bool missing = isMissing(item, itemPattern);
    if (format.hasDescription) fieldText(*record, format.description, true, description);
    std::uint32_t id = 0;
    if (!missing) {
      auto got = items.insert(item, {}, format.hasDescription, description);
      if (!got) return got.error();
      id = *got;
    }
    // The change is handled before the item is added, so the new item lands in the new
    // transaction. A record with a missing item still ends the previous transaction. Only
    // neighbouring records are compared, so an id that returns later starts another transaction.
    if (current != previous) {
      if (auto s = out.flush(); !s) return s.error();
      previous.swap(current);
    }
    if (!missing) out.add(id);
  }
  // The loop flushes only when the id changes, so the last transaction is still pending here.
  if (auto s = out.flush(); !s) return s.error();
  return checkCount(records);
}

base::Result<std::uint64_t> convertOnePerColumn(const Format2& format, RecordSource& source,
                                                ItemTable& items, TransactionWriter& out,
                                                const BinSettings& settings) {
  std::vector<std::string> patterns;
  for (const ColumnItem& item : format.items)
    patterns.push_back(missingPattern(item.field, item.maxBins == 0));
  std::vector<Bins> bins(format.items.size());
  // Must run before the loop: it rewinds the source after sampling, and bin items get their ids
  // ahead of the categorical ones.
  if (format.maxBins > 0) {
    auto made = makeBins(format, source, items, settings);
    if (!made) return made.error();
    bins = std::move(made.value());
  }
  std::string text, key;
  std::uint64_t records = 0;
  for (;;) {
    auto record = source.next();
    if (!record) return record.error();
    if (!*record) break;
    ++records;
    for (std::size_t c = 0; c < format.items.size(); ++c) {
      const ColumnItem& item = format.items[c];
      const bool numeric = item.maxBins > 0;
      fieldText(*record, item.field, !numeric, text);
      if (isMissing(text, patterns[c])) continue;
      if (numeric) {
        out.add(bins[c].idOf(numericValue(text)));
        continue;
      }
      // The column name keeps equal texts in different columns apart, as in "hat=red" and
      // "coat=red".
      key.assign(item.name).append("=").append(text);
      auto id = items.insert(key, {});
      if (!id) return id.error();
      out.add(*id);
    }
    // A record whose fields are all missing writes no transaction but still counts as read.
    if (auto s = out.flush(); !s) return s.error();
  }
  return checkCount(records);
}

}  // namespace txbasket
