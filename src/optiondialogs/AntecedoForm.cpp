/*
 * Shows an options record in a form of bar, disk, item, grid and label settings and writes the
 * edited widgets back. Most fields pass through kBindings, one table used in both directions by
 * fillFields() and storeFields(); the height and the two mapping menus each stand for several
 * record members and are handled by hand in fillAntecedo() and storeAntecedo(). The form keeps a
 * pointer to the caller's record: set_options() fills the widgets from it, ok() stores them into
 * it, and apply() initialises it again.
 */
#include "optiondialogs/AntecedoForm.h"

#include <Xm/Xm.h>

#include "widgets/DialogHelp.h"

namespace optiondialogs {

namespace {

using R = tooloptions::AntecedoOptions;

// These names serve the fill, the store and the layout, so the widget built and the widget looked
// up cannot drift apart. The disk menu is spelled "to_disk_" although its text field starts with
// "to_disks_".
constexpr const char* kHeightMenu = "to_max_scale_optionMenu";
constexpr const char* kHeight = "to_bars_max_scale_textfield1";
constexpr const char* kBarMapping = "to_bars_color_mapping_optionMenu";
constexpr const char* kDiskMapping = "to_disk_color_mapping_optionMenu1";

// In the order the form is filled; the height and the two mapping menus are done by hand.
const Binding<R> kBindings[] = {
    {"to_height_legend_toggle", Shown::toggle, &R::bar_legend_on},
    {"to_height_legend_textfield", Shown::text, &R::bar_legend},
    {"to_color_legend_toggle", Shown::toggle, &R::bar_color_legend_on},
    {"to_color_legend_textfield", Shown::text, &R::bar_color_legend},
    {"to_bars_colors_to_use_textfield1", Shown::text, &R::bar_color_list},
    {"to_bars_color_mapping_textfield1", Shown::commaless, &R::bar_color_mapping},
    {"to_disks_colors_to_use_textfield2", Shown::text, &R::disk_color_list},
    {"to_disks_color_mapping_textfield1", Shown::commaless, &R::disk_color_mapping},
    {"to_disks_hide_distance_textfield", Shown::real1, &R::disk_distance},
    {"to_disk_height_legend_toggle", Shown::toggle, &R::disk_legend_on},
    {"to_disk_height_legend_textfield", Shown::text, &R::disk_legend},
    {"to_disk_color_legend_toggle", Shown::toggle, &R::disk_color_legend_on},
    {"to_disk_color_legend_textfield", Shown::text, &R::disk_color_legend},
    {"to_items_on_toggle", Shown::toggle, &R::items_on},
    {"to_items_size_textfield", Shown::real2, &R::items_size},
    {"to_items_left_color_textfield", Shown::text, &R::items_left_color},
    {"to_items_right_color_textfield", Shown::text, &R::items_right_color},
    {"to_items_hide_distance_textfield", Shown::real1, &R::items_distance},
    {"to_grid_on_toggle", Shown::toggle, &R::grid_on},
    {"to_grid_size_textfield", Shown::real2, &R::grid_size},
    {"to_grid_color_textfield", Shown::text, &R::grid_color},
    {"to_bar_label_color_textfield", Shown::text, &R::bar_label_color},
    {"to_bar_labels_hide_distance_textfield", Shown::real1, &R::bar_label_distance},
    {"to_bar_label_size_textfield", Shown::real1, &R::bar_label_size},
    {"to_message_textfield1", Shown::text, &R::message},
};

}  // namespace

void fillAntecedo(FieldValues& fields, const R& record) {
  // Row 0 is the maximum height, row 1 the scale height, as the menu is built below. With bar_max
  // 1, bar_max_height 5 and bar_scale_height 2, the form shows row 0 and the 5; the 2 is not
  // visible.
  fields.setIndex(kHeightMenu, record.bar_max ? 0 : 1);
  fields.setText(kHeight, showReal(record.bar_max ? record.bar_max_height : record.bar_scale_height,
                                   Shown::real2));
  fillFields<R>(fields, record, kBindings);
  // Each menu's first item is "Continuous".
  fields.setIndex(kBarMapping, record.bar_map_continuous ? 0 : 1);
  // Only the continuous flags are read; the discrete ones do not affect what is shown.
  fields.setIndex(kDiskMapping, record.disk_map_continuous ? 0 : 1);
}

void storeAntecedo(const FieldValues& fields, R& record) {
  // Kept in a local because record.bar_max must hold its old value until the height has been read:
  // it tells which height the form was filled with. If the record had a maximum of 5 and the user
  // picks "Scale Height" without touching the text, the 5 is what carries over.
  const bool max = fields.index(kHeightMenu) == 0;
  // The one field shows the chosen height; an untouched text keeps that height's exact value.
  const float height =
      storedReal(fields.text(kHeight),
                 record.bar_max ? record.bar_max_height : record.bar_scale_height, Shown::real2);
  // Exactly one of the two flags ends up as 1.
  record.bar_max = max ? 1 : 0;
  record.bar_scale = max ? 0 : 1;
  // Both members take the one height on show, so they agree whichever the menu selects; a
  // differing hidden height is replaced.
  record.bar_max_height = height;
  record.bar_scale_height = height;
  storeFields<R>(fields, record, kBindings);
  // Row 0 is "Continuous"; every other index counts as discrete.
  record.bar_map_continuous = fields.index(kBarMapping) == 0 ? 1 : 0;
  // Derived from the flag just stored, so the pair is either 1 and 0 or 0 and 1.
  record.bar_map_discrete = 1 - record.bar_map_continuous;
  record.disk_map_continuous = fields.index(kDiskMapping) == 0 ? 1 : 0;
  record.disk_map_discrete = 1 - record.disk_map_continuous;
}

// Refers to to_label70, the "Bar Labels" caption, by its widget name: renaming that label means
// changing this line too.
constexpr const char* kFonts[] = {"+*to_label70.fontList:  ORV_DYNAMIC PlainLabelFont"};

// The field and toggle names given here must match those in kBindings letter for letter, as they
// are the link between widget and record member. The captions can change freely.
AntecedoOptions_form::AntecedoOptions_form(const char* name, Widget parent) : OptionForm(name) {
  using namespace qw::form;
  // The row's name comes from its field: "to_color_legend_textfield" gives
  // "to_color_legend_textfieldRow". Row names are therefore as distinct as the field names.
  auto legend = [](const char* toggleName, const char* text, const char* fieldName) {
    return row(std::string(fieldName) + "Row",
               {toggle(toggleName, text).min(130, 0), field(fieldName, 12).growing()});
  };
  // Unlike the legend and mapping rows, the field keeps its size, as it is not marked as growing.
  auto number = [](const char* labelName, const char* text, const char* fieldName) {
    return row(std::string(fieldName) + "Row",
               {label(labelName, text).min(100, 0), field(fieldName, 7)});
  };
  // The item order is a contract: fillAntecedo() and storeAntecedo() take index 0 as "Continuous"
  // and 1 as "Discrete". Bars and disks share this helper, so their menus cannot differ in order.
  auto mapping = [this](const char* labelName, const char* menuName, const char* fieldName) {
    return row(std::string(fieldName) + "Row",
               {label(labelName, "Mapping").min(80, 0),
                optionMenu(menuName, {{"to_optionContinuous", "Continuous"},
                                      {"to_optionDiscrete", "Discrete"}}),
                field(fieldName, 14).growing()});
  };
  // The height menu has the same kind of contract: "Max Height" must stay first, because the fill
  // and the store test for index 0.
  build(
      parent,
      column(
          name,
          {label("to_label60", heading()),
           row("to_sides",
               {frame("to_barsFrame", "Bars",
                      column(
                          "to_barsColumn",
                          {row("to_barHeightRow",
                               {label("to_label68", "Height").min(80, 0),
                                optionMenu(kHeightMenu, {{"to_optionMax", "Max Height"},
                                                         {"to_optionScale", "Scale Height"}}),
                                field(kHeight, 7)}),
                           legend("to_height_legend_toggle",
                                  "Height Legend:", "to_height_legend_textfield"),
                           row("to_barColorsRow",
                               {label("to_label66", "Color list").min(80, 0),
                                colorList("to_bars_colors_to_use_textfield1").growing()}),
                           mapping("to_label67", kBarMapping, "to_bars_color_mapping_textfield1"),
                           legend("to_color_legend_toggle",
                                  "Color Legend:", "to_color_legend_textfield")}),
                      "to_label84")
                    .growing(),
                frame("to_disksFrame", "Disks",
                      column("to_disksColumn",
                             {number("to_label86", "Hide Distance",
                                     "to_disks_hide_distance_textfield"),
                              legend("to_disk_height_legend_toggle",
                                     "Height Legend:", "to_disk_height_legend_textfield"),
                              row("to_diskColorsRow",
                                  {label("to_diskColorListLabel", "Color list").min(80, 0),
                                   colorList("to_disks_colors_to_use_textfield2").growing()}),
                              mapping("to_diskMappingLabel", kDiskMapping,
                                      "to_disks_color_mapping_textfield1"),
                              legend("to_disk_color_legend_toggle",
                                     "Color Legend:", "to_disk_color_legend_textfield")}),
                      "to_label85")
                    .growing()}),
           frame("to_itemsFrame", "",
                 row("to_itemsRow",
                     {toggle("to_items_on_toggle", "Items On"),
                      number("to_label72", "Items Size", "to_items_size_textfield"),
                      label("to_label79", "Left Color"),
                      colorList("to_items_left_color_textfield", 1, 1),
                      label("to_label80", "Right Color"),
                      colorList("to_items_right_color_textfield", 1, 1),
                      number("to_label87", "Hide Distance", "to_items_hide_distance_textfield")})),
           frame("to_gridFrame", "",
                 row("to_gridRow", {toggle("to_grid_on_toggle", "Grid On"),
                                    number("to_label43", "Grid Size", "to_grid_size_textfield"),
                                    label("to_label81", "Grid Color"),
                                    colorList("to_grid_color_textfield", 1, 1)})),
           frame("to_barLabelsFrame", "",
                 row("to_barLabelsRow",
                     {label("to_label70", "Bar Labels"),
                      number("to_label88", "Size", "to_bar_label_size_textfield"),
                      label("to_label83", "Color"), colorList("to_bar_label_color_textfield", 1, 1),
                      number("to_label89", "Hide Distance",
                             "to_bar_labels_hide_distance_textfield")})),
           row("to_messageRow", {label("to_label42", "Message:").min(80, 0),
                                 field("to_message_textfield1", 30).growing()})}),
      kFonts);
  // Must follow build(), since the title widget cannot be looked up before it exists.
  XtVaSetValues(widget("to_label60"), XmNalignment, XmALIGNMENT_CENTER, nullptr);
}

// The pointer leads into the string that dialogHelpText() returns, so that string has to last as
// long as the help text is in use.
const char* AntecedoOptions_form::helpText() {
  return vd::dialogHelpText(vd::HelpTopic::antecedoOptions).c_str();
}

// The record is borrowed, not copied: it must live until another one, or null, is set. Null leaves
// the widgets showing their last values and makes apply() do nothing and ok() store nothing.
void AntecedoOptions_form::set_options(Record* record) {
  options_ = record;
  if (record) fillAntecedo(fields(), *record);
}

// Works on the caller's record at once, without waiting for ok(), and discards edits not yet
// stored. The refill matters: without it the widgets would keep the old values, and ok() would
// write them back.
void AntecedoOptions_form::apply() {
  if (!options_) return;
  options_->Init();
  set_options(options_);
}

void AntecedoOptions_form::ok() {
  // Set even when there is no record, so it reports the user's answer and not that something was
  // stored.
  accepted = true;
  if (options_) storeAntecedo(fields(), *options_);
}

AntecedoOptionsDialog& getTheAntecedoOptionsDialog() {
  // Built at the first call and shared by later callers. The form remembers the last record it was
  // given, so each caller has to set its own before posting.
  static AntecedoOptionsDialog dialog("AntecedoOptionsDialog", "antecedoOptions_form", 802, 445);
  return dialog;
}

}  // namespace optiondialogs
