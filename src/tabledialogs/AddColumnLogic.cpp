/*
 * Checks the expression of a filter or a new column and tells the user, through a Notice, what
 * stands in the way. Both check() and ok() begin with parse(), which leaves its result in parser_;
 * checkTypes() then compares the type of that result with column_type, so it has to follow a
 * successful parse. Filter mode stops after the parse, since there is no column to name or to
 * type. The parser, its used columns and column_type last as long as the object, so one call has
 * effects on the next.
 */
#include "tabledialogs/AddColumnLogic.h"

#include <fmt/format.h>

#include <algorithm>

#include "datalib/types/DvNumberTypes.h"
#include "history/TableOp.h"
#include "jobs/JobText.h"

namespace tabledialogs {

const std::vector<std::string>& expressionPalette() {
  static const std::vector<std::string> texts = {" + ",
                                                 " - ",
                                                 " * ",
                                                 " /",
                                                 " (  ) ",
                                                 " % ",
                                                 " ! ",
                                                 " ~ ",
                                                 " && ",
                                                 " || ",
                                                 " ^ ",
                                                 " == ",
                                                 " != ",
                                                 " <= ",
                                                 " < ",
                                                 " >= ",
                                                 " > ",
                                                 " isNull( ) ",
                                                 " ( <a> ? <if-a-true> : <else> ) ",
                                                 " divide( x , y , z ) "};
  return texts;
}

std::string quotedColumnName(std::string_view name) {
  std::string out = "`";
  for (char ch : name) {
    // Where char is signed, bytes from 0x80 up are negative; taken as unsigned they print as
    // exactly three octal digits. Byte 0xe9 becomes \351, and a digit that follows in the name
    // cannot be read as part of the escape.
    auto c = static_cast<unsigned char>(ch);
    if (ch == '`')
      out += "\\`";
    else if (ch == '\\')
      out += "\\\\";  // the syntax reads a backslash as an escape
    else if (ch == '\n')
      out += "\\n";
    else if (c >= 0x20 && c < 0x7f)
      out += ch;
    else
      out += fmt::format("\\{:03o}", c);
  }
  return out + "`";
}

AddColumnLogic::AddColumnLogic(const client::VdTable& table, bool filterMode)
    : filter_(filterMode) {
  parser_.setCurrentTable(history::columnScope(table));
  for (const client::VdTable_column& c : table.columns) {
    allNames_.push_back(c.name.value_or(""));
    // A vector column is not offered in the list, but its name stays in allNames_, so ok() refuses
    // a new column of that name too.
    if (c.index_names.empty()) listed_.push_back(c.name.value_or(""));
  }
}

bool AddColumnLogic::parse(std::string_view expression, std::optional<Notice>& notice) {
  // A session holds the text as it stands: one it cannot read back is refused here, where
  // the user still has it.
  if (std::optional<std::string> fault =
          jobs::sessionTextFault(filter_ ? "filter" : "expression", expression)) {
    notice = Notice{Notice::Kind::error, std::move(*fault)};
    return false;
  }
  // The used columns of every parse of the posting stay, in order of first use.
  std::vector<std::string> used = parser_.usedColumnNames;
  // Cleared first, so that a message from an earlier parse is not shown for this one.
  parser_.errorText.reset();
  bool parsed = parser_.parseString(expression) && parser_.result;
  for (const std::string& n : parser_.usedColumnNames)
    if (std::find(used.begin(), used.end(), n) == used.end()) used.push_back(n);
  parser_.usedColumnNames = std::move(used);
  if (!parsed) {
    // checkTypes() takes a null result as nothing to compare, so a failed parse leaves it no
    // expression to judge.
    parser_.result = nullptr;
    if (parser_.errorText) notice = Notice{Notice::Kind::error, *parser_.errorText};
  }
  return parsed;
}

bool AddColumnLogic::checkTypes(std::optional<Notice>& notice) {
  if (!parser_.result) return true;
  DvDataType* type = parser_.result->resultType();
  if (!type) return true;
  bool numeric = false;
  if (type->is<DvBooleanType>()) {
    numeric = true;
  } else {
    dvDataTypeEnum code = type->typeCode();
    // A key index is accepted with every column_type.
    if (code == dvKeyIndexTE) return true;
    numeric = code == dvIntTE || code == dvFloatTE || code == dvDoubleTE;
  }
  if (numeric && (column_type == 3 || column_type == 4)) {
    notice = Notice{Notice::Kind::warning,
                    "Numeric-valued expression is not compatible with string-valued new column "
                    "type.\nSetting new column type to double."};
    // The corrected type stays, so the same OK passes the second time: with a numeric expression
    // and type 3, the first call sets 2 and returns false, and the next finds 2 in agreement.
    column_type = 2;
    return false;
  }
  // Any type other than boolean, int, float, double or key index counts as text here.
  if (!numeric && column_type >= 0 && column_type <= 2) {
    notice = Notice{Notice::Kind::warning,
                    "String-valued expression is not compatible with new column numeric "
                    "type.\nSetting new column type to string."};
    column_type = 3;
    return false;
  }
  return true;
}

std::optional<Notice> AddColumnLogic::check(std::string_view expression) {
  std::optional<Notice> notice;
  if (!parse(expression, notice)) return notice;
  // In a filter the type is not looked at, because its value fills no column.
  if (filter_ || checkTypes(notice)) return Notice{Notice::Kind::status, " Expression OK! "};
  return notice;
}

bool AddColumnLogic::ok(std::string_view name, std::string_view expression,
                        std::optional<Notice>& notice) {
  notice.reset();
  if (!parse(expression, notice)) return false;
  if (filter_) return true;
  if (name.empty()) {
    notice = Notice{Notice::Kind::error, "Sorry, you must specify a name for the new column."};
    return false;
  }
  if (std::optional<std::string> fault = jobs::columnNameFault(name)) {
    notice = Notice{Notice::Kind::error, std::move(*fault)};
    return false;
  }
  // The comparison is exact, so names that differ only in case are different columns here.
  if (std::find(allNames_.begin(), allNames_.end(), name) != allNames_.end()) {
    notice = Notice{Notice::Kind::error,
                    "Sorry, the new column name must not be the name of an existing column."};
    return false;
  }
  return checkTypes(notice);
}

}  // namespace tabledialogs
