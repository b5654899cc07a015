#pragma once
// What the filter panel builds, as plain code: one condition per searchable column, value lists
// for text columns, chained rows joined by "And" or "Or", and the AND of them all.
//
// The result is a small expression tree of our own (`FilterExp`); FilterDv.h turns it into the
// data library's expressions. No widgets here.

#include <memory>
#include <optional>
#include <string>
#include <vector>

/// The column kinds that the panel can search.
enum class FilterKind { Number, KeyIndex, Text, Other };

struct FilterColumn {
  std::string name;
  FilterKind kind = FilterKind::Other;
  /// The key texts of a key-index column, in index order.
  std::vector<std::string> keys;
  /// Text values are interned: the panel offers a list of its distinct values.
  bool interned = false;
};

/// compare_type values of a condition row; a new row starts at Equal.
enum CompareType {
  kEqual = 0,
  kNotEqual = 1,
  kGreater = 2,
  kLess = 3,
  kGreaterEqual = 4,
  kLessEqual = 5,
  kContains = 6,
  kMatches = 7,
  kIsNull = 8,
};
// How a row joins the row chained below it ("None" would clash with an X macro).
enum class AndOr { Alone = 0, And = 1, Or = 2 };

struct SearchOptions {
  bool ignore_case = true;
  /// When false, "?" (and patterns of only "?" and "*") do not match nulls.
  bool compare_nulls = false;
};

struct FilterExp;
using FilterExpPtr = std::shared_ptr<const FilterExp>;

struct FilterExp {
  enum class Op { IsNull, Compare, KeyCompare, TextEquals, Contains, Regex, And, Or, Not };
  Op op = Op::IsNull;
  std::string column;
  int compare = kEqual;  // for Compare and KeyCompare
  double number = 0;
  int key = 0;
  std::string text;  // value, or the anchored pattern of Regex
  bool lowerCase = false;
  FilterExpPtr left, right;
};

/// One condition row and the row chained below it.
struct ConditionRow {
  FilterColumn column;
  int compare = kEqual;
  std::string value;
  int indexPosition = 0;  // 0 is "<Ignored>"; p means key p - 1
  AndOr andOr = AndOr::Alone;
  std::unique_ptr<ConditionRow> sub;
};

/// A new row for `column`: text columns start at "Contains".
[[nodiscard]] ConditionRow makeConditionRow(const FilterColumn& column);
/// The comparisons a row of that kind offers.
[[nodiscard]] std::vector<int> offeredComparisons(FilterKind kind);

/// A typed value that is not only a number and blanks: the value and the part of it that was
/// not read as a number (all of it when it does not start with one).
struct BadNumber {
  std::string value, rest;
};

/// The row's condition, chained rows included; empty for no condition. A number that is
/// followed by anything but blanks still counts; that and a value that is no number set
/// `badNumber` for a warning.
[[nodiscard]] FilterExpPtr conditionExp(const ConditionRow& row, const SearchOptions& options,
                                        std::optional<BadNumber>* badNumber = nullptr);
/// The default text of the warning about a bad number: the value, then its unread part.
inline constexpr const char* kBadNumberText = "\"%s\" is not a number: \"%s\" was not read.";
/// `text` with its first "%s" replaced by the value and its second by the rest; any other "%"
/// stays as it is, so a text from a resource file cannot do harm.
[[nodiscard]] std::string badNumberMessage(const BadNumber& bad,
                                           const std::string& text = kBadNumberText);

/// A value with "*" and "?" as an anchored regular expression; a backslash quotes, and "." and
/// "|" stand for themselves.
[[nodiscard]] std::string anchoredPattern(const std::string& value);

/// The condition of a value list: OR of the selected values (the newest in front); nothing when
/// none or all are selected. The value "?" stands for null.
[[nodiscard]] FilterExpPtr keySelectionExp(const std::string& column,
                                           const std::vector<std::string>& selected,
                                           std::size_t valueCount);

/// ((e1 AND e2) AND e3): members without a condition left out.
[[nodiscard]] FilterExpPtr andAll(const std::vector<FilterExpPtr>& members);

/// The columns that get a condition row: named, not beginning with "%", the first of a name,
/// and of a searchable kind.
[[nodiscard]] std::vector<FilterColumn> searchableColumns(const std::vector<FilterColumn>& all);
