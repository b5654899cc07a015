/*
 * Tests and repairs the text of the classifier settings fields, both while it is typed and when a
 * group of fields is checked. The two key filters share one routine that tries the insertion and
 * then its tail. A group check reads its fields in turn and, on a bad value, warns, puts a valid
 * value in the record and writes that value back to the field, so the two agree on it. The
 * learning-curve consistency test changes neither side and relies on the curve's group check
 * having run before it.
 */
#include "optiondialogs/ClassifierChecks.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "datalib/core/DvTextUtil.h"

namespace optiondialogs {

namespace {

// The zero threshold of the Laplace factor and the replacement for a holdout ratio of 0.
const double kTiny = 0.000001;

// True for an empty text as well, so filtered() has to test the tail for emptiness itself. The
// cast is needed because isdigit is undefined for a negative char.
bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// A point already in the field counts against the insertion: with "1.2" shown, ".5" fails here,
// but its tail "5" passes on the second try. Signs and exponents fail, since they are neither
// digits nor points.
bool realPasses(std::string_view current, std::string_view s) {
  bool point = current.find('.') != std::string_view::npos;
  for (char c : s) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (!std::isdigit(static_cast<unsigned char>(c))) {
      return false;
    }
  }
  return true;
}

// Needs a non-empty insertion, because substr(1) on an empty view throws; both callers return
// before that. At most one character is dropped: "-5" gives "5", while "--5" is refused.
template <class Passes>
std::optional<std::string> filtered(std::string_view inserted, Passes passes) {
  if (passes(inserted)) return std::string(inserted);
  std::string_view rest = inserted.substr(1);
  if (rest.empty() || !passes(rest)) return std::nullopt;
  return std::string(rest);
}

int integerOf(const FieldValues& f, const char* name) { return storedInteger(f.text(name)); }
// atof gives 0 for a text without a number, so an empty field is tested as 0. The narrowing to
// float is why the limits below are float constants.
float realOf(const FieldValues& f, const char* name) {
  return static_cast<float>(std::atof(f.text(name).c_str()));
}
void showInteger(FieldValues& f, const char* name, int value) {
  f.setText(name, fmt::format("{}", value));
}
void showReal(FieldValues& f, const char* name, double value) {
  f.setText(name, showClassifierReal(value));
}

}  // namespace

std::optional<std::string> check_for_digits(std::string_view inserted) {
  if (inserted.empty()) return std::string();
  return filtered(inserted, allDigits);
}

std::optional<std::string> check_for_real(std::string_view current, std::string_view inserted) {
  if (inserted.empty()) return std::string();
  return filtered(inserted, [current](std::string_view s) { return realPasses(current, s); });
}

std::string showClassifierReal(double value) { return PrettyPrintRealToBuffer(value); }

// A bad level count or lower bound falls back to the value in the record, and to a fixed default
// only if the record's own value is bad too. With 5 stored and a lower bound of 0 typed, the field
// returns to 5.
void checkDecisionTree(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn) {
  const char* levels = kDecisionTreeFields[0];
  const char* lower = kDecisionTreeFields[1];
  const char* pruning = kDecisionTreeFields[2];
  if (integerOf(f, levels) < 0) {
    warn("Sorry, values for decision tree level must be 0 (unlimited) or above.");
    if (o.dt_max_num_levels < 0) o.dt_max_num_levels = 0;
    showInteger(f, levels, o.dt_max_num_levels);
  }
  if (integerOf(f, lower) <= 0) {
    warn("Sorry, value for split lower bound must be 1 or above.");
    if (o.dt_split_lower_bound <= 0) o.dt_split_lower_bound = 2;
    showInteger(f, lower, o.dt_split_lower_bound);
  }
  // Unlike the two fields above, the stored factor is not restored: record and field both become
  // 0.
  if (realOf(f, pruning) < 0.0F) {
    warn("Sorry, value for pruning factor must >= 0");
    o.dt_pruning_factor = 0;
    f.setText(pruning, "0");
  }
}

void checkOptionTree(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn) {
  const char* levels = kOptionTreeFields[0];
  const char* lower = kOptionTreeFields[1];
  const char* pruning = kOptionTreeFields[2];
  const char* maxSize = kOptionTreeFields[3];
  const char* decrease = kOptionTreeFields[4];
  const char* fitness = kOptionTreeFields[5];
  if (integerOf(f, levels) < 0) {
    warn("Sorry, value for option tree level must be 0 (unlimited) or above.");
    if (o.odt_max_num_levels < 0) o.odt_max_num_levels = 0;
    showInteger(f, levels, o.odt_max_num_levels);
  }
  if (integerOf(f, lower) <= 0) {
    warn("Sorry, value for split lower bound must be 1 or above.");
    if (o.odt_split_lower_bound <= 0) o.odt_split_lower_bound = 2;
    showInteger(f, lower, o.odt_split_lower_bound);
  }
  if (realOf(f, pruning) < 0.0F) {
    warn("Sorry, value for pruning factor must be >= 0");
    o.odt_pruning_factor = 0;
    f.setText(pruning, "0");
  }
  if (integerOf(f, maxSize) <= 0) {
    warn("Sorry, value for max # root options must be >= 1.");
    if (o.odt_multi_split_max_size <= 0) o.odt_multi_split_max_size = 5;
    showInteger(f, maxSize, o.odt_multi_split_max_size);
  }
  // Against the maximum that OK is about to store, not the one stored before.
  int maximum = integerOf(f, maxSize);
  int change = integerOf(f, decrease);
  // The decrease must stay below the maximum, so a maximum of 1 allows only 0.
  if (change < 0 || change >= maximum) {
    warn("Sorry, value for decrease must be >= 0 and less than the max # of root options.");
    int& stored = o.odt_multi_split_width_change;
    // The default of 2 is capped to fit: a maximum of 5 gives 2, a maximum of 2 gives 1 and a
    // maximum of 1 gives 0.
    if (stored < 0 || stored >= maximum) stored = std::min(2, maximum - 1);
    showReal(f, decrease, stored);
  }
  // Both ends are allowed, so an empty field, read as 0, passes without a warning.
  float ratio = realOf(f, fitness);
  if (ratio < 0.0F || ratio > 1.0F) {
    warn("Sorry, value for fitness be between 0 and 1 inclusive.");
    double& stored = o.odt_fitness_initial_ratio;
    if (stored < 0.0 || stored > 1.0) stored = 0.9;
    showReal(f, fitness, stored);
  }
}

void checkEvidence(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn) {
  const char* laplace = kEvidenceFields[0];
  const char* minSplit = kEvidenceFields[1];
  // Read once, before any repair: the test for the automatic factor further down still sees the
  // typed value, not the one written back.
  float factor = realOf(f, laplace);
  if (factor < 0.0F || factor > 1.0F) {
    warn("Sorry, value for the laplace factor be between 0 and 1 inclusive.");
    double& stored = o.evi_laplace_factor;
    if (stored < 0.0 || stored > 1.0) stored = 0.1;
    showReal(f, laplace, stored);
  }
  if (factor < static_cast<float>(kTiny)) {
    // Record and toggle are set together here, whereas for the weight per bin below only the
    // toggle is set and the record follows when the form is stored.
    o.evi_auto_laplace_factor = 1;
    f.setState("auto_laplace_factor_toggle", true);
    f.setSensitive(laplace, false);
  }
  float perBin = realOf(f, minSplit);
  if (perBin < 0.0F) {
    warn("Sorry, value for minimum # instances must be greater than zero");
    o.disc_min_split = 0;
    f.setText(minSplit, fmt::format("{:.1f}", 0.0));
  }
  // Includes an exact or empty 0, which gets no warning but still turns the automatic choice on.
  if (perBin <= 0.0F) {
    f.setState("disc_min_split_auto_toggle", true);
    f.setSensitive(minSplit, false);
  }
}

void checkHoldout(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn) {
  const char* ratioField = kHoldoutFields[0];
  const char* seed = kHoldoutFields[1];
  float ratio = realOf(f, ratioField);
  if (ratio <= 0.0F || ratio >= 1.0F) {
    warn("Sorry, value for holdout ratio must be between 0 and 1.");
    // The replacement depends on the side that was missed: 0 becomes 0.000001, which still shows
    // as non-zero with six decimals and passes the next check, while 1.5 becomes 0.6666667.
    o.holdout_percent = ratio <= 0.0F ? kTiny : 0.6666667;
    showReal(f, ratioField, o.holdout_percent);
  }
  if (integerOf(f, seed) <= 0) {
    warn("Sorry, value for random seed must be between 0 and INT_MAX.");
    // The seed is one record member for holdout and cross validation, so a reset here also changes
    // what the other group shows at its next fill.
    o.random_seed = 1;
    f.setText(seed, "1");
  }
}

void checkCrossValidation(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn) {
  const char* folds = kCrossValidationFields[0];
  const char* times = kCrossValidationFields[1];
  const char* seed = kCrossValidationFields[2];
  // One fold would leave no records to train on, hence the lower limit of 2. A stored count is
  // preferred to the default of 10.
  if (integerOf(f, folds) < 2) {
    warn("Sorry, value for cross validation folds must be 2 or above.");
    if (o.cv_folds < 2) o.cv_folds = 10;
    showInteger(f, folds, o.cv_folds);
  }
  if (integerOf(f, times) <= 0) {
    warn("Sorry, value for cross validation times must be 1 or above.");
    if (o.cv_times <= 0) o.cv_times = 1;
    showInteger(f, times, o.cv_times);
  }
  if (integerOf(f, seed) <= 0) {
    warn("Sorry, value for random seed must be between 0 and INT_MAX.");
    o.random_seed = 1;
    f.setText(seed, "1");
  }
}

void checkLearningCurve(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn) {
  const char* runs = kLearningCurveFields[0];
  const char* points = kLearningCurveFields[1];
  const char* start = kLearningCurveFields[2];
  const char* end = kLearningCurveFields[3];
  if (integerOf(f, runs) <= 0) {
    warn("Sorry, there must be at least 1 run per point.");
    o.learn_curve_runs_per_point = 1;
    f.setText(runs, "1");
  }
  if (integerOf(f, points) <= 0) {
    warn("Sorry, value for number of points must be 1 or above.");
    o.learn_curve_num_points = 1;
    f.setText(points, "1");
  }
  // An empty start or end is a legal value and stays empty, so emptiness is tested before the
  // number.
  if (!f.text(start).empty() && integerOf(f, start) <= 0) {
    warn("Start point must be greater than 0 and less than INT_MAX.");
    o.learn_curve_min_records = 1;
    f.setText(start, "1");
  }
  if (!f.text(end).empty() && integerOf(f, end) <= 0) {
    warn("End point must be greater than 0 and less than INT_MAX.");
    o.learn_curve_max_records = 1;
    f.setText(end, "1");
  }
}

// Accepts at once if either end is empty, since there is then no range to measure. It writes
// nothing back, so a refusal leaves the fields as typed.
bool check_lc_values(const FieldValues& f, const Warn& warn) {
  const char* start = kLearningCurveFields[2];
  const char* end = kLearningCurveFields[3];
  if (f.text(start).empty() || f.text(end).empty()) return true;
  long points = integerOf(f, kLearningCurveFields[1]);
  long s = integerOf(f, start);
  long e = integerOf(f, end);
  // One point needs start and end to be equal: 10 to 20 is refused here although it holds enough
  // records.
  if (points == 1) {
    if (e == s) return true;
    warn(
        "Error in learning curve options: \nWhen generating one point the start and end "
        "points must be equal.");
    return false;
  }
  // Both ends count, so 10 to 14 holds 5 records: 5 points pass (14 >= 14), 6 points fail (14 <
  // 15) and the warning names 5 and 6.
  if (e >= s + points - 1) return true;
  warn(
      fmt::format("Error in learning curve options: \nThe number of records inclusive between "
                  "start and end ({}) is not \nsufficient to generate the number of points "
                  "requested ({})",
                  e - s + 1, points));
  return false;
}

}  // namespace optiondialogs
