// The scoring dialog's logic without widgets: the column check and its highlight, the new
// column's name, what an edited operation opens with, the default names, the weight menus, the
// label check, and the records and viewers of the test and fit runs.

#include <gtest/gtest.h>

#include <map>

#include "destinations/ScoringModel.h"

namespace {

using client::ColumnType;
using client::VdTable;
using client::VdTable_column;
using destinations::ClassifierSchema;
using destinations::ScoringModel;
using destinations::ScoringServer;
using destinations::ViewerStart;
using Strings = std::vector<std::string>;

VdTable table(std::vector<std::pair<std::string, ColumnType>> columns) {
  std::vector<VdTable_column> list;
  for (auto& [n, t] : columns) list.emplace_back(n, t, client::DvTypeCompat{});
  return VdTable(std::move(list), "sales");
}

/// A server of the test's own: classifiers by name.
struct FakeServer {
  std::map<std::string, ClassifierSchema> stored;
  Strings order;
  int schemaRequests = 0;
  void add(const std::string& name, ClassifierSchema schema) {
    stored[name] = std::move(schema);
    order.push_back(name);
  }
  ScoringServer road() {
    return {[this] { return order; },
            [this](const std::string& name) {
              ++schemaRequests;
              auto at = stored.find(name);
              return at == stored.end() ? ClassifierSchema{} : at->second;
            }};
  }
};

ClassifierSchema schema(std::vector<std::pair<std::string, ColumnType>> inputs, std::string label,
                        std::optional<Strings> values, int inducer = 1) {
  return {table(std::move(inputs)), std::move(label), std::move(values), inducer};
}

class Scoring : public ::testing::Test {
 protected:
  // units int, price double, region string, returned string (the label), plus extras.
  VdTable sales = table({{"region", ColumnType::string},
                         {"units", ColumnType::intType},
                         {"price", ColumnType::doubleType},
                         {"returned", ColumnType::string},
                         {"returned_1", ColumnType::string},
                         {"extra", ColumnType::floatType}});
  FakeServer server;
  void SetUp() override {
    // Inputs in another order and with other types than the table's.
    server.add("sales-dt.class",
               schema({{"price", ColumnType::intType}, {"region", ColumnType::dataString}},
                      "returned", Strings{"no", "yes"}));
    server.add("other-evi.class", schema({{"units", ColumnType::intType},
                                          {"colour", ColumnType::string},
                                          {"size", ColumnType::bin}},
                                         "returned", Strings{"no", "yes"}, 2));
    server.add("broken.class", {});
  }
};

TEST_F(Scoring, TheColumnCheckHighlightsWhatIsMissingAndTheNameAvoidsTheTable) {
  ScoringModel m(sales, sales);
  ScoringServer road = server.road();
  EXPECT_TRUE(m.open(true, road, {}).empty());
  EXPECT_EQ(m.classifier_names(), server.order);
  EXPECT_EQ(m.status(), "Select a classifier.");
  EXPECT_FALSE(m.controls().ok);
  EXPECT_FALSE(m.controls().new_column);  // nothing chosen: the tabs are dead

  // Found by name alone; the label and label_1 are columns, so label_2 is proposed.
  EXPECT_TRUE(m.classifier_selection_callback(0, road).empty());
  EXPECT_EQ(m.inputEntries(), (Strings{"price - int", "region - dataString"}));
  EXPECT_TRUE(m.missing().empty());
  EXPECT_EQ(m.status(), "Selected table has correct columns for selected classifier.");
  EXPECT_EQ(m.choices.column_name, "returned_2");
  EXPECT_TRUE(m.controls().ok);
  EXPECT_EQ(m.result()->classifier, "sales-dt.class");

  // A duplicate is refused with its message; corrected, OK comes back.
  m.choices.column_name = "units";
  EXPECT_EQ(m.new_col_name_callback(),
            Strings{"'units' duplicates an existing column name.\nChoose a unique new name."});
  EXPECT_FALSE(m.controls().ok);
  EXPECT_FALSE(m.result());
  m.choices.column_name = "";
  EXPECT_TRUE(m.new_col_name_callback().empty());
  EXPECT_FALSE(m.controls().ok);
  m.choices.column_name = "score";
  EXPECT_TRUE(m.new_col_name_callback().empty());
  EXPECT_TRUE(m.controls().ok);

  // Exactly the missing columns are highlighted, and OK stays off whatever the name.
  (void)m.classifier_selection_callback(1, road);
  EXPECT_EQ(m.inputEntries(), (Strings{"units - int", "colour - string", "size - bin"}));
  EXPECT_EQ(m.missing(), (std::vector<std::size_t>{1, 2}));
  EXPECT_EQ(m.status(),
            "Selected table is missing the highlighted columns for selected classifier.");
  EXPECT_FALSE(m.controls().ok);
  EXPECT_FALSE(m.controls().new_column);
  m.choices.column_name = "fresh";
  (void)m.new_col_name_callback();
  EXPECT_FALSE(m.controls().ok);

  // A schema that cannot be had keeps the entries shown before.
  (void)m.classifier_selection_callback(2, road);
  EXPECT_EQ(m.status(), "Error getting classifier schema from server.");
  EXPECT_EQ(m.inputEntries().size(), 3u);
  EXPECT_FALSE(m.controls().ok);
  (void)m.classifier_selection_callback(std::nullopt, road);
  EXPECT_FALSE(m.controls().ok);
}

TEST_F(Scoring, AnEditedOperationComesBackAsItWasAndKeepsItsNameAndValueOnReselection) {
  ScoringModel m(sales, sales);
  ScoringServer road = server.road();
  EXPECT_TRUE(m.open(true, road, {"sales-dt.class", "p_yes", "yes"}).empty());
  EXPECT_EQ(m.listSelection(), 0u);
  EXPECT_TRUE(m.choices.estimate);
  EXPECT_FALSE(m.choices.predicted);
  EXPECT_EQ(m.label_value.chosen(), "yes");
  // Checked at once: its columns listed, the status saying they are there, OK live.
  EXPECT_EQ(m.status(), "Selected table has correct columns for selected classifier.");
  EXPECT_EQ(m.inputEntries(), (Strings{"price - int", "region - dataString"}));
  EXPECT_TRUE(m.columns_ok());
  EXPECT_TRUE(m.controls().ok);
  EXPECT_TRUE(m.controls().label_value);
  std::optional<destinations::ScoringResult> r = m.result();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->column_name, "p_yes");
  EXPECT_EQ(r->label_value, "yes");
  tooloptions::ClassifyOptions record;
  EXPECT_TRUE(m.label_found());
  EXPECT_TRUE(m.prepareTest(record).run);

  // A typed name keeps OK; choosing the classifier again keeps the name and the value.
  m.choices.column_name = "p_no";
  EXPECT_TRUE(m.new_col_name_callback().empty());
  EXPECT_TRUE(m.controls().ok);
  EXPECT_TRUE(m.classifier_selection_callback(0, road).empty());
  EXPECT_EQ(m.choices.column_name, "p_no");
  EXPECT_EQ(m.label_value.chosen(), "yes");
  EXPECT_EQ(m.result()->label_value, "yes");
  m.setEstimate(false);
  EXPECT_EQ(m.result()->label_value, std::nullopt);  // the predicted label, whatever is shown

  // A control character in the name is refused with the reason.
  m.choices.column_name = "p\001";
  const Strings refusal = m.new_col_name_callback();
  ASSERT_EQ(refusal.size(), 1u);
  EXPECT_EQ(refusal[0].rfind("The column name \"p\\001\" holds a control character", 0), 0u);
  EXPECT_FALSE(m.controls().ok);

  // Unconnected: an empty list and nothing live.
  ScoringModel off(sales, sales);
  (void)off.open(false, road, {});
  EXPECT_TRUE(off.classifier_names().empty());
  EXPECT_EQ(off.controls(), destinations::ScoringControls{});
}

TEST_F(Scoring, ALabelValueTheClassifierNoLongerKnowsIsReportedNotReplaced) {
  const std::string known =
      "The classifier \"sales-dt.class\" does not know the label value \"maybe\" of this "
      "operation.\nChoose one of its label values, or let the new column hold the predicted label "
      "value.";
  ScoringModel m(sales, sales);
  ScoringServer road = server.road();
  EXPECT_EQ(m.open(true, road, {"sales-dt.class", "p_maybe", "maybe"}), Strings{known});
  EXPECT_EQ(m.label_value.chosen(), std::nullopt);
  EXPECT_FALSE(m.controls().ok);
  EXPECT_FALSE(m.result());
  // Chosen again: said again, still nothing put in its place.
  EXPECT_EQ(m.classifier_selection_callback(0, road), Strings{known});
  EXPECT_EQ(m.label_value.chosen(), std::nullopt);
  EXPECT_EQ(m.choices.column_name, "p_maybe");
  // The user picks one of the classifier's values, or the predicted label: OK again.
  m.label_value.selected = 1;
  EXPECT_EQ(m.result()->label_value, "yes");
  m.label_value.selected.reset();
  m.setEstimate(false);
  EXPECT_EQ(m.result()->label_value, std::nullopt);

  // An operation whose classifier's schema cannot be had: the status says so, and nothing is
  // said of a label value that was never compared.
  ScoringModel broken(sales, sales);
  EXPECT_TRUE(broken.open(true, road, {"broken.class", "p_yes", "yes"}).empty());
  EXPECT_EQ(broken.status(), "Error getting classifier schema from server.");
  EXPECT_FALSE(broken.controls().ok);
}

TEST(ScoringNames, FittedAndTreeNamesAreTheNextFree) {
  struct Case {
    std::string classifier;
    Strings listed;
    std::string fitted;
  };
  const Case cases[] = {
      {"churn-dt.class", {"churn-dt.class"}, "churn-dt_1"},
      {"churn-dt.class", {"churn-dt.class", "churn-dt_1.class"}, "churn-dt_2"},
      {"churn-dt_3.class", {"churn-dt.class", "churn-dt_3.class"}, "churn-dt_4"},
      {"churn-dt_3.class", {"churn-dt_3.class"}, "churn-dt"},
      {"a_1.class", {"a.class", "a_1.class"}, "a_2"},
      {"_1.class", {"_1.class"}, "_1_1"},  // too short to carry a number: it stands whole
      {"plain", {}, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ScoringModel::proposedFitName(c.classifier, c.listed), c.fitted) << c.classifier;
  EXPECT_EQ(ScoringModel::proposedTreeName("churn-dt.v2.class"), "churn-dt.v2-test");
}

TEST_F(Scoring, WeightsAreTheNumericColumnsButTheLabelAndKeepTheirChoice) {
  VdTable t = table({{"x", ColumnType::intType},
                     {"y", ColumnType::doubleType},
                     {"s", ColumnType::string},
                     {"c", ColumnType::intType}});
  server.add("c-dt.class", schema({{"x", ColumnType::intType}}, "c", Strings{"0", "1"}));
  server.add("y-dt.class", schema({{"x", ColumnType::intType}}, "y", std::nullopt));
  ScoringModel m(t, t);
  ScoringServer road = server.road();
  (void)m.open(true, road, {});
  (void)m.classifier_selection_callback(3, road);
  EXPECT_EQ(m.test_weight.items, (Strings{"x", "y"}));
  EXPECT_EQ(m.test_weight.chosen(), "y");
  EXPECT_EQ(m.fit_weight.chosen(), "y");
  m.test_weight.selected = 0;
  (void)m.classifier_selection_callback(3, road);
  EXPECT_EQ(m.test_weight.chosen(), "x");  // still a candidate: kept
  EXPECT_EQ(m.fit_weight.chosen(), "y");
  (void)m.classifier_selection_callback(
      4, road);  // y is the label now: the fit menu falls back to the last
  EXPECT_EQ(m.fit_weight.items, (Strings{"x", "c"}));
  EXPECT_EQ(m.fit_weight.chosen(), "c");
  EXPECT_EQ(m.test_weight.chosen(), "x");
  // No label values: the probability cannot be asked for.
  EXPECT_FALSE(m.controls().estimate);
  EXPECT_TRUE(m.label_value.items.empty());
}

TEST_F(Scoring, ABinLabelMustNameTheLabelValuesWhiteSpaceAside) {
  struct Case {
    Strings bins;
    bool found;
  };
  const Case cases[] = {{{" no", "yes "}, true}, {{"yes", "no"}, false}, {{"no"}, false}};
  for (const Case& c : cases) {
    VdTable t = sales;
    t.columns.at_mut(3).type = ColumnType::bin;
    t.columns.at_mut(3).set_bin_names({c.bins});
    ScoringModel m(t, t);
    ScoringServer road = server.road();
    (void)m.open(true, road, {});
    (void)m.classifier_selection_callback(0, road);
    EXPECT_EQ(m.label_found(), c.found) << c.bins.size();
    tooloptions::ClassifyOptions record;
    destinations::ScoringRun fit = m.prepareFit(record);
    EXPECT_EQ(fit.run, c.found);
    if (!c.found) {
      ASSERT_EQ(fit.messages.size(), 1u);
      EXPECT_EQ(fit.messages[0].rfind("Sorry, cannot fit data. The discrete label 'returned'", 0),
                0u);
    }
  }
  // A label the table lacks fails too.
  VdTable t = table({{"price", ColumnType::doubleType}, {"region", ColumnType::string}});
  ScoringModel m(t, t);
  ScoringServer road = server.road();
  (void)m.open(true, road, {});
  (void)m.classifier_selection_callback(0, road);
  EXPECT_FALSE(m.label_found());
}

TEST_F(Scoring, TheRunsRecordsAndTheirViewersComeFromTheRecordAsTheRunLeftIt) {
  ScoringModel m(sales, sales);
  ScoringServer road = server.road();
  (void)m.open(true, road, {});
  (void)m.classifier_selection_callback(0, road);
  m.choices.confusion = m.choices.lift = true;
  m.lift_value.selected = 1;
  m.choices.test_weight = true;
  tooloptions::ClassifyOptions r;
  destinations::ScoringRun test = m.prepareTest(r);
  ASSERT_TRUE(test.run);
  EXPECT_EQ(test.run_name, "sales");
  EXPECT_EQ(r.mode, 7);
  EXPECT_EQ(r.label, "returned");
  EXPECT_EQ(r.test_classifier_in, "sales-dt.class");
  EXPECT_EQ(r.lift_curve_label_value, "yes");
  EXPECT_EQ(r.weight, "extra");
  EXPECT_EQ(r.use_weight, 1);
  EXPECT_EQ(r.test_viz_name, "sales-dt-test");
  EXPECT_EQ(r.backfit_test_set, 0);
  // The run renames the result files after itself: the viewers follow the record.
  r.confusion_mat_pointfield_name = "sales-dt2.conf_matrix.pointfield";
  r.lift_curve_pointfield_name = "sales-dt2.lift_curve.pointfield";
  EXPECT_EQ(
      ScoringModel::testViewers(r, "/r"),
      (std::vector<ViewerStart>{{"pointfield", {"/r/sales-dt2.conf_matrix.pointfield", "-quiet"}},
                                {"pointfield", {"/r/sales-dt2.lift_curve.pointfield", "-quiet"}},
                                {"arborlook", {"/r/sales-dt-test.arborlook", "-quiet"}}}));
  // An empty tree name is refused and put back.
  m.choices.tree_name = "";
  EXPECT_EQ(m.prepareTest(r).messages, Strings{"Cannot create a viz tool without a name.\n"});
  EXPECT_EQ(m.choices.tree_name, "sales-dt-test");

  // The fit: a listed or empty name is refused and the default put back.
  EXPECT_EQ(m.choices.fit_name, "sales-dt_1");
  ASSERT_TRUE(m.prepareFit(r).run);
  EXPECT_EQ(r.test_classifier_out, "sales-dt_1.class");
  m.choices.fit_name = "other-evi";
  EXPECT_EQ(m.prepareFit(r).messages,
            Strings{"'other-evi' duplicates an existing classifier name.\nChoose a unique new "
                    "name."});
  EXPECT_EQ(m.choices.fit_name, "sales-dt_1");
  m.choices.fit_name = "";
  EXPECT_FALSE(m.prepareFit(r).run);
  EXPECT_EQ(m.choices.fit_name, "sales-dt_1");
  destinations::ScoringRun fit = m.prepareFit(r);
  EXPECT_EQ(fit.run_name, "sales-dt_1");
  EXPECT_EQ(r.mode, 8);
  EXPECT_EQ(r.name, "sales-dt_1");
  EXPECT_EQ(r.backfit_test_set, 1);
  EXPECT_EQ(ScoringModel::fitViewers(r, "/r"),
            (std::vector<ViewerStart>{{"arborlook", {"/r/sales-dt_1.arborlook"}}}));

  // The evidence inducer: no tree for a test whatever the toggle says, its board after a fit.
  VdTable wide = sales;
  wide.columns.emplace_back("colour", ColumnType::string, client::DvTypeCompat{});
  wide.columns.emplace_back("size", ColumnType::bin, client::DvTypeCompat{});
  ScoringModel e(wide, wide);
  (void)e.open(true, road, {});
  (void)e.classifier_selection_callback(1, road);
  EXPECT_FALSE(e.controls().tree);
  EXPECT_TRUE(e.choices.show_tree);
  ASSERT_TRUE(e.prepareTest(r).run);
  EXPECT_EQ(r.test_show_viz, 0);
  EXPECT_EQ(r.algorithm, 2);
  EXPECT_EQ(r.name, "other");
  ASSERT_TRUE(e.prepareFit(r).run);
  EXPECT_EQ(ScoringModel::fitViewers(r, "/r"),
            (std::vector<ViewerStart>{{"oddsboard", {"/r/other-evi_1.oddsboard"}}}));

  // An inducer the server does not name: no fit.
  server.stored["sales-dt.class"].inducer_kind = 0;
  (void)m.classifier_selection_callback(0, road);
  destinations::ScoringRun unknown = m.prepareFit(r);
  EXPECT_FALSE(unknown.run);
  EXPECT_EQ(unknown.messages,
            Strings{"Sorry, cannot get the inducer used to create sales-dt.class"});
}

TEST_F(Scoring, AfterAFitTheNewClassifierIsListedAndTheChosenOneStays) {
  ScoringModel m(sales, sales);
  ScoringServer road = server.road();
  (void)m.open(true, road, {});
  (void)m.classifier_selection_callback(0, road);
  EXPECT_EQ(m.choices.fit_name, "sales-dt_1");
  server.add("sales-dt_1.class", server.stored["sales-dt.class"]);
  (void)m.reset_classifier_list(road);
  EXPECT_EQ(m.classifier_names().size(), 4u);
  EXPECT_EQ(m.listSelection(), 0u);
  EXPECT_EQ(m.choices.fit_name, "sales-dt_2");
  // A chosen classifier that went away leaves nothing chosen and the form dead.
  server.order.erase(server.order.begin());
  (void)m.reset_classifier_list(road);
  EXPECT_EQ(m.listSelection(), std::nullopt);
  EXPECT_FALSE(m.controls().ok);
}

}  // namespace
