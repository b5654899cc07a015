// Editing an operation in place: each kind's dialog filled from the operation, on its own
// starting schema, and what an edit gives back.

// clang-format off
#include <gtest/gtest.h>
#include <X11/Intrinsic.h>
// clang-format on

#include <filesystem>

#include "LogicFixture.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/LayoutCheck.h"
#include "support/TestSupport.h"
#include "tabledialogs/Builders.h"
#include "tabledialogs/ChangeTypesLogic.h"
#include "tabledialogs/Lists.h"
#include "widgets/DialogFrontend.h"
#include "widgets/OpenDialogs.h"

// clang-format off
#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

namespace {

using namespace tabledialogs;
using namespace tabledialogs_test;
using history::table_op;

StringList used(std::initializer_list<const char*> names) {
  StringList list;
  for (const char* n : names) list.Append(n);
  return list;
}

class EditOp : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::guiApp();
    DialogFrontend::install();
  }
  void TearDown() override {
    driver.finish();
    unpostAllDialogs();
  }
  std::string value(const std::string& path) {
    Widget w = driver.find(path);
    char* text = XmIsTextField(w) ? XmTextFieldGetString(w) : XmTextGetString(w);
    std::string copy = text ? text : "";
    XtFree(text);
    return copy;
  }
  void selectRows(const std::string& path, const std::vector<int>& rows) {
    Widget l = driver.find(path);
    tabledialogs::selectRows(l, rows);
    XmListCallbackStruct cb{};
    cb.reason = XmCR_EXTENDED_SELECT;
    XtCallCallbacks(l, XmNextendedSelectionCallback, &cb);
  }
  std::string item(const std::string& path, int row) {
    XmStringTable items = qw::get<XmStringTable>(driver.find(path), XmNitems);
    return qw::plain(items[row]);
  }
  EditOutcome edit(const table_op& op) {
    EditOutcome out = edit_op(ctx, op, history);
    driver.finish();
    // The dialog's widgets go in the event loop; the next posting of that name is found then.
    driver.settle();
    return out;
  }
  testing_support::GuiDriver driver;
  BuildContext ctx;
  history::manipulation_history history;
  VdTable t = table({col("a", ColumnType::intType), col("b"), col("s", ColumnType::string)});
};

TEST_F(EditOp, OkWithoutChangesGivesTheOperationAgain) {
  struct Case {
    table_op op;
    const char* field;  // shown filled from the operation
    const char* shows;
  } cases[] = {
      {table_op::sample(t, true, 1000, 42), "Sampling*countText", "1000"},
      {table_op::sample(t, false, 12.5, -1), "Sampling*percentText", "12.5"},
      {table_op::addColumn(t, "c", "a + b", ColumnType::doubleType, used({"a", "b"})),
       "AddColDialog*new_col_name_textfield", "c"},
      {table_op::select(t, "b > 2", used({"b"})), "FilterDialog*expression_scrolledText", "b > 2"},
  };
  for (Case& c : cases) {
    std::string shown;
    std::string dialog = std::string(c.field).substr(0, std::string(c.field).find('*'));
    driver.when([&] { return driver.shown(c.field) && driver.shown(dialog + "*OK"); },
                [&] {
                  shown = value(c.field);
                  driver.click(driver.find(dialog + "*OK"));
                });
    EditOutcome out = edit(c.op);
    driver.finish();
    EXPECT_EQ(shown, c.shows);
    ASSERT_TRUE(out.replacement) << c.shows;
    EXPECT_FALSE(out.drop);
    EXPECT_TRUE(*out.replacement == c.op) << c.shows;
  }
}

TEST_F(EditOp, AnEditThatLeavesNothingToDoDrops) {
  // Remove columns: nothing selected any more.
  table_op remove = table_op::removeColumns(t, {"b"});
  driver.when([&] { return driver.shown("RemoveColumnDialog*columns_scrolledList5"); },
              [&] {
                EXPECT_EQ(selectedRows(driver.find("RemoveColumnDialog*columns_scrolledList5")),
                          std::vector<int>{1});
                selectRows("RemoveColumnDialog*columns_scrolledList5", {});
                driver.click(driver.find("RemoveColumnDialog*OK"));
              });
  EditOutcome out = edit(remove);
  driver.finish();
  EXPECT_TRUE(out.drop);
  EXPECT_FALSE(out.replacement);

  // Change types: the rename is shown, Close keeps it; undoing it drops the operation.
  ChangeTypesLogic names(t);
  ASSERT_FALSE(names.apply({1}, 2, "bb"));
  table_op change = table_op::changeTypes(t, names.changes());
  const std::string list = "ChangeTypeDialog*columns_scrolledList1";
  driver.when([&] { return driver.shown(list); },
              [&] {
                EXPECT_EQ(item(list, 1), "b (double) --> bb");
                driver.click(driver.find("ChangeTypeDialog*Cancel"));
              });
  out = edit(change);
  driver.finish();
  ASSERT_TRUE(out.replacement);
  EXPECT_TRUE(*out.replacement == change);
  driver.when([&] { return driver.shown(list); },
              [&] {
                selectRows(list, {1});
                qw::set(driver.find("ChangeTypeDialog*newNameText"), {{XmNvalue, ""}});
                driver.click(driver.find("ChangeTypeDialog*apply"));
              });
  driver.when([&] { return item(list, 1) == "b (double)"; },
              [&] { driver.click(driver.find("ChangeTypeDialog*Cancel")); });
  out = edit(change);
  driver.finish();
  EXPECT_TRUE(out.drop);
}

TEST_F(EditOp, BinningIsMatchedByNameAndAnEmptyAggregationIsRefused) {
  // The operation also describes an array column, in front of the binned one.
  VdTable withArray = table({arrayCol("v"), col("x"), col("y")});
  history::BinningDescript v, x;
  v.old_col_name = "v";
  x.old_col_name = "x";
  x.new_col_name = "x_bin";
  x.method = 2;
  x.custom_thresholds = "1, 2";
  table_op bin = table_op::bin(withArray, {v, x});
  const std::string list = "BinColumnDialog*columns_scrolledList3";
  driver.when([&] { return driver.shown(list); },
              [&] {
                EXPECT_EQ(item(list, 0), "x (double) - bin, thresholds: 1, 2");
                EXPECT_EQ(item(list, 1), "y (double) ");
                selectRows(list, {0});
                EXPECT_EQ(value("BinColumnDialog*user_specified_bins_textfield"), "1, 2");
                EXPECT_TRUE(XmToggleButtonGetState(
                    driver.find("BinColumnDialog*user_specified_bin_toggle")));
                // A given number of bins starts from the column's own (2 by default); the
                // server's choice shows none.
                selectRows(list, {1});
                const std::string count = "BinColumnDialog*num_bins_textfield1";
                XmToggleButtonSetState(driver.find("BinColumnDialog*auto_user_spec_bins_toggle"),
                                       True, True);
                EXPECT_EQ(value(count), "2");
                XmToggleButtonSetState(driver.find("BinColumnDialog*auto_bins_toggle"), True, True);
                EXPECT_EQ(value(count), "");
                driver.click(driver.find("BinColumnDialog*Cancel"));
              });
  EditOutcome out = edit(bin);
  driver.finish();
  EXPECT_FALSE(out.replacement);  // closed without an Apply: unchanged
  EXPECT_FALSE(out.drop);

  // An aggregation of no column: refused, and "Try again?" answered No.
  std::vector<history::AggregateEntry> entries(3);
  entries[0].aggregation = history::aggregation_ops::breakIntoColumns;
  entries[0].rows = 1;
  table_op agg = table_op::aggregate(t, entries, false);
  std::string error;
  driver.when([&] { return driver.shown("AggregateDialog*left_scrolledList"); },
              [&] {
                selectRows("AggregateDialog*left_scrolledList", {0});
                driver.click(driver.find("AggregateDialog*move_left_to_center_arrow"));
                driver.click(driver.find("AggregateDialog*OK"));
              });
  driver.when([] { return getTheErrorDialog()->showing() > 0; },
              [&] { driver.click(getTheErrorDialog()->okButton()); });
  driver.when([] { return getTheQuestionDialog()->showing() > 0; },
              [&] { driver.click(getTheQuestionDialog()->cancelButton()); });
  out = edit(agg);
  driver.finish();
  EXPECT_FALSE(out.replacement);
  EXPECT_FALSE(out.drop);
}

// A drill-through takes every dialog down: a posting that had an Apply is not accepted.
TEST_F(EditOp, APostingTakenDownIsNeverAccepted) {
  const std::string list = "ChangeTypesDialog*columns_scrolledList1";
  driver.when([&] { return driver.shown("ChangeTypesDialog*newNameText"); },
              [&] {
                EXPECT_TRUE(driver.focus(driver.find("ChangeTypesDialog*newNameText")));
                driver.type("bb");
                driver.click(driver.find("ChangeTypesDialog*apply"));
              });
  driver.when([&] { return item(list, 1) == "b (double) --> bb"; }, [] { unpostAllDialogs(); });
  Built built = buildChangeTypes(ctx, t, {2}, nullptr, "ChangeTypesDialog");
  driver.finish();
  EXPECT_FALSE(built.op);
  EXPECT_FALSE(built.drop);
}

// The line that says which types are greyed shows whole in the dialog, however many types it
// names (a number and a date column together grey nearly all of them) and whatever the name of a
// bin column that keeps its type, or of a column whose name alone is longer than a line.
TEST_F(EditOp, TheGreyedTypesShowWholeForAnySelection) {
  VdTable_column made = col("a_sum_made_by_an_aggregation", ColumnType::intType);
  made.compat.mask = 0;  // an aggregated column can be read as no other type
  VdTable mixed =
      table({col("units", ColumnType::intType), col("sold", ColumnType::date), made,
             binCol("price_bin_of_the_orders_of_two_units_or_more", 3),
             col("avg_price_of_the_orders_of_two_units_or_more_sold_in_the_north_region",
                 ColumnType::intType)});
  const std::string list = "ChangeTypesDialog*columns_scrolledList1";
  std::vector<std::string> shown;
  for (const std::vector<int>& rows : std::vector<std::vector<int>>{{0, 1}, {2}, {3}, {4}}) {
    driver.when([&] { return driver.shown(list); },
                [&] {
                  selectRows(list, rows);
                  driver.settle();
                  shown.push_back(qw::getLabel(driver.find("ChangeTypesDialog*greyedTypesLabel")));
                  for (const std::string& fault :
                       testing_support::layoutFaults(qw::shellOf(driver.find(list))))
                    ADD_FAILURE() << fault;
                  driver.click(driver.find("ChangeTypesDialog*Cancel"));
                });
    (void)buildChangeTypes(ctx, mixed, {}, nullptr, "ChangeTypesDialog");
    driver.finish();
    driver.settle();
  }
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_NE(shown[0].find("fixedString"), std::string::npos) << shown[0];
  EXPECT_NE(shown[1].find("those are greyed."), std::string::npos) << shown[1];
  EXPECT_NE(shown[2].find("keeps its type."), std::string::npos) << shown[2];
  EXPECT_NE(shown[3].find("The values of the selected column"), std::string::npos) << shown[3];
}

}  // namespace

namespace {

// The aggregate, group-by and remove lists keep their share of the width whatever they hold:
// a long name in one list widens none of them.
TEST_F(EditOp, TheAggregateListsHoldTheirPlaces) {
  VdTable wide = table({col("a", ColumnType::intType),
                        col("a_column_with_a_name_far_longer_than_its_list_is_wide"), col("s")});
  std::vector<history::AggregateEntry> entries(3);
  entries[0].aggregation = history::aggregation_ops::sum;
  entries[1].aggregation = history::aggregation_ops::groupBy;
  entries[2].aggregation = history::aggregation_ops::remove;
  table_op agg = table_op::aggregate(wide, entries, false);
  driver.when(
      [&] { return driver.shown("AggregateDialog*left_scrolledList"); },
      [&] {
        driver.settle();
        Widget row = driver.find("AggregateDialog*lists");
        const int width = qw::get<Dimension>(row, XmNwidth);
        struct Place {
          const char* column;
          int from, to;
        };
        for (const Place& p : {Place{"aggregateColumn", 0, 30}, Place{"groupColumn", 35, 65},
                               Place{"removeColumn", 70, 100}}) {
          Widget c = driver.find(std::string("AggregateDialog*") + p.column);
          const int x = qw::get<Position>(c, XmNx);
          const int w = qw::get<Dimension>(c, XmNwidth);
          EXPECT_NEAR(x, width * p.from / 100, 10) << p.column;
          EXPECT_NEAR(x + w, width * p.to / 100, 10) << p.column;
        }
        // The long name can be scrolled to.
        Widget groupBy = driver.find("AggregateDialog*columns_scrolledList");
        Widget sideways = qw::get<Widget>(XtParent(groupBy), XmNhorizontalScrollBar);
        EXPECT_TRUE(sideways && XtIsManaged(sideways));
        for (const std::string& fault : testing_support::layoutFaults(qw::shellOf(row)))
          ADD_FAILURE() << fault;
        std::filesystem::create_directories(testing_support::helper("screenshots"));
        EXPECT_TRUE(
            driver.screenshot(row, testing_support::helper("screenshots/aggregate-lists.png")));
        driver.click(driver.find("AggregateDialog*Cancel"));
      });
  (void)edit(agg);
}

}  // namespace
