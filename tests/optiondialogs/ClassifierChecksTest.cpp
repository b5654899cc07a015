// The classifier settings guards as plain code: key filters, the focus-lost group checks with
// their warnings and corrections, and the learning-curve check that can refuse OK.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "optiondialogs/ClassifierChecks.h"

namespace {

using optiondialogs::FieldMap;
using tooloptions::ClassifyOptions;

// Runs each row through one of the two filters. The rows show that a bad first character is
// dropped when the rest passes, so "x5" yields "5", while "25x" is refused whole because its bad
// character is not in front.
TEST(ClassifierChecks, KeyFiltersRefuseOrTrimWhatFails) {
  struct Case {
    // Text already in the field. Only the real filter receives it, because a decimal point is
    // acceptable or not depending on what is there: "." goes through after "1" but is refused
    // after "1.".
    bool real;
    const char* current;
    const char* inserted;
    const char* result;  // nullptr: refused
  };
  const Case cases[] = {
      {false, "", "42", "42"},    {false, "", "", ""},      {false, "", ".", nullptr},
      {false, "", "-", nullptr},  {false, "", "x5", "5"},   {false, "", "25x", nullptr},
      {false, "", "xy", nullptr}, {true, "", "0.5", "0.5"}, {true, "1", ".", "."},
      {true, "1.", ".", nullptr}, {true, "", "a", nullptr}, {true, "", "-", nullptr},
      {true, "", "1e5", nullptr}, {true, "", "a.", "."},    {true, "0.", "a.5", nullptr},
      {true, "", "..", "."},      {true, "", "x.5", ".5"},  {true, "3", "", ""},
  };
  for (const Case& c : cases) {
    // All rows fail on the same source lines, so the trace text is what tells which filter and
    // input a failure belongs to.
    SCOPED_TRACE(std::string(c.real ? "real " : "digits ") + c.current + " + " + c.inserted);
    auto got = c.real ? optiondialogs::check_for_real(c.current, c.inserted)
                      : optiondialogs::check_for_digits(c.inserted);
    // Has to be an ASSERT: if a refused row came back with a value, the comparison below would be
    // made against a null pointer. It also keeps "accepted, but empty" (inserting "") apart from
    // "refused".
    ASSERT_EQ(got.has_value(), c.result != nullptr);
    if (got) {
      EXPECT_EQ(*got, c.result);
    }
  }
}

// Pins a fixed notation with at most six decimals and no trailing zeros: 5.0 becomes "5" and
// 0.6666667 is rounded to "0.666667". The table of group checks below relies on that rounding for
// the holdout ratio.
TEST(ClassifierChecks, RealsPrintAtAnyMagnitude) {
  EXPECT_EQ(optiondialogs::showClassifierReal(0.7), "0.7");
  EXPECT_EQ(optiondialogs::showClassifierReal(5.0), "5");
  EXPECT_EQ(optiondialogs::showClassifierReal(0.6666667), "0.666667");
  // In fixed notation 1e300 needs 301 digits, so a conversion that assumed a short result would
  // cut it off. Only the length and the first digits are compared, because the nearest double is
  // not an exact power of ten and its later digits are not all zero.
  std::string huge = optiondialogs::showClassifierReal(1e300);
  EXPECT_EQ(huge.size(), 301U);
  EXPECT_EQ(huge.substr(0, 4), "1000");
}

using Check = void (*)(optiondialogs::FieldValues&, ClassifyOptions&, const optiondialogs::Warn&);

// Each row spoils or changes one field of an otherwise valid form, runs one group check, then
// looks at three results: the warning, the text left in the field and the options record.
TEST(ClassifierChecks, GroupsCorrectTheFieldAndTheRecordWithAWarning) {
  struct Case {
    const char* what;
    Check check;
    const char* field;
    const char* typed;
    // Runs on the record before the check. A row such as "dt bound keeps stored" puts 9 there to
    // show that a rejected entry falls back to the stored value rather than to the built-in
    // default of 2.
    std::function<void(ClassifyOptions&)> before;  // the stored record, when not the defaults
    const char* warning;                           // nullptr: none
    const char* shown;                             // what the field shows afterwards
    // Judges the record after the check, separately from the field text, since the two can differ
    // in precision.
    std::function<bool(const ClassifyOptions&)> stored;
  };
  // For rows that make no claim about the record; their warning and field text are still compared.
  auto any = [](const ClassifyOptions&) { return true; };
  auto none = [](ClassifyOptions&) {};
  // Rows sit on the edges of the allowed ranges. Fitness accepts 1 itself, whereas a holdout of 1
  // is refused. The replacement also varies: a holdout of 1 returns to the stored ratio, but 0
  // becomes 0.000001, the smallest step that six decimals can show. An empty learning-curve end is
  // legal and is stored as -1, while a typed 0 draws a warning and becomes 1.
  const Case cases[] = {
      {"dt levels ok", optiondialogs::checkDecisionTree, "to_decision_tree_num_levels_textfield",
       "4", none, nullptr, "4", any},
      {"dt bound empty", optiondialogs::checkDecisionTree, "to_split_low_bound_textfield", "", none,
       "Sorry, value for split lower bound must be 1 or above.", "2",
       [](const ClassifyOptions& o) { return o.dt_split_lower_bound == 2; }},
      {"dt bound keeps stored", optiondialogs::checkDecisionTree, "to_split_low_bound_textfield",
       "0", [](ClassifyOptions& o) { o.dt_split_lower_bound = 9; },
       "Sorry, value for split lower bound must be 1 or above.", "9",
       [](const ClassifyOptions& o) { return o.dt_split_lower_bound == 9; }},
      {"odt max empty", optiondialogs::checkOptionTree, "odt_multi_split_max_size_text_field", "",
       none, "Sorry, value for max # root options must be >= 1.", "5", any},
      {"odt decrease equals max", optiondialogs::checkOptionTree,
       "odt_multi_split_width_change_text_field", "5", none,
       "Sorry, value for decrease must be >= 0 and less than the max # of root options.", "2",
       [](const ClassifyOptions& o) { return o.odt_multi_split_width_change == 2; }},
      {"odt decrease below max", optiondialogs::checkOptionTree,
       "odt_multi_split_width_change_text_field", "4", none, nullptr, "4", any},
      {"odt fitness above 1", optiondialogs::checkOptionTree, "fitnessRatioTextfield1", "1.5", none,
       "Sorry, value for fitness be between 0 and 1 inclusive.", "0.9",
       [](const ClassifyOptions& o) { return o.odt_fitness_initial_ratio == 0.9; }},
      {"odt fitness 1", optiondialogs::checkOptionTree, "fitnessRatioTextfield1", "1", none,
       nullptr, "1", any},
      {"evi laplace 1.5", optiondialogs::checkEvidence, "laplace_factor_textfield", "1.5", none,
       "Sorry, value for the laplace factor be between 0 and 1 inclusive.", "0.1",
       [](const ClassifyOptions& o) { return o.evi_laplace_factor == 0.1; }},
      {"evi laplace keeps stored", optiondialogs::checkEvidence, "laplace_factor_textfield", "2",
       [](ClassifyOptions& o) { o.evi_laplace_factor = 0.25; },
       "Sorry, value for the laplace factor be between 0 and 1 inclusive.", "0.25",
       [](const ClassifyOptions& o) { return o.evi_laplace_factor == 0.25; }},
      {"holdout 1", optiondialogs::checkHoldout, "to_holdout_percent_textfield", "1", none,
       "Sorry, value for holdout ratio must be between 0 and 1.", "0.666667",
       [](const ClassifyOptions& o) { return o.holdout_percent == 0.6666667; }},
      {"holdout 0", optiondialogs::checkHoldout, "to_holdout_percent_textfield", "0", none,
       "Sorry, value for holdout ratio must be between 0 and 1.", "0.000001",
       [](const ClassifyOptions& o) { return o.holdout_percent == 0.000001; }},
      {"holdout seed", optiondialogs::checkHoldout, "to_holdout_seed_textfield", "0", none,
       "Sorry, value for random seed must be between 0 and INT_MAX.", "1",
       [](const ClassifyOptions& o) { return o.random_seed == 1; }},
      {"cv folds 1", optiondialogs::checkCrossValidation, "to_cv_folds_textfield", "1", none,
       "Sorry, value for cross validation folds must be 2 or above.", "10", any},
      {"cv times 0", optiondialogs::checkCrossValidation, "to_cv_times_textfield", "0", none,
       "Sorry, value for cross validation times must be 1 or above.", "1", any},
      {"cv seed", optiondialogs::checkCrossValidation, "error_est_seed_textfield", "", none,
       "Sorry, value for random seed must be between 0 and INT_MAX.", "1",
       [](const ClassifyOptions& o) { return o.random_seed == 1; }},
      {"lc runs", optiondialogs::checkLearningCurve, "lc_runs_per_point_textfield", "0", none,
       "Sorry, there must be at least 1 run per point.", "1",
       [](const ClassifyOptions& o) { return o.learn_curve_runs_per_point == 1; }},
      {"lc points", optiondialogs::checkLearningCurve, "lc_num_points_textfield", "", none,
       "Sorry, value for number of points must be 1 or above.", "1",
       [](const ClassifyOptions& o) { return o.learn_curve_num_points == 1; }},
      {"lc start 0", optiondialogs::checkLearningCurve, "lc_min_records_textfield", "0", none,
       "Start point must be greater than 0 and less than INT_MAX.", "1",
       [](const ClassifyOptions& o) { return o.learn_curve_min_records == 1; }},
      {"lc end empty", optiondialogs::checkLearningCurve, "lc_max_records_textfield", "", none,
       nullptr, "", [](const ClassifyOptions& o) { return o.learn_curve_max_records == -1; }},
      {"lc end 0", optiondialogs::checkLearningCurve, "lc_max_records_textfield", "0", none,
       "End point must be greater than 0 and less than INT_MAX.", "1", any},
  };
  // Every other field of the group holds a valid value.
  const std::vector<std::pair<const char*, const char*>> valid = {
      {"to_decision_tree_num_levels_textfield", "0"},
      {"to_split_low_bound_textfield", "2"},
      {"to_pruning_textfield", "0.7"},
      {"opt_tree_num_levels_textfield", "0"},
      {"opt_tree_split_low_bound_textfield", "2"},
      {"opt_tree_pruning_textfield", "0.7"},
      {"odt_multi_split_max_size_text_field", "5"},
      {"odt_multi_split_width_change_text_field", "2"},
      {"fitnessRatioTextfield1", "0.2"},
      {"laplace_factor_textfield", "0.5"},
      {"disc_min_split_textfield", "5"},
      {"to_holdout_percent_textfield", "0.5"},
      {"to_holdout_seed_textfield", "7"},
      {"to_cv_folds_textfield", "10"},
      {"to_cv_times_textfield", "1"},
      {"error_est_seed_textfield", "7"},
      {"lc_runs_per_point_textfield", "3"},
      {"lc_num_points_textfield", "10"},
      {"lc_min_records_textfield", ""},
      {"lc_max_records_textfield", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FieldMap f;
    // The valid values go in first and the row's own text second; in the opposite order the value
    // under test would be overwritten and no row would see its warning.
    for (auto [name, text] : valid) f.setText(name, text);
    f.setText(c.field, c.typed);
    // A new record for every row, so a correction made by one check cannot become the stored value
    // that the next one falls back to.
    ClassifyOptions o;
    c.before(o);
    std::vector<std::string> warnings;
    c.check(f, o, [&](const std::string& w) { warnings.push_back(w); });
    if (c.warning) {
      // Comparing the whole list demands exactly one warning with the exact wording, so an extra
      // complaint about a neighbouring field fails the row too.
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    } else {
      EXPECT_TRUE(warnings.empty());
    }
    EXPECT_EQ(f.text(c.field), c.shown);
    // Exact comparison of doubles is intended. For "holdout 1" the field shows 0.666667 while the
    // record must still hold 0.6666667, which fails if the rounded text is read back into the
    // record.
    EXPECT_TRUE(c.stored(o));
  }
}

// Two fields are empty but only one is an error: the split bound has a minimum of 1, so it draws
// the warning and gets the record's default of 2 back.
TEST(ClassifierChecks, EveryFieldOfAGroupIsCheckedEvenAfterAFailure) {
  FieldMap f;
  f.setText("to_decision_tree_num_levels_textfield", "0");
  f.setText("to_split_low_bound_textfield", "");
  f.setText("to_pruning_textfield", "");
  ClassifyOptions o;
  std::vector<std::string> warnings;
  optiondialogs::checkDecisionTree(f, o, [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(warnings.size(), 1U);  // an empty pruning factor reads as 0, which is allowed
  EXPECT_EQ(f.text("to_split_low_bound_textfield"), "2");
}

// The limit for the decrease comes from the maximum in the field, not from the stored one. A
// rejected decrease returns to the stored 2 if that is below the typed maximum (3 gives 2), and
// otherwise drops to one below it (2 gives 1).
TEST(ClassifierChecks, TheDecreaseFollowsTheMaximumAsTyped) {
  struct Case {
    const char* maximum;
    const char* decrease;
    bool warned;
    const char* shown;
  };
  const Case cases[] = {
      {"10", "8", false, "8"},  // a raised maximum allows more before OK stores it
      {"3", "4", true, "2"},    // a lowered one forbids what the stored 5 allowed
      {"2", "2", true, "1"},    // the stored 2 is no longer valid either
      {"1", "0", false, "0"},
      {"", "4", false, "4"},  // an empty maximum is put back to 5 first, and 4 passes that
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.maximum) + "/" + c.decrease);
    FieldMap f;
    f.setText("opt_tree_split_low_bound_textfield", "2");
    f.setText("fitnessRatioTextfield1", "0.5");
    f.setText("odt_multi_split_max_size_text_field", c.maximum);
    f.setText("odt_multi_split_width_change_text_field", c.decrease);
    ClassifyOptions o;
    std::vector<std::string> warnings;
    optiondialogs::checkOptionTree(f, o, [&](const std::string& w) { warnings.push_back(w); });
    // Counts only warnings that mention the decrease. The row with an empty maximum also gets a
    // warning about the maximum itself, which must not be mistaken for one about the decrease.
    bool decreaseWarned = false;
    for (const std::string& w : warnings) decreaseWarned |= w.find("decrease") != std::string::npos;
    EXPECT_EQ(decreaseWarned, c.warned);
    EXPECT_EQ(f.text("odt_multi_split_width_change_text_field"), c.shown);
    // What OK then stores is a pair that the check allows.
    int maximum = std::stoi(f.text("odt_multi_split_max_size_text_field"));
    // Both conversions have to come after the check: std::stoi throws on empty text, and the row
    // with an empty maximum has a number there only because the check put 5 back.
    int change = std::stoi(f.text("odt_multi_split_width_change_text_field"));
    EXPECT_LT(change, maximum);
    EXPECT_GE(change, 0);
    // The record is compared only where the check made a correction; for an accepted entry, such
    // as 8 under a maximum of 10, nothing is claimed about it here.
    if (c.warned) {
      EXPECT_EQ(o.odt_multi_split_width_change, change);
    }
  }
}

// A value counts as nil by size, not by spelling: empty text, "0", "0.0" and 0.0000001 all do,
// while 0.000002 does not. An out-of-range 1.5 is corrected with a warning and leaves the toggle
// off, so a correction and a switch to automatic are separate outcomes.
TEST(ClassifierChecks, NilEvidenceValuesSwitchTheirAutoTogglesOn) {
  struct Case {
    const char* laplace;
    const char* perBin;
    bool autoLaplace, autoBin;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"0", "5", true, false, 0},    {"0.0000001", "5", true, false, 0},
      {"", "", true, true, 0},       {"0.5", "0", false, true, 0},
      {"1.5", "5", false, false, 1}, {"0.000002", "0.0", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.laplace) + "/" + c.perBin);
    FieldMap f;
    f.setText("laplace_factor_textfield", c.laplace);
    f.setText("disc_min_split_textfield", c.perBin);
    ClassifyOptions o;
    // Starts from off, so that a 1 found afterwards can only have been set by the check.
    o.evi_auto_laplace_factor = 0;
    std::vector<std::string> warnings;
    optiondialogs::checkEvidence(f, o, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(warnings.size(), c.warnings);
    EXPECT_EQ(o.evi_auto_laplace_factor, c.autoLaplace ? 1 : 0);
    EXPECT_EQ(f.state("auto_laplace_factor_toggle"), c.autoLaplace);
    // The toggle and its text field move in opposition: once the automatic choice is on, the field
    // must no longer accept input.
    EXPECT_EQ(f.sensitive("laplace_factor_textfield"), !c.autoLaplace);
    EXPECT_EQ(f.state("disc_min_split_auto_toggle"), c.autoBin);
    EXPECT_EQ(f.sensitive("disc_min_split_textfield"), !c.autoBin);
  }
}

// The range is counted with both ends included: 100 to 103 holds 103 - 100 + 1 = 4 records, too
// few for 5 points, and 104 is just enough. A single point needs equal ends. If either end is
// empty the range is not judged, so 5 points up to 3 are accepted with no start given.
TEST(ClassifierChecks, LearningCurveRefusesPointsItCannotGive) {
  struct Case {
    const char* points;
    const char* start;
    const char* end;
    const char* warning;  // nullptr: accepted
  };
  const Case cases[] = {
      {"1", "100", "200",
       "Error in learning curve options: \nWhen generating one point the start and end points "
       "must be equal."},
      {"1", "100", "100", nullptr},
      {"5", "100", "103",
       "Error in learning curve options: \nThe number of records inclusive between start and "
       "end (4) is not \nsufficient to generate the number of points requested (5)"},
      {"5", "100", "104", nullptr},
      {"5", "", "3", nullptr},
      {"5", "100", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.points) + " " + c.start + ".." + c.end);
    FieldMap f;
    f.setText("lc_num_points_textfield", c.points);
    f.setText("lc_min_records_textfield", c.start);
    f.setText("lc_max_records_textfield", c.end);
    std::vector<std::string> warnings;
    // This check gets the fields and the warning callback but no options record, and unlike the
    // group checks it reports its verdict as a return value.
    bool ok =
        optiondialogs::check_lc_values(f, [&](const std::string& w) { warnings.push_back(w); });
    EXPECT_EQ(ok, c.warning == nullptr);
    if (c.warning) {
      EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    }
  }
}

}  // namespace
