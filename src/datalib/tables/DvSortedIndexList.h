#pragma once
// DvSortedIndexList: the rows of a table sorted by one or more key columns (nulls first),
// shared through a process-wide cache: every sort of the same column objects with the same
// compare kind and order, while one such list is alive, gets the same list.
//
// The cache holds no references: a list leaves it when its last holder lets go. A cached list
// describes the rows as they were when it was built.

#include "datalib/core/DvLists.h"
#include "datalib/tables/DvTable.h"

class DvSortedIndexList : public DvIndexList {
  DV_CLASS(DvSortedIndexList, DvIndexList, "SortedIndexList")
 public:
  /// The cached list for these key columns, kind and order, built when there is none. The
  /// column list must hold at least one column.
  static DvPtr<DvSortedIndexList> findSortedIndexList(DvColumnList* columns, dvCompareType kind,
                                                      dvSortOrder order);

  DvSortedIndexList(DvColumnList* columns, dvCompareType kind, dvSortOrder order);
  ~DvSortedIndexList() override;

  [[nodiscard]] DvColumnList* columnList() const { return columns_.get(); }
  [[nodiscard]] dvCompareType compareKind() const { return kind_; }
  [[nodiscard]] dvSortOrder sortOrder() const { return order_; }

 private:
  DvPtr<DvColumnList> columns_;
  dvCompareType kind_;
  dvSortOrder order_;
};
