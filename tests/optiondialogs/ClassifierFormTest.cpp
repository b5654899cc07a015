// The classifier settings and the loss-matrix editor as plain logic over a map of widget values:
// double members in the binding table, what the form shows for each inducer and mode, what OK
// stores, and the loss matrix loaded, refused, kept or replaced.

#include <gtest/gtest.h>

#include "optiondialogs/ClassifierForm.h"
#include "optiondialogs/LossMatrixForm.h"

namespace {

using optiondialogs::FieldMap;
using tooloptions::ClassifyOptions;

// One member for each of the three types the table binds. The default ratio has seven decimals,
// one more than its field shows, so a store that simply read the text back would change it.
struct Reals {
  double ratio = 0.6666667;
  float scale = 1.0F;
  // -1 stands for a number that is not set: it shows as an empty field, and an empty field stores
  // as -1 again.
  std::int32_t start = -1;
};

TEST(ClassifierForm, DoubleMembersKeepAnUntouchedValueAndPrintWhole) {
  using optiondialogs::Binding;
  using optiondialogs::Shown;
  // The same table drives both directions, fillFields from record to text and storeFields from
  // text to record, so a name, its way of showing and its member are bound in one place.
  const Binding<Reals> table[] = {{"ratio", Shown::real, &Reals::ratio},
                                  {"scale", Shown::real2, &Reals::scale},
                                  {"start", Shown::optional, &Reals::start}};
  FieldMap f;
  Reals r;
  optiondialogs::fillFields<Reals>(f, r, table);
  EXPECT_EQ(f.text("ratio"), "0.666667");
  EXPECT_EQ(f.text("scale"), "1.00");
  EXPECT_EQ(f.text("start"), "");  // not set
  optiondialogs::storeFields<Reals>(f, r, table);
  EXPECT_EQ(r.ratio, 0.6666667);  // untouched: not rounded to what it shows
  EXPECT_EQ(r.start, -1);
  // Only the leading number counts, so the text stores as 0.25 and the "x" is ignored.
  f.setText("ratio", "0.25x");
  f.setText("start", "120");
  optiondialogs::storeFields<Reals>(f, r, table);
  EXPECT_EQ(r.ratio, 0.25);
  EXPECT_EQ(r.start, 120);
  // A value far too long for a short buffer: 1e300 written out has 301 digits. The exact length
  // also shows that no point or zero decimals follow them.
  r.ratio = 1e300;
  optiondialogs::fillFields<Reals>(f, r, table);
  EXPECT_EQ(f.text("ratio").size(), 301u);  // every digit, no fixed buffer
  optiondialogs::storeFields<Reals>(f, r, table);
  EXPECT_EQ(r.ratio, 1e300);
}

// Runs the form's logic without widgets: a FieldMap holds texts, states and sensitivity, the
// record is a plain ClassifyOptions, and warnings are collected instead of shown. The toggles
// named in SetUp are wired to classifierToggled, so setState with a third argument of true acts
// like a click.
class Classifier : public ::testing::Test {
 protected:
  FieldMap f;
  ClassifyOptions r;
  std::vector<std::string> warnings;
  optiondialogs::Warn warn = [this](const std::string& m) { warnings.push_back(m); };
  void SetUp() override {
    // Init supplies the defaults that the tests rely on, such as a holdout part of 0.6666667 and
    // three runs per point.
    r.Init();
    r.label = "returned";
    for (const char* t :
         {"useWeightToggle_cmd", "backfitting_toggle", "auto_laplace_factor_toggle",
          "evi_laplace_toggle", "disc_min_split_auto_toggle", "evi_auto_feature_select_toggle",
          "dec_tree_limitTreeLevel", "opt_tree_limitTreeLevelsToggle"})
      f.onToggle[t] = [this, t] { optiondialogs::classifierToggled(f, &r, t); };
  }
  // Stores with neither a weight column nor a lift-curve value chosen; the test that needs them
  // calls storeClassifier itself.
  bool store() { return optiondialogs::storeClassifier(f, r, std::nullopt, std::nullopt, warn); }
};

TEST_F(Classifier, ShowsTheInducerAndModeWithTheirFrames) {
  struct Case {
    int algorithm, mode;
    const char* inducer;
    const char* estimator;
    const char* heading;
    // An estimator frame of -1 and an empty one are different answers: mode 1 gives -1, mode 6
    // gives no frame number at all.
    std::optional<int> inducerFrame, estimatorFrame;
  };
  // The order matters. All cases share one map, and the mode 6 case expects the estimator and
  // heading texts that the mode 3 case before it left there.
  const Case cases[] = {
      {0, 0, "Decision Tree", "Holdout", "Error Estimation Options", 0, 0},
      {1, 1, "Option Tree", "None", "No Error Estimation Options", 1, -1},
      {2, 2, "Evidence", "Cross Validation", "Error Estimation Options", 2, 1},
      {0, 3, "Decision Tree", "Learning Curve Estimator", "Learning Curve Options", 0, 2},
      {2, 6, "Evidence", "Learning Curve Estimator", "Learning Curve Options", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    r.algorithm = c.algorithm;
    r.mode = c.mode;
    const optiondialogs::ClassifierFrames frames = optiondialogs::fillClassifier(f, r, true);
    EXPECT_EQ(f.text("to_algorithm_label1"), c.inducer);
    EXPECT_EQ(f.text("to_accuracy_label"), c.estimator);  // mode 6 leaves the texts as they were
    EXPECT_EQ(f.text("accuracy_opt_label"), c.heading);
    EXPECT_EQ(frames.inducer, c.inducerFrame);
    EXPECT_EQ(frames.estimator, c.estimatorFrame);
  }
  EXPECT_EQ(f.text("lc_min_records_textfield"), "");  // -1: not set
  // Filled by the first case, the one in mode 0, and still there after the others. The record's
  // 0.6666667 shows with six decimals.
  EXPECT_EQ(f.text("to_holdout_percent_textfield"), "0.666667");
}

TEST_F(Classifier, WeightingAndLevelsFollowTheRecordAndTheirToggles) {
  // Starts as 1 so that the fill has something to clear: fillClassifier writes to the record as
  // well as to the fields when no column can serve as a weight.
  r.use_weight = 1;
  (void)optiondialogs::fillClassifier(f, r, false);  // no column can weigh
  EXPECT_EQ(r.use_weight, 0);
  for (const char* w : {"useWeightToggle_cmd", "weightMenu_cmd", "dupWeightToggle_cmd"})
    EXPECT_FALSE(f.sensitive(w)) << w;
  // Levels 0 is unlimited: toggle off, field empty and insensitive.
  EXPECT_FALSE(f.state("dec_tree_limitTreeLevel"));
  EXPECT_FALSE(f.sensitive("to_decision_tree_num_levels_textfield"));
  EXPECT_EQ(f.text("to_decision_tree_num_levels_textfield"), "");
  // A limit needs the toggle on before its field can be typed in, which is why the third argument,
  // the click, matters here.
  f.setState("dec_tree_limitTreeLevel", true, true);
  EXPECT_TRUE(f.sensitive("to_decision_tree_num_levels_textfield"));
  f.setText("to_decision_tree_num_levels_textfield", "0");
  // A typed 0 means unlimited, so the change handler takes the toggle off and makes the field
  // insensitive, the same state that a record with 0 levels is shown in.
  optiondialogs::levelsTextChanged(f, "to_decision_tree_num_levels_textfield");
  EXPECT_FALSE(f.state("dec_tree_limitTreeLevel"));
  EXPECT_FALSE(f.sensitive("to_decision_tree_num_levels_textfield"));
  // Laplace: the factor field only with correction on and the automatic factor off.
  f.setState("evi_laplace_toggle", true, true);
  EXPECT_TRUE(f.sensitive("auto_laplace_factor_toggle"));
  EXPECT_FALSE(f.sensitive("laplace_factor_textfield"));
  f.setState("auto_laplace_factor_toggle", false, true);
  EXPECT_TRUE(f.sensitive("laplace_factor_textfield"));
  // Backfitting reaches the record at once.
  f.setState("backfitting_toggle", false, true);
  // No store has run yet, so the 0 can only come from the toggle's own handler.
  EXPECT_EQ(r.backfit_test_set, 0);

  // The name wins over the index: "price" is found at 1 although 0 was passed. A name that is gone
  // falls back to the index, an index out of range (5 of 2) falls back to 0, and an empty list
  // gives no choice.
  EXPECT_EQ(optiondialogs::shownWeight({"units", "price"}, "price", 0), 1u);
  EXPECT_EQ(optiondialogs::shownWeight({"units", "price"}, "gone", 1), 1u);
  EXPECT_EQ(optiondialogs::shownWeight({"units", "price"}, "gone", 5), 0u);
  EXPECT_EQ(optiondialogs::shownWeight({}, "price", 0), std::nullopt);
  // The null "?" is dropped before the choice is looked up, so "b", third in the input, is item 1
  // of the menu.
  const auto lift = optiondialogs::liftCurveItems({"a", "?", "b"}, "b");
  EXPECT_EQ(lift.items, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(lift.chosen, 1u);
  EXPECT_EQ(optiondialogs::liftCurveItems({"a", "b"}, "z").chosen, std::nullopt);
  EXPECT_TRUE(optiondialogs::liftCurveItems({"?"}, "").items.empty());
}

TEST_F(Classifier, OkStoresEveryKindOfFieldAndTheSplitMenuOrder) {
  r.mode = 0;
  r.algorithm = 1;
  (void)optiondialogs::fillClassifier(f, r, true);
  f.setText("opt_tree_split_low_bound_textfield", "4");      // integer
  f.setText("opt_tree_pruning_textfield", "0.35");           // real
  f.setState("opt_tree_limitTreeLevelsToggle", true, true);  // toggle
  f.setText("opt_tree_num_levels_textfield", "6");
  // Item 1 of the menu is stored as 0 and item 2 as 2, because the menu's order differs from the
  // record's numbers. splitItem converts between them.
  f.setIndex("opt_tree_decision_splitting_optionMenu", 1);  // menu
  f.setIndex("to_decision_splitting_optionMenu", 2);
  f.setText("lc_max_records_textfield", "900");  // not set: -1
  f.setState("displayConfusionMatrix", true);
  f.setText("to_holdout_seed_textfield", "42");
  f.setState("useWeightToggle_cmd", true, true);
  ASSERT_TRUE(optiondialogs::storeClassifier(f, r, std::string("price"), std::string("yes"), warn));
  EXPECT_EQ(r.odt_split_lower_bound, 4);
  EXPECT_EQ(r.odt_pruning_factor, 0.35);
  EXPECT_EQ(r.odt_max_num_levels, 6);
  EXPECT_EQ(r.odt_split_by, 0);  // item 1 is mutual information
  EXPECT_EQ(r.dt_split_by, 2);
  // The decision tree's own limit toggle was not touched, so its levels stay 0, unlimited, while
  // the option tree's are 6. Parameters of both inducers are stored whichever one is chosen.
  EXPECT_EQ(r.dt_max_num_levels, 0);
  EXPECT_EQ(r.learn_curve_max_records, 900);
  // Left empty, so it stays not set, although the maximum beside it was given.
  EXPECT_EQ(r.learn_curve_min_records, -1);
  EXPECT_EQ(r.disp_confusion_mat, 1);
  EXPECT_EQ(r.random_seed, 42);
  EXPECT_EQ(r.use_weight, 1);
  EXPECT_EQ(r.weight, "price");
  EXPECT_EQ(r.lift_curve_label_value, "yes");
  EXPECT_EQ(r.holdout_percent, 0.6666667);  // untouched
  EXPECT_TRUE(warnings.empty());
  // splitItem swaps 0 and 1 and leaves 2 alone, so it is its own inverse and one function serves
  // both fill and store.
  for (int v = 0; v < 3; ++v) EXPECT_EQ(optiondialogs::splitItem(optiondialogs::splitItem(v)), v);
  EXPECT_EQ(optiondialogs::splitItem(1), 0);
}

TEST_F(Classifier, NumbersBeyondTheIntegerRangeAreHeldAtItsEnd) {
  // Read as they wrap, 4294967300 would be a seed of 4 and 2147483648 a negative one.
  r.mode = 0;
  (void)optiondialogs::fillClassifier(f, r, true);
  f.setText("to_holdout_seed_textfield", "4294967300");
  // With the toggle off the levels would be stored as 0 and the number in the field would not be
  // tested.
  f.setState("dec_tree_limitTreeLevel", true, true);
  f.setText("to_decision_tree_num_levels_textfield", "2147483648");
  // Twenty digits, too many even for a 64-bit integer, so reading into a wider type and then
  // narrowing would not be enough.
  f.setText("lc_min_records_textfield", "99999999999999999999");
  ASSERT_TRUE(store());
  EXPECT_EQ(r.random_seed, INT32_MAX);
  EXPECT_EQ(r.dt_max_num_levels, INT32_MAX);
  EXPECT_EQ(r.learn_curve_min_records, INT32_MAX);
  // Holding a number at the end of the range is silent; it is not one of the corrections that
  // warn.
  EXPECT_TRUE(warnings.empty());
  EXPECT_EQ(optiondialogs::storedInteger("-99999999999"), INT32_MIN);
  EXPECT_EQ(optiondialogs::storedInteger("12x"), 12);
  EXPECT_EQ(optiondialogs::storedInteger(""), 0);
}

TEST_F(Classifier, OkRefusesAnImpossibleCurveAndCorrectsBadValues) {
  r.mode = 3;
  (void)optiondialogs::fillClassifier(f, r, true);
  // Five points need five different record counts. From 100 to 103 there are four, the "(4)" in
  // the warning, so OK is refused; 104 below makes five and passes.
  f.setText("lc_num_points_textfield", "5");
  f.setText("lc_min_records_textfield", "100");
  f.setText("lc_max_records_textfield", "103");
  f.setText("lc_runs_per_point_textfield", "7");
  EXPECT_FALSE(store());
  // 3 is still the default, not the 7 typed above: the curve is checked before the first field is
  // written.
  EXPECT_EQ(r.learn_curve_runs_per_point, 3);  // nothing written
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("(4)"), std::string::npos);
  // The inducer's checks correct in place and OK goes on.
  warnings.clear();
  f.setText("lc_max_records_textfield", "104");
  // An empty field reads as 0, which is too low for this bound; it is raised to 2 with one warning
  // and the store still succeeds.
  f.setText("to_split_low_bound_textfield", "");
  EXPECT_TRUE(store());
  EXPECT_EQ(r.dt_split_lower_bound, 2);
  EXPECT_EQ(r.learn_curve_runs_per_point, 7);
  EXPECT_EQ(warnings.size(), 1u);
  // Reset: defaults for the parameters, the run's choices kept.
  r.use_loss_matrix = 1;
  r.ReInit();
  (void)optiondialogs::fillClassifier(f, r, true);
  EXPECT_EQ(f.text("to_pruning_textfield"), "0.7");
  EXPECT_EQ(f.text("to_cv_folds_textfield"), "10");
  EXPECT_EQ(f.text("to_holdout_seed_textfield"), "");  // holdout fields only in mode 0
  EXPECT_FALSE(f.state("useLossMatrix_cmd"));
  EXPECT_EQ(r.mode, 3);
  EXPECT_EQ(r.label, "returned");
}

TEST_F(Classifier, OkCorrectsTheLearningCurveFieldsBeforeStoring) {
  // Return in a field takes OK without the field losing the focus, so its own check has not run.
  r.mode = 3;
  (void)optiondialogs::fillClassifier(f, r, true);
  // An empty field and a 0 are both raised to 1. Each gives its own warning, runs per point before
  // number of points, and neither refuses the OK.
  f.setText("lc_runs_per_point_textfield", "");
  f.setText("lc_num_points_textfield", "0");
  ASSERT_TRUE(store());
  EXPECT_EQ(r.learn_curve_runs_per_point, 1);
  EXPECT_EQ(r.learn_curve_num_points, 1);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{"Sorry, there must be at least 1 run per point.",
                                      "Sorry, value for number of points must be 1 or above."}));
}

TEST(LossMatrix, LoadsKeepsOrReplacesTheStoredMatrix) {
  ClassifyOptions r;
  r.Init();
  r.label = "grade";
  // The null among the label's values gets no row and no column. Each row has a leading cell and
  // then one per label: 1 in general, 0 where row and column are the same label.
  optiondialogs::LossLoad load = optiondialogs::loadLossMatrix(r, {"a", "b", "?"}, 25);
  ASSERT_TRUE(load.grid) << load.error;
  EXPECT_EQ(load.grid->labels, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(load.grid->cells,
            (std::vector<std::vector<std::string>>{{"1", "0", "1"}, {"1", "1", "0"}}));
  // The record holds the default matrix at once, whatever the user does next.
  EXPECT_EQ(r.loss_labels, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(r.loss_rows, (std::vector<std::vector<double>>{{1, 0, 1}, {1, 1, 0}}));

  // Written straight into the record, as if an earlier edit had stored it, to see whether the next
  // load keeps it.
  r.loss_rows[0] = {2.5, 0.0, 3.0};
  load = optiondialogs::loadLossMatrix(r, {"a", "b"}, 25);
  ASSERT_TRUE(load.grid);
  // Whole numbers are shown without a point or decimals: 0.0 as "0" and 3.0 as "3".
  EXPECT_EQ(load.grid->cells[0], (std::vector<std::string>{"2.5", "0", "3"}));
  EXPECT_EQ(r.loss_rows[0][0], 2.5);                        // fits: kept
  load = optiondialogs::loadLossMatrix(r, {"b", "a"}, 25);  // another order does not fit
  EXPECT_EQ(load.grid->cells[0], (std::vector<std::string>{"1", "0", "1"}));  // not 2.5
  EXPECT_EQ(r.loss_labels, (std::vector<std::string>{"b", "a"}));

  // What the editor stores: each cell's leading number.
  optiondialogs::copy_matrix_to_classify_options(
      r, {{"x", "y"}, {{"0.5", "", "7z"}, {"1", "2", "-3"}}});
  EXPECT_EQ(r.loss_labels, (std::vector<std::string>{"x", "y"}));
  // An empty cell counts as 0 and "7z" as 7. The labels are replaced along with the rows, so the
  // two always match in the record.
  EXPECT_EQ(r.loss_rows, (std::vector<std::vector<double>>{{0.5, 0, 7}, {1, 2, -3}}));
}

TEST(LossMatrix, RefusesLabelsWithoutValuesOrWithTooMany) {
  ClassifyOptions r;
  r.Init();
  r.label = "id";
  auto values = [](int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.push_back("v" + std::to_string(i));
    return v;
  };
  struct Case {
    std::vector<std::string> values;
    int limit;
    const char* error;  // empty: loads
    bool warned;
  };
  // 26 entries with the null. It counts towards the limit of 25, although the grid would leave it
  // out.
  std::vector<std::string> withNull = values(25);
  withNull.push_back("?");
  // The limit itself is allowed: 30 values load under 30 and 31 do not. Separately, more than 25
  // values give a warning but still load.
  const Case cases[] = {
      {values(25), 25, "", false},
      {withNull, 25, "more than the current limit of 25", false},
      {values(26), 30, "", true},
      {values(30), 30, "", true},
      {values(31), 30, "current limit of 30", false},
      {{"?"}, 25, "consists of null values only", false},
      {{}, 25, "has no discrete values", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values.size());
    const optiondialogs::LossLoad load = optiondialogs::loadLossMatrix(r, c.values, c.limit);
    EXPECT_EQ(load.grid.has_value(), std::string(c.error).empty());
    // Tests the first character, so an empty string means that no error text is expected.
    if (*c.error) {
      EXPECT_NE(load.error.find(c.error), std::string::npos) << load.error;
    }
    EXPECT_EQ(!load.warning.empty(), c.warned);
  }
}

TEST(LossMatrix, CellsTakeNumbersOnly) {
  struct Case {
    const char* current;
    std::size_t position;
    const char* inserted;
    bool accepted;
  };
  // What is judged is the whole text after the insertion, not the inserted part: "-" is fine at 0
  // of "15" but gives "1-5" at 1, and "1" at 0 of "-5" gives the same.
  const Case cases[] = {
      {"", 0, "5", true},     {"1", 1, ".", true},   {"1.5", 3, ".", false},  {"15", 1, "-", false},
      {"15", 0, "-", true},   {"-5", 0, "1", false}, {"-5", 2, "0", true},    {"", 0, "a", false},
      {"", 0, "-1.25", true}, {"", 0, "1-2", false}, {"", 0, "2.5.1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(optiondialogs::lossCellAccepts(c.current, c.position, c.inserted), c.accepted)
        << c.current << " + " << c.inserted;
  // Three labels, no margin or shadow, longest label 5: 261 pixels, raised to 375.
  EXPECT_EQ(optiondialogs::lossIdealSize(3, 0, 0, 13, 5, 8).width, 375);
  // Ten times the labels do not give ten times the width: the ideal width is 700 here.
  EXPECT_EQ(optiondialogs::lossIdealSize(30, 0, 0, 13, 5, 8).width, 700);
  EXPECT_EQ(optiondialogs::lossIdealSize(3, 0, 0, 13, 5, 8).height, 149);
}

}  // namespace
