/*
 * Implements the shared-column containers that table operations build on, and the key search over
 * them. Columns are held by reference in ordered lists, so copying a table adds holders and no
 * values. Named tables enter a process-wide registry on construction and leave it on destruction;
 * the registry has plain pointers and keeps no table alive. The key search reads the columns'
 * storages directly and records each match in the cursor, where the next search begins.
 */
#include "datalib/tables/DvTable.h"

#include <algorithm>
#include <cstring>

// ---- DvPathEntry and DvPath

bool DvPathEntry::checkInPath(const DvPath* path, unsigned index) const {
  return path && path->entry(index) == this;
}

// Looks only at the entry just before index, so the first entry of a path has no parent and gives
// false.
bool DvPathEntry::checkParentInPath(const DvPath* path, unsigned index,
                                    const DvTypeInfo* typeRecord) const {
  if (!path || index == 0) return false;
  DvPathEntry* parent = path->entry(index - 1);
  return parent && parent->isSubClass(typeRecord);
}

void DvPathEntry::getStringDescription(const DvPath*, unsigned, std::string&,
                                       std::vector<std::string>&) const {}

// The new path shares the first n entries; an n beyond the path's length is cut to that length.
DvPtr<DvPath> DvPath::copy(unsigned n) const {
  unsigned count = std::min<unsigned>(n, this->count());
  auto out = dvMake<DvPath>(count);
  for (unsigned i = 0; i < count; ++i) out->addEntry(entries_[i].get());
  return out;
}

// ---- column lists

DvColumnListBase::DvColumnListBase(const DvTable* table, const std::uint32_t* indices, unsigned n) {
  columns_.reserve(n > 4 ? n : 4);
  for (unsigned i = 0; i < n; ++i) addColumn(table->column(indices[i]));
}

unsigned DvColumnListBase::addColumn(DvColumn* column) {
  columns_.emplace_back(column);
  return static_cast<unsigned>(columns_.size() - 1);
}

std::uint32_t DvColumnListBase::findColumnIndex(DvName name, bool fromFront) const {
  std::size_t n = columns_.size();
  for (std::size_t k = 0; k < n; ++k) {
    // k counts steps and i is the place looked at: with three columns and fromFront false, i runs
    // 2, 1, 0, so the last of several equal names wins.
    std::size_t i = fromFront ? k : n - 1 - k;
    if (columns_[i]->name() == name) return static_cast<std::uint32_t>(i);
  }
  return kDvNoRow;
}

DvColumn* DvColumnListBase::findColumn(DvName name, bool fromFront) const {
  std::uint32_t i = findColumnIndex(name, fromFront);
  return i == kDvNoRow ? nullptr : columns_[i].get();
}

std::uint32_t DvColumnListBase::findColumnIndex(const DvColumn* column) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].get() == column) return static_cast<std::uint32_t>(i);
  return kDvNoRow;
}

// ---- key lists

DvKeyList::DvKeyList(const std::uint32_t* indices, unsigned n, DvTable* table)
    : DvCountList(indices, n), table_(table) {}

DvKeyList::~DvKeyList() = default;

DvColumn* DvKeyList::getKeyColumn(std::uint32_t index) const {
  if (!table_ || !inList(index)) return nullptr;
  // A key's position in this list is its column number in the key table. With keys {4, 1}, index 4
  // gives column 0 and index 1 gives column 1.
  for (std::uint32_t p = 0; p < count(); ++p)
    if ((*this)[p] == index) return p < table_->nColumns() ? table_->column(p) : nullptr;
  return nullptr;
}

// ---- the registry of named tables

namespace {
std::vector<DvTable*>& registry() {
  static std::vector<DvTable*>* tables = new std::vector<DvTable*>;
  return *tables;
}
}  // namespace

DvTable::DvTable(DvName name, unsigned hint) : columns_(hint), name_(name) {
  // Unnamed tables stay out of the registry. The name has no setter, so the same test in the
  // destructor matches this one.
  if (name_) registry().push_back(this);
}

DvTable::~DvTable() {
  if (name_) {
    auto& r = registry();
    auto it = std::find(r.rbegin(), r.rend(), this);
    // A reverse iterator's base() points one element past the one it denotes, so it is advanced
    // first to erase this table and not its neighbour.
    if (it != r.rend()) r.erase(std::next(it).base());
  }
}

DvPtr<DvTable> DvTable::create(DvName name, unsigned hint) { return dvMake<DvTable>(name, hint); }

DvTable* DvTable::findTable(DvName name) {
  auto& r = registry();
  // Tables are appended as they are made, so walking backwards lets the newest of several equal
  // names win.
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if ((*it)->name_ == name) return *it;
  return nullptr;
}

std::uint32_t DvTable::nRows() const { return nColumns() ? column(0)->nItems() : 0; }

// Keys and cursor are not carried over here: the result gets only what copyColumns adds, and it is
// registered when name is set.
DvPtr<DvTable> DvTable::copy(unsigned extra, DvName name) const {
  DvPtr<DvTable> out = create(name, nColumns() + extra);
  copyColumns(out.get());
  return out;
}

void DvTable::copyColumns(DvTable* target) const {
  for (unsigned i = 0; i < nColumns(); ++i) target->addColumn(column(i));
}

void DvTable::setKeys(const std::uint32_t* indices, unsigned n, DvTable* keyTable) {
  setKeys(dvMake<DvKeyList>(indices, n, keyTable).get());
}

void DvTable::setKeys(DvKeyList* keys) { keys_.reset(keys); }

void DvTable::arrayAllColumns() {
  // Called for its effect on the column's storage; the returned pointer is not needed.
  for (unsigned i = 0; i < nColumns(); ++i) (void)column(i)->array();
}

void DvTable::makeEfficient() {
  for (unsigned i = 0; i < nColumns(); ++i) column(i)->makeEfficient();
}

// Collects a comparer and the storage for each key, then tests rows one at a time. A sorted search
// relies on the rows being ordered by these same columns, compareKind and order. A miss leaves the
// cursor where it was.
std::uint32_t DvTable::search(const std::uint32_t* columns, const void* const* values, unsigned n,
                              bool sorted, dvCompareType compareKind, dvSortOrder order) {
  std::uint32_t rows = nRows();
  if (rows == 0) return kDvNoRow;
  // A linear scan only asks whether a row matches, so an ordering comparison is not needed.
  if (!sorted && compareKind == dvCompareOrder) compareKind = dvCompareEqual;
  struct Key {
    DvCompareFunc compare;
    DvColumnStorage* storage;
    void* array;
    unsigned size;
  };
  // Up to five keys stay on the stack; only longer keys cost an allocation.
  Key local[5];
  std::vector<Key> heap;
  Key* keys = local;
  if (n > 5) {
    heap.resize(n);
    keys = heap.data();
  }
  for (unsigned j = 0; j < n; ++j) {
    DvColumnStorage* s = column(columns[j])->storage();
    keys[j] = {s->type()->compareFunc(compareKind, dvNullsFirst), s, s->array(), s->type()->size()};
    // One key that cannot compare makes the whole search a miss, whereas sorting skips such a key.
    if (!keys[j].compare) return kDvNoRow;
  }
  auto compareRow = [&](std::uint32_t row) {
    for (unsigned j = 0; j < n; ++j) {
      // Storages without a contiguous array are read item by item through datap.
      const void* item = keys[j].array
                             ? static_cast<char*>(keys[j].array) + std::size_t{row} * keys[j].size
                             : keys[j].storage->datap(row);
      // The sought value is the left operand: a negative result means it sorts before this row.
      int r = keys[j].compare(values[j], item);
      if (r != 0) return r;
    }
    return 0;
  };
  auto found = [&](std::uint32_t row) {
    cursor_ = row;
    return row;
  };
  if (sorted) {
    // Tries the cursor's row and the one after it before the binary search, which suits keys asked
    // for in order. With 10 rows and the cursor at 4, rows 4 and 5 are tested; a cursor past the
    // end tests none.
    std::uint32_t last = std::min<std::uint32_t>(cursor_ + 1, rows - 1);
    for (std::uint32_t row = cursor_; row <= last && row < rows; ++row)
      if (compareRow(row) == 0) return found(row);
    // Signed 64-bit bounds let high reach -1 when the value sorts before row 0; an unsigned bound
    // would wrap and keep the loop going. Among rows with equal keys the result is whichever the
    // halving meets, not necessarily the first.
    std::int64_t low = 0, high = std::int64_t{rows} - 1;
    while (low <= high) {
      std::int64_t middle = (low + high) / 2;
      int r = compareRow(static_cast<std::uint32_t>(middle));
      if (r == 0) return found(static_cast<std::uint32_t>(middle));
      // In descending rows a smaller value lies further down, so the direction of the halving is
      // reversed.
      if (order == dvDescending) r = -r;
      if (r < 0) {
        high = middle - 1;
      } else {
        low = middle + 1;
      }
    }
    return kDvNoRow;
  }
  // Scans from the cursor to the end and then wraps: with 10 rows and the cursor at 7, the order
  // is 7, 8, 9, then 0 to 6. A cursor beyond the last row starts at 0.
  std::uint32_t start = cursor_ < rows ? cursor_ : 0;
  for (std::uint32_t row = start; row < rows; ++row)
    if (compareRow(row) == 0) return found(row);
  for (std::uint32_t row = 0; row < start; ++row)
    if (compareRow(row) == 0) return found(row);
  return kDvNoRow;
}

void DvTable::getStringDescription(const DvPath*, unsigned, std::string& text,
                                   std::vector<std::string>&) const {
  if (name_) text = name_.text();
}
