// The mining deck's logic without widgets: the two-list mapping, association items and the
// visualiser mapping, the classifier panel's label, weight and mode, and column importances.

#include <gtest/gtest.h>

#include <filesystem>

#include "destinations/AssocModel.h"
#include "destinations/ClassifierModel.h"
#include "destinations/FeatureSelectModel.h"
#include "destinations/Importance.h"
#include "destinations/MappingModel.h"
#include "history/TableOp.h"
#include "support/TestSupport.h"

namespace {

using client::ColumnType;
using client::VdTable;
using client::VdTable_column;
using destinations::IndexLists;
using destinations::MappingModel;
using destinations::MappingSetup;

VdTable table(std::vector<std::pair<std::string, ColumnType>> columns,
              std::optional<std::string> name = "sales") {
  std::vector<VdTable_column> list;
  for (auto& [n, t] : columns) list.emplace_back(n, t, client::DvTypeCompat{});
  return VdTable(std::move(list), std::move(name));
}

MappingSetup items(int sources, int targets, bool add) {
  MappingSetup s;
  for (int i = 0; i < sources; ++i) s.sources.push_back("s" + std::to_string(i));
  for (int i = 0; i < targets; ++i) s.targets.push_back("Item " + std::to_string(i + 1));
  s.add_targets = add;
  s.new_target_prefix = "Item ";
  s.next_target_number = targets + 1;
  return s;
}

TEST(Mapping, RepeatsAreRefusedAndTheLastTargetGrowsTheList) {
  MappingModel m(items(4, 3, true));
  EXPECT_FALSE(m.okSensitive());
  EXPECT_FALSE(m.map({2, 0}, 0));  // stored ascending, whatever the order of clicking
  EXPECT_EQ(m.state().mappings[0], (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(m.targetText(0), "Item 1 <-- s0, s2");
  EXPECT_EQ(m.map({0, 2}, 1), destinations::kRepeatedSources);
  EXPECT_EQ(m.map({0, 2}, 0), destinations::kRepeatedSources);
  EXPECT_FALSE(m.map({0, 2, 3}, 1));  // a superset is another combination
  EXPECT_FALSE(m.map({0}, 2));
  ASSERT_EQ(m.state().targets.size(), 4u);  // the third was the last: a spare follows
  EXPECT_EQ(m.state().targets[3], "Item 4");
  EXPECT_EQ(m.state().next_target_number, 5);
  EXPECT_TRUE(m.state().mappings[3].empty());
  EXPECT_TRUE(m.okSensitive());
  EXPECT_FALSE(m.map({}, 1));  // nothing selected: nothing changes
  EXPECT_EQ(m.state().mappings[1].size(), 3u);
  m.clearAll();
  EXPECT_FALSE(m.okSensitive());
  EXPECT_EQ(m.targetText(0), "Item 1");
}

TEST(Mapping, MapAllGivesEachSourceItsTarget) {
  MappingModel fixed(items(5, 3, false));
  fixed.mapAll();
  EXPECT_EQ(fixed.state().mappings, (IndexLists{{0}, {1}, {2}}));
  MappingModel growing(items(5, 3, true));
  growing.mapAll();
  EXPECT_EQ(growing.state().mappings, (IndexLists{{0}, {1}, {2}, {3}, {4}, {}}));
  EXPECT_EQ(growing.state().targets.back(), "Item 6");
}

TEST(AssocItems, TextsNumericItemsAndEscapedNames) {
  VdTable t = table({{"a", ColumnType::intType},
                     {"b c", ColumnType::string},
                     {"back\\slash`q\nz", ColumnType::string},
                     {"kind", ColumnType::bin}});
  destinations::AssocItems def = destinations::assocItems(t, {});
  EXPECT_EQ(def.item_names.size(), 4u);
  EXPECT_TRUE(def.item_column_indices.empty());
  EXPECT_TRUE(def.has_numeric_items);
  EXPECT_EQ(def.item_columns[1], "`b c`");
  // Every byte that would end or bend the identifier in the job is escaped.
  EXPECT_EQ(def.item_columns[2], "`back\\\\slash\\`q\\nz`");
  EXPECT_EQ(def.item_names[2], "back\\slash`q\nz");

  destinations::AssocItems two = destinations::assocItems(t, {{0, 1}, {}, {3}, {}});
  EXPECT_EQ(two.item_names, (std::vector<std::string>{"a_b c", "kind"}));
  EXPECT_EQ(two.item_columns, (std::vector<std::string>{"`a`, `b c`", "`kind`"}));
  EXPECT_EQ(two.item_column_indices.size(), 4u);
  EXPECT_TRUE(two.has_numeric_items);
  EXPECT_FALSE(destinations::assocItems(t, {{1}, {3}}).has_numeric_items);  // strings and bins
  EXPECT_TRUE(destinations::assocItems(table({{"d", ColumnType::date}}), {}).has_numeric_items);
}

TEST(AssocItems, TheRuleNameFollowsTheTableAndTheItemDialogStartsFromTheDefault) {
  destinations::AssocModel m;
  VdTable t =
      table({{"a", ColumnType::string}, {"b", ColumnType::string}, {"c", ColumnType::intType}});
  m.update(t);
  EXPECT_EQ(m.ruleName(), "sales");
  m.setRuleName("mine");
  m.update(t);
  EXPECT_EQ(m.ruleName(), "mine");  // the table's name stayed
  t.name = "returns";
  m.update(t);
  EXPECT_EQ(m.ruleName(), "returns");
  t.name.reset();
  m.update(t);
  EXPECT_EQ(m.ruleName(), "");

  MappingSetup s = m.itemMapping(t);
  EXPECT_EQ(s.targets, (std::vector<std::string>{"Item 1", "Item 2", "Item 3", "Item 4"}));
  EXPECT_EQ(s.mappings, (IndexLists{{0}, {1}, {2}, {}}));
  EXPECT_EQ(s.next_target_number, 5);
  EXPECT_EQ(m.items().item_column_indices.size(), 4u);  // explicit even if cancelled
  EXPECT_EQ(m.items().item_names.size(), 3u);

  MappingModel dialog(s);
  dialog.clear(1);
  EXPECT_FALSE(dialog.map({0, 1}, 0));
  m.acceptItems(t, dialog.state().mappings);
  EXPECT_EQ(m.items().item_column_indices, (IndexLists{{0, 1}, {}, {2}, {}}));
  EXPECT_EQ(m.items().item_names, (std::vector<std::string>{"a_b", "c"}));
  EXPECT_TRUE(m.items().has_numeric_items);
  m.update(t);  // a table change resets the items
  EXPECT_TRUE(m.items().item_column_indices.empty());

  EXPECT_EQ(m.itemMapping(table({}, {})).targets, (std::vector<std::string>{"Item 1"}));
}

TEST(AssocItems, TheVisualiserMappingStoresOnlyAMappingWithBarHeight) {
  tooloptions::AntecedoOptions record;
  record.Init();
  MappingSetup fresh = destinations::antecedoMapping(record);
  EXPECT_EQ(fresh.targets[0], "Height - Bars");
  EXPECT_EQ(fresh.mappings, (IndexLists{{1}, {2}, {0}, {}, {}}));
  EXPECT_TRUE(fresh.allow_repeated_sources);

  record.mappings = {std::string("expected"), std::nullopt, std::string("lift")};
  MappingSetup saved = destinations::antecedoMapping(record);
  EXPECT_EQ(saved.mappings, (IndexLists{{2}, {}, {}, {}, {}}));  // an unknown text is unmapped

  // Without bar height the record keeps what it had, whatever else was mapped.
  EXPECT_EQ(destinations::storeAntecedoMapping({{}, {0}, {}, {}, {}}, record),
            destinations::kNeedBarHeight);
  EXPECT_EQ(record.mappings[0], "expected");
  EXPECT_FALSE(record.mappings[1]);
  EXPECT_FALSE(destinations::storeAntecedoMapping({{3}, {0}, {}, {}, {1}}, record));
  EXPECT_EQ(record.mappings,
            (std::vector<std::optional<std::string>>{"pred_div_expect", "prevalence", std::nullopt,
                                                     std::nullopt, "predictability"}));
}

class Classifier : public ::testing::Test {
 protected:
  tooloptions::ClassifyOptions record;
  destinations::ClassifierModel model{record};
  VdTable t = table({{"age", ColumnType::intType},
                     {"income", ColumnType::doubleType},
                     {"region", ColumnType::string},
                     {"churn", ColumnType::bin},
                     {"sold", ColumnType::date}});
};

TEST_F(Classifier, LabelsWeightsAndWhatAChoiceResets) {
  EXPECT_FALSE(model.update(t));
  EXPECT_EQ(model.labels(), (std::vector<std::string>{"age", "region", "churn"}));
  EXPECT_EQ(model.weights(), (std::vector<std::string>{"age", "income"}));
  EXPECT_EQ(record.label, "churn");
  EXPECT_EQ(record.weight, "income");

  // Age as label: income is the one weight left, and it stays chosen.
  record.use_weight = 1;
  record.disp_lift_curve = 1;
  std::optional<std::string> warning = model.chooseLabel(t, 0);
  EXPECT_EQ(model.weights(), (std::vector<std::string>{"income"}));
  EXPECT_EQ(record.label, "age");
  EXPECT_EQ(warning,
            "Warning.  Lift curve was set specific to 'churn'.\nPlease set again for the "
            "new label.");
  EXPECT_EQ(record.use_weight, 1);
  EXPECT_EQ(record.disp_lift_curve, 0);

  // Weighting by age with a loss matrix; back to churn: the matrix goes, the weight stays.
  record.weight = "age";
  record.use_weight = 1;
  record.use_loss_matrix = 1;
  EXPECT_EQ(model.chooseLabel(t, 2),
            "Warning.  Loss matrix was set specific to 'age'.\nPlease "
            "set again for the new label.");
  EXPECT_EQ(record.use_weight, 1);
  ASSERT_EQ(model.weights(), (std::vector<std::string>{"age", "income"}));
  EXPECT_EQ(record.weight, "age");
  // A history change that leaves age no number: weighting goes, with the column named.
  t.columns.at_mut(0).type = ColumnType::string;  // age becomes a label-only column
  EXPECT_EQ(model.update(t),
            "Weighting turned off:  \nChange in history made selected weight 'age' unavailable.");
  EXPECT_EQ(record.use_weight, 0);
  EXPECT_EQ(record.label, "churn");  // kept while the table keeps its name
}

TEST_F(Classifier, TheTabKeepsTheWeightAndANewTableStoresTheLabelShown) {
  (void)model.update(t);
  record.weight = "age";
  record.use_weight = 1;
  model.chooseMode(2);
  model.chooseAlgorithm(2);
  model.tabSelected();
  EXPECT_EQ(record.weight, "age");
  EXPECT_EQ(record.use_weight, 1);
  EXPECT_EQ(record.mode, 2);
  EXPECT_EQ(record.accuracy_estimator, 2);
  EXPECT_EQ(record.algorithm, 2);

  // Another table: lift curve and loss matrix go silently, and the record names the label shown.
  record.disp_lift_curve = record.use_loss_matrix = 1;
  VdTable other = table({{"colour", ColumnType::string}, {"n", ColumnType::intType}}, "other");
  EXPECT_FALSE(model.update(other));
  EXPECT_EQ(model.labels()[*model.selectedLabel()], "n");
  EXPECT_EQ(record.label, "n");
  EXPECT_EQ(record.disp_lift_curve, 0);
  EXPECT_EQ(record.use_loss_matrix, 0);
  EXPECT_EQ(record.use_weight, 0);
  EXPECT_TRUE(model.weights().empty());

  const int modes[][2] = {{0, 1}, {1, 0}, {2, 2}, {3, 3}};
  for (auto [mode, estimator] : modes) {
    model.chooseMode(mode);
    EXPECT_EQ(record.accuracy_estimator, estimator) << mode;
  }
}

TEST_F(Classifier, ALoadedRecordGetsTheWeightsOfItsLabel) {
  // The table was read with the last label shown; then a session's record is copied in.
  (void)model.update(t);
  record.label = "age";
  record.weight = "income";
  record.use_weight = 1;
  record.mode = 3;
  record.algorithm = 1;
  record.accuracy_estimator = 2;
  EXPECT_FALSE(model.restore(t));
  EXPECT_EQ(model.labels()[*model.selectedLabel()], "age");
  // The label is no weight, and the saved weight is the chosen one.
  EXPECT_EQ(model.weights(), (std::vector<std::string>{"income"}));
  EXPECT_EQ(model.weightIndex(), 0U);
  EXPECT_EQ(record.weight, "income");
  EXPECT_EQ(record.use_weight, 1);
  EXPECT_EQ(model.mode(), 3);
  EXPECT_EQ(model.algorithm(), 1);
  EXPECT_EQ(record.accuracy_estimator, 2);  // shown, not written

  // A weight the table does not offer: weighting goes, with a warning, rather than run on
  // another column. A label it does not offer keeps the one shown; bad numbers show nothing.
  record.label = "gone";
  record.weight = "age";  // the label still shown
  EXPECT_EQ(model.restore(t),
            "Weighting turned off:  \nChange in history made selected weight 'age' "
            "unavailable.");
  EXPECT_EQ(model.labels()[*model.selectedLabel()], "age");
  EXPECT_EQ(model.weights(), (std::vector<std::string>{"income"}));
  EXPECT_EQ(record.use_weight, 0);
  record.mode = 6;
  record.algorithm = 7;
  (void)model.restore(t);
  EXPECT_EQ(model.mode(), 3);
  EXPECT_EQ(model.algorithm(), 1);
  EXPECT_EQ(record.mode, 6);
}

TEST_F(Classifier, StaleOptionsAndTheViewersOfEachMode) {
  history::manipulation_history h;
  model.optionsEdited(h);
  record.use_loss_matrix = 1;
  EXPECT_FALSE(model.staleOptionsWarning(h));
  h.current_table = t;
  h.add_op_to_history(history::table_op::removeColumns(t, {"sold"}));
  EXPECT_EQ(model.staleOptionsWarning(h),
            "Warning.  The history has changed since the loss matrix was last set.\nThe discrete "
            "values used may be invalid.");

  using destinations::ViewerStart;
  record.mode = 0;
  record.algorithm = 0;
  record.disp_confusion_mat = record.disp_lift_curve = 1;
  EXPECT_EQ(
      destinations::classifierViewers(record, "/r", "s-dt"),
      (std::vector<ViewerStart>{{"arborlook", {"/r/s-dt.arborlook", "-quiet"}},
                                {"pointfield", {"/r/s-dt.conf_matrix.pointfield", "-quiet"}},
                                {"pointfield", {"/r/s-dt.lift_curve.pointfield", "-quiet"}}}));
  record.mode = 1;
  record.algorithm = 2;
  EXPECT_EQ(destinations::classifierViewers(record, "/r", "s-evi"),
            (std::vector<ViewerStart>{{"oddsboard", {"/r/s-evi.oddsboard", "-quiet"}}}));
  record.mode = 3;
  record.learn_curve_pointfield_name = "s-dt-lc.pointfield";
  EXPECT_EQ(destinations::classifierViewers(record, "/r", "s-dt"),
            (std::vector<ViewerStart>{{"pointfield", {"/r/s-dt-lc.pointfield", "-quiet"}}}));
}

TEST_F(Classifier, OnlyTheEvidenceInducerAsksAboutNumbersThatAreNotBinned) {
  (void)model.update(t);  // churn is the label
  for (int inducer : {0, 1}) {
    record.algorithm = inducer;
    EXPECT_FALSE(model.unbinnedNumbersQuestion(t)) << inducer;
  }
  record.algorithm = 2;
  std::optional<std::string> question = model.unbinnedNumbersQuestion(t);
  ASSERT_TRUE(question);
  EXPECT_TRUE(question->starts_with(
      "You are running the evidence classifier on unbinned number columns (age, income, sold)."))
      << *question;
  EXPECT_TRUE(question->ends_with("Go ahead anyway?"));
  // The label and a weight in use are no inputs; a weight not in use is one.
  record.label = "age";
  record.weight = "income";
  EXPECT_NE(model.unbinnedNumbersQuestion(t)->find("(income, sold)"), std::string::npos);
  record.use_weight = 1;
  EXPECT_NE(model.unbinnedNumbersQuestion(t)->find("(sold)"), std::string::npos);
  // Categories only: nothing to ask. A wide table names five and counts the rest.
  EXPECT_FALSE(model.unbinnedNumbersQuestion(
      table({{"region", ColumnType::string}, {"churn", ColumnType::bin}})));
  VdTable wide = table({{"a", ColumnType::intType},
                        {"b", ColumnType::floatType},
                        {"c", ColumnType::intType},
                        {"d", ColumnType::intType},
                        {"e", ColumnType::intType},
                        {"f", ColumnType::intType},
                        {"g", ColumnType::doubleType}});
  EXPECT_NE(model.unbinnedNumbersQuestion(wide)->find("(a, b, c, d, e and 2 more)"),
            std::string::npos);
}

TEST(Importance, WholeLinesSplitAtTheLastColon) {
  const std::string longName(300, 'x');
  VdTable t = table({{"a:b", ColumnType::string},
                     {"c", ColumnType::intType},
                     {"d", ColumnType::intType},
                     {longName, ColumnType::intType},
                     {"e", ColumnType::intType}});
  const std::string text = "a:b: 0.5\nno colon here\nc:0.25\nunknown: 0.9\nd: 0.5\n" + longName +
                           ": 0.75\ne: -0.5\nc: 0.125";
  std::vector<float> values = destinations::readImportances(text, t);
  EXPECT_EQ(values, (std::vector<float>{0.5F, 0.125F, 0.5F, 0.75F, -0.5F}));
  EXPECT_EQ(destinations::importanceListing("churn", values, t),
            "Important columns for determining label: churn\n\n1. c\n2. a:b\n3. d\n4. " + longName +
                "\n\nCumulative purity: 0.75");
  EXPECT_EQ(destinations::importanceListing("churn", destinations::readImportances("z: 1\n", t), t),
            "Important columns for determining label: churn\n\n\nCumulative purity: 0");

  testing_support::Scratch dir;
  const std::string file = dir.write("feature.fss", "c: 0.5\n");
  auto taken = destinations::takeImportanceFile(file, t);
  ASSERT_TRUE(taken);
  EXPECT_EQ((*taken)[1], 0.5F);
  EXPECT_FALSE(std::filesystem::exists(file));
  auto missing = destinations::takeImportanceFile(file, t);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.message(),
            "While retrieving column importances values,\nError opening input "
            "file \"" +
                file + "\"\n     No such file or directory");

  EXPECT_EQ(destinations::leadingNumber("12abc"), 12);
  EXPECT_EQ(destinations::leadingNumber("x"), 0);
}

TEST(FeatureSelect, LabelsWeightsListsAndWhatEachRunShows) {
  VdTable t = table({{"region", ColumnType::string},
                     {"units", ColumnType::intType},
                     {"price", ColumnType::doubleType},
                     {"sold", ColumnType::date},
                     {"returned", ColumnType::string}});
  destinations::FeatureSelectModel m;
  m.init(t, std::string("returned"));
  EXPECT_EQ(m.labels(), (std::vector<std::string>{"region", "units", "sold", "returned"}));
  EXPECT_EQ(m.label(), 3u);
  EXPECT_EQ(m.candidates(), (std::vector<std::string>{"region", "units", "price", "sold"}));
  EXPECT_EQ(m.weights(), (std::vector<std::string>{"units", "price"}));
  EXPECT_EQ(m.weight(), 1u);

  // Units as label: it leaves the lists and the weights, the old label goes back at the end.
  m.chooseWeight(0);
  m.chooseLabel(1);
  EXPECT_EQ(m.candidates(), (std::vector<std::string>{"region", "price", "sold", "returned"}));
  EXPECT_EQ(m.weights(), (std::vector<std::string>{"price"}));
  EXPECT_EQ(m.weight(), 0u);

  m.moveToFixed({2, 0});
  EXPECT_EQ(m.fixed(), (std::vector<std::string>{"region", "sold"}));
  EXPECT_EQ(m.candidates(), (std::vector<std::string>{"price", "returned"}));

  tooloptions::ClassifyOptions record;
  record.Init();
  m.setUseWeight(true);
  EXPECT_TRUE(m.prepareRun(record, true, 0).empty());
  EXPECT_EQ(record.mode, 5);
  EXPECT_EQ(record.label, "units");
  EXPECT_EQ(record.column_names, (std::vector<std::string>{"region", "sold"}));
  EXPECT_EQ(record.weight, "price");
  EXPECT_EQ(record.use_weight, 1);
  EXPECT_EQ(record.output_file, "feature.fss");

  // Advanced: fixed columns show theirs (none: -1), candidates what they add to the best one.
  m.showAdvanced({0.2F, -1, 0.5F, -1, 0});
  EXPECT_EQ(m.fixedTexts(), (std::vector<std::string>{"region: 0.2", "sold: -1"}));
  EXPECT_EQ(m.candidateTexts(), (std::vector<std::string>{"price: +0.3", "returned"}));
  m.moveToCandidates({1});  // any move clears what is shown
  EXPECT_EQ(m.candidateTexts(), (std::vector<std::string>{"price", "returned", "sold"}));
  m.moveToFixed({2});

  // Easy: the chosen columns join the fixed ones by ascending value.
  EXPECT_TRUE(m.prepareRun(record, false, 2).empty());
  EXPECT_EQ(record.mode, 6);
  EXPECT_EQ(record.select_n, 2);
  m.showEasy({0.7F, -1, 0.4F, -1, 0.1F});
  EXPECT_EQ(m.fixedTexts(),
            (std::vector<std::string>{"region: 0.7", "sold: -1", "returned: 0.1", "price: 0.4"}));
  EXPECT_TRUE(m.candidates().empty());

  // Without a label of its own the record's label may stand among the fixed: it is taken out.
  destinations::FeatureSelectModel plain;
  plain.init(table({{"x", ColumnType::doubleType}, {"y", ColumnType::floatType}}), "x");
  EXPECT_TRUE(plain.labels().empty());
  plain.moveToFixed({0});
  record.label = "x";
  EXPECT_EQ(plain.prepareRun(record, true, 0),
            (std::vector<std::string>{destinations::kLabelFixed}));
  EXPECT_TRUE(plain.fixed().empty());
  EXPECT_TRUE(record.column_names.empty());
}

}  // namespace
