/*
 * Sorts row numbers instead of rows: the constructor fills the index array with 0 to n-1 and
 * orders it by the key columns' array values, the first key deciding before the second.
 * findSortedIndexList scans the cache for a list over the same columns and builds one only on a
 * miss. A list enters the cache at the end of its constructor and leaves it in its destructor.
 */
#include "datalib/tables/DvSortedIndexList.h"

#include <algorithm>
#include <numeric>

namespace {
// The cache: every live sorted list, newest first. Holds no references.
std::vector<DvSortedIndexList*>& cache() {
  static std::vector<DvSortedIndexList*>* lists = new std::vector<DvSortedIndexList*>;
  return *lists;
}

// Compares column identity and position, not values: keys (a, b) and (b, a) need two lists.
bool sameColumns(const DvColumnList* a, const DvColumnList* b) {
  if (a->count() != b->count()) return false;
  for (unsigned i = 0; i < a->count(); ++i)
    if (a->column(i) != b->column(i)) return false;
  return true;
}
}  // namespace

DvSortedIndexList::DvSortedIndexList(DvColumnList* columns, dvCompareType kind, dvSortOrder order)
    : DvIndexList(columns->count() ? columns->column(0)->nItems() : 0),
      columns_(columns),
      kind_(kind),
      order_(order) {
  struct Key {
    DvCompareFunc compare;
    const char* array;
    unsigned size;
  };
  std::vector<Key> keys;
  for (unsigned i = 0; i < columns->count(); ++i) {
    DvColumn* c = columns->column(i);
    DvCompareFunc f = c->type()->compareFunc(kind, dvNullsFirst);
    if (!f) continue;  // a key that cannot compare does not order
    keys.push_back({f, static_cast<const char*>(c->array()), c->type()->size()});
  }
  std::iota(indices_.begin(), indices_.end(), 0u);
  bool descending = order != dvAscending;
  // std::sort is not stable, so rows with equal keys come out in no promised order. Descending
  // flips the sign of each comparison, and with it the place of the nulls.
  std::sort(indices_.begin(), indices_.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (const Key& k : keys) {
      int r = k.compare(k.array + std::size_t{a} * k.size, k.array + std::size_t{b} * k.size);
      if (r != 0) return descending ? r > 0 : r < 0;
    }
    return false;
  });
  // Comes last, since an exception during the sort would skip the destructor and leave a dangling
  // entry.
  cache().insert(cache().begin(), this);
}

DvSortedIndexList::~DvSortedIndexList() {
  auto& c = cache();
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
}

DvPtr<DvSortedIndexList> DvSortedIndexList::findSortedIndexList(DvColumnList* columns,
                                                                dvCompareType kind,
                                                                dvSortOrder order) {
  DvPtr<DvColumnList> hold(columns);
  // Any order but dvAscending counts as descending, as in the constructor.
  bool descending = order != dvAscending;
  for (DvSortedIndexList* list : cache())
    if (list->kind_ == kind && (list->order_ != dvAscending) == descending &&
        sameColumns(list->columns_.get(), columns))
      return list;
  return dvMake<DvSortedIndexList>(columns, kind, order);
}
