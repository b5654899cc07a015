#pragma once
// Hierarchies: a tree of groups over the records of a data set.
//
// DvHierarchyTable is one node: a table with one row per child, column 0 holding the child and
// column 1 its key value, children in the order they were added. A parent holds a reference to
// each child. Every node has a number within its hierarchy, by which two side structures are
// indexed: the list of data tables (the rows of each node) and the summary table (one summary
// row per node).
//
// DvHierarchy holds the root, those side structures, the declared key type and a name; named
// hierarchies are kept in a process-wide registry until destroyed. search() walks every node
// and evaluates a node expression on the node's summary row and a row expression on the rows of
// the node's data table, reporting each match as a path: hierarchy, node, then the summary
// table and row, or the data table and row. Nothing here reports errors: look-ups answer null,
// conversions false.

#include <functional>
#include <string>
#include <vector>

#include "datalib/hierarchy/DvPath.h"
#include "datalib/tables/DvTable.h"

class DvExp;
class DvHierarchy;
class DvStringArray;

/// Called for each node: the hierarchy, the node and the node's key value in its parent's key
/// column (null for the root).
using DvHierarchyVisit = std::function<void(DvHierarchy*, class DvHierarchyTable*, const void*)>;

class DvHierarchyTable : public DvTable {
  DV_CLASS(DvHierarchyTable, DvTable, "HierarchyTable")
 public:
  explicit DvHierarchyTable(DvName name = {});
  ~DvHierarchyTable() override;
  static DvPtr<DvHierarchyTable> create(DvName name, unsigned hint = 0);
  /// Nodes are not copied: null.
  [[nodiscard]] DvPtr<DvTable> copy(unsigned, DvName) const override { return nullptr; }

  /// Adds `child` under this node with the key `value` of `type` (the first child decides the
  /// key column's type).
  void addChild(DvHierarchyTable* child, const void* value, DvDataType* type);
  /// The child whose key equals `value`; made and added when absent and `create` is set (then
  /// numbered by `hierarchy` when given); null otherwise.
  DvHierarchyTable* findChild(const void* value, bool create, DvDataType* type,
                              DvHierarchy* hierarchy);
  [[nodiscard]] unsigned nChildren() const { return nRows(); }
  [[nodiscard]] DvHierarchyTable* child(unsigned row) const;
  /// The address of child `row`'s key value.
  [[nodiscard]] const void* childKey(unsigned row) const;
  [[nodiscard]] DvDataType* keyType() const { return nColumns() > 1 ? column(1)->type() : nullptr; }

  /// Depth first: pre before, post after the children (either may be empty).
  void traverse(DvHierarchy* hierarchy, const DvHierarchyVisit& pre, const DvHierarchyVisit& post,
                const void* keyValue);
  /// The labels from the root down to this node, each followed by ":" (the root's is the
  /// hierarchy's root label); a key of the expression-string type that begins with "[" is left
  /// out below the node itself.
  [[nodiscard]] std::string getHierarchyTableString(const DvHierarchy* hierarchy,
                                                    int depth = 0) const;

  /// Also: the entry before it is a hierarchy.
  [[nodiscard]] bool checkInPath(const DvPath* path, unsigned index) const override;
  /// The key texts from the root (an empty text) down to this node.
  void getStringDescription(const DvPath* path, unsigned index, std::string& text,
                            std::vector<std::string>& texts) const override;
  /// Appends the node of the path's last hierarchy that the texts of safe entry `index` name.
  static bool convertDvSafePathEntry(const DvSafePath* safe, DvPath* path, unsigned index);

  DvHierarchyTable* parent = nullptr;  // not held: the parent holds its children
  std::uint32_t row_in_parent = kDvNoRow;
  int depth = 0;
  int node_number = -1;
};

/// Row n summarises node number n of a hierarchy.
class DvSummaryTable : public DvTable {
  DV_CLASS(DvSummaryTable, DvTable, "SummaryTable")
 public:
  explicit DvSummaryTable(DvName name = {}, unsigned hint = 4) : DvTable(name, hint) {}
  static DvPtr<DvSummaryTable> create(DvName name, unsigned hint);
  [[nodiscard]] DvPtr<DvTable> copy(unsigned extra, DvName name) const override;
  /// Appends the summary table of the last hierarchy in the path.
  static bool convertDvSafePathEntry(const DvSafePath* safe, DvPath* path, unsigned index);
};

/// The data tables of a hierarchy by node number; an entry may be null.
class DvTableList : public DvBase {
  DV_CLASS(DvTableList, DvBase, "TableList")
 public:
  void add(DvTable* table) { tables_.emplace_back(table); }
  [[nodiscard]] unsigned count() const { return static_cast<unsigned>(tables_.size()); }
  [[nodiscard]] DvTable* table(unsigned i) const {
    return i < count() ? tables_[i].get() : nullptr;
  }

 private:
  std::vector<DvPtr<DvTable>> tables_;
};

class DvHierarchy : public DvPathEntry {
  DV_CLASS(DvHierarchy, DvPathEntry, "Hierarchy")
 public:
  explicit DvHierarchy(DvName name = {});
  ~DvHierarchy() override;
  /// The newest registered hierarchy of that name, or null.
  static DvHierarchy* findHierarchy(DvName name);
  /// A new hierarchy with the source's counters, key type and key column names, and (as asked)
  /// its root, data tables and summary table, all shared.
  static DvPtr<DvHierarchy> copyHierarchy(const DvHierarchy* source, bool withRoot,
                                          bool withDataTables, bool withSummary, DvName name);

  void setRoot(DvHierarchyTable* root) { root_.reset(root); }
  void setDataTables(DvTableList* tables) { dataTables_.reset(tables); }
  void setSummaryTable(DvSummaryTable* summary) { summary_.reset(summary); }
  void setKeyType(DvDataType* type) { keyType_.reset(type); }
  void setKeyColumnNames(DvStringArray* names);
  void setRootLabel(const char* label);

  [[nodiscard]] DvName name() const { return name_; }
  [[nodiscard]] DvHierarchyTable* root() const { return root_.get(); }
  [[nodiscard]] DvTableList* dataTables() const { return dataTables_.get(); }
  [[nodiscard]] DvSummaryTable* summaryTable() const { return summary_.get(); }
  [[nodiscard]] DvDataType* keyType() const { return keyType_.get(); }
  [[nodiscard]] const std::string* rootLabel() const {
    return hasRootLabel_ ? &rootLabel_ : nullptr;
  }

  /// The walk of the whole tree (nothing without a root).
  void traverse(const DvHierarchyVisit& pre, const DvHierarchyVisit& post);
  /// Reports every match of the node and row expressions (either may be null; with neither,
  /// nothing). `path` (made when null) is left as it was given.
  void search(DvExp* nodeExpression, DvExp* rowExpression,
              const std::function<void(DvPath*)>& callback, DvPath* path = nullptr);
  /// The matches as a new list of path copies; path_list() names it until the next such search.
  DvPtr<DvPathList> searchForPathList(DvExp* nodeExpression, DvExp* rowExpression,
                                      DvPath* path = nullptr);
  [[nodiscard]] DvPathList* path_list() const { return pathList_; }
  /// Whether the key columns of all levels agree with the declared key type.
  [[nodiscard]] bool verifyKeyType();
  /// The first data table that is not null.
  [[nodiscard]] DvTable* findADataTable() const;

  void getStringDescription(const DvPath* path, unsigned index, std::string& text,
                            std::vector<std::string>& texts) const override;
  static bool convertDvSafePathEntry(const DvSafePath*, DvPath* path, DvPathEntry* entry) {
    path->addEntry(entry);
    return true;
  }

  unsigned level_count = 0;
  int node_count = 0;

 private:
  void visit(DvHierarchyTable* node, DvExp* nodeExpression, DvExp* rowExpression,
             const std::function<void(DvPath*)>& callback, DvPath* path);

  DvPathList* pathList_ = nullptr;  // not held: it belongs to the caller of searchForPathList
  DvPtr<DvHierarchyTable> root_;
  DvPtr<DvTableList> dataTables_;
  DvPtr<DvSummaryTable> summary_;
  DvName name_;
  std::string rootLabel_;
  bool hasRootLabel_ = false;
  DvPtr<DvDataType> keyType_;
  DvPtr<DvStringArray> keyColumnNames_;
};
