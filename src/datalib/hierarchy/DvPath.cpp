// Paths, path lists, row entries and the evaluation state: see DvPath.h.

#include "datalib/hierarchy/DvPath.h"

#include <unordered_map>

#include "datalib/hierarchy/DvHierarchy.h"
#include "datalib/tables/DvTable.h"

// --- the evaluation state ------------------------------------------------------------------

void DvEvalState::set(const DvPath& path) {
  // Everything is cleared first, so nothing of an earlier path survives in a reused state.
  table = nullptr;
  hierarchy = nullptr;
  hierarchy_table = nullptr;
  row = 0xFFFFFFFFu;
  is_summary = false;
  for (unsigned i = 0; i < path.count(); ++i) {
    DvPathEntry* e = path.entry(i);
    // Later entries overwrite earlier ones. A node is a table too, so for a path of hierarchy,
    // node, data table and row, `table` is first the node and then the data table, while
    // `hierarchy_table` keeps the node.
    if (auto* t = dvCast<DvTable>(e)) {
      table = t;
      if (auto* node = dvCast<DvHierarchyTable>(e)) hierarchy_table = node;
      if (e->is<DvSummaryTable>()) is_summary = true;
    } else if (auto* r = dvCast<DvTableRowPathEntry>(e)) {
      row = r->row();
    } else if (auto* h = dvCast<DvHierarchy>(e)) {
      hierarchy = h;
    }
  }
}

// --- path lists ----------------------------------------------------------------------------

unsigned DvPathList::findPath(const DvPath* path) const {
  // Paths are compared by content, so an equal path that is a different object is found as well.
  for (unsigned i = 0; i < paths_.size(); ++i)
    if (*paths_[i] == *path) return i;
  return 0xFFFFFFFFu;
}

void DvPathList::deletePath(const DvPath* path) {
  unsigned i = findPath(path);
  if (i != 0xFFFFFFFFu) paths_.erase(paths_.begin() + i);
}

// --- row entries ---------------------------------------------------------------------------

namespace {
/// Every live row entry by its row number.
std::unordered_map<unsigned, DvTableRowPathEntry*>& rowEntries() {
  static std::unordered_map<unsigned, DvTableRowPathEntry*> entries;
  return entries;
}
}  // namespace

// The cache holds bare pointers and does not keep entries alive. Without this erase, getEntry
// would hand out a destroyed entry for the same row number.
DvTableRowPathEntry::~DvTableRowPathEntry() { rowEntries().erase(row_); }

DvPtr<DvTableRowPathEntry> DvTableRowPathEntry::getEntry(unsigned row) {
  // One look-up both finds and reserves the slot; the null placed in a new slot is replaced on the
  // next line.
  auto [it, added] = rowEntries().try_emplace(row, nullptr);
  if (added) it->second = new DvTableRowPathEntry(row);
  return it->second;
}

bool DvTableRowPathEntry::checkInPath(const DvPath* path, unsigned index) const {
  return path->entry(index) == this && checkParentInPath(path, index, &DvTable::_typeInfo);
}

void DvTableRowPathEntry::getStringDescription(const DvPath* path, unsigned index,
                                               std::string& text,
                                               std::vector<std::string>& texts) const {
  // A row number means nothing by itself, so the key columns come from the table just before it in
  // the path.
  auto* table = index > 0 ? dvCast<DvTable>(path->entry(index - 1)) : nullptr;
  if (!table || !table->keys()) return;
  const DvKeyList& keys = *table->keys();
  auto keyText = [&](unsigned k) -> std::string {
    DvColumn* column = table->column(keys[k]);
    if (!column || row_ >= column->nItems()) return {};
    const char* t = column->type()->stringValue(column->storage()->datap(row_), SV_PLAIN);
    return t ? t : "";
  };
  if (keys.count() == 1) {
    text = keyText(0);
    return;
  }
  texts.clear();
  for (unsigned k = 0; k < keys.count(); ++k) texts.push_back(keyText(k));
}

bool DvTableRowPathEntry::convertDvSafePathEntry(const DvSafePath* safe, DvPath* path,
                                                 unsigned index) {
  // The path grows as entries are converted, so the table is looked for at its end, while `index`
  // counts entries of the text form.
  if (path->count() == 0 || index >= safe->entries.size()) return false;
  auto* table = dvCast<DvTable>(path->entry(path->count() - 1));
  if (!table) return false;
  const std::vector<std::string>& texts = safe->entries[index];
  if (DvKeyList* keys = table->keys(); keys && keys->count() == texts.size()) {
    // `values` owns the converted keys and `addresses` points into them. All three vectors get
    // their full size here, so no element moves while the addresses are gathered.
    std::vector<DvValue> values(texts.size());
    std::vector<std::uint32_t> columns(texts.size());
    std::vector<const void*> addresses(texts.size());
    for (unsigned k = 0; k < texts.size(); ++k) {
      columns[k] = (*keys)[k];
      DvColumn* column = table->column(columns[k]);
      if (!column) return false;
      values[k].setSize(column->type()->size());
      if (column->type()->setFromString2(values[k].data(), texts[k], false) != 0) return false;
      addresses[k] = values[k].data();
    }
    std::uint32_t row =
        table->search(columns.data(), addresses.data(), static_cast<unsigned>(columns.size()));
    if (row == kDvNoRow) return false;
    path->addEntry(getEntry(row).get());
    return true;
  }
  // Reached when the table has no keys or their number differs from that of the texts. Row n of a
  // summary table belongs to node n, so the nearest node before it gives the row; the exact type
  // test passes over the summary table, which is a table as well.
  if (table->is<DvSummaryTable>()) {
    for (unsigned i = path->count(); i-- > 0;) {
      DvPathEntry* e = path->entry(i);
      if (e->isExactly<DvHierarchyTable>()) {
        path->addEntry(getEntry(static_cast<DvHierarchyTable*>(e)->node_number).get());
        return true;
      }
    }
  }
  return false;
}

// --- table entries -------------------------------------------------------------------------

bool dvTableConvertSafePathEntry(const DvSafePath*, DvPath* path, DvPathEntry* entry) {
  path->addEntry(entry);
  return true;
}

bool dvTableConvertSafePathEntry(const DvSafePath*, DvPath* path, unsigned) {
  if (path->count() == 0) return false;
  auto* node = path->entry(path->count() - 1);
  if (!node->isExactly<DvHierarchyTable>()) return false;
  auto* n = static_cast<DvHierarchyTable*>(node);
  // The count is lowered before the body runs, so the node itself is passed over: with three
  // entries the loop looks at 1 and then 0. The hierarchy nearest to the node wins.
  for (unsigned i = path->count() - 1; i-- > 0;) {
    if (auto* h = dvCast<DvHierarchy>(path->entry(i))) {
      DvTableList* list = h->dataTables();
      // A node without a number has -1, which must be refused before the cast to unsigned would
      // turn it into a huge index.
      if (n->node_number < 0 || !list || static_cast<unsigned>(n->node_number) >= list->count())
        return false;
      DvTable* table = list->table(static_cast<unsigned>(n->node_number));
      if (!table) return false;
      path->addEntry(table);
      return true;
    }
  }
  return false;
}
