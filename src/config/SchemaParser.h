#pragma once
// SchemaParser: the grammar of schema files, which describe a delimited text data file: its
// field separator, the data file's name, and the variables of each record with their types,
// arrays whose positions are named by enumerations ("enum" or "key" declarations), and an
// optional history section kept as raw text.
//
// After a successful parse the members hold the input spec with its variables, the declared
// keys, the data file name, the history text and an empty column table with one column per
// variable (unless the parse was asked to leave it out). Every error reaches the error callback
// given to the parse (expanded with the input name, line and caret), else the error stream. One
// parser serves one schema.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "config/CfParser.h"
#include "config/CfVar.h"
#include "datalib/tables/DvTable.h"

namespace config {

class SchemaParser : public CfParser {
 public:
  using ErrorCallback = std::function<void(std::string_view expanded)>;

  /// Whether a parse makes the column table. A reader that needs only the variables' names
  /// and types (the server, whose rows live in blocks of its own) leaves it out, which spares
  /// each variable a column and a storage: a schema may have hundreds of thousands of them.
  enum class Table { made, leftOut };

  SchemaParser() { Init(); }

  [[nodiscard]] bool parseFile(const std::string& path, ErrorCallback callback = {},
                               Table made = Table::made);
  [[nodiscard]] bool parseString(std::string_view text, ErrorCallback callback = {},
                                 Table made = Table::made);

  std::optional<CfInputSpec> inputSpec;
  DvPtr<DvTable> table;  // named " ", one empty column per variable; null when left out
  std::optional<std::string> dataFileName;
  DvPtr<CfVarList> variables = dvMake<CfVarList>();
  DvPtr<CfVarList> keys = dvMake<CfVarList>();
  std::optional<std::string> historyText;

  /// The widest fixed string a column may declare: the longest text of the language.
  static constexpr long long kMaxFixedWidth = CfLex::kTokenLimit - 1;

 protected:
  [[nodiscard]] const LexStdTokens* getStandardTokens() const override;
  [[nodiscard]] std::span<const LexKeyword> getBaseKeywords() const override;
  int yyparse() override;
  void reportParserError(std::string_view message) override;

 private:
  struct Type {
    DvPtr<DvDataType> type;
    bool bareKeyReference = false;
    long long fixedWidth = -1;  // a fixed string's declared width; its type waits for the name
  };
  int advance();
  bool expect(int token);
  bool fail(std::string_view message);
  /// Where a name was expected: "syntax error", saying how a keyword, or a name of other
  /// characters than letters, digits and _, is written as a name.
  bool failName();
  /// Just after a name that began at `start`, where the declaration goes on with what no
  /// declaration holds: the name was most likely meant to run on (a blank, a sign or a letter
  /// outside a to z in it). False, saying how such a name is written, when the text from
  /// `start` to the declaration's end is on this line; else true.
  bool checkNameEnd(const CfLex::TokenPlace& start);
  /// "syntax error", saying that `written` (a column name as the schema has it, to the end of
  /// its declaration) is written in back quotes; the bare error when it holds no such name.
  bool failWrittenName(std::string_view written);
  bool item();
  bool typeOf(Type& out);
  bool keyReference(DvPtr<CfKeyVar>& out);
  bool dimension(DvPtr<CfArrayDimension>& out);
  bool variableRest(DvPtr<DvDataType> type, DvName name);
  bool keyDeclaration(DvPtr<DvDataType> type, DvName name);
  bool history();
  bool buildTable();

  ErrorCallback callback_;
  int token_ = 0;
  LexValue value_;  // the value of the token in `token_`
};

}  // namespace config
