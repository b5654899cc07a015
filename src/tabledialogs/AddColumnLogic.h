#pragma once
// What the add-column and filter dialog checks: the expression parses over the starting
// schema's columns; for a new column, the name is given and no column has it, and the chosen
// type fits the expression's value (a numeric expression cannot fill a text column, nor a text
// expression a numeric one; the type is then corrected and OK refused once). The used columns
// gather every column that a check or OK of the posting parsed, in order of first use.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/VdTableDescript.h"
#include "config/ExpressionParser.h"

namespace tabledialogs {

/// The operator palette, in list order.
[[nodiscard]] const std::vector<std::string>& expressionPalette();
/// A column name as the expression syntax reads it: in back quotes, with back quotes,
/// backslashes, newlines and other control bytes escaped.
[[nodiscard]] std::string quotedColumnName(std::string_view name);

/// A message for the user and whether it is a warning (else an error; status for "OK").
struct Notice {
  enum class Kind { error, warning, status } kind = Kind::error;
  std::string text;
};

class AddColumnLogic {
 public:
  AddColumnLogic(const client::VdTable& table, bool filterMode);

  /// The columns the list shows (vector columns are left out).
  [[nodiscard]] const std::vector<std::string>& listedColumns() const { return listed_; }

  /// The check button: parses and checks the type. What to tell the user, if anything.
  std::optional<Notice> check(std::string_view expression);
  /// OK: true when the posting may end; otherwise `notice` says why (a parse failure without a
  /// text says nothing).
  bool ok(std::string_view name, std::string_view expression, std::optional<Notice>& notice);

  /// 0 int, 1 float, 2 double, 3 dataString, 4 string.
  int column_type = 2;
  [[nodiscard]] bool filterMode() const { return filter_; }
  [[nodiscard]] const std::vector<std::string>& usedColumns() const {
    return parser_.usedColumnNames;
  }

 private:
  bool parse(std::string_view expression, std::optional<Notice>& notice);
  /// False after correcting the type (the warning is in `notice`).
  bool checkTypes(std::optional<Notice>& notice);

  bool filter_;
  config::ExpressionParser parser_;
  std::vector<std::string> listed_;
  std::vector<std::string> allNames_;
};

}  // namespace tabledialogs
