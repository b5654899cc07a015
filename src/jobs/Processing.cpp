// The processing section: one statement per step, each built from the step's parameters. Texts
// that came from a user or a session are parsed here and written in their canonical form, so a
// comment or a stray ";" in them cannot swallow or add statements.

#include <fmt/format.h>

#include <cmath>
#include <cstdlib>

#include "config/BinListParse.h"
#include "config/ExpressionParser.h"
#include "jobs/JobText.h"

namespace jobs {

namespace {

using namespace history;

const char* typeWord(ColumnType type) { return client::columnTypeWord(type); }

/// `text` parsed as an expression over `table`, printed back; fails with the parse's message.
base::Result<std::string> canonicalExpression(const Text& text, const VdTable& table,
                                              std::string_view what) {
  // The names in the text are looked up in the columns of `table`; the filter and new-column steps
  // pass their start table, so an expression sees the columns as they stand before its own step.
  config::ExpressionParser parser;
  parser.setCurrentTable(columnScope(table));
  // A missing text, a failed parse and a parse that leaves no result all end in the same message;
  // `text` is tested first because it is dereferenced next.
  if (!text || !parser.parseString(*text) || !parser.result)
    return base::fail(fmt::format("The {} \"{}\" cannot be sent to the server:\n{}", what,
                                  text.value_or(""), parser.errorText.value_or("syntax error")));
  return parser.result->getString();
}

/// The canonical text of a number, when the whole text is one finite number.
base::Result<std::string> numberText(const Text& text, std::string_view what) {
  // A missing text becomes an empty one and is refused below.
  const std::string value = text.value_or("");
  char* end = nullptr;
  double number = std::strtod(value.c_str(), &end);
  // `strtod` stops at the first character it cannot use, so `end` must have reached the end of the
  // text: "12abc" and "12 " fail, while " 12" passes because leading blanks are skipped. An empty
  // text needs its own test, since `end` then equals both start and end. "inf", "nan" and an
  // overflowing "1e999" are stopped by `isfinite`.
  if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(number))
    return base::fail(
        fmt::format("The {} \"{}\" of an even binning is not a number.", what, value));
  return config::BinListParse::formatReal(number);
}

// Labels "low" and "high" give two quoted texts with a comma between them; no labels give an empty
// string, so the caller's braces stay empty.
std::string labelList(const std::vector<std::string>& labels) {
  std::string out;
  for (std::size_t i = 0; i < labels.size(); ++i) out += (i ? ", " : "") + jobQuoted(labels[i]);
  return out;
}

// Methods 1 and 2 bin by a list of thresholds, under a key that holds the labels; method 3 bins
// evenly from a start, an end and a size. A failure may come after earlier bins of the same step
// were appended to `out`, so the caller must drop that text.
base::Status binStatement(std::string& out, const BinningDescript& bin, StringList& keys) {
  const std::string name = bin.new_col_name.value_or("");
  if (bin.method == 1 || bin.method == 2) {
    std::string key = name + "_b";
    // `keys` holds the key names given so far in the whole section. For a column "age" the first
    // key is "age_b"; if that is taken, "age_b1" is tried, then "age_b2", until one is free.
    for (int n = 1; keys.FindString(key); ++n) key = fmt::format("{}_b{}", name, n);
    keys.Append(key);
    const Text& given = bin.method == 2 ? bin.custom_thresholds : bin.auto_thresholds;
    config::BinListParse list;
    if (!given || !list.parseString(*given))
      return base::fail(
          fmt::format("The thresholds \"{}\" of the binned column \"{}\" are not "
                      "valid.",
                      given.value_or(""), name));
    // A parsed list that has date text is written as dates; otherwise its numbers are used.
    const std::string& thresholds = list.dateText.empty() ? list.numberText : list.dateText;
    // The key is declared with its labels first, because the bin statement that follows fills it
    // together with the new column.
    out += "    key string " + jobIdentifier(key) + " {" + labelList(bin.bin_labels) + "};\n";
    out += "    key " + jobIdentifier(key) + " " + jobIdentifier(name) + " = bin " +
           jobIdentifier(bin.old_col_name) + " thresholds ( " + thresholds + " )";
  } else if (bin.method == 3) {
    // Indexed by `date_unit` less one: 1 is years, 4 is days, 7 is seconds. Unit 0 means a plain
    // numeric range and never reaches the table.
    static constexpr const char* kUnits[] = {"years", "quarters", "months", "days",
                                             "hours", "minutes",  "seconds"};
    std::string start, end, unit;
    if (bin.date_unit != 0) {
      start = jobQuoted(bin.range_start);
      end = jobQuoted(bin.range_end);
      // The unit brings its own leading space because it is joined directly to the size, as in
      // "binsize 3 months"; for a numeric range it stays empty.
      unit = std::string(" ") +
             (bin.date_unit >= 1 && bin.date_unit <= 7 ? kUnits[bin.date_unit - 1] : "unknown");
    } else {
      auto s = numberText(bin.range_start, "start");
      if (!s) return s.error();
      auto e = numberText(bin.range_end, "end");
      if (!e) return e.error();
      start = *s;
      end = *e;
    }
    // The size is a plain number for dates too, as the unit is written separately.
    auto size = numberText(bin.bin_size, "bin size");
    if (!size) return size.error();
    out += "    key " + jobIdentifier(name) + " = bin " + jobIdentifier(bin.old_col_name) +
           " start " + start + " end " + end + " binsize " + *size + unit + " labels { " +
           labelList(bin.bin_labels) + "}";
  } else if (bin.method == 0) {
    // Method 0 writes nothing, and returning here also skips the drop below, so the old column
    // stays whatever `delete_original` says.
    return {};
  }
  out += ";\n";
  // The drop has to follow the bin statement, which still reads the old column.
  if (bin.delete_original) out += "    drop column " + jobIdentifier(bin.old_col_name) + ";\n";
  return {};
}

// Entries match the columns of the start table by position. All of them are checked before any
// text is appended, so a refused aggregation leaves `out` as it was.
base::Status aggregateStatement(std::string& out, const table_op& op) {
  const AggregateParams& agg = *op.get<AggregateParams>();
  const std::vector<VdTable_column>& columns = op.start_table.columns;
  auto columnName = [&](std::int32_t pos) -> Text {
    // A position outside the table, such as a negative one, counts as "no column" rather than an
    // error.
    if (pos < 0 || static_cast<std::size_t>(pos) >= columns.size()) return std::nullopt;
    return columns[pos].name;
  };
  // The statement has room for a single set of index and distribution columns, so the first spread
  // entry sets it and later ones must agree in all three positions.
  const AggregateEntry* first = nullptr;
  for (std::size_t i = 0; i < agg.entries.size(); ++i) {
    const AggregateEntry& e = agg.entries[i];
    const std::string name = columnName(static_cast<std::int32_t>(i)).value_or(e.aggregate_name);
    switch (e.aggregation) {
      case aggregation_ops::groupBy:
      case aggregation_ops::remove:
        break;
      case aggregation_ops::makeArray:
      case aggregation_ops::breakIntoColumns:
        // The server spreads every made column over the first such column's keys.
        if (!first) {
          first = &e;
        } else if (e.index_col != first->index_col || e.index2_col != first->index2_col ||
                   e.distrib_col != first->distrib_col) {
          return base::fail(
              fmt::format("The column \"{}\" is spread over other columns than "
                          "the first spread column; the server cannot do that.",
                          name));
        }
        break;
      default:
        return base::fail(
            fmt::format("The column \"{}\" is summarised on its own; the server "
                        "only groups, removes and spreads columns.",
                        name));
    }
  }
  std::vector<std::string> indexBy;
  Text columnsBy;
  if (first) {
    // Positions without a column are skipped, leaving zero, one or two index names, in this order.
    for (std::int32_t pos : {first->index_col, first->index2_col})
      if (Text n = columnName(pos)) indexBy.push_back(*n);
    columnsBy = columnName(first->distrib_col);
  }
  // Indexed by the numeric value of the group's aggregation, from 0 for "sum" to 4 for "count";
  // the order here must follow that numbering.
  static constexpr const char* kKinds[] = {"sum", "average", "min", "max", "count"};
  out += "    {\n";
  for (const MadeGroup& g : agg.made) {
    out += "    ( ";
    for (std::size_t i = 0; i < g.columns.size(); ++i)
      out += (i ? ", " : "") + jobIdentifier(g.columns[i]);
    auto kind = static_cast<std::int32_t>(g.aggr);
    out += ") = aggregate " + jobIdentifier(g.source) +
           (kind >= 0 && kind <= 4 ? kKinds[kind] : "") + "\n";
  }
  out += "    distribute\n";
  const char* null = agg.include_nulls ? "null " : "";
  if (columnsBy) out += "\tcolumns by " + std::string(null) + jobIdentifier(columnsBy) + ", \n";
  // Two index columns give two lines with a comma between them, and the last line gets its comma
  // after the loop; without index columns neither is written.
  for (std::size_t i = 0; i < indexBy.size(); ++i) {
    out += "\tindex by " + std::string(null) + jobIdentifier(indexBy[i]);
    if (i + 1 < indexBy.size()) out += ", \n";
  }
  if (!indexBy.empty()) out += ",\n";
  out += "\t}\n";
  std::string groups;
  for (std::size_t i = 0; i < agg.entries.size() && i < columns.size(); ++i)
    if (agg.entries[i].aggregation == aggregation_ops::groupBy)
      groups += (groups.empty() ? "" : ", ") + jobIdentifier(columns[i].name);
  // With no grouping column a constant takes the place of the list, which would otherwise be
  // empty.
  out += groups.empty() ? "\tgroup by TRUE" : "\tgroup by (" + groups + ")";
  out += ";\n";
  return {};
}

// Appends the text of one step. It may fail with part of the step already in `out`, as when the
// second of two bins is refused, so `out` must be a buffer the caller can throw away.
base::Status statement(std::string& out, const table_op& op, bool dbTable, StringList& keys) {
  switch (op.kind()) {
    case op_kind::SELECT_OP: {
      auto where =
          canonicalExpression(op.get<SelectParams>()->where_expr, op.start_table, "filter");
      if (!where) return where.error();
      out += "    select if " + *where + ";\n";
      break;
    }
    case op_kind::REMOVE_COL_OP: {
      std::string names;
      // For a database table, a column the query left out never reaches the job, so dropping it
      // would name an unknown column. If every name is skipped, no statement is written.
      for (const RemovedColumn& c : op.get<RemoveParams>()->remove_names)
        if (!(dbTable && c.source_omitted))
          names += (names.empty() ? "" : ", ") + jobIdentifier(c.name);
      if (!names.empty()) out += "    drop column " + names + ";\n";
      break;
    }
    case op_kind::ADD_COL_OP: {
      const AddColumnParams& add = *op.get<AddColumnParams>();
      auto expression = canonicalExpression(add.expression, op.start_table, "expression");
      if (!expression) return expression.error();
      out += std::string("    eval ") + typeWord(add.new_type) + jobIdentifier(add.new_name) +
             " = " + *expression + ";\n";
      break;
    }
    case op_kind::BIN_COLS_OP:
      for (const BinningDescript& bin : op.get<BinParams>()->bins)
        if (auto s = binStatement(out, bin, keys); !s) return s;
      break;
    case op_kind::AGGREGATE_OP:
      return aggregateStatement(out, op);
    case op_kind::CHANGE_TYPES_OP: {
      const std::vector<TypeChange>& changes = op.get<ChangeTypesParams>()->changes;
      // Changes match columns by position. The casts use the names of the start table and so must
      // come before the renames below.
      for (std::size_t i = 0; i < changes.size() && i < op.start_table.columns.size(); ++i)
        if (changes[i].old_type != changes[i].new_type)
          out += "\tcast " + jobIdentifier(op.start_table.columns[i].name) + " to " +
                 typeWord(changes[i].new_type) + ";\n";
      // A rename needs two non-empty names that differ; an entry that only changes the type passes
      // through here without a statement.
      for (const TypeChange& c : changes)
        if (c.old_name && c.new_name && !c.old_name->empty() && !c.new_name->empty() &&
            *c.old_name != *c.new_name)
          out += "    rename column " + jobIdentifier(c.old_name) + " to be " +
                 jobIdentifier(c.new_name) + ";\n";
      break;
    }
    case op_kind::APPLY_CLASSIFIER_OP: {
      const ClassifierParams& c = *op.get<ClassifierParams>();
      // A label value selects a score for that label; without one the new column receives the
      // predicted class.
      if (c.label_value)
        out += "    " + jobIdentifier(c.new_name) + " = score(" + jobQuoted(c.expression) +
               ") label_val " + jobQuoted(c.label_value) + ";\n";
      else
        out +=
            "    " + jobIdentifier(c.new_name) + " = classify(" + jobQuoted(c.expression) + ");\n";
      break;
    }
    case op_kind::SAMPLE_OP: {
      // A count is cut to a whole number, so 2.9 becomes 2; a percentage keeps up to six
      // significant digits, so 12.5 is written "percent 12.5".
      const SampleParams& s = *op.get<SampleParams>();
      std::string amount = s.by_count ? fmt::format("{}", static_cast<long long>(s.amount))
                                      : fmt::format("percent {}", fmt::format("{:g}", s.amount));
      // -1 stands for no seed, and the statement then leaves it out.
      if (s.seed != -1) amount += fmt::format(" seed {}", s.seed);
      out += "    random select " + amount + ";\n";
      break;
    }
    case op_kind::RENAME_COL_OP:
      // Renames reach the job through change-types steps; this step carries no type lists.
      break;
  }
  return {};
}

}  // namespace

base::Status output_query_file_processing_section(std::string& out,
                                                  const manipulation_history& history) {
  if (history.ops.empty()) return {};
  // The section is built apart and joined to `out` at the very end, which is what lets the step
  // writers fail halfway without leaving text behind.
  std::string section = "# processing section\n\n";
  section += "processing {\n";
  section += "    date format = " + jobQuoted("%V1") + ";\n";
  // One list serves all steps, so that binnings in different steps cannot declare the same key.
  StringList keys;
  const bool dbTable = history.data_source_db_table();
  for (const table_op& op : history.ops)
    if (auto s = statement(section, op, dbTable, keys); !s) return s;
  section += "}\n\n";
  section += "# end processing section\n";
  out += section;
  return {};
}

}  // namespace jobs
