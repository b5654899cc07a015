#pragma once
// ExpressionParser: the grammar of column expressions, the C-like expressions over the columns
// of the current table that users type for a row filter or a computed column and that session
// and job files store. A parse builds the data-library expression tree and records which column
// and value names the expression used.
//
// The grammar reads back every printed form of a tree (DvExp::getString). Every message of a
// parse is collected into `errorText`; any message makes the parse fail, and a bad name ends it
// at once. Used names accumulate over the parses of one parser.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "config/CfParser.h"
#include "config/CfVar.h"
#include "datalib/expr/DvExp.h"

namespace config {

/// One column as an expression sees it: its name, its data-library type number, the column
/// type of the table model (0 int ... 6 date, 7 bin, 8 unsupported) and, for an array column,
/// the names of its dimensions' keys.
struct ScopeColumn {
  std::string name;
  std::int32_t dvType = 0;
  std::int32_t columnType = 0;
  std::vector<std::string> indexNames;
};
/// The columns of a table, in table order.
using ColumnScope = std::vector<ScopeColumn>;

class ExpressionParser : public CfParser {
 public:
  ExpressionParser() { Init(); }

  [[nodiscard]] bool parseString(std::string_view text);
  [[nodiscard]] bool parseFile(const std::string& path);
  /// Adds the table's column names and array index names to the known names (names of tables
  /// given earlier stay known) and makes it the current table.
  void setCurrentTable(ColumnScope table);

  std::vector<std::string> usedColumnNames;
  std::vector<std::string> usedValueNames;
  DvPtr<CfVarList> keys;  // the enumerations a cast may name; none by default
  DvPtr<DvExp> result;
  std::optional<std::string> errorText;
  std::vector<std::string> columnNames;
  std::vector<std::string> valueNames;

 protected:
  [[nodiscard]] const LexStdTokens* getStandardTokens() const override;
  [[nodiscard]] std::span<const LexKeyword> getBaseKeywords() const override;
  int yyparse() override;
  void reportParserError(std::string_view message) override;

 private:
  DvPtr<DvExp> expression(int minimum);
  DvPtr<DvExp> unary();
  DvPtr<DvExp> primary();
  DvPtr<DvExp> column(const std::string& name);
  bool castType(DvPtr<DvDataType>& out);
  DvPtr<DvExp> checked(DvPtr<DvExp> node);
  /// The date constant of a text cast to a date; a text that is no date ends the parse.
  DvPtr<DvExp> dateConstant(DvDataType* type, std::string_view text);
  int advance();
  bool expect(int token);
  DvPtr<DvExp> fail(std::string_view message);

  ColumnScope current_;
  // The names of columnNames and valueNames, looked up as each name of a table is added: a
  // table may have hundreds of thousands of columns.
  std::unordered_set<std::string> knownColumns_, knownValues_;
  std::string messages_;
  bool stopped_ = false;
  bool nodeFaultReported_ = false;
  int depth_ = 0;
  int token_ = 0;
  LexValue value_;
};

}  // namespace config
