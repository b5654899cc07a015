// The schema each kind of step produces, computed on the client from the step's starting schema.

#include <fmt/format.h>

#include <algorithm>

#include "base/Messages.h"
#include "history/BinLabels.h"
#include "history/TableOp.h"

namespace history {

namespace {

using client::DvTypeCompat;

constexpr std::size_t kDescriptionLimit = 8100;

// Looked up as date_unit - 1, so the order carries meaning: unit 1 reads "years" and unit 7
// "seconds".
const char* const kDateUnits[] = {"years", "quarters", "months", "days",
                                  "hours", "minutes",  "seconds"};

/// The compatibility of an added column of `type`.
DvTypeCompat addedCompat(ColumnType type) {
  // The first five types carry their own enum value as the second number; the others have a fixed
  // pair. A type added to ColumnType without a case here gets the default pair.
  switch (type) {
    case ColumnType::intType:
    case ColumnType::floatType:
    case ColumnType::doubleType:
    case ColumnType::dataString:
    case ColumnType::string:
      return {0x1F, static_cast<std::int32_t>(type)};
    case ColumnType::fixedString:
      return {0x20, 5};
    case ColumnType::date:
      return {0x40, 6};
    case ColumnType::bin:
      return {0x100, 8};
    default:
      return {0x2000, 13};
  }
}

// Removes at most one column. A null name, or one the table does not hold, leaves the table as it
// was.
void eraseFirstNamed(VdTable& table, const Text& name) {
  if (!name) return;
  auto it = std::find_if(table.columns.begin(), table.columns.end(),
                         [&](const VdTable_column& c) { return c.name == *name; });
  if (it != table.columns.end()) table.columns.erase(it);
}

std::string binDescription(const BinningDescript& bin) {
  std::string text = " of \"" + bin.old_col_name.value_or("") + "\"";
  switch (bin.method) {
    case 1:
      text += " by: " + bin.auto_thresholds.value_or("");
      break;
    case 2:
      text += " by: " + bin.custom_thresholds.value_or("");
      break;
    case 3:
      text += ", from " + bin.range_start.value_or("") + " to " + bin.range_end.value_or("") +
              " by " + bin.bin_size.value_or("");
      // Unit 0 adds no word. Unit 3 picks kDateUnits[2], "months"; a value outside 1 to 7 gives
      // "unknown" rather than reading past the array.
      if (bin.date_unit != 0)
        text +=
            bin.date_unit >= 1 && bin.date_unit <= 7 ? kDateUnits[bin.date_unit - 1] : "unknown";
      break;
    default:
      break;
  }
  // The limit covers the whole text, so the source name and the fixed words use up part of the
  // 8100 bytes.
  if (text.size() > kDescriptionLimit) text.resize(kDescriptionLimit);
  return text;
}

void binColumns(BinParams& p, VdTable& result) {
  for (BinningDescript& bin : p.bins) {
    // Method 0 makes no column, and skipping here also keeps its source, whatever delete_original
    // says.
    if (bin.method == 0) continue;
    (void)BuildBinColumnNames(bin);  // a refused range keeps its labels and has been reported
    VdTable_column column(bin.new_col_name, ColumnType::bin, {0x109, 8});
    column.set_bin_names({bin.bin_labels});
    column.description = binDescription(bin);
    result.columns.push_back(std::move(column));
    // Done after the append: the new column stands last, so a source still in the table is found
    // first even when both have the same name.
    if (bin.delete_original) eraseFirstNamed(result, bin.old_col_name);
  }
}

// Changes are matched to columns by position, not by name. `result` must still have the columns of
// `start` in the same order, since index t is used for both; surplus entries on either side are
// ignored.
void retypeColumns(const ChangeTypesParams& p, const VdTable& start, VdTable& result) {
  for (std::size_t t = 0; t < start.columns.size() && t < p.changes.size(); ++t) {
    const TypeChange& change = p.changes[t];
    bool renamed = change.old_name && change.new_name && *change.old_name != *change.new_name;
    // Judged by the two types in the change itself; the column's current type is not consulted.
    bool retyped = change.old_type != change.new_type;
    if (!renamed && !retyped) continue;
    const VdTable_column& old = start.columns[t];
    VdTable_column column = old;  // sizes, bin names, index names and the null-index flag stay
    if (renamed) column.name = change.new_name;
    column.type = change.new_type;
    column.compat.dv_type = change.new_data_type;
    std::string oldName = old.name.value_or("");
    const char* oldType = client::columnTypeWord(old.type);
    // Replaces the description copied from the old column. Renaming "qty" to "amount" with the
    // type kept gives: , changed from name "qty".
    if (retyped && renamed)
      column.description = fmt::format(", changed from name \"{}\" type {}", oldName, oldType);
    else if (renamed)
      column.description = fmt::format(", changed from name \"{}\"", oldName);
    else
      column.description = fmt::format(", changed from type {}", oldType);
    result.columns.at_mut(t) = std::move(column);
  }
}

}  // namespace

VdTable table_op::GetResultingTable() {
  VdTable result = start_table;
  // The kind is the index of the alternative held in `params`, so the get<>() in each case cannot
  // return null.
  switch (kind()) {
    case op_kind::REMOVE_COL_OP:
      for (const RemovedColumn& removed : get<RemoveParams>()->remove_names)
        eraseFirstNamed(result, removed.name);
      break;
    case op_kind::ADD_COL_OP: {
      const AddColumnParams& p = *get<AddColumnParams>();
      result.columns.emplace_back(p.new_name, p.new_type, addedCompat(p.new_type));
      break;
    }
    case op_kind::BIN_COLS_OP:
      binColumns(*get<BinParams>(), result);
      break;
    case op_kind::AGGREGATE_OP:
      return aggregateTable();
    case op_kind::CHANGE_TYPES_OP:
      retypeColumns(*get<ChangeTypesParams>(), start_table, result);
      break;
    case op_kind::APPLY_CLASSIFIER_OP: {
      const ClassifierParams& p = *get<ClassifierParams>();
      if (p.label_value)
        result.columns.emplace_back(p.new_name, ColumnType::doubleType, DvTypeCompat{0x06, 2});
      else
        result.columns.emplace_back(p.new_name, ColumnType::string, DvTypeCompat{0x38, 3});
      break;
    }
    // Selecting and sampling rows leave the columns alone, so the copied schema is returned
    // unchanged.
    default:
      break;
  }
  return result;
}

}  // namespace history
