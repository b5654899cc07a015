/*
 * Turns condition rows and value lists into immutable, shared FilterExp trees; nothing is
 * evaluated here. A null pointer means "no condition" throughout, and the joining functions drop
 * it instead of storing it. conditionExp walks a chain of rows recursively and takes each row's
 * own part from ownExp, while keySelectionExp builds the condition of a value list. andAll joins
 * such results into one tree. No state is kept between calls, so the order of calls does not
 * matter.
 */
#include "widgets/FilterLogic.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>

#include "platform/host/Regex.h"

namespace {

FilterExpPtr node(FilterExp e) { return std::make_shared<const FilterExp>(std::move(e)); }

FilterExpPtr binary(FilterExp::Op op, FilterExpPtr a, FilterExpPtr b) {
  FilterExp e;
  e.op = op;
  e.left = std::move(a);
  e.right = std::move(b);
  return node(std::move(e));
}

// Not uses only its left operand; the right one stays null, which readers of the tree must expect.
FilterExpPtr notNull(const std::string& column) {
  FilterExp isNull;
  isNull.op = FilterExp::Op::IsNull;
  isNull.column = column;
  return binary(FilterExp::Op::Not, node(std::move(isNull)), nullptr);
}

std::string lower(std::string s) {
  // The cast matters: tolower is undefined for a negative char, which bytes above 127 can be.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool blankOnly(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  return *s == '\0';
}

// This row's own condition, without its chain.
FilterExpPtr ownExp(const ConditionRow& row, const SearchOptions& options,
                    std::optional<BadNumber>* badNumber) {
  const FilterColumn& column = row.column;
  FilterExp e;
  e.column = column.name;
  if (row.compare == kIsNull) {
    e.op = FilterExp::Op::IsNull;
    return node(std::move(e));
  }
  if (column.kind == FilterKind::KeyIndex) {
    // Position 0 means ignored and position 1 is key 0, hence the subtraction below. Comparisons
    // above kLessEqual are for texts and give no condition here.
    if (row.indexPosition <= 0 || row.compare > kLessEqual) return nullptr;
    e.op = FilterExp::Op::KeyCompare;
    e.compare = row.compare;
    e.key = row.indexPosition - 1;
    return node(std::move(e));
  }
  if (row.value.empty()) return nullptr;
  if (column.kind == FilterKind::Number) {
    const char* start = row.value.c_str();
    while (*start == ' ' || *start == '\t') ++start;
    char* end = nullptr;
    // For "12 kg" strtod yields 12 and leaves end at " kg": the condition uses 12 and badNumber
    // receives " kg". For "abc" end stays at start, so badNumber is set first and no condition
    // follows.
    double number = std::strtod(start, &end);
    // Text that is no number at all is as unread as a tail after one: the user hears of both.
    if (!blankOnly(end) && badNumber) *badNumber = BadNumber{row.value, end};
    if (end == start) return nullptr;
    if (row.compare > kLessEqual) return nullptr;
    e.op = FilterExp::Op::Compare;
    e.compare = row.compare;
    e.number = number;
    return node(std::move(e));
  }
  if (column.kind != FilterKind::Text) return nullptr;
  e.lowerCase = options.ignore_case;
  e.text = options.ignore_case ? lower(row.value) : row.value;
  if (row.compare == kEqual) {
    e.op = FilterExp::Op::TextEquals;
    return node(std::move(e));
  }
  if (row.compare == kContains) {
    e.op = FilterExp::Op::Contains;
    FilterExpPtr result = node(std::move(e));
    // A contains test for "?" would also find nulls, whose text is "?", so they are excluded by a
    // second term.
    if (!options.compare_nulls && row.value == "?")
      result = binary(FilterExp::Op::And, result, notNull(column.name));
    return result;
  }
  if (row.compare == kMatches) {
    e.op = FilterExp::Op::Regex;
    e.text = anchoredPattern(e.text);
    if (!host::Regex::compile(e.text)) return nullptr;  // not a pattern: no condition
    FilterExpPtr result = node(std::move(e));
    // True for values such as "?" or "*", which would match the "?" of a null. The typed value is
    // tested, since e.text already holds the anchored pattern.
    bool wild = row.value.find_first_not_of("?*") == std::string::npos;
    if (!options.compare_nulls && wild)
      result = binary(FilterExp::Op::And, result, notNull(column.name));
    return result;
  }
  return nullptr;
}

}  // namespace

ConditionRow makeConditionRow(const FilterColumn& column) {
  ConditionRow row;
  row.column = column;
  if (column.kind == FilterKind::Text) row.compare = kContains;
  return row;
}

std::vector<int> offeredComparisons(FilterKind kind) {
  if (kind == FilterKind::Text) return {kEqual, kContains, kMatches, kIsNull};
  return {kEqual, kNotEqual, kGreater, kLess, kGreaterEqual, kLessEqual, kIsNull};
}

std::string badNumberMessage(const BadNumber& bad, const std::string& text) {
  std::string out;
  const std::string* fill[] = {&bad.value, &bad.rest};
  std::size_t filled = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Inserted text is never scanned again, so a "%s" inside the user's value is copied literally.
    // A third "%s" in the text also stays.
    if (filled < 2 && text.compare(i, 2, "%s") == 0) {
      out += *fill[filled++];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

FilterExpPtr conditionExp(const ConditionRow& row, const SearchOptions& options,
                          std::optional<BadNumber>* badNumber) {
  // An empty value or an ignored index ends the chain here, sub-rows unasked.
  bool empty = row.column.kind == FilterKind::KeyIndex ? row.indexPosition <= 0 : row.value.empty();
  // IsNull needs no value, so it passes even when the field is empty.
  if (row.compare != kIsNull && empty) return nullptr;
  FilterExpPtr own = ownExp(row, options, badNumber);
  if (row.andOr == AndOr::Alone || !row.sub) return own;
  FilterExpPtr next = conditionExp(*row.sub, options, badNumber);
  if (!next) return own;
  if (!own) return next;
  // Chains nest to the right, without precedence of And over Or: rows a And, b Or, c give a AND (b
  // OR c).
  return binary(row.andOr == AndOr::And ? FilterExp::Op::And : FilterExp::Op::Or, own, next);
}

std::string anchoredPattern(const std::string& value) {
  std::string out = "^";
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    // The quoted character is copied along with its backslash and skipped by the loop, so "\*"
    // stays a literal star instead of becoming ".*".
    if (c == '\\') {
      out += c;
      if (i + 1 < value.size()) out += value[++i];
    } else if (c == '*') {
      out += ".*";
    } else if (c == '?') {
      out += '.';
    } else if (c == '.') {
      out += "\\.";
    } else if (c == '|') {
      out += "\\|";  // an alternative would slip past the anchors
    } else {
      out += c;
    }
  }
  return out + "$";
}

FilterExpPtr keySelectionExp(const std::string& column, const std::vector<std::string>& selected,
                             std::size_t valueCount) {
  if (selected.empty() || selected.size() == valueCount) return nullptr;
  FilterExpPtr result;
  for (const std::string& value : selected) {
    FilterExp e;
    e.column = column;
    if (value == "?") {
      e.op = FilterExp::Op::IsNull;
    } else {
      e.op = FilterExp::Op::TextEquals;
      e.text = value;
    }
    FilterExpPtr one = node(std::move(e));
    // Each value goes in front: a, b, c become c OR (b OR a).
    result = result ? binary(FilterExp::Op::Or, one, result) : one;
  }
  return result;
}

FilterExpPtr andAll(const std::vector<FilterExpPtr>& members) {
  FilterExpPtr result;
  for (const FilterExpPtr& e : members) {
    if (!e) continue;
    result = result ? binary(FilterExp::Op::And, result, e) : e;
  }
  return result;
}

std::vector<FilterColumn> searchableColumns(const std::vector<FilterColumn>& all) {
  std::vector<FilterColumn> out;
  std::set<std::string> seen;
  for (const FilterColumn& c : all) {
    // The name is recorded before the kind is checked, so a first column of kind Other also hides
    // a later searchable one of the same name.
    if (c.name.empty() || c.name[0] == '%' || !seen.insert(c.name).second) continue;
    if (c.kind == FilterKind::Other) continue;
    out.push_back(c);
  }
  return out;
}
