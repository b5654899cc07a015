#pragma once
// What the sample-records dialog checks and commits: a number of records or a percentage of
// them, and an optional seed (-1: none). Each entry is checked as the user types and when it
// loses the focus; a check explains itself only on losing the focus and only when the text
// differs from the one it last explained (those texts are kept for the whole process, so a
// text is not explained again in a later posting). A count or seed beyond 32 bits is always
// replaced by the nearest limit, whether or not the check explains it.

#include <optional>
#include <string>
#include <string_view>

namespace tabledialogs {

/// The outcome of one entry check.
struct EntryCheck {
  bool valid = false;
  /// The text the entry is to show instead (a clamped value).
  std::optional<std::string> replacement;
  /// What to tell the user, when the check reports.
  std::optional<std::string> message;
  bool warning = false;  // else an error
};

struct SampleValues {
  bool by_count = false;
  double amount = 0;
  int seed = -1;
};

class SamplingLogic {
 public:
  enum class Entry { seed, count, percent };

  /// `reporting`: the entry lost the focus.
  EntryCheck checkSeed(std::string_view text, bool reporting);
  EntryCheck checkCount(std::string_view text, bool reporting);
  EntryCheck checkPercent(std::string_view text, bool reporting);

  bool by_count = false;
  bool seed_valid = true;
  bool no_seed = true;
  bool count_valid = false;
  bool percent_valid = false;

  [[nodiscard]] bool okAllowed() const {
    return seed_valid && (by_count ? count_valid : percent_valid);
  }
  /// What OK commits from the entries' texts.
  [[nodiscard]] SampleValues commit(std::string_view seedText, std::string_view countText,
                                    std::string_view percentText) const;
  /// The texts that show `values` (count truncated; percentage with six significant digits).
  static std::string amountText(const SampleValues& values);
  static std::string seedText(int seed) { return seed == -1 ? "" : std::to_string(seed); }

  /// Forgets the texts explained so far (tests).
  static void forgetReported();

 private:
  static bool shouldReport(Entry entry, std::string_view text, bool reporting);
};

}  // namespace tabledialogs
