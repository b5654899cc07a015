/*
 * Translates between the words of session text and the values they stand for, mostly by scanning
 * small constant tables. `valueOf` serves the reader and gives none for an unknown word, so that
 * the grammar can reject it; `wordOf` serves the writer and falls back to a given word, so that
 * there is text to write. Both take the first row that matches, which makes the order of rows part
 * of the format. Row aggregations are computed as flags instead, and vendors are matched without
 * regard to case.
 */
#include "session/SessionWords.h"

#include <algorithm>
#include <cctype>

#include "fmt/format.h"

namespace session {

namespace {

// `text` owns nothing. The rows point at string literals, so the views handed out stay valid for
// the whole run.
template <class T>
struct Word {
  std::string_view text;
  T value;
};

// Each table lists the word the writer writes for a value first; later rows with the same value
// are synonyms that only the reader knows.
constexpr Word<client::ColumnType> kTypes[] = {
    {"int", client::ColumnType::intType},
    {"float", client::ColumnType::floatType},
    {"double", client::ColumnType::doubleType},
    {"dataString", client::ColumnType::dataString},
    {"string", client::ColumnType::string},
    {"fixedString", client::ColumnType::fixedString},
    {"date_col", client::ColumnType::date},
    {"bin", client::ColumnType::bin},
    {"unknown_type", client::ColumnType::unsupported},
    {"unique_string", client::ColumnType::string},
    {"bin_col", client::ColumnType::bin},
};

using history::aggregation_ops;
constexpr Word<aggregation_ops> kAggregations[] = {
    {"key", aggregation_ops::groupBy},
    {"sum", aggregation_ops::sum},
    {"avg", aggregation_ops::average},
    {"min", aggregation_ops::min},
    {"max", aggregation_ops::max},
    {"any", aggregation_ops::any},
    {"remove", aggregation_ops::remove},
    {"make_array", aggregation_ops::makeArray},
    {"break_into_cols", aggregation_ops::breakIntoColumns},
    {"count", aggregation_ops::count},
};

// "uniform_range" must stay ahead of "uniform": both read as 1, and the first of them is what gets
// written for 1.
constexpr Word<std::int32_t> kAlgorithms[] = {
    {"entropy", 0}, {"uniform_range", 1}, {"uniform_weight", 2}, {"uniform", 1}};

constexpr Word<std::int32_t> kUnits[] = {{"none", 0},    {"years", 1},  {"quarters", 2},
                                         {"months", 3},  {"days", 4},   {"hours", 5},
                                         {"minutes", 6}, {"seconds", 7}};

// Modes 5 and 6 both write "feature", which reads as 6; 7, 8 and unknown modes write
// "classify_and_error". The option list that follows restores the exact mode.
constexpr Word<std::int32_t> kModes[] = {
    {"classify_and_error", 0},    {"classify_only", 1}, {"estimate_error", 2},
    {"learning_curve", 3},        {"discretize", 4},    {"feature", 6},
    {"classify_and_accuracy", 0}, {"accuracy_only", 2}};

constexpr Word<std::int32_t> kInducers[] = {
    {"decision_tree", 0}, {"option_tree", 1}, {"naive_bayes", 2}};

// The result for a value without a row is `otherwise`, which is then read back as that word's
// value, not as the original one.
template <class T, std::size_t N>
std::string_view wordOf(const Word<T> (&table)[N], T value, std::string_view otherwise) {
  for (const Word<T>& w : table)
    if (w.value == value) return w.text;
  return otherwise;
}

// The match is exact, case included.
template <class T, std::size_t N>
std::optional<T> valueOf(const Word<T> (&table)[N], std::string_view word) {
  for (const Word<T>& w : table)
    if (w.text == word) return w.value;
  return std::nullopt;
}

}  // namespace

std::string_view typeWord(client::ColumnType type) { return wordOf(kTypes, type, "unknown_type"); }
std::optional<client::ColumnType> typeOfWord(std::string_view word) {
  return valueOf(kTypes, word);
}

// The numbers 0 to 6 pass through unchanged, so the first seven column types must keep the numbers
// of the library types; 7 or a negative number gives 12.
std::int32_t dataTypeOf(client::ColumnType type) {
  auto n = static_cast<std::int32_t>(type);
  if (n >= 0 && n <= 6) return n;
  return 12;  // a bin, or no type at all: no value type of the data library
}

std::string_view aggregationWord(aggregation_ops op) { return wordOf(kAggregations, op, "key"); }
std::optional<aggregation_ops> aggregationOfWord(std::string_view word) {
  return valueOf(kAggregations, word);
}

// The flag comes from the word's place in the array: "max" is at index 3 and gives 1 << 3 = 8.
// Reordering the array would change what existing sessions mean.
std::optional<history::row_aggregations> rowAggregationOfWord(std::string_view word) {
  if (word == "none") return 16;
  for (std::size_t i = 0; i < std::size(kRowAggregationWords); ++i)
    if (kRowAggregationWords[i] == word) return history::row_aggregations{1} << i;
  return std::nullopt;
}

std::string_view algorithmWord(std::int32_t algorithm) {
  return wordOf(kAlgorithms, algorithm, "entropy");
}
std::optional<std::int32_t> algorithmOfWord(std::string_view word) {
  return valueOf(kAlgorithms, word);
}

std::string_view unitWord(std::int32_t unit) { return wordOf(kUnits, unit, "none"); }
std::optional<std::int32_t> unitOfWord(std::string_view word) { return valueOf(kUnits, word); }

std::string_view classifyModeWord(std::int32_t mode) {
  // Mode 5 has no row of its own, so without this test it would be written as
  // "classify_and_error".
  if (mode == 5) return "feature";
  return wordOf(kModes, mode, "classify_and_error");
}
std::optional<std::int32_t> classifyModeOfWord(std::string_view word) {
  return valueOf(kModes, word);
}

std::string_view inducerWord(std::int32_t algorithm) { return wordOf(kInducers, algorithm, ""); }
std::optional<std::int32_t> inducerOfWord(std::string_view word) {
  return valueOf(kInducers, word);
}

std::optional<std::string_view> vendorKeyword(std::string_view vendor) {
  // Lengths must match too: "ORACLE" gives "Oracle", but "Oracle 8" gives none and is written as a
  // quoted text.
  for (std::string_view keyword : kVendorKeywords)
    if (std::equal(keyword.begin(), keyword.end(), vendor.begin(), vendor.end(),
                   [](char a, char b) {
                     // The casts matter for bytes above 127: where `char` is signed they would be
                     // negative, which `std::tolower` doesn't allow.
                     return std::tolower(static_cast<unsigned char>(a)) ==
                            std::tolower(static_cast<unsigned char>(b));
                   }))
      return keyword;
  return std::nullopt;
}

// The '#' keeps the point and trailing zeros: 5 becomes "5.00000", where a plain "5" would read as
// an integer. Digits past the sixth are rounded away, so 1234567 becomes "1.23457e+06".
std::string sessionReal(double value) { return fmt::format("{:#g}", value); }

}  // namespace session
