/*
 * Turns the texts of a binning description into the ordered list of its bin labels.
 * BuildBinColumnNames chooses by method: threshold lists are split at their quotes or commas, and
 * evenly spaced ranges are stepped through as whole numbers, reals or dates. The range makers
 * return no list when they cannot finish. Labels are stored only once a complete list exists, so a
 * failed call leaves the description as it was.
 */
#include "history/BinLabels.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Messages.h"
#include "datalib/types/DvDateTimeType.h"

namespace history {

namespace {

// strtod needs a terminated string, hence the copy. Text that does not begin with a number reads
// as 0, and whatever follows the number is ignored.
double readReal(std::string_view text) {
  std::string copy(text);
  return std::strtod(copy.c_str(), nullptr);
}

/// "%d" for a whole number that fits 32 bits, else "%g".
std::string number(double value) {
  // The range is tested before the cast, which is undefined for a value outside 32 bits. 42.0
  // gives 42, 2.5 stays 2.5 and 3000000000 becomes 3e+09.
  if (value >= INT32_MIN && value <= INT32_MAX &&
      value == static_cast<double>(static_cast<std::int32_t>(value)))
    return std::to_string(static_cast<std::int32_t>(value));
  return fmt::format("{:g}", value);
}

void tooMany() {
  reportError(
      fmt::format("The range makes more than {} bins; choose a larger bin size.", kMaxBins));
}

std::vector<std::string> quotedLabels(std::string_view text) {
  std::vector<std::string> items;
  bool trailingComma = false;
  std::size_t at = 0;
  while (true) {
    std::size_t open = text.find('"', at);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find('"', open + 1);
    if (close == std::string_view::npos) break;
    std::string_view item = text.substr(open + 1, close - open - 1);
    if (!item.empty()) items.emplace_back(item);
    at = close + 1;
    std::size_t next = text.find_first_not_of(" \t\n\r", at);
    // Overwritten for each item, so only a comma after the last one counts: it leaves out the
    // final open bin. "a", "b" gives -a, a-b, b+; with a comma after "b" the list ends at a-b.
    trailingComma = next != std::string_view::npos && text[next] == ',';
  }
  std::vector<std::string> labels;
  if (items.empty()) return labels;
  labels.push_back("-" + items[0]);
  for (std::size_t i = 1; i < items.size(); ++i) labels.push_back(items[i - 1] + "-" + items[i]);
  if (!trailingComma) labels.push_back(items.back() + "+");
  return labels;
}

std::vector<std::string> numberLabels(std::string_view text) {
  std::vector<double> values;
  while (true) {
    std::size_t comma = text.find(',');
    values.push_back(readReal(text.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  std::vector<std::string> labels{"- " + number(values[0])};
  for (std::size_t i = 1; i < values.size(); ++i)
    labels.push_back(number(values[i - 1]) + "-" + number(values[i]));
  labels.push_back(number(values.back()) + "+");
  return labels;
}

/// Evenly spaced numeric bins; none when there would be too many.
template <class T>
std::optional<std::vector<std::string>> rangeLabels(T start, T end, T size,
                                                    std::string (*show)(T)) {
  // From 0 to 25 in steps of 10 this gives - 0, 0-10, 10-20, 20-30 and 30+: the last step may pass
  // the end, and the open bin starts where it landed.
  std::vector<std::string> labels{"- " + show(start)};
  T upper = start;
  if (size > 0) {
    for (T x = start; x < end; x = upper) {
      upper = x + size;
      // The opening label offsets the count, so exactly kMaxBins steps fit. The second test
      // catches a step too small to change a large double: 1e+16 plus 1 is still 1e+16.
      if (labels.size() > kMaxBins || !(upper > x)) return std::nullopt;
      labels.push_back(show(x) + "-" + show(upper));
    }
  }
  labels.push_back(show(upper) + "+");
  return labels;
}

std::string showInteger(long long v) { return std::to_string(v); }
std::string showReal(double v) { return fmt::format("{:g}", v); }

// date_unit counts from 1 here, as 0 marks a numeric range in BuildBinColumnNames.
const char* const kUnits[] = {"years", "quarters", "months", "days", "hours", "minutes", "seconds"};

std::optional<std::vector<std::string>> dateLabels(const BinningDescript& bin) {
  const std::string format = "%V1";
  long long start = 0, end = 0;
  if (DvDateTimeType::setTimeFromString(&start, bin.range_start.value_or(""), format, false)) {
    reportError("Error converting start date");
    return std::nullopt;
  }
  if (DvDateTimeType::setTimeFromString(&end, bin.range_end.value_or(""), format, false)) {
    reportError("Error converting end date");
    return std::nullopt;
  }
  DvDateTimeType type(format);
  auto show = [&](long long v) {
    std::string out;
    if (!DvDateTimeType::formatTime(v, format, out)) out.clear();
    return out;
  };
  const char* unit =
      bin.date_unit >= 1 && bin.date_unit <= 7 ? kUnits[bin.date_unit - 1] : "unknown";
  std::string step = fmt::format("{} {}", bin.bin_size.value_or(""), unit);
  std::vector<std::string> labels{"- " + show(start)};
  for (long long current = start; current < end;) {
    long long next = 0;
    // A step that fails or does not move forward ends the work here, since repeating it would not
    // reach the end.
    if (type.addQuantityToTime(&current, step, &next) != 0 || next <= current) {
      reportError(fmt::format("The bin size \"{}\" does not advance the date.", step));
      return std::nullopt;
    }
    if (labels.size() > kMaxBins) {
      tooMany();
      return std::nullopt;
    }
    labels.push_back(show(current) + " - " + show(next));
    if (next >= end) labels.push_back(show(next) + " -");
    current = next;
  }
  return labels;
}

// The bound lies below the long long maximum of about 9.22e18, so the casts are defined and adding
// a size of at most 10000000 cannot overflow. Infinity and NaN fail the test.
bool whole(double v) { return v == std::floor(v) && std::fabs(v) < 9e18; }

}  // namespace

bool BuildBinColumnNames(BinningDescript& bin) {
  std::optional<std::vector<std::string>> labels;
  if (bin.method == 1 || bin.method == 2) {
    const Text& source = bin.method == 1 ? bin.auto_thresholds : bin.custom_thresholds;
    std::string_view text = source ? std::string_view(*source) : std::string_view();
    std::size_t first = text.find_first_not_of(" \t\n\r");
    text = first == std::string_view::npos ? std::string_view() : text.substr(first);
    if (text.empty())
      labels = std::vector<std::string>{"non-null values"};
    else if (text.find('"') != std::string_view::npos)
      labels = quotedLabels(text);
    else
      labels = numberLabels(text);
  } else if (bin.method == 3 && bin.date_unit == 0) {
    double size = readReal(bin.bin_size.value_or(""));
    double start = readReal(bin.range_start.value_or(""));
    double end = readReal(bin.range_end.value_or(""));
    // The whole numbers are converted from the reals read, so 1e+06 stays a million.
    if (size >= 1 && size <= 10000000 && whole(size) && whole(start) && whole(end))
      labels = rangeLabels<long long>(static_cast<long long>(start), static_cast<long long>(end),
                                      static_cast<long long>(size), showInteger);
    else
      labels = rangeLabels<double>(start, end, size, showReal);
    // A numeric range is reported here, while dateLabels reports for itself.
    if (!labels) tooMany();
  } else if (bin.method == 3) {
    labels = dateLabels(bin);
  } else {
    // An empty list is a success and clears the labels, unlike no list at all.
    labels = std::vector<std::string>{};
  }
  if (!labels) return false;
  bin.set_bin_labels(std::move(*labels));
  return true;
}

}  // namespace history
