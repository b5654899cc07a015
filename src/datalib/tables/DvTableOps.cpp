/*
 * Builds result tables mostly out of views: each operation takes a reference to its input, makes
 * an output table and gives it columns that read through the input's columns. Sorting and grouping
 * both obtain their row order from the shared sorted index list. Grouping walks that order once,
 * feeding the aggregators and noting one input row for each group; only aggregate results are
 * written to new storage.
 */
#include "datalib/tables/DvTableOps.h"

#include <algorithm>

#include "datalib/tables/DvSortedIndexList.h"

bool DvOp::setKeyGeneration(int mode) {
  if (!checkKeyGeneration(mode)) return false;
  keyGeneration_ = mode;
  return true;
}

DvPtr<DvColumnList> DvKeyOp::keyColumnList(const DvTable* table) const {
  return dvMake<DvColumnList>(table, keys_.columns().data(), keys_.count());
}

DvPtr<DvTable> DvSortOp::operate(DvTable* input, DvName name) {
  DvPtr<DvTable> hold(input);
  DvPtr<DvTable> out = tableFactory(name, input->nColumns());
  // Sorting keeps every column at its position, so the input's key indices still fit the result.
  if (keyGeneration_ == 1) out->setKeys(input->keys());
  DvPtr<DvSortedIndexList> order =
      DvSortedIndexList::findSortedIndexList(keyColumnList(input).get(), kind_, order_);
  for (unsigned i = 0; i < input->nColumns(); ++i) {
    DvColumn* c = input->column(i);
    // One index list serves all the columns, so the values of a row stay together.
    auto view = dvMake<DvIndexColumnStorage>(order.get(), c);
    out->addColumn(dvMake<DvColumn>(c->name(), view.get()).get());
  }
  return out;
}

DvPtr<DvTable> DvProjectOp::operate(DvTable* input, DvName name) {
  DvPtr<DvTable> hold(input);
  DvPtr<DvTable> out = DvTable::create(name, columns_.count());
  // Adds the input's column objects themselves; an index given twice puts the same column in the
  // result twice.
  for (std::uint32_t index : columns_.columns()) out->addColumn(input->column(index));
  return out;
}

DvPtr<DvTable> DvPrependNullOp::operate(DvTable* input, DvName name) {
  DvPtr<DvTable> hold(input);
  DvPtr<DvTable> out = tableFactory(name, input->nColumns());
  for (unsigned i = 0; i < input->nColumns(); ++i) {
    DvColumn* c = input->column(i);
    auto view = dvMake<DvPrependNullColumnStorage>(c);
    out->addColumn(dvMake<DvColumn>(c->name(), view.get()).get());
  }
  return out;
}

DvDataType* DvAgg::setSourceType(DvDataType* type) {
  if (source_ && source_->isSameType(type)) return result_.get();
  // The source is stored before deriving and the old result is dropped, so a failed derivation
  // returns null. Asking again with the same type then returns that null without another attempt.
  source_.reset(type);
  result_.reset();
  deriveResultType(type);
  return result_.get();
}

unsigned DvAggColumnList::addAgg(DvAgg* aggregator, std::uint32_t sourceColumn, DvName name) {
  entries_.push_back({aggregator, sourceColumn, name});
  return static_cast<unsigned>(entries_.size() - 1);
}

DvPtr<DvTable> DvSortedUniqueOp::operate(DvTable* input, DvName name) {
  DvPtr<DvTable> hold(input);
  const auto& aggs = aggs_.entries();
  DvPtr<DvTable> out = tableFactory(name, static_cast<unsigned>(aggs.size()) + keys_.count());
  if (keyGeneration_ == 1) out->setKeys(input->keys());

  struct Output {
    DvAgg* agg;
    DvColumn* source;
    DvColumnStorage* values = nullptr;
    DvPtr<DvDataColumnStorage> storage;
    DvName name;
  };
  std::vector<Output> outputs;
  for (const auto& e : aggs) {
    DvColumn* source = input->column(e.sourceColumn);
    DvDataType* type = e.aggregator->setSourceType(source->type());
    if (!type) continue;  // an aggregator that derives no type gives no column
    outputs.push_back({e.aggregator.get(), source, nullptr, dvMake<DvDataColumnStorage>(type, 100u),
                       e.name ? e.name : source->name()});
  }

  DvPtr<DvColumnList> keyColumns = keyColumnList(input);
  DvPtr<DvSortedIndexList> order =
      DvSortedIndexList::findSortedIndexList(keyColumns.get(), kind_, order_);
  // Sorting replaced the key columns' storages by arrays: read the sources only from here on.
  for (auto& o : outputs) o.values = o.source->storage();
  // A cached order may predate rows added to the key columns since; it decides what is seen.
  std::uint32_t rows = std::min(input->nRows(), order->count());
  // Collects the input row of the first member of each group; the key columns of the result are
  // viewed through it.
  auto groups = dvMake<DvIndexList>(0u, rows);

  struct Key {
    DvCompareFunc compare;
    DvColumnStorage* storage;
  };
  std::vector<Key> keys;
  for (unsigned j = 0; j < keyColumns->count(); ++j) {
    DvColumnStorage* s = keyColumns->column(j)->storage();
    keys.push_back({s->type()->compareFunc(kind_, dvNullsFirst), s});
  }
  // Keys without a comparer are ignored, just as the sort ignored them, so both agree on which
  // rows belong together.
  auto sameKeys = [&](std::uint32_t a, std::uint32_t b) {
    for (const Key& k : keys)
      if (k.compare && k.compare(k.storage->datap(a), k.storage->datap(b)) != 0) return false;
    return true;
  };

  std::uint32_t g = 0;
  // Equal keys are adjacent in the sorted order, so comparing neighbours finds the groups. With
  // order {2, 0, 1} and equal keys in rows 2 and 0, groups becomes {2, 1}, and the aggregators see
  // rows 2 and 0, then row 1.
  for (std::uint32_t i = 0; i < rows;) {
    std::uint32_t first = (*order)[i];
    groups->push_back(first);
    for (auto& o : outputs) o.agg->reset(0);
    std::uint32_t current = first;
    while (i + 1 < rows && sameKeys(current, (*order)[i + 1])) {
      // Feeds the current row before moving on; the group's last row is fed after the loop. Each
      // row is thus counted once, also in a group of one.
      for (auto& o : outputs) o.agg->value(o.values->datap(current), 0);
      current = (*order)[++i];
    }
    for (auto& o : outputs) {
      o.agg->value(o.values->datap(current), 0);
      o.agg->writeResult(o.storage->datap(g), 0);
    }
    ++g;
    ++i;
  }
  // Key columns come first, then aggregates in the order they were added. An aggregator skipped
  // for lack of a type moves the later ones forward by one.
  for (unsigned j = 0; j < keyColumns->count(); ++j) {
    DvColumn* key = keyColumns->column(j);
    auto view = dvMake<DvIndexColumnStorage>(groups.get(), key);
    out->addColumn(dvMake<DvColumn>(key->name(), view.get()).get());
  }
  for (auto& o : outputs) out->addColumn(dvMake<DvColumn>(o.name, o.storage.get()).get());
  return out;
}
