#pragma once
// BinListParse: a list of bin thresholds as a user types it: numbers for a numeric column,
// dates for a date column, all separated by commas or all by blanks, strictly ascending and at
// most 1,500 of them. The parse yields the thresholds and a canonical text of the list, which is
// what the suite stores. One parser serves one list.
//
// Problems other than syntax errors (order, unreadable dates, too many bins) are collected and
// the parse goes on; `parseString` shows everything collected in one error message and then
// fails.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfParser.h"

namespace config {

class BinListParse : public CfParser {
 public:
  static constexpr int kMaxBins = 1500;

  BinListParse() { Init(); }

  /// Parses a list; false (after one error message) when anything was wrong.
  [[nodiscard]] bool parseString(std::string_view text);
  /// Parses a file; messages are collected in `errorText` and not shown.
  [[nodiscard]] bool parseFile(const std::string& path);

  std::string dateText;    // canonical text of a date list: "\"d1\", \"d2\""
  std::string numberText;  // canonical text of a number list: "1, 2.5"
  double lastNumber = 0;
  std::int64_t lastDate = 0;
  std::int32_t count = 0;
  std::vector<std::int32_t> intThresholds;
  std::vector<double> numThresholds;
  std::string errorText;

  /// `value` as "%g" when that reads back as the same number, else with as many digits as it
  /// takes.
  [[nodiscard]] static std::string formatReal(double value);

 protected:
  [[nodiscard]] const LexStdTokens* getStandardTokens() const override;
  [[nodiscard]] std::span<const LexKeyword> getBaseKeywords() const override;
  int yyparse() override;
  void reportParserError(std::string_view message) override;

 private:
  enum class Kind { number, date };
  bool item(Kind& kind);
  void addInteger(std::int32_t value);
  void addReal(double value);
  void addNumber(double value, const std::string& text);
  void addDate(const std::string& text);
  void counted();
  int advance();
  int syntaxError();

  int token_ = 0;
};

}  // namespace config
