// The option dialog frame: the binding rules, the dense-cloud form as its plain logic, and a
// real post under Xvfb with Reset, OK and Cancel, and the Help of every option dialog.

// clang-format off
#include <gtest/gtest.h>  // before X, whose macros (None, Bool) break it
#include <Xm/MessageB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
// clang-format on

#include <algorithm>
#include <functional>

#include "EveryOptionDialog.h"
#include "optiondialogs/AntecedoForm.h"
#include "optiondialogs/ArborlookForm.h"
#include "optiondialogs/AssocForm.h"
#include "optiondialogs/ClassifierForm.h"
#include "optiondialogs/DensecloudForm.h"
#include "optiondialogs/GeoshadeForm.h"
#include "optiondialogs/PointfieldForm.h"
#include "widgets/WidgetsFixture.h"

namespace {

using optiondialogs::FieldMap;
using optiondialogs::Shown;

// storedReal compares the text with the way the stored number would be shown. If they agree,
// nobody typed and the stored number comes back in full; if not, the text is read. So 0.004 under
// "0.00" stays 0.004, while "0.01" replaces it.
TEST(OptionBinding, RealsKeepTheirStoredValueWhileTheTextIsUnchanged) {
  struct Case {
    const char* text;
    float stored;
    // Sets how many decimals the comparison uses: one for real1, two for real2. 0.04 counts as
    // untouched under "0.0" only because it is shown with one.
    Shown shown;
    float expect;
  };
  const Case cases[] = {
      {"0.00", 0.004F, Shown::real2, 0.004F},  // untouched: the shown text rounds it away
      {"0.0", 0.04F, Shown::real1, 0.04F},    {"0.01", 0.004F, Shown::real2, 0.01F},  // typed
      {"2.5x", 1.0F, Shown::real2, 2.5F},  // the leading number
      {"x", 1.0F, Shown::real2, 0.0F},        {"", 1.0F, Shown::real2, 0.0F},
  };
  for (const Case& c : cases)
    EXPECT_EQ(optiondialogs::storedReal(c.text, c.stored, c.shown), c.expect) << c.text;
  EXPECT_EQ(optiondialogs::storedInteger("7 bins"), 7);
  // Each comma becomes one blank, so the length of the text does not change.
  EXPECT_EQ(optiondialogs::decommafy("1,000,000"), "1 000 000");
  EXPECT_EQ(optiondialogs::decommafy(""), "");
}

// Runs the form's fill and store over a plain map, so no widgets are needed.
TEST(DensecloudForm, ShowsTheDefaultsAndStoresThemBack) {
  tooloptions::DensecloudOptions record;
  record.Init();
  // Store turns the legend on whatever the record held. Starting from 0 makes that change visible,
  // and the flag is put back to 0 before the whole record is compared.
  record.summary_legend_on = 0;
  FieldMap f;
  optiondialogs::fillDensecloud(f, record);
  EXPECT_EQ(f.text("to_entity_colors_to_use_textfield2"), "");
  EXPECT_EQ(f.index("to_entity_color_cont_disc_optionMenu3"), 0);  // Continuous
  EXPECT_EQ(f.index("to_entity_shape_optionMenu2"), 1);            // Linear
  EXPECT_EQ(f.text("to_summary_color_textfield2"), "\"red\"");
  EXPECT_EQ(f.text("to_hide_label_distance_textfield2"), "120.00");
  EXPECT_EQ(f.text("to_axis_label_size_textfield2"), "11.00");
  EXPECT_EQ(f.text("to_grid_color_textfield2"), "\"#181825\"");
  EXPECT_EQ(f.text("to_grid_x_size_textfield2"), "5.00");

  // The options as one text with tabs between them, so a single comparison covers the whole set.
  const std::string before = record.GetOptions('\t');
  optiondialogs::storeDensecloud(f, record);
  EXPECT_EQ(record.summary_legend_on, 1);  // forced on
  record.summary_legend_on = 0;
  EXPECT_EQ(record.GetOptions('\t'), before);

  f.setText("to_entity_color_mapping_textfield2", "1,5,10");
  f.setText("to_grid_y_size_textfield2", "2.5x");
  f.setText("to_grid_z_size_textfield2", "x");
  f.setIndex("to_entity_color_cont_disc_optionMenu3", 1);
  f.setIndex("to_entity_shape_optionMenu2", 4);
  // As 0.004 it would be shown as 0.00, which differs from the 5.00 still in the field, so store
  // takes the field for typed and writes 5.
  record.grid_x_size = 0.004F;  // shown as 5.00 before: typed over, so this is replaced
  optiondialogs::storeDensecloud(f, record);
  EXPECT_EQ(record.color_mapping, "1 5 10");
  EXPECT_EQ(record.grid_x_size, 5.0F);
  EXPECT_EQ(record.grid_y_size, 2.5F);
  EXPECT_EQ(record.grid_z_size, 0.0F);
  EXPECT_EQ(record.color_continuous, 0);
  EXPECT_EQ(record.shape, 4);
}

// These tests post the process-wide dialogs on a real display. A post returns only when its dialog
// has been closed, so the user's actions are queued with driver.when beforehand, each with the
// condition it waits for.
class OptionDialogs : public WidgetWindow {};

TEST_F(OptionDialogs, ResetKeepsThePostAndOkStoresTheShownValues) {
  open(200, 100);
  auto& dialog = optiondialogs::getTheDensecloudOptionsDialog();
  tooloptions::DensecloudOptions record;
  record.Init();
  record.grid_x_size = 0.004F;  // shows as 0.00 and stays untouched
  record.color_mapping = "0 50";
  record.mappings[0] = "units";
  // The dialog reads and writes through this pointer, so the record has to live until the last
  // post below has returned.
  dialog.options = &record;
  // Holds only while no earlier test in the same process has posted this dialog, because the form
  // is built at the first post and then kept. A test that posts the dense-cloud dialog therefore
  // belongs after this one.
  EXPECT_EQ(dialog.form(), nullptr);  // no widgets before the first post

  // First post: change a field, Reset (the post goes on, the record takes its defaults at
  // once), change again, OK.
  bool sawHelp = false;
  // form() is checked first because it is null until the post has built the form that the action
  // uses.
  driver.when([&] { return dialog.form() && driver.shown("*densecloudOptions_form"); },
              [&] {
                Widget help = XmMessageBoxGetChild(dialog.messageBox(), XmDIALOG_HELP_BUTTON);
                sawHelp = XtIsManaged(help);
                // A value that Reset has to throw away: the next step expects 5.00 in this field
                // again.
                XmTextFieldSetString(dialog.form()->widget("to_grid_y_size_textfield2"),
                                     const_cast<char*>("9"));
                shoot(dialog.messageBox(), "densecloud-options.png");
                // Larger: the frames take the width, the fields stay whole.
                EXPECT_TRUE(driver.resize(dialog.messageBox(), 760, 620));
                shoot(dialog.messageBox(), "densecloud-options-resized.png");
                // The Apply button carries the label Reset in these dialogs, so this click asks
                // for the defaults and does not close the dialog.
                driver.click(dialog.applyButton());
              });
  // The mapping began as "0 50" and its default is empty, so an empty one shows that Reset has
  // reached the record while the dialog is still up.
  driver.when([&] { return record.color_mapping.empty(); },
              [&] {
                EXPECT_TRUE(dialog.showing());
                EXPECT_EQ(dialog.form()->fields().text("to_grid_y_size_textfield2"), "5.00");
                XmTextFieldSetString(dialog.form()->widget("to_entity_color_mapping_textfield2"),
                                     const_cast<char*>("1,5,10"));
                driver.click(dialog.okButton());
              });
  // Returns true after OK and false after Cancel. The queued steps have run by then, so what they
  // saw can be checked below.
  EXPECT_TRUE(optiondialogs::postOptionDialog(dialog, "densecloudOptionsHelp"));
  EXPECT_TRUE(sawHelp);
  EXPECT_EQ(qw::getLabel(dialog.applyButton()), "Reset");
  EXPECT_EQ(record.color_mapping, "1 5 10");
  EXPECT_EQ(record.grid_x_size, 5.0F);     // Reset gave the default
  EXPECT_EQ(record.mappings[0], "units");  // Reset keeps the mappings

  // Second post: the same form, refilled; an untouched small real keeps its value; Cancel
  // leaves the record and clears the flag.
  auto* first = dialog.form();
  record.grid_x_size = 0.004F;
  driver.when([&] { return driver.shown("*densecloudOptions_form"); },
              [&] {
                EXPECT_EQ(dialog.form()->fields().text("to_grid_x_size_textfield2"), "0.00");
                driver.click(dialog.okButton());
              });
  EXPECT_TRUE(optiondialogs::postOptionDialog(dialog, "densecloudOptionsHelp"));
  EXPECT_EQ(dialog.form(), first);
  EXPECT_EQ(record.grid_x_size, 0.004F);
  // The 3 typed in this post differs from the shown 0.00, so OK would have stored it; Cancel must
  // lose it.
  driver.when([&] { return driver.shown("*densecloudOptions_form"); },
              [&] {
                XmTextFieldSetString(dialog.form()->widget("to_grid_x_size_textfield2"),
                                     const_cast<char*>("3"));
                driver.click(dialog.cancelButton());
              });
  EXPECT_FALSE(optiondialogs::postOptionDialog(dialog, "densecloudOptionsHelp"));
  EXPECT_FALSE(dialog.form()->accepted);
  EXPECT_EQ(record.grid_x_size, 0.004F);

  // The helper on a real field: blanks for commas, the field keeps its text.
  Widget field = dialog.form()->widget("to_entity_color_mapping_textfield2");
  // The widgets of the form outlast the post, so the field can still be used after Cancel.
  XmTextFieldSetString(field, const_cast<char*>("1,000,000"));
  EXPECT_EQ(optiondialogs::decommafyTextField(field), "1 000 000");
  char* kept = XmTextFieldGetString(field);
  EXPECT_STREQ(kept, "1,000,000");
  // XmTextFieldGetString returns a copy that belongs to the caller and has to be given back with
  // XtFree.
  XtFree(kept);
}

}  // namespace

namespace {

// Goes through the same toggle rules as the map tests, but with clicks on Motif toggles, where a
// click has already changed the button before its callback runs.
TEST_F(OptionDialogs, SliderTogglesActOnRealWidgets) {
  open(200, 100);
  // The column is a plain number without bins. Mapped to Slider1, it makes the binning group
  // apply, so the toggles below can be clicked.
  client::VdTable table({{"price", client::ColumnType::doubleType, {0x7, 2}}},
                        std::string("sales"));
  tooloptions::PointfieldOptions record;
  record.Init();
  record.table = &table;
  record.mappings[7] = "price";
  auto& dialog = optiondialogs::getTheMDTrailOptionsDialog();
  dialog.options = &record;
  driver.when([&] { return dialog.form() && driver.shown("*mDOptions_form"); },
              [&] {
                optiondialogs::MDOptions_form& f = *dialog.form();
                EXPECT_TRUE(XtIsSensitive(f.widget("automaticToggle")));
                driver.click(f.widget("nDistinctToggle"));
              });
  // The effect of the click is looked at in a step of its own, once the button reads as on.
  driver.when([&] { return XmToggleButtonGetState(dialog.form()->widget("nDistinctToggle")); },
              [&] {
                optiondialogs::MDOptions_form& f = *dialog.form();
                EXPECT_FALSE(XmToggleButtonGetState(f.widget("automaticToggle")));
                EXPECT_TRUE(XtIsSensitive(f.widget("nvalueTextfield")));
                XmTextFieldSetString(f.widget("nvalueTextfield"), const_cast<char*>("7"));
                // Clicking the toggle that is on leaves it on.
                driver.click(f.widget("nDistinctToggle"));
              });
  driver.when([&] { return XmToggleButtonGetState(dialog.form()->widget("nDistinctToggle")); },
              [&] {
                shoot(dialog.messageBox(), "pointfield-sliders.png");
                driver.click(dialog.okButton());
              });
  EXPECT_TRUE(optiondialogs::postOptionDialog(dialog, "pointfieldOptionsHelp"));
  // The pair shows that the click moved the choice from automatic to the count, and that the 7
  // typed into the field it opened was stored with it.
  EXPECT_EQ(record.bin_n_distinct_values_on, 1);
  EXPECT_EQ(record.bin_automatic_on, 0);
  EXPECT_EQ(record.bin_num_distinct_values, 7);
}

}  // namespace

namespace {

// Help on each option dialog shows the dialog's own text, in plain words.
TEST_F(OptionDialogs, HelpOnEveryOptionDialogExplainsIt) {
  open(200, 100);
  EveryOptionDialog all;
  // The names bind by position to the members of EveryOptionDialog in the order they are declared.
  // A member added, removed or moved there needs the same change here.
  auto& [tree, map, scatter, splat, rules, viewer, classify, noIndexNames, treeDialog, mapDialog,
         scatterDialog, splatDialog, rulesDialog, viewerDialog] = all;
  // The dialogs differ in type, so the loop sees each one through its base class, and the post is
  // wrapped in a function without arguments.
  struct Case {
    const char* name;
    QwDialogManager& dialog;
    std::function<bool()> post;
    const char* text;
  };
  const Case cases[] = {
      {"arbor look", treeDialog,
       [&] { return optiondialogs::postOptionDialog(treeDialog, "arborlookOptionsHelp"); },
       optiondialogs::ArborlookOptions_form::helpText()},
      {"geo shade", mapDialog,
       [&] { return optiondialogs::postOptionDialog(mapDialog, "geoshadeOptionsHelp"); },
       optiondialogs::GeoshadeOptions_form::helpText()},
      {"point field", scatterDialog,
       [&] { return optiondialogs::postOptionDialog(scatterDialog, "pointfieldOptionsHelp"); },
       optiondialogs::MDOptions_form::helpText()},
      {"dense cloud", splatDialog,
       [&] { return optiondialogs::postOptionDialog(splatDialog, "densecloudOptionsHelp"); },
       optiondialogs::DensecloudOptions_form::helpText()},
      {"rule search", rulesDialog,
       [&] { return optiondialogs::postOptionDialog(rulesDialog, "assocOptionsHelp"); },
       optiondialogs::AssocOptions_form::helpText()},
      {"rule viewer", viewerDialog,
       [&] { return optiondialogs::postOptionDialog(viewerDialog, "antecedoOptionsHelp"); },
       optiondialogs::AntecedoOptions_form::helpText()},
      {"classifier", optiondialogs::getTheClassifyMiningDialog(),
       [&] {
         // The classifier is posted through a function of its own, which takes the record and a
         // callback that fills a list of values; the other six go through postOptionDialog.
         return optiondialogs::postClassifierSettings(
             classify,
             [](const std::string&, std::vector<std::string>& values) {
               values = {"east", "west"};
               return 1;
             },
             {}, 0, false);
       },
       optiondialogs::ClassifyMiningForm::helpText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    // A function and not a widget, so that the button is looked up when the dialog is up; the
    // condition below tests showing() first for the same reason.
    auto help = [&] { return XmMessageBoxGetChild(c.dialog.messageBox(), XmDIALOG_HELP_BUTTON); };
    driver.when([&] { return c.dialog.showing() > 0 && qw::isViewable(help()); },
                [&] {
                  // A new dialog settles its layout after it maps: click where Help ends up.
                  driver.settle();
                  driver.click(help());
                });
    // Help opens the information dialog over the option dialog, whose post is still running.
    driver.when([&] { return getTheInfoDialog()->showing() > 0; },
                [&] {
                  shown = qw::getLabel(XmMessageBoxGetChild(getTheInfoDialog()->lastPosted(),
                                                            XmDIALOG_MESSAGE_LABEL));
                  // The blanks of the case name become hyphens, so "rule search" is saved as
                  // help-rule-search.png.
                  std::string file = std::string("help-") + c.name + ".png";
                  std::replace(file.begin(), file.end(), ' ', '-');
                  shoot(getTheInfoDialog()->lastPosted(), file);
                  getTheInfoDialog()->unpost();
                  // Ends the post: without this click c.post() below would not return. It also
                  // makes the result false.
                  driver.click(c.dialog.cancelButton());
                });
    EXPECT_FALSE(c.post());
    // Finishes the steps of this case before the next one queues its own; they refer to `shown`
    // and `help`, which end with this pass of the loop.
    driver.finish();
    EXPECT_EQ(shown, c.text);
    // The check above would pass even if helpText() itself were this fallback, so it is ruled out
    // by name.
    EXPECT_NE(shown, "No help is available for this item.");
    // Plain words for the user: no widget or record names.
    EXPECT_EQ(shown.find('_'), std::string::npos);
    EXPECT_NE(shown.find("OK "), std::string::npos);
    EXPECT_NE(shown.find("Cancel "), std::string::npos);
    EXPECT_NE(shown.find("Reset "), std::string::npos);
  }
  // The shared dialog lives on after the test, while the list it points at is a member of `all`
  // and goes away with it.
  mapDialog.arrayedColumns = nullptr;
  scatterDialog.arrayedColumns = nullptr;
}

// A text that a session could not read back is refused by OK with its length and the most it
// may hold, and the record keeps what it had; one at that limit is taken.
TEST_F(OptionDialogs, ATextLongerThanASessionReadsBackIsRefused) {
  open(200, 100);
  EveryOptionDialog all;
  // The record is reached through its base class to get all its options as one text, while
  // `stored` reads just the field that the case types into.
  struct Case {
    const char* name;
    QwDialogManager& dialog;
    std::function<bool()> post;
    tooloptions::ToolOptions& record;
    const char* field;
    std::string key;  // the option the field is kept under
    std::function<std::string()> stored;
  };
  const Case cases[] = {
      {"arbor look", all.treeDialog,
       [&] { return optiondialogs::postOptionDialog(all.treeDialog, "arborlookOptionsHelp"); },
       all.tree, "to_execute_textfield", "execute", [&] { return all.tree.execute; }},
      {"geo shade", all.mapDialog,
       [&] { return optiondialogs::postOptionDialog(all.mapDialog, "geoshadeOptionsHelp"); },
       all.map, "geoshadeOptions_misc_title_textfield", "title", [&] { return all.map.title; }},
      {"point field", all.scatterDialog,
       [&] { return optiondialogs::postOptionDialog(all.scatterDialog, "pointfieldOptionsHelp"); },
       all.scatter, "to_message_textfield4", "message", [&] { return all.scatter.message; }},
      {"dense cloud", all.splatDialog,
       [&] { return optiondialogs::postOptionDialog(all.splatDialog, "densecloudOptionsHelp"); },
       all.splat, "to_entity_color_mapping_textfield2", "color_mapping",
       [&] { return all.splat.color_mapping; }},
      {"rule viewer", all.viewerDialog,
       [&] { return optiondialogs::postOptionDialog(all.viewerDialog, "antecedoOptionsHelp"); },
       all.viewer, "to_message_textfield1", "message", [&] { return all.viewer.message; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The key and its colon count towards the 40959 characters of an item, so a longer key leaves
    // less for the text: 40959 - 7 - 1 = 40951 for "execute" and 40959 - 13 - 1 = 40945 for
    // "color_mapping".
    const std::size_t limit = 40959 - c.key.size() - 1;  // the item is "key:value"
    const std::string before = c.record.GetOptions('\t');
    std::string refusal;
    // The star lets the name match at any depth below the shell, as in Xt resource names.
    const std::string field = std::string("*") + c.field;
    auto type = [&](std::size_t length) {
      // The temporary string lives until the call returns, which is enough because Motif copies
      // the text. The text holds no comma, so a mapping field, where commas become blanks, stores
      // it unchanged.
      XmTextFieldSetString(driver.find(field), const_cast<char*>(std::string(length, 'x').c_str()));
    };
    driver.when([&] { return c.dialog.showing() > 0 && driver.shown(field); },
                [&] {
                  // One character over the limit, the shortest text that has to be refused.
                  type(limit + 1);
                  driver.click(c.dialog.okButton());
                });
    driver.when([&] { return getTheErrorDialog()->showing() > 0; },
                [&] {
                  refusal = qw::getLabel(XmMessageBoxGetChild(getTheErrorDialog()->lastPosted(),
                                                              XmDIALOG_MESSAGE_LABEL));
                  // One picture is enough, so only the point-field case takes it. The condition
                  // below is never true, which makes the wait a plain pause of 150 milliseconds
                  // before the picture.
                  if (&c == &cases[2]) {
                    driver.waitFor([] { return false; }, std::chrono::milliseconds(150));
                    shoot(XtParent(getTheErrorDialog()->lastPosted()), "option-text-too-long.png");
                  }
                  getTheErrorDialog()->unpost();
                });
    // Waits until the error dialog is down before typing into the option dialog again.
    driver.when([&] { return getTheErrorDialog()->showing() == 0; },
                [&] {
                  // Still up, the record as it was: a text at the limit is taken.
                  EXPECT_GT(c.dialog.showing(), 0);
                  // Comparing all the options shows that a refused OK writes nothing at all, not
                  // even the fields whose text was fine.
                  EXPECT_EQ(c.record.GetOptions('\t'), before);
                  type(limit);
                  driver.click(c.dialog.okButton());
                });
    // The refused OK does not end the post; it returns true only after the second click, with the
    // text at the limit.
    EXPECT_TRUE(c.post());
    driver.finish();
    // The message names the option with blanks for underscores, as in "color mapping". For
    // "execute" it gives 40952 as the length and 40951 as the most.
    std::string words = c.key;
    std::replace(words.begin(), words.end(), '_', ' ');
    EXPECT_EQ(refusal, "The " + words + " option is " + std::to_string(limit + 1) +
                           " characters long.\nA session can read back at most " +
                           std::to_string(limit) + " characters of it.");
    EXPECT_EQ(c.stored().size(), limit);
  }
  // Cleared for the same reason as in the help test: the list belongs to `all`, which ends here.
  all.mapDialog.arrayedColumns = nullptr;
  all.scatterDialog.arrayedColumns = nullptr;
}

}  // namespace
