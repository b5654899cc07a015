#pragma once
// DvEvalState: the place an expression is evaluated on. Every pointer is borrowed.

#include <cstdint>

class DvTable;
class DvPath;
class DvHierarchy;
class DvHierarchyTable;

struct DvEvalState {
  /// The table whose rows are evaluated.
  DvTable* table = nullptr;
  /// When set, column references look their columns up here instead of in `table`.
  DvTable* second_table = nullptr;
  /// The current row; 0xFFFFFFFF for none.
  std::uint32_t row = 0xFFFFFFFFu;
  DvHierarchy* hierarchy = nullptr;
  /// The hierarchy node.
  DvHierarchyTable* hierarchy_table = nullptr;
  /// The table is a hierarchy's summary table.
  bool is_summary = false;

  /// Fills the state from a path: the last entry of each kind wins; second_table is kept.
  void set(const DvPath& path);
};
