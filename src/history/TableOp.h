#pragma once
// table_op: one step of a table-manipulation history: the schema the step starts from and the
// parameters of its kind (select rows, remove columns, add a computed column, bin, aggregate,
// change types and names, apply a classifier, sample, rename). Each step keeps its own starting
// schema, so it can be compared, re-applied or written as a job without replaying the steps
// before it. A plain value: copies are deep.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "base/StringList.h"
#include "client/VdTableDescript.h"
#include "config/ExpressionParser.h"
#include "history/BinningDescript.h"

namespace history {

using client::ColumnType;
using client::VdTable;
using client::VdTable_column;

enum class op_kind : std::int32_t {
  SELECT_OP = 0,
  REMOVE_COL_OP = 1,
  ADD_COL_OP = 2,
  BIN_COLS_OP = 3,
  AGGREGATE_OP = 4,
  CHANGE_TYPES_OP = 5,
  APPLY_CLASSIFIER_OP = 6,
  SAMPLE_OP = 7,
  RENAME_COL_OP = 8,
};

/// What an aggregation does with one column of the starting table.
enum class aggregation_ops : std::int32_t {
  groupBy = 0,
  sum = 1,
  average = 2,
  min = 3,
  max = 4,
  any = 5,
  remove = 6,
  makeArray = 7,
  breakIntoColumns = 8,
  count = 9,
};

/// Bit set of the row aggregations of made columns: 1 sum, 2 average, 4 min, 8 max, 16 count.
using row_aggregations = std::uint32_t;

enum class row_aggr : std::int32_t { sum = 0, average = 1, minimum = 2, maximum = 3, count = 4 };

struct SelectParams {
  Text where_expr;
  StringList used_columns;
};

struct RemovedColumn {
  std::string name;
  /// Set by the history analysis when the column is left out of the source query instead.
  std::int32_t source_omitted = 0;
  bool operator==(const RemovedColumn& o) const { return name == o.name; }
};
struct RemoveParams {
  std::vector<RemovedColumn> remove_names;
};

struct AddColumnParams {
  Text new_name;
  Text expression;
  ColumnType new_type = ColumnType::intType;
  StringList used_columns;
};

struct BinParams {
  std::vector<BinningDescript> bins;
};

/// The aggregation of one column of the starting table.
struct AggregateEntry {
  aggregation_ops aggregation = aggregation_ops::groupBy;
  row_aggregations rows = 0;
  std::int32_t index_col = -1;    // position of the first index column, -1 for none
  std::int32_t index2_col = -1;   // second index column
  std::int32_t distrib_col = -1;  // the column whose values break this one into columns
  std::string aggregate_name;     // the starting column this entry belongs to
  bool operator==(const AggregateEntry&) const = default;
};

/// The columns made from one source column with one row aggregation.
struct MadeGroup {
  std::vector<std::string> columns;
  std::string source;
  row_aggr aggr = row_aggr::sum;
  bool operator==(const MadeGroup&) const = default;
};

struct AggregateParams {
  std::vector<AggregateEntry> entries;  // one per column of the starting table
  std::uint8_t include_nulls = 0;
  /// Filled by each schema computation; read by the job writer, never compared.
  std::vector<MadeGroup> made;
};

/// The change of one column; a change without names (older sessions) keeps the name.
struct TypeChange {
  Text old_name;
  Text new_name;
  ColumnType old_type = ColumnType::intType;
  ColumnType new_type = ColumnType::intType;
  std::int32_t new_data_type = 0;  // data-library value type
  bool operator==(const TypeChange&) const = default;
};
struct ChangeTypesParams {
  std::vector<TypeChange> changes;  // one per column of the starting table
};

struct ClassifierParams {
  Text new_name;
  Text expression;   // the classifier's name
  Text label_value;  // none: the column holds the predicted label
  ColumnType new_type = ColumnType::dataString;
};

struct SampleParams {
  std::uint8_t by_count = 0;
  std::int32_t seed = 0;
  double amount = 0;
};

struct RenameParams {
  Text old_name;
  Text new_name;
};

/// In the order of op_kind.
using OpParams =
    std::variant<SelectParams, RemoveParams, AddColumnParams, BinParams, AggregateParams,
                 ChangeTypesParams, ClassifierParams, SampleParams, RenameParams>;

/// Asks the server for the input schema of the named classifier; none when no server session
/// is up (nothing can be checked then), an empty table when the query failed.
using ClassifierSchemaQuery = std::function<std::optional<VdTable>(const std::string& classifier)>;

/// The columns of `table` as an expression sees them. With `binsAsText` a binned column is a
/// text column, so a comparison with a bin label keeps the label as a text constant.
[[nodiscard]] config::ColumnScope columnScope(const VdTable& table, bool binsAsText = false);

class table_op {
 public:
  table_op(VdTable start, OpParams params)
      : start_table(std::move(start)), params(std::move(params)) {}

  static table_op select(const VdTable& start, std::string where, const StringList& used);
  static table_op removeColumns(const VdTable& start, const std::vector<std::string>& names);
  static table_op addColumn(const VdTable& start, std::string name, std::string expression,
                            ColumnType type, const StringList& used);
  static table_op bin(const VdTable& start, std::vector<BinningDescript> bins);
  static table_op aggregate(const VdTable& start, std::vector<AggregateEntry> entries,
                            bool include_nulls);
  static table_op changeTypes(const VdTable& start, std::vector<TypeChange> changes);
  static table_op applyClassifier(const VdTable& start, std::string name, std::string classifier,
                                  Text label_value);
  static table_op sample(const VdTable& start, bool by_count, double amount, std::int32_t seed);
  static table_op rename(std::string old_name, std::string new_name, const VdTable& start);

  [[nodiscard]] op_kind kind() const { return static_cast<op_kind>(params.index()); }
  template <class P>
  [[nodiscard]] P* get() {
    return std::get_if<P>(&params);
  }
  template <class P>
  [[nodiscard]] const P* get() const {
    return std::get_if<P>(&params);
  }

  /// The same kind, equal starting schemas and equal parameters. Filter and column expressions
  /// compare without blanks and line breaks outside quoted constants and names.
  bool operator==(const table_op& other) const;

  /// The schema this step produces. Binning sets the descriptions' labels; aggregation
  /// refills the aggregate names and made groups and marks index and distributing columns
  /// removed. An aggregation that cannot be computed is reported and gives the starting schema.
  [[nodiscard]] VdTable GetResultingTable();

  /// Re-bases the step onto `new_start`: false when it no longer makes sense there (the step is
  /// then unchanged and should be dropped); else `start_table` becomes `new_start`, the lists
  /// of columns follow its order, and `result` receives the step's new schema. A dropped step
  /// says why in `reason`, when one is given.
  [[nodiscard]] bool ApplyOpToNewStartingTable(const VdTable& new_start, VdTable& result,
                                               const ClassifierSchemaQuery& classifierSchema = {},
                                               std::string* reason = nullptr);

  /// Appends the columns that break column `source` into one column per value of `distrib`
  /// (a null value first when nulls are included) and records them as one made group.
  void AddNewDistributedColumn(row_aggr aggr, const VdTable_column& distrib, int source,
                               VdTable& result, bool is_count);
  /// Appends the one column (an array over the index columns, if any) made from `source`;
  /// false after reporting an index column without values.
  bool AddNewArrayColumn(row_aggr aggr, int source, VdTable& result, bool is_count);

  /// A readable dump of the step.
  void print(std::ostream& out) const;

  VdTable start_table;
  OpParams params;

 private:
  VdTable aggregateTable();
};

/// `text` without newlines, carriage returns, tabs and spaces outside quoted constants and
/// back-quoted names.
[[nodiscard]] std::string stripBlanksOutsideQuotes(std::string_view text);

/// Appends each name of `from` that `to` does not hold yet.
void appendUnique(StringList& to, const StringList& from);

}  // namespace history
