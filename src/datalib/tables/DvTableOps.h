#pragma once
// Table operations: one table in, a new table out, copying no values where they can.
//
//   DvSortOp         every column viewed through one shared sorted index list
//   DvProjectOp      the input's own column objects at given indices
//   DvPrependNullOp  every column viewed with one null row in front
//   DvSortedUniqueOp one row per distinct key, in sorted order, with optional aggregates
//
// An operation holds a reference to its input for the duration of operate(), so an input that
// nobody else holds goes away when the operation returns; the result keeps what it needs
// through its columns. Indices are the caller's to get right.

#include <vector>

#include "datalib/core/DvLists.h"
#include "datalib/tables/DvTable.h"

struct DvEvalState;

class DvOp : public DvBase {
  DV_CLASS(DvOp, DvBase, "Op")
 public:
  /// Stores the mode when checkKeyGeneration accepts it; returns whether it did.
  bool setKeyGeneration(int mode);
  [[nodiscard]] int keyGeneration() const { return keyGeneration_; }
  /// 0: the result gets no keys; 1: it takes over the input's key list.
  [[nodiscard]] virtual bool checkKeyGeneration(int mode) const { return mode == 0; }

 protected:
  int keyGeneration_ = 0;
};

class DvTableOp : public DvOp {
  DV_CLASS(DvTableOp, DvOp, "TableOp")
 public:
  DvTableFactory tableFactory = &DvTable::create;
};

class Dv1TableOp : public DvTableOp {
  DV_CLASS(Dv1TableOp, DvTableOp, "OneTableOp")
 public:
  /// A new table named `name` (null: unnamed) made from `table`.
  [[nodiscard]] virtual DvPtr<DvTable> operate(DvTable* table, DvName name) = 0;
  [[nodiscard]] virtual DvPtr<DvTable> operateState(DvTable* table, DvEvalState*, DvName name) {
    return operate(table, name);
  }
  /// True when the result has exactly the input's rows in some order.
  [[nodiscard]] virtual bool preservesRows() const { return false; }
};

class DvKeyOp : public Dv1TableOp {
  DV_CLASS(DvKeyOp, Dv1TableOp, "KeyOp")
 public:
  explicit DvKeyOp(std::uint32_t column) : keys_(column) { keyGeneration_ = 1; }
  DvKeyOp(const std::uint32_t* columns, unsigned n) : keys_(columns, n) { keyGeneration_ = 1; }
  [[nodiscard]] bool checkKeyGeneration(int mode) const override { return mode >= 0 && mode <= 3; }
  [[nodiscard]] const DvKey& keyColumns() const { return keys_; }

 protected:
  /// A column list of the input's key columns, in key order.
  [[nodiscard]] DvPtr<DvColumnList> keyColumnList(const DvTable* table) const;
  DvKey keys_;
};

/// Answers with DvKeyOp's record and display name.
class DvSortOp : public DvKeyOp {
 public:
  DvSortOp(std::uint32_t column, dvCompareType kind, dvSortOrder order)
      : DvKeyOp(column), kind_(kind), order_(order) {}
  DvSortOp(const std::uint32_t* columns, unsigned n, dvCompareType kind, dvSortOrder order)
      : DvKeyOp(columns, n), kind_(kind), order_(order) {}
  [[nodiscard]] DvPtr<DvTable> operate(DvTable* table, DvName name) override;
  [[nodiscard]] bool preservesRows() const override { return true; }

 private:
  dvCompareType kind_;
  dvSortOrder order_;
};

class DvProjectOp : public Dv1TableOp {
  DV_CLASS(DvProjectOp, Dv1TableOp, "DvProjectOp")
 public:
  explicit DvProjectOp(std::uint32_t column) : columns_(column) {}
  DvProjectOp(const std::uint32_t* columns, unsigned n) : columns_(columns, n) {}
  [[nodiscard]] DvPtr<DvTable> operate(DvTable* table, DvName name) override;
  [[nodiscard]] bool preservesRows() const override { return true; }

 private:
  DvKey columns_;
};

class DvPrependNullOp : public Dv1TableOp {
  DV_CLASS(DvPrependNullOp, Dv1TableOp, "PrependNullOp")
 public:
  [[nodiscard]] DvPtr<DvTable> operate(DvTable* table, DvName name) override;
};

/// An aggregator: folds the values of a group into results. None exists in the library itself;
/// the base counts the values it receives.
class DvAgg : public DvBase {
  DV_CLASS(DvAgg, DvBase, "Agg")
 public:
  [[nodiscard]] virtual bool transitive() const { return false; }
  virtual void reset(unsigned index) { counters_[index] = 0; }
  virtual void value(const void*, unsigned index) { ++counters_[index]; }
  virtual void writeResult(void* out, unsigned index) = 0;
  void nAggs(unsigned count) { counters_.assign(count, 0); }
  [[nodiscard]] unsigned nAggs() const { return static_cast<unsigned>(counters_.size()); }
  /// Keeps the result type when `type` is the same type as the current source; otherwise
  /// derives a new one. Returns the result type (null when none was derived).
  DvDataType* setSourceType(DvDataType* type);
  [[nodiscard]] DvDataType* sourceType() const { return source_.get(); }
  [[nodiscard]] DvDataType* resultType() const { return result_.get(); }

 protected:
  /// Must store the result type with setResultType.
  virtual void deriveResultType(DvDataType* source) = 0;
  void setResultType(DvDataType* type) { result_.reset(type); }
  [[nodiscard]] unsigned counter(unsigned index) const { return counters_[index]; }

 private:
  DvPtr<DvDataType> source_;
  DvPtr<DvDataType> result_;
  std::vector<unsigned> counters_ = std::vector<unsigned>(1, 0);
};

class DvAggColumnList {
 public:
  struct Entry {
    DvPtr<DvAgg> aggregator;
    std::uint32_t sourceColumn;
    DvName name;
  };
  unsigned addAgg(DvAgg* aggregator, std::uint32_t sourceColumn, DvName name);
  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

class DvUniqueOp : public DvKeyOp {
  DV_CLASS(DvUniqueOp, DvKeyOp, "UniqueOp")
 public:
  using DvKeyOp::DvKeyOp;
  virtual unsigned addAggColumn(DvAgg* aggregator, std::uint32_t sourceColumn, DvName name) {
    return aggs_.addAgg(aggregator, sourceColumn, name);
  }

 protected:
  DvAggColumnList aggs_;
};

class DvSortedUniqueOp : public DvUniqueOp {
  DV_CLASS(DvSortedUniqueOp, DvUniqueOp, "SortedUniqueOp")
 public:
  DvSortedUniqueOp(std::uint32_t column, dvCompareType kind, dvSortOrder order)
      : DvUniqueOp(column), kind_(kind), order_(order) {}
  DvSortedUniqueOp(const std::uint32_t* columns, unsigned n, dvCompareType kind, dvSortOrder order)
      : DvUniqueOp(columns, n), kind_(kind), order_(order) {}
  [[nodiscard]] DvPtr<DvTable> operate(DvTable* table, DvName name) override;

 private:
  dvCompareType kind_;
  dvSortOrder order_;
};
