// Hierarchy nodes, summary tables and hierarchies: see DvHierarchy.h.

#include "datalib/hierarchy/DvHierarchy.h"

#include <algorithm>
#include <cstring>

#include "datalib/expr/DvExp.h"
#include "datalib/types/DvStringTypes.h"

namespace {

/// The one key list of every node: one key, column 1.
DvKeyList* nodeKeys() {
  // Column 0 of a node holds the child pointers and column 1 their keys, which is where
  // findChild() searches.
  static const std::uint32_t keyColumn = 1;
  static DvPtr<DvKeyList> keys(new DvKeyList(&keyColumn, 1, nullptr));
  return keys.get();
}

DvTablePtrType* childType() {
  static DvPtr<DvTablePtrType> type(new DvTablePtrType);
  return type.get();
}

}  // namespace

// --- nodes ---------------------------------------------------------------------------------

DvHierarchyTable::DvHierarchyTable(DvName name) : DvTable(name, 2) { setKeys(nodeKeys()); }

// The pointers in column 0 are plain, so this gives back the reference that addChild() took for
// each child.
DvHierarchyTable::~DvHierarchyTable() {
  // The child column's storage does not free its values; the node lets go of its children.
  for (unsigned r = 0; r < nChildren(); ++r)
    if (DvHierarchyTable* c = child(r)) c->unref();
}

DvPtr<DvHierarchyTable> DvHierarchyTable::create(DvName name, unsigned) {
  return DvPtr<DvHierarchyTable>(new DvHierarchyTable(name));
}

DvHierarchyTable* DvHierarchyTable::child(unsigned row) const {
  // A node has no columns until its first child is added, so a leaf ends here.
  if (nColumns() == 0 || row >= nRows()) return nullptr;
  return *static_cast<DvHierarchyTable**>(column(0)->storage()->datap(row));
}

const void* DvHierarchyTable::childKey(unsigned row) const {
  return column(1)->storage()->datap(row);
}

// Only the child's own depth is set, not that of nodes already below it, so a tree has to be built
// from the top down. The first child fixes the key type; for later ones `type` is not used, and
// `value` must be in the form of the key column's type.
void DvHierarchyTable::addChild(DvHierarchyTable* child, const void* value, DvDataType* type) {
  child->parent = this;
  child->depth = depth + 1;
  if (nColumns() == 0) {
    addColumn(new DvColumn(DvName(), new DvDataColumnStorage(childType(), 10)));
    addColumn(new DvColumn(DvName(), new DvDataColumnStorage(type, 10)));
  }
  std::uint32_t row = nRows();
  child->ref();
  *static_cast<DvHierarchyTable**>(column(0)->storage()->datap(row)) = child;
  column(1)->type()->copyValue(value, column(1)->storage()->datap(row));
  child->row_in_parent = row;
}

DvHierarchyTable* DvHierarchyTable::findChild(const void* value, bool create, DvDataType* type,
                                              DvHierarchy* hierarchy) {
  if (nColumns() > 0) {
    const std::uint32_t keyColumn = 1;
    std::uint32_t row = search(&keyColumn, &value, 1, false, dvCompareEqual, dvAscending);
    if (row != kDvNoRow) return child(row);
  }
  if (!create) return nullptr;
  DvPtr<DvHierarchyTable> node = DvHierarchyTable::create(DvName());
  addChild(node.get(), value, type);
  if (hierarchy) {
    node->node_number = hierarchy->node_count++;
    // level_count is kept above the depth of each node numbered here: a new node at depth 3 raises
    // it from 3 to 4. Without a hierarchy nothing is counted.
    if (static_cast<unsigned>(node->depth) >= hierarchy->level_count)
      hierarchy->level_count = static_cast<unsigned>(node->depth) + 1;
  }
  // The pointer outlives the local DvPtr because addChild() took a reference for the parent; the
  // caller gets none of its own.
  return node.get();
}

void DvHierarchyTable::traverse(DvHierarchy* hierarchy, const DvHierarchyVisit& pre,
                                const DvHierarchyVisit& post, const void* keyValue) {
  if (pre) pre(hierarchy, this, keyValue);
  // The count is read again after each child: a visit may add children.
  for (unsigned r = 0; r < nChildren(); ++r) child(r)->traverse(hierarchy, pre, post, childKey(r));
  if (post) post(hierarchy, this, keyValue);
}

// Recurses to the root first, so the text reads from the top down: a node Boston under East under
// a root labelled All gives "All:East:Boston:". level grows by one per ancestor, so a caller that
// passes 0 marks the node asked about.
std::string DvHierarchyTable::getHierarchyTableString(const DvHierarchy* hierarchy,
                                                      int level) const {
  std::string text;
  if (parent) text = parent->getHierarchyTableString(hierarchy, level + 1);
  if (!parent) {
    const std::string* label = hierarchy ? hierarchy->rootLabel() : nullptr;
    return text + (label ? *label : std::string()) + ":";
  }
  DvDataType* type = parent->keyType();
  const void* key = parent->childKey(row_in_parent);
  if (type->is<DvExpressionStringType>() && level != 0) {
    const char* raw = DvStringType::textOf(key);
    // An ancestor whose expression text starts with '[' is left out, together with its colon; at
    // level 0 such a key is still shown.
    if (raw && raw[0] == '[') return text;
  }
  const char* keyText = type->stringValue(key, SV_DISPLAY);
  return text + (keyText ? keyText : "???") + ":";
}

bool DvHierarchyTable::checkInPath(const DvPath* path, unsigned index) const {
  return path->entry(index) == this && checkParentInPath(path, index, &DvHierarchy::_typeInfo);
}

void DvHierarchyTable::getStringDescription(const DvPath*, unsigned, std::string&,
                                            std::vector<std::string>& texts) const {
  // Each text lands at its node's depth; the top node has no key, so entry 0 stays empty. Boston
  // under East gives "", "East", "Boston".
  texts.assign(static_cast<std::size_t>(depth) + 1, std::string());
  for (const DvHierarchyTable* n = this; n->parent; n = n->parent) {
    const char* t = n->parent->keyType()->stringValue(n->parent->childKey(n->row_in_parent));
    texts[static_cast<std::size_t>(n->depth)] = t ? t : "";
  }
}

// Goes down from the hierarchy's root by key texts. The hierarchy must be the last entry of
// `path`, and `path` is changed only after every text has been matched, so a failure leaves it as
// it was.
bool DvHierarchyTable::convertDvSafePathEntry(const DvSafePath* safe, DvPath* path,
                                              unsigned index) {
  if (path->count() == 0 || index >= safe->entries.size()) return false;
  DvPathEntry* last = path->entry(path->count() - 1);
  if (!last->isExactly<DvHierarchy>()) return false;
  const std::vector<std::string>& texts = safe->entries[index];
  if (texts.empty()) return false;
  DvHierarchyTable* node = static_cast<DvHierarchy*>(last)->root();
  if (!node) return false;
  DvValue value;
  if (!texts[0].empty()) {
    // The root's own key, which only a root with a parent has.
    DvHierarchyTable* up = node->parent;
    if (!up) return false;
    DvDataType* type = up->keyType();
    value.setSize(type->size());
    DvCompareFunc same = type->compareFunc(dvCompareIdentity, dvNullsFirst);
    if (!same || type->setFromString2(value.data(), texts[0], false) != 0 ||
        same(value.data(), up->childKey(node->row_in_parent)) != 0)
      return false;
  }
  for (std::size_t i = 1; i < texts.size(); ++i) {
    DvDataType* type = node->keyType();
    if (!type) return false;
    value.setSize(type->size());
    if (type->setFromString2(value.data(), texts[i], false) != 0) return false;
    // create is false, so resolving a path adds no nodes.
    node = node->findChild(value.data(), false, type, nullptr);
    if (!node) return false;
  }
  path->addEntry(node);
  return true;
}

// --- summary tables ------------------------------------------------------------------------

DvPtr<DvSummaryTable> DvSummaryTable::create(DvName name, unsigned hint) {
  return DvPtr<DvSummaryTable>(new DvSummaryTable(name, hint));
}

DvPtr<DvTable> DvSummaryTable::copy(unsigned extra, DvName name) const {
  DvPtr<DvSummaryTable> table = create(name, extra + nColumns());
  copyColumns(table.get());
  return table;
}

bool DvSummaryTable::convertDvSafePathEntry(const DvSafePath*, DvPath* path, unsigned) {
  // Searches from the end, so the nearest hierarchy decides: if it has no summary table the answer
  // is false, even when an earlier one has. The test comes before the decrement, so an empty path
  // runs no round.
  for (unsigned i = path->count(); i-- > 0;) {
    DvPathEntry* e = path->entry(i);
    if (!e->isExactly<DvHierarchy>()) continue;
    DvSummaryTable* summary = static_cast<DvHierarchy*>(e)->summaryTable();
    if (!summary) return false;
    path->addEntry(summary);
    return true;
  }
  return false;
}
