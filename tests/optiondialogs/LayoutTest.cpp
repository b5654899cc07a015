// Every option dialog under a window manager: at its default size it fits the screen, shows
// every text whole with nothing drawn over anything else, and stays so at its smallest; it opens
// centred over the window it belongs to, titled with the tool and the session, and shows the
// headings and labels of its form as the tool names them, each of which its Help names.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/MessageB.h>
// clang-format on

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "EveryOptionDialog.h"
#include "optiondialogs/AntecedoForm.h"
#include "optiondialogs/ArborlookForm.h"
#include "optiondialogs/AssocForm.h"
#include "optiondialogs/ClassifierForm.h"
#include "optiondialogs/DensecloudForm.h"
#include "optiondialogs/GeoshadeForm.h"
#include "optiondialogs/LossMatrixForm.h"
#include "optiondialogs/PointfieldForm.h"
#include "support/LayoutCheck.h"
#include "widgets/DialogHelp.h"
#include "widgets/WidgetsFixture.h"

namespace {

using testing_support::kScreenHeight;
using testing_support::kScreenWidth;
using testing_support::layoutFaults;
using testing_support::screenBox;

/// A label of a form and the text it must show.
struct Text {
  // Looked up below the dialog's message box at whatever depth it sits, so the name alone is
  // enough and no path of parents is given.
  const char* widget;
  const char* text;
};

// One dialog's expectations, and the closure that opens it. The dialog is held by reference, so it
// must outlive the case; check() asks it for its box, its showing count and its Cancel button.
struct Case {
  const char* name;
  QwDialogManager& dialog;
  // Opens the dialog. check() calls it once, after handing the driver the step that waits for the
  // dialog.
  std::function<void()> post;
  std::string title;
  // An empty text is a check too: the association form's to_pred_3rd_toggle must carry no label at
  // all.
  std::vector<Text> texts;
  /// The text its Help button shows; none without one.
  std::optional<vd::HelpTopic> help = std::nullopt;
};

/// The labels of the option forms that show a value rather than name a control.
constexpr std::string_view kShowAValue[] = {"to_mode_label", "to_algorithm_label1",
                                            "to_accuracy_label", "weightMenu_cmd",
                                            "liftCurveLabelValue"};

// Fixture that puts a window manager under the widget window, because placing, titling and
// limiting the size of a shell are partly its work. Each case goes through check(), one dialog at
// a time.
class OptionLayout : public WidgetWindow {
 protected:
  // The window manager comes first, so that the owner window and every dialog are managed from the
  // moment they are mapped. A failed ASSERT returns from here, leaving the base SetUp undone, and
  // the test body is then not run.
  void SetUp() override {
    ASSERT_TRUE(testing_support::startWindowManager());
    WidgetWindow::SetUp();
  }

  /// Posts the case's dialog, checks it at its default size and at its smallest, and closes it.
  void check(const Case& c) {
    // Names the case in each failure recorded until this function returns, those of the step below
    // included, since it runs within that scope.
    SCOPED_TRACE(c.name);
    // The count is tested before the box is, so the box is looked at only once the dialog is up.
    // Waiting for the box to be viewable matters as well: before that its place and size are not
    // yet the ones the user sees.
    driver.when([&] { return c.dialog.showing() > 0 && qw::isViewable(c.dialog.messageBox()); },
                [&] {
                  driver.settle();  // settle
                  Widget box = c.dialog.messageBox();
                  // Place, size and title belong to the shell, while the labels are searched for
                  // from the box, so both are needed below.
                  Widget shell = XtParent(box);
                  // Measured before anything is resized. The centring is judged by it, and the
                  // dialog is put back to this size after the shrinking.
                  const testing_support::ScreenBox at = screenBox(shell);
                  EXPECT_LE(at.width, kScreenWidth);
                  EXPECT_LE(at.height, kScreenHeight);
                  // Centred over the window it was posted over, as far as the screen allows.
                  const testing_support::ScreenBox owner = screenBox(window->shell());
                  const int screenW = WidthOfScreen(XtScreen(shell));
                  const int screenH = HeightOfScreen(XtScreen(shell));
                  // Half the dialog's width is taken from the owner's middle, then the result is
                  // held on the screen. An owner at x 340 and 600 wide has its middle at 640, so a
                  // dialog 500 wide belongs at 640 - 250 = 390. An owner at 0 and 200 wide would
                  // give 100 - 250 = -150, which becomes 0.
                  const int wantX =
                      std::clamp(owner.x + owner.width / 2 - at.width / 2, 0, screenW - at.width);
                  // The same downwards: an owner at y 300 and 400 high has its middle at 500, so a
                  // dialog 700 high belongs at 150, unless its lower edge would then leave the
                  // screen.
                  const int wantY = std::clamp(owner.y + owner.height / 2 - at.height / 2, 0,
                                               screenH - at.height);
                  // Both ends of the tolerance pass: where 390 is wanted, anything from 360 to 420
                  // is accepted. Downwards the allowance is 40.
                  EXPECT_NEAR(at.x, wantX, 30);
                  EXPECT_NEAR(at.y, wantY, 40);
                  // The title is a std::string, so this compares the characters and not the
                  // resource's pointer.
                  EXPECT_EQ(qw::get<char*>(shell, XmNtitle), c.title);
                  for (const Text& t : c.texts) {
                    // The leading "*" is Xt's loose binding, which matches a descendant at any
                    // level rather than only a direct child.
                    Widget w = XtNameToWidget(box, (std::string("*") + t.widget).c_str());
                    // A missing widget is reported and skipped, since there is no label to read
                    // from it; the remaining texts are still checked.
                    if (!w) {
                      ADD_FAILURE() << "no widget " << t.widget;
                      continue;
                    }
                    EXPECT_EQ(qw::getLabel(w), t.text) << t.widget;
                  }
                  // Its Help names each control as the form labels it.
                  if (c.help) {
                    // The labels in kShowAValue are passed along as the exceptions: their text is
                    // a current value, which no Help could be expected to name. Each name that
                    // comes back is a failure of its own. The loss matrix case gives no topic and
                    // skips this.
                    for (const std::string& name : testing_support::namesLeftOutOf(
                             vd::dialogHelpText(*c.help), box, kShowAValue))
                      ADD_FAILURE() << "the Help does not name \"" << name << "\"";
                  }
                  // Each fault found becomes a separate, non-fatal failure, so one run reports
                  // them all and still goes on to the smallest size.
                  for (const std::string& fault : layoutFaults(shell)) ADD_FAILURE() << fault;
                  // The picture is named after the case, so case names must differ or a later one
                  // would overwrite an earlier. This one has to be taken before the shrinking.
                  shoot(box, std::string(c.name) + ".png");

                  // The smallest size the window manager lets the user give it.
                  EXPECT_TRUE(driver.shrinkToMinimum(shell));
                  // The prefix tells these faults from those at the default size, which may read
                  // the same.
                  for (const std::string& fault : layoutFaults(shell))
                    ADD_FAILURE() << "small: " << fault;
                  shoot(box, std::string(c.name) + "-smallest.png");
                  // Back to the size measured at the start, so that the dialog is not closed at
                  // its smallest. Xt keeps widths and heights as Dimension, hence the casts.
                  qw::set(shell, {{XmNwidth, static_cast<Dimension>(at.width)},
                                  {XmNheight, static_cast<Dimension>(at.height)}});
                  // Leaves by Cancel, not OK, and clears the screen for the next case.
                  driver.click(c.dialog.cancelButton());
                });
    // Only now is the dialog opened, with the step already waiting for it.
    c.post();
    driver.finish();
  }
};

// All cases share one owner window and one set of dialogs, and run in the order of the table.
TEST_F(OptionLayout, EveryOptionDialogFitsTheScreenWholeAndCentred) {
  open(600, 400);
  // In the middle of the screen, so that a dialog centred over it needs no shifting.
  qw::set(window->shell(), {{XmNx, 340}, {XmNy, 300}});
  driver.settle();
  // Lives until the end of the test, because the names bound below refer to its members and the
  // cases' closures use them.
  EveryOptionDialog all;
  // The names are bound by position, not by name, so their order must follow the order of the
  // members in EveryOptionDialog. Reordering either side alone would pair a name with the wrong
  // member.
  auto& [tree, map, scatter, splat, rules, viewer, classify, noIndexNames, treeDialog, mapDialog,
         scatterDialog, splatDialog, rulesDialog, viewerDialog] = all;
  // Appears after the colon in the titles expected of the forms posted with it, as in "Geoshade
  // Options : totals". The classifier and the loss matrix are posted without it and are titled for
  // "region" instead.
  const std::optional<std::string> session = "totals";
  // Answers with the same three values whatever name it is asked for, replacing what the vector
  // held.
  auto values = [](const std::string&, std::vector<std::string>& out) {
    out = {"east", "west", "north"};
    return 1;
  };
  // The first six cases go through postOptionDialog and differ in dialog and help name; the last
  // two use posting functions of their own.
  const Case cases[] = {
      {"pointfield",
       scatterDialog,
       [&] {
         (void)optiondialogs::postOptionDialog(scatterDialog, "pointfieldOptionsHelp", session);
       },
       "Pointfield Options : totals",
       {{"to_label61", "Pointfield Options"},
        {"to_entity_shape_label", "Entity Shape"},
        {"to_label123", "Entity Label"},
        {"to_label1", "Color"},
        {"to_label_size_label", "Size"},
        {"to_label119", "Entity Colors"},
        {"to_label125", "Entity Size"},
        {"to_entity_color_legend_toggle", "Color Legend On"},
        {"to_entity_legend_on_toggle", "Entity Legend On"},
        {"sliderbinLabel", "Number of Bins"},
        {"alldistinctvalues", "All Distinct Values"},
        {"agLabel", "Type of Aggregation"},
        {"to_label78", "X Slider:"},
        {"to_summary_legend_toggle", "Legend On"},
        {"to_label127", "Axis Label"},
        {"to_label132", "Axis Color"},
        {"to_label139", "Grid Color"},
        {"to_label143", "Grid X Size"},
        {"to_label144", "Grid Y Size"},
        {"to_label145", "Grid Z Size"},
        {"to_label142", "Hide Label Distance"},
        {"to_label141", "Axis Label Size"}},
       vd::HelpTopic::pointfieldOptions},
      {"geoshade",
       mapDialog,
       [&] { (void)optiondialogs::postOptionDialog(mapDialog, "geoshadeOptionsHelp", session); },
       "Geoshade Options : totals",
       {{"geoshadeOptions_label", "Geoshade Options"},
        {"geoshadeOptions_geoFile_entities_label", "Entities File"},
        {"geoshadeOptions_geoFile_entities_find_button", "Find File"},
        {"geoshadeOptions_geoFile_outlines_label", "Outlines File"},
        {"geoshadeOptions_color_colorList_label", "Color List"},
        {"geoshadeOptions_color_normalize_toggle", "Normalize On"},
        {"binningLabel", "Number of Bin"},
        {"agLabel1", "Type of Aggregation"},
        {"geoshadeOptions_slider_y_label", "Y Slider:"},
        {"geoshadeOptions_misc_execute_label1", "Execute"}},
       vd::HelpTopic::geoshadeOptions},
      {"arborlook",
       treeDialog,
       [&] { (void)optiondialogs::postOptionDialog(treeDialog, "arborlookOptionsHelp", session); },
       "Arborlook Configuration Options : totals",
       {{"to_label17", "Arborlook Configuration Options"},
        {"to_label18", "Normalize"},
        {"to_label21", "Max/Scale heights"},
        {"to_label116", "Height Aggregation"},
        {"to_label117", "Color Aggregation"},
        {"to_label172", "Use Legend"},
        {"to_color_by_key_toggle", "Color by Key"},
        {"to_label75", "as the number of bar:"},
        {"to_label38", "Sky Color"},
        {"to_label39", "Ground Color"},
        {"to_label3", "Bar Label Color"},
        {"to_label12", "Sort Order"}},
       vd::HelpTopic::arborlookOptions},
      {"densecloud",
       splatDialog,
       [&] {
         (void)optiondialogs::postOptionDialog(splatDialog, "densecloudOptionsHelp", session);
       },
       "Densecloud Options : totals",
       {{"to_label92", "Densecloud Options"},
        {"to_label107", "Colors"},
        {"to_entity_shape_label2", "Splat Shape"},
        {"to_label151", "Other Options"},
        {"to_label149", "Hide Label Distance"},
        {"to_label146", "Grid Z Size"}},
       vd::HelpTopic::densecloudOptions},
      {"antecedo",
       viewerDialog,
       [&] { (void)optiondialogs::postOptionDialog(viewerDialog, "antecedoOptionsHelp", session); },
       "Antecedo Options : totals",
       {{"to_label60", "Antecedo Options"},
        {"to_label84", "Bars"},
        {"to_label85", "Disks"},
        {"to_label68", "Height"},
        {"to_optionMax", "Max Height"},
        {"to_optionScale", "Scale Height"},
        {"to_height_legend_toggle", "Height Legend:"},
        {"to_disk_height_legend_toggle", "Height Legend:"},
        {"to_label86", "Hide Distance"},
        {"to_label87", "Hide Distance"},
        {"to_label66", "Color list"},
        {"to_label67", "Mapping"},
        {"to_optionContinuous", "Continuous"},
        {"to_optionDiscrete", "Discrete"},
        {"to_color_legend_toggle", "Color Legend:"},
        {"to_disk_color_legend_toggle", "Color Legend:"},
        {"to_items_on_toggle", "Items On"},
        {"to_label72", "Items Size"},
        {"to_label79", "Left Color"},
        {"to_label80", "Right Color"},
        {"to_grid_on_toggle", "Grid On"},
        {"to_label43", "Grid Size"},
        {"to_label81", "Grid Color"},
        {"to_label70", "Bar Labels"},
        {"to_label88", "Size"},
        {"to_label83", "Color"},
        {"to_label42", "Message:"}},
       vd::HelpTopic::antecedoOptions},
      {"assoc",
       rulesDialog,
       [&] { (void)optiondialogs::postOptionDialog(rulesDialog, "assocOptionsHelp", session); },
       "Association Rule Generation Options : totals",
       {{"to_label25", "Association Rule Generation Options"},
        {"to_label46", "Prevalence"},
        {"to_label47", "Predictability"},
        {"to_label48", "Sort Output By:"},
        {"to_label56", "1st"},
        {"to_label57", "2nd"},
        {"to_label58", "3rd"},
        {"to_label59", "4th"},
        {"to_label52", "RHS"},
        {"to_label54", "Pred"},
        {"to_label55", "Prev"},
        {"to_label53", "LHS"},
        {"to_pred_3rd_toggle", ""}},
       vd::HelpTopic::associationOptions},
      {"classifier",
       optiondialogs::getTheClassifyMiningDialog(),
       [&] { (void)optiondialogs::postClassifierSettings(classify, values, {}, 0, false); },
       "Classify options for region",
       {{"dec_tree_limitTreeLevel", "Limit tree height by ..."},
        {"lc_min_records_label1", "Start at :"},
        {"lc_max_records_label1", "End at :"}},
       vd::HelpTopic::classifierOptions},
      {"lossmatrix",
       optiondialogs::getTheLossMatrixDialog(),
       [&] {
         // The form gets its values before it is posted. An ASSERT in a lambda leaves only the
         // lambda, so on failure the dialog is not posted, but check() carries on to its finish().
         ASSERT_TRUE(optiondialogs::lossMatrixForm().set_options(&classify, {"east", "west"}));
         // Here the caller supplies the whole title, and the case expects the same string back.
         optiondialogs::postLossMatrix("Loss matrix for region");
       },
       "Loss matrix for region",
       {{"predictedLabel", "Predicted Values"},
        {"actualLabel1", "Actual"},
        {"actualLabel2", "Values"}}},
  };
  // Each dialog is cancelled before the next is posted, so two never overlap on the screen.
  for (const Case& c : cases) check(c);
  // Both pointers are cleared only after the last case, when no form is open any more, and before
  // the dialogs are destroyed with the set.
  mapDialog.arrayedColumns = nullptr;
  scatterDialog.arrayedColumns = nullptr;
}

}  // namespace
