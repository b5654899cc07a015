// Every parameter dialog of veldrun under a window manager, over the sales example with many
// more columns of long names: with its frame it fits the screen, it opens centred over the window
// it belongs to, every text shows whole with nothing drawn over anything else, and so it stays when
// the user makes it larger and at the smallest size the window manager then lets the user give it,
// and its Help names every label, toggle and button it shows. Each page of a dialog with pages is
// looked at on its own.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/Xm.h>  // before base/Result.h, which then tames X's Status macro
// clang-format on

#include <Xm/TabStack.h>
#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "destinations/AssocModel.h"
#include "destinations/FakeForm.h"
#include "destinations/FeatureSelectDialog.h"
#include "destinations/MappingDialog.h"
#include "destinations/ScoringDialog.h"
#include "platform/qwframe/Deck.h"
#include "support/LayoutCheck.h"
#include "tabledialogs/Dialogs.h"
#include "tabledialogs/FilterDialog.h"
#include "tabledialogs/HistoryViewDialog.h"
#include "widgets/DialogHelp.h"
#include "widgets/ParamDialog.h"
#include "widgets/WidgetsFixture.h"

namespace {

using testing_support::cutListItems;
using testing_support::kScreenHeight;
using testing_support::kScreenWidth;
using testing_support::ScreenBox;
using testing_support::screenBox;

/// One dialog, or one page of it.
struct Case {
  const char* name;
  const char* title;
  /// Makes the dialog, sets `shown` to it and posts it; returns when the posting ended.
  std::function<void(QwDialogManager*& shown)> post;
  /// Brings the page to look at to the front, once the dialog shows.
  std::function<void(QwDialogManager& shown)> page = {};
  /// Lists that take a share of the width the user adds, so that long names show more.
  std::vector<const char*> widening = {};
};

/// The labels of the dialogs that show a value rather than name a control.
constexpr std::string_view kShowAValue[] = {
    "greyedTypesLabel",   "scoringLabel",    "history_graph",  "discrete_label_menu3",
    "weight_menu2",       "index_menu",      "index2_menu",    "distribute_menu",
    "scoring_test_value", "weightMenu_test", "liftCurve_menu", "weightMenu_fit"};

/// What is wrong with the layout under `shell`: a text cut or hidden, or two things on top of
/// each other.
std::vector<std::string> layoutFaults(Widget shell) {
  std::vector<std::string> faults = testing_support::layoutFaults(shell);
  for (std::string& fault : cutListItems(shell)) faults.push_back(std::move(fault));
  return faults;
}

/// Brings the page `name` of a tab deck inside the dialog to the front, as its tab does.
void selectPage(QwDialogManager& dialog, const char* name) {
  Widget page = XtNameToWidget(dialog.messageBox(), (std::string("*") + name).c_str());
  ASSERT_TRUE(page) << name;
  XmTabStackSelectTab(page, True);
}

class ParamLayout : public WidgetWindow {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::startWindowManager());
    WidgetWindow::SetUp();
    ASSERT_TRUE(destinations_test::openSalesExample(form, local)) << messages.allErrors();
  }

  /// Posts the case's dialog, checks it at its default size and at its smallest, and closes it.
  void check(const Case& c) {
    SCOPED_TRACE(c.name);
    QwDialogManager* dialog = nullptr;
    driver.when(
        [&] { return dialog && dialog->showing() > 0 && qw::isViewable(dialog->messageBox()); },
        [&] {
          if (c.page) c.page(*dialog);
          driver.settle();
          Widget box = dialog->messageBox();
          Widget shell = XtParent(box);
          EXPECT_STREQ(qw::get<char*>(shell, XmNtitle), c.title);
          // Whole on the screen with the window manager's frame.
          const ScreenBox framed = testing_support::frameBox(shell);
          EXPECT_LE(framed.width, kScreenWidth) << "framed width";
          EXPECT_LE(framed.height, kScreenHeight) << "framed height";
          // Centred over the window it was posted over, as far as the screen allows.
          const ScreenBox at = screenBox(shell);
          const ScreenBox owner = screenBox(window->shell());
          const int screenW = WidthOfScreen(XtScreen(shell));
          const int screenH = HeightOfScreen(XtScreen(shell));
          EXPECT_NEAR(at.x,
                      std::clamp(owner.x + owner.width / 2 - at.width / 2, 0, screenW - at.width),
                      30);
          EXPECT_NEAR(
              at.y, std::clamp(owner.y + owner.height / 2 - at.height / 2, 0, screenH - at.height),
              40);
          for (const std::string& fault : layoutFaults(shell)) ADD_FAILURE() << fault;
          // Its Help names each control as the dialog labels it.
          if (auto* param = dynamic_cast<vd::ParamDialog*>(dialog); param && param->look().help)
            for (const std::string& name : testing_support::namesLeftOutOf(
                     vd::dialogHelpText(*param->look().help), box, kShowAValue))
              ADD_FAILURE() << "the Help does not name \"" << name << "\"";
          shoot(box, std::string("param-") + c.name + ".png");

          // Made larger by the user, it lays out anew and can be shrunk back.
          auto widthOf = [box](const char* list) {
            Widget w = XtNameToWidget(box, (std::string("*") + list).c_str());
            EXPECT_TRUE(w) << list;
            return w ? static_cast<int>(qw::get<Dimension>(w, XmNwidth)) : 0;
          };
          std::vector<int> before;
          for (const char* list : c.widening) before.push_back(widthOf(list));
          qw::set(shell, {{XmNwidth, static_cast<Dimension>(std::min(at.width + 120, 1000))},
                          {XmNheight, static_cast<Dimension>(std::min(at.height + 60, 700))}});
          driver.settle();
          // Of the 120 pixels, each list gets a share: none is left as it was.
          for (std::size_t i = 0; i < c.widening.size(); ++i)
            EXPECT_GE(widthOf(c.widening[i]), before[i] + 30) << c.widening[i] << " larger";
          for (const std::string& fault : layoutFaults(shell)) ADD_FAILURE() << "large: " << fault;
          shoot(box, std::string("param-") + c.name + "-larger.png");

          // Asked to be smaller than it may be, the window manager gives it its smallest.
          const int minW = qw::get<int>(shell, XmNminWidth);
          const int minH = qw::get<int>(shell, XmNminHeight);
          EXPECT_GT(minW, 0);
          EXPECT_GT(minH, 0);
          EXPECT_LE(minW, at.width);
          EXPECT_LE(minH, at.height);
          qw::set(shell, {{XmNwidth, static_cast<Dimension>(std::max(minW - 80, 1))},
                          {XmNheight, static_cast<Dimension>(std::max(minH - 80, 1))}});
          driver.settle();
          EXPECT_EQ(screenBox(shell).width, minW);
          EXPECT_EQ(screenBox(shell).height, minH);
          for (const std::string& fault : layoutFaults(shell)) ADD_FAILURE() << "small: " << fault;
          shoot(box, std::string("param-") + c.name + "-smallest.png");
          driver.click(dialog->cancelButton());
        });
    c.post(dialog);
    driver.finish();
    // The dialog's widgets go in the event loop; the next posting of that name is found then.
    driver.settle();
  }

  testing_support::Scratch local;
  destinations_test::Answers messages;
  destinations_test::FakeForm form;
};

/// `table` with 36 columns more, of every binnable type and of text, named at length.
client::VdTable withLongNames(client::VdTable table) {
  const client::ColumnType types[] = {client::ColumnType::intType, client::ColumnType::doubleType,
                                      client::ColumnType::string, client::ColumnType::date};
  const std::size_t columns = table.columns.size();
  for (int i = 0; i < 36; ++i) {
    client::VdTable_column c = table.columns[static_cast<std::size_t>(i) % columns];
    c.type = types[i % 4];
    c.name = fmt::format("a_rather_long_column_name_to_see_it_whole_{:02}", i);
    table.columns.push_back(c);
  }
  return table;
}

/// Posts a parameter dialog made by `make` over the test's window.
template <class Make>
std::function<void(QwDialogManager*&)> posting(Make make) {
  return [make](QwDialogManager*& shown) {
    auto dialog = make();
    shown = dialog.get();
    (void)dialog->run();
    shown = nullptr;
  };
}

TEST_F(ParamLayout, EveryParameterDialogFitsTheScreenWholeAndCentred) {
  open(600, 400);
  // In the middle of the screen, so that a dialog centred over it needs no shifting.
  qw::set(window->shell(), {{XmNx, 212}, {XmNy, 184}});
  driver.settle();
  using namespace tabledialogs;
  const client::VdTable table = withLongNames(form.currentTable());
  const std::size_t columns = table.columns.size();
  std::vector<std::string> names;
  for (const auto& column : table.columns) names.push_back(column.name.value_or(""));
  history::manipulation_history edited = form.h;
  // A history long enough that its graph needs scrolling.
  StringList units;
  units.Append("units");
  for (int i = 0; i < 4; ++i)
    ASSERT_GE(edited.add_op_in_history(
                  history::table_op::select(edited.current_table, "units >= 2", units),
                  edited.ops.size()),
              0);
  BuildContext ctx{&form, {}};
  destinations::ScoringServer noServer{
      [] { return std::vector<std::string>{}; },
      [](const std::string&) { return destinations::ClassifierSchema{}; }};
  destinations::AssocModel assoc;
  tooloptions::AntecedoOptions rules;
  rules.Init();

  auto bins = [&] {
    return std::make_unique<BinColumnDialog>("BinColumnDialog", table, std::vector<int>{3}, &form,
                                             &form.h);
  };
  auto scoring = [&] {
    return std::make_unique<destinations::ScoringDialog>(
        form, table, destinations::ScoringModel::Preset{}, noServer);
  };
  const Case cases[] = {
      {"add-column",
       "Add Column",
       posting([&] { return std::make_unique<AddColDialog>("AddColumnDialog", table, false); }),
       {},
       {"columns_scrolledList6", "expression_scrolledText"}},
      {"filter-rows",
       "Filter Rows",
       posting([&] { return std::make_unique<AddColDialog>("AddColDialog", table, true); }),
       {},
       {"columns_scrolledList6", "operators_scrolledList", "expression_scrolledText"}},
      {"remove-columns", "Remove Columns", posting([&] {
         return std::make_unique<SelectListDialog>("RemoveColumnDialog",
                                                   "Select columns to be removed:", names,
                                                   std::vector<bool>(columns, false));
       })},
      {"sample-rows", "Sample Rows",
       posting([&] { return std::make_unique<SamplingDialog>("Sampling", std::nullopt); })},
      {"change-types", "Change Types and Names", posting([&] {
         return std::make_unique<ChangeColTypeDialog>("ChangeTypesDialog", table,
                                                      std::vector<int>{1});
       })},
      {"aggregate",
       "Aggregate",
       posting([&] { return std::make_unique<AggregateDialog>("AggregateDialog", table, false); }),
       {},
       {"left_scrolledList", "columns_scrolledList", "right_scrolledList"}},
      {"bin-automatic", "Bin Columns", posting(bins),
       [this](QwDialogManager& d) {
         // With the automatic settings live, as a user sees them.
         selectPage(d, "automaticBin_form");
         driver.click(XtNameToWidget(d.messageBox(), "*auto_user_spec_bins_toggle"));
       }},
      {"bin-own", "Bin Columns", posting(bins),
       [](QwDialogManager& d) { selectPage(d, "userSpecifiedBin_form"); }},
      {"edit-history", "Edit History",
       posting([&] { return std::make_unique<HistoryViewDialog>("HistoryEdit", ctx, edited); })},
      {"filter-panel", "Filter", posting([] { return std::make_unique<FilterDialog>(); })},
      {"scoring-apply", "Score with a Classifier", posting(scoring),
       [](QwDialogManager& d) { selectPage(d, "applyClassifierForm"); }},
      {"scoring-test", "Score with a Classifier", posting(scoring),
       [](QwDialogManager& d) { selectPage(d, "testClassifierForm"); }},
      {"scoring-fit", "Score with a Classifier", posting(scoring),
       [](QwDialogManager& d) { selectPage(d, "fitDataToClassifierForm"); }},
      {"item-mapping",
       "Map Columns to Items for Assoc",
       posting([&] {
         return std::make_unique<destinations::MappingDialog>("ItemMappingDialog",
                                                              assoc.itemMapping(table));
       }),
       {},
       {"mapping_left_scrolledList", "mapping_right_scrolledList"}},
      {"antecedo-mapping", "Map .rules file values to visual elements in Antecedo", posting([&] {
         return std::make_unique<destinations::MappingDialog>("AntecedoMappingDialog",
                                                              destinations::antecedoMapping(rules));
       })},
      {"find-important-columns",
       "Find Important Columns",
       [&](QwDialogManager*& shown) {
         destinations::FeatureSelectDialog& d = destinations::getTheFeatureSelectDialog();
         shown = &d;
         d.post(form, table, std::string("returned"));
         shown = nullptr;
       },
       {},
       {"columns_scrolledList4", "hold_fixed_scrolledList"}},
  };
  for (const Case& c : cases) check(c);
}

TEST_F(ParamLayout, TheImportanceDialogPostedAgainOverAnotherTableOpensWholeAndCentred) {
  open(600, 400);
  qw::set(window->shell(), {{XmNx, 212}, {XmNy, 184}});
  driver.settle();
  destinations::FeatureSelectDialog& d = destinations::getTheFeatureSelectDialog();
  auto over = [&](const client::VdTable& table) {
    return [&d, &table, this](QwDialogManager*& shown) {
      shown = &d;
      d.post(form, table, std::string("returned"));
      shown = nullptr;
    };
  };
  // The window keeps neither the size nor the smallest size of the posting before: each is
  // what this posting's columns need.
  const client::VdTable sales = form.currentTable();
  const client::VdTable longNames = withLongNames(sales);
  for (const Case& c : {Case{"importance-sales", "Find Important Columns", over(sales)},
                        Case{"importance-long-names", "Find Important Columns", over(longNames)},
                        Case{"importance-sales-again", "Find Important Columns", over(sales)}})
    check(c);
}

}  // namespace
