// The expression searches of DvTable, and DvHierarchy's walks and searches.
//
// Tables are searched in blocks of rows: the expression is evaluated on a block at once and the
// rows whose value is true (not zero and not null) are taken from it.

#include <algorithm>

#include "datalib/expr/DvExp.h"
#include "datalib/hierarchy/DvHierarchy.h"
#include "datalib/types/DvStringTypes.h"

namespace {

// The upper limit of a block, which bounds how many values are evaluated ahead of use.
constexpr unsigned kBlockRows = 1024;

bool isTrue(const DvDataType* t, const void* v) { return t->isntZero(v) && !t->isNull(v); }

}  // namespace

// --- tables --------------------------------------------------------------------------------

std::uint32_t DvTable::search(DvExp* expression, DvEvalState* state) {
  // `state->row` is both the row to begin with and the place to resume. After a match it stands
  // one past the matching row, so calling again with the same state yields the next match.
  const std::uint32_t rows = nRows();
  // Blocks start at one row and double, so that a caller that takes match after match from
  // dense rows evaluates no row twice, and sparse rows are still read in large blocks.
  for (unsigned block = 1; state->row < rows; block = std::min(block * 2, kBlockRows)) {
    // With five rows and a match in row 3, the blocks are row 0, rows 1 to 2 and rows 3 to 4. Row
    // 3 is returned, `state->row` becomes 4, and the next call starts again with a block of one.
    const unsigned start = state->row;
    const unsigned n = std::min<std::uint32_t>(block, rows - start);
    DvBlock values = expression->evaluateBlock(*state, start, n);
    const DvDataType* t = expression->resultType();
    for (unsigned i = 0; i < n; ++i) {
      if (isTrue(t, values.at(i))) {
        state->row = start + i + 1;
        return start + i;
      }
    }
    state->row = start + n;
  }
  // Also brings a starting row beyond the end back to the row count, so further calls with this
  // state find nothing unless rows are added.
  state->row = rows;
  return kDvNoRow;
}

std::uint32_t DvTable::search(DvExp* expression, std::uint32_t row) {
  // The state lives for this one call. To go on after a match, the caller passes the returned row
  // plus one.
  DvEvalState state;
  state.table = this;
  state.row = row;
  return search(expression, &state);
}

void DvTable::search(DvExp* expression, const std::function<void(DvPath*)>& callback,
                     DvPath* path) {
  // The references keep the expression and the path alive while callbacks run, even if a callback
  // drops the caller's own.
  DvPtr<DvExp> holdExpression(expression);
  DvPtr<DvPath> holdPath(path ? path : new DvPath(4));
  const unsigned depth = holdPath->count();
  holdPath->addEntry(this);
  DvEvalState state;
  // The state is taken from the whole path, so when the search comes from a hierarchy the
  // expression also sees the hierarchy and node in front of this table.
  state.set(*holdPath);
  const std::uint32_t rows = nRows();
  std::vector<std::uint32_t> matches;
  for (std::uint32_t start = 0; start < rows; start += kBlockRows) {
    const unsigned n = std::min<std::uint32_t>(kBlockRows, rows - start);
    DvBlock values = expression->evaluateBlock(state, start, n);
    const DvDataType* t = expression->resultType();
    matches.clear();
    for (unsigned i = 0; i < n; ++i)
      if (isTrue(t, values.at(i))) matches.push_back(start + i);
    // The callback may evaluate on its own; the block's values are not looked at after this.
    for (std::uint32_t row : matches) {
      holdPath->addEntry(DvTableRowPathEntry::getEntry(row).get());
      callback(holdPath.get());
      // Removes the row entry and keeps the table for the next match. The callback sees the same
      // path object every time, so one that wants to keep a match must copy it.
      holdPath->truncate(depth + 1);
    }
  }
  holdPath->truncate(depth);
}

// --- hierarchies ---------------------------------------------------------------------------

namespace {
std::vector<DvHierarchy*>& hierarchies() {
  static std::vector<DvHierarchy*> registered;  // oldest first
  return registered;
}
}  // namespace

DvHierarchy::DvHierarchy(DvName name) : name_(name) {
  // Unnamed hierarchies stay out of the registry. It holds bare pointers, which is why the
  // destructor has to take a named one out again.
  if (name_) hierarchies().push_back(this);
}

DvHierarchy::~DvHierarchy() {
  auto& r = hierarchies();
  if (name_) r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

DvHierarchy* DvHierarchy::findHierarchy(DvName name) {
  // The registry is searched from its end, so of several hierarchies with one name the last
  // constructed is found, and an older one reappears when that is destroyed.
  auto& r = hierarchies();
  for (auto it = r.rbegin(); it != r.rend(); ++it)
    if ((*it)->name_ == name) return *it;
  return nullptr;
}

DvPtr<DvHierarchy> DvHierarchy::copyHierarchy(const DvHierarchy* source, bool withRoot,
                                              bool withDataTables, bool withSummary, DvName name) {
  // A copy with a name is registered like any other. Given the source's own name, it hides the
  // source from findHierarchy for as long as it lives.
  DvPtr<DvHierarchy> copy(new DvHierarchy(name));
  copy->level_count = source->level_count;
  copy->node_count = source->node_count;
  copy->keyType_ = source->keyType_;
  copy->keyColumnNames_ = source->keyColumnNames_;
  if (withRoot) copy->root_ = source->root_;
  if (withDataTables) copy->dataTables_ = source->dataTables_;
  if (withSummary) copy->summary_ = source->summary_;
  return copy;
}

void DvHierarchy::setKeyColumnNames(DvStringArray* names) { keyColumnNames_.reset(names); }

void DvHierarchy::setRootLabel(const char* label) {
  hasRootLabel_ = label != nullptr;
  rootLabel_ = label ? label : "";
}

void DvHierarchy::traverse(const DvHierarchyVisit& pre, const DvHierarchyVisit& post) {
  if (root_) root_->traverse(this, pre, post, nullptr);
}

void DvHierarchy::search(DvExp* nodeExpression, DvExp* rowExpression,
                         const std::function<void(DvPath*)>& callback, DvPath* path) {
  if (!nodeExpression && !rowExpression) return;
  DvPtr<DvExp> holdNode(nodeExpression);
  DvPtr<DvExp> holdRow(rowExpression);
  DvPtr<DvPath> holdPath(path ? path : new DvPath(4));
  const unsigned depth = holdPath->count();
  holdPath->addEntry(this);
  // Visiting is done before the children, so matches of a node are reported ahead of those below
  // it. The post visit is left empty.
  traverse(
      [&](DvHierarchy*, DvHierarchyTable* node, const void*) {
        visit(node, nodeExpression, rowExpression, callback, holdPath.get());
      },
      nullptr);
  holdPath->truncate(depth);
}

void DvHierarchy::visit(DvHierarchyTable* node, DvExp* nodeExpression, DvExp* rowExpression,
                        const std::function<void(DvPath*)>& callback, DvPath* path) {
  const unsigned depth = path->count();
  path->addEntry(node);
  bool searchRows = true;
  if (nodeExpression) {
    // The summary row of a node has the node's number. Without a summary table the expression is
    // evaluated on a path that ends at the node.
    if (summary_) {
      path->addEntry(summary_.get());
      path->addEntry(DvTableRowPathEntry::getEntry(static_cast<unsigned>(node->node_number)).get());
    }
    const void* v = nodeExpression->evaluate(path);
    // With a node expression alone, a match is reported here, its path ending in the summary row
    // if there is one. With both expressions, the node acts as a filter for its rows. With a row
    // expression alone, this part is skipped and the rows of all numbered nodes are searched.
    bool match = isTrue(nodeExpression->resultType(), v);
    if (match && !rowExpression) callback(path);
    searchRows = match && rowExpression;
    // Takes the summary table and row off again, so a row match reads hierarchy, node, data table,
    // row.
    path->truncate(depth + 1);
  }
  if (searchRows && dataTables_ && node->node_number >= 0) {
    if (DvTable* table = dataTables_->table(static_cast<unsigned>(node->node_number)))
      table->search(rowExpression, callback, path);
  }
  path->truncate(depth);
}

DvPtr<DvPathList> DvHierarchy::searchForPathList(DvExp* nodeExpression, DvExp* rowExpression,
                                                 DvPath* path) {
  DvPtr<DvPathList> list(new DvPathList(5));
  pathList_ = list.get();
  // The path given to the callback is cut back after each report, so the list must hold copies.
  search(
      nodeExpression, rowExpression, [&](DvPath* p) { list->addPath(p->copy().get()); }, path);
  return list;
}

bool DvHierarchy::verifyKeyType() {
  if (!root_) return !keyType_;
  if (root_->nChildren() == 0) return true;
  DvDataType* type = root_->keyType();
  // The root's key type is the reference. The first level that differs sets `type` to null, which
  // also switches off the remaining comparisons; nodes without a key column are passed over.
  traverse(
      [&](DvHierarchy*, DvHierarchyTable* node, const void*) {
        if (type && node->nColumns() > 1 && !node->keyType()->isSameType(type)) type = nullptr;
      },
      nullptr);
  if (type) return keyType_ && keyType_->isSameType(type);
  // Levels that disagree are accepted provided that no key type is declared.
  return !keyType_;
}

DvTable* DvHierarchy::findADataTable() const {
  if (!dataTables_) return nullptr;
  for (unsigned i = 0; i < dataTables_->count(); ++i)
    if (DvTable* t = dataTables_->table(i)) return t;
  return nullptr;
}

void DvHierarchy::getStringDescription(const DvPath*, unsigned, std::string& text,
                                       std::vector<std::string>&) const {
  if (name_) text = name_.text();
}
