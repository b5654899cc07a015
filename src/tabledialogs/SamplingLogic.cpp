/*
 * Turns the three entry texts of the sample-records dialog into validity flags, messages and
 * finally the values to commit. The checks run on each text and leave their verdicts in the
 * object's flags, which okAllowed and commit read later, so checkSeed must have seen the current
 * seed text before commit does. Whole numbers for seed and count go through one conversion that
 * sorts out-of-range values by side. The texts last seen on leaving an entry sit in one static
 * array that all instances share.
 */
#include "tabledialogs/SamplingLogic.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tabledialogs {

namespace {

// Indexed by the Entry value, so the array needs one string for each enumerator. A function-local
// static is built at its first use.
std::array<std::string, 3>& reported() {
  static std::array<std::string, 3> texts;
  return texts;
}

enum class Whole { ok, tooSmall, tooLarge, invalid };

// Base 10, leading blanks and a sign allowed; the whole text must convert. Checked against the
// 32-bit range with a conversion of its own, so nothing left over from an earlier one counts.
Whole wholeNumber(std::string_view text, long long& value) {
  std::string t(text);
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would pass
  // for an overflow here.
  errno = 0;
  value = std::strtoll(t.c_str(), &end, 10);
  bool overflow = errno == ERANGE;
  // Tested before the range, so digits followed by other text, such as "99999999999x", are invalid
  // rather than too large.
  if (end == t.c_str() || *end != '\0') return Whole::invalid;
  // On overflow strtoll returns the 64-bit limit of the matching side, so the sign still tells
  // which limit was passed.
  if (overflow) return value < 0 ? Whole::tooSmall : Whole::tooLarge;
  if (value < INT_MIN) return Whole::tooSmall;
  if (value > INT_MAX) return Whole::tooLarge;
  return Whole::ok;
}

}  // namespace

void SamplingLogic::forgetReported() { reported() = {}; }

// Remembers the text whether or not it turns out to be wrong, because the checks ask before they
// judge it. Leaving the entry with "abc", then "5", then "abc" therefore explains "abc" both
// times, while leaving it twice in a row with "abc" explains it once.
bool SamplingLogic::shouldReport(Entry entry, std::string_view text, bool reporting) {
  std::string& last = reported()[static_cast<std::size_t>(entry)];
  if (!reporting || last == text) return false;
  last = text;
  return true;
}

EntryCheck SamplingLogic::checkSeed(std::string_view text, bool reporting) {
  EntryCheck check;
  seed_valid = false;
  if (text.empty()) {
    // An empty seed is valid and means none; commit then keeps the -1 default.
    seed_valid = no_seed = true;
    check.valid = true;
    return check;
  }
  no_seed = false;
  long long value = 0;
  Whole w = wholeNumber(text, value);
  bool report = shouldReport(Entry::seed, text, reporting);
  if (w == Whole::invalid) {
    if (report) check.message = "Error: Value for seed is invalid.";
    return check;
  }
  seed_valid = check.valid = true;
  if (w != Whole::ok) {
    const char* word = w == Whole::tooSmall ? "minimum" : "maximum";
    std::string limit = std::to_string(w == Whole::tooSmall ? INT_MIN : INT_MAX);
    // The field shows the limit once it is left (not while typing, which would hide the
    // warning); OK takes the limit in any case.
    if (reporting) check.replacement = limit;
    if (report) {
      check.message = fmt::format(
          "Warning: The seed value entered exceeds the {0} value.\nThe {0} value of {1} will be "
          "used instead.\n",
          word, limit);
      check.warning = true;
    }
  }
  return check;
}

EntryCheck SamplingLogic::checkCount(std::string_view text, bool reporting) {
  EntryCheck check;
  count_valid = false;
  // An empty count blocks OK without a message.
  if (text.empty()) return check;
  long long value = 0;
  Whole w = wholeNumber(text, value);
  bool report = shouldReport(Entry::count, text, reporting);
  if (w == Whole::invalid) {
    if (report) check.message = "Error: Value for count is invalid.";
    return check;
  }
  if (w == Whole::tooSmall || value <= 0) {
    if (report) check.message = "Error: Count value mustbe greater than zero.";
    return check;
  }
  count_valid = check.valid = true;
  if (w == Whole::tooLarge) {
    if (reporting) check.replacement = std::to_string(INT_MAX);
    if (report) {
      check.message = fmt::format(
          "Warning: The count value entered exceeds the maximum value.\nThe maximum value of {} "
          "will be used instead.\nTry sampling by percentage if you would like to sample more "
          "records.",
          INT_MAX);
      check.warning = true;
    }
  }
  return check;
}

EntryCheck SamplingLogic::checkPercent(std::string_view text, bool reporting) {
  EntryCheck check;
  percent_valid = false;
  if (text.empty()) return check;
  std::string t(text);
  char* end = nullptr;
  double value = std::strtod(t.c_str(), &end);
  bool report = shouldReport(Entry::percent, text, reporting);
  if (end == t.c_str() || *end != '\0') {
    if (report) check.message = "Error: Value for percent is invalid.";
    return check;
  }
  if (value <= 0) {
    if (report) check.message = "Error: Percent value must be greater than zero.";
  } else if (value > 100) {
    if (report) check.message = "Error: Percent value cannot be greater than 100.";
  } else {
    percent_valid = check.valid = true;
  }
  return check;
}

SampleValues SamplingLogic::commit(std::string_view seedText, std::string_view countText,
                                   std::string_view percentText) const {
  SampleValues v;
  v.by_count = by_count;
  // Only the entry of the chosen mode is converted; the other text may hold anything.
  v.amount = std::strtod(std::string(by_count ? countText : percentText).c_str(), nullptr);
  if (by_count) v.amount = std::min(v.amount, static_cast<double>(INT_MAX));
  long long seed = -1;
  if (!no_seed) {
    // The check has replaced an out-of-range seed by its limit already; never -1 for one.
    Whole w = wholeNumber(seedText, seed);
    if (w == Whole::tooSmall) seed = INT_MIN;
    if (w == Whole::tooLarge) seed = INT_MAX;
    if (w != Whole::invalid) v.seed = static_cast<int>(seed);
  }
  return v;
}

std::string SamplingLogic::amountText(const SampleValues& values) {
  if (values.by_count) return fmt::format("{}", static_cast<long long>(values.amount));
  return fmt::format("{:g}", values.amount);
}

}  // namespace tabledialogs
