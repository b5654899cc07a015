/*
 * Carries a point-field option record into the form's widgets and back. Most options travel
 * through one table that pairs a widget name with a record member; the sliders go through shared
 * helpers, and the four numbers whose meaning depends on a menu are handled by a second table.
 * Filling also remembers both numbers behind each of those menus, so that a menu choice can show
 * the matching one. The constructor lays out the widgets under the very names the tables use, so a
 * name must change in both places. The fill and store functions see only `FieldValues`, never a
 * widget.
 */
#include "optiondialogs/PointfieldForm.h"

#include <fmt/format.h>

#include "widgets/DialogHelp.h"

namespace optiondialogs {

namespace {

using R = tooloptions::PointfieldOptions;

// In the order the form is filled; the size and axis number fields and the continuous menu
// are filled apart.
const Binding<R> kBindings[] = {
    {"to_entity_legend_on_toggle", Shown::toggle, &R::entity_legend_on},
    {"to_entity_max_scale_optionMenu2", Shown::menu, &R::size_normalize},
    {"to_entity_size_legend_toggle", Shown::toggle, &R::size_legend_on},
    {"to_entity_colors_to_use_textfield", Shown::text, &R::entity_color_list},
    {"to_entity_color_mapping_textfield", Shown::commaless, &R::entity_color_mapping},
    {"to_entity_color_legend_toggle", Shown::toggle, &R::entity_color_legend_on},
    {"to_entity_label_textfield", Shown::text, &R::entity_label_color},
    {"to_summary_color_textfield", Shown::text, &R::summary_color},
    {"to_summary_legend_toggle", Shown::toggle, &R::summary_legend_on},
    {"to_axis1_label_textfield", Shown::text, &R::axis1_label},
    {"to_axis1_color_textfield", Shown::text, &R::axis1_color},
    {"to_axis1_max_scale_optionMenu", Shown::menu, &R::axis1_normalize},
    {"to_extend_axis1_toggle", Shown::toggle, &R::axis1_extend},
    {"to_axis2_label_textfield", Shown::text, &R::axis2_label},
    {"to_axis2_color_textfield", Shown::text, &R::axis2_color},
    {"to_axis2_max_scale_optionMenu", Shown::menu, &R::axis2_normalize},
    {"to_extend_axis2_toggle", Shown::toggle, &R::axis2_extend},
    {"to_axis3_label_textfield", Shown::text, &R::axis3_label},
    {"to_axis3_color_textfield", Shown::text, &R::axis3_color},
    {"to_axis3_max_scale_optionMenu", Shown::menu, &R::axis3_normalize},
    {"to_extend_axis3_toggle", Shown::toggle, &R::axis3_extend},
    {"to_message_textfield4", Shown::text, &R::message},
    {"to_execute_textfield4", Shown::text, &R::execute},
    {"to_entity_label_size_textfield", Shown::real2, &R::entity_label_size},
    {"to_hide_label_distance_textfield", Shown::real2, &R::hide_label_distance},
    {"to_axis_label_size_textfield", Shown::real2, &R::axis_label_size},
    {"to_grid_color_textfield1", Shown::text, &R::grid_color},
    {"to_grid_x_size_textfield", Shown::real2, &R::grid_x_size},
    {"to_grid_y_size_textfield", Shown::real2, &R::grid_y_size},
    {"to_grid_z_size_textfield", Shown::real2, &R::grid_z_size},
    {"to_entity_shape_optionMenu", Shown::menu, &R::entity_shape},
};

// Kept out of `kBindings` because the menu runs against the flag: item 0, "Continuous", stands for
// 1 and item 1, "Discrete", for 0.
constexpr const char* kContinuous = "to_entity_color_cont_disc_optionMenu1";

/// The entity size and the three axes: menu, number field, maximum and scale.
struct Scaled {
  const char* menu;
  const char* field;
  // The menu's item as stored: 0 for "No Adjust", 1 when the number field holds `max`, 2 when it
  // holds `scale`. The member is also bound in `kBindings`, which is what fills and stores it.
  std::uint8_t R::*normalize;
  float R::*max;
  float R::*scale;
};
// The position is a contract: 0 is the entity size and 1 to 3 are the axes of that number.
// `PointfieldMemory` and the `which` given to each scale menu use the same index, so reordering
// these rows would show one row's numbers in another's field.
constexpr Scaled kScaled[] = {
    {"to_entity_max_scale_optionMenu2", "to_entity_max_scale_textfield", &R::size_normalize,
     &R::entity_max, &R::entity_scale},
    {"to_axis1_max_scale_optionMenu", "to_axis1_max_scale_textfield", &R::axis1_normalize,
     &R::axis1_max, &R::axis1_scale},
    {"to_axis2_max_scale_optionMenu", "to_axis2_max_scale_textfield", &R::axis2_normalize,
     &R::axis2_max, &R::axis2_scale},
    {"to_axis3_max_scale_optionMenu", "to_axis3_max_scale_textfield", &R::axis3_normalize,
     &R::axis3_max, &R::axis3_scale},
};

// One field serves two numbers. With a maximum of 50 and a scale of 2, item 1 shows the 50, item 2
// shows the 2, and item 0 leaves the field blank.
std::string shownScaled(int item, float max, float scale) {
  if (item == 1) return showReal(max, Shown::real2);
  if (item == 2) return showReal(scale, Shown::real2);
  return {};
}

}  // namespace

// The constructor creates the slider widgets from these same names, so the helpers and the layout
// agree. The font lines in `kFonts` spell five of them out again and must be changed along with
// them.
const SliderWidgets kPointfieldSliders{
    "sliderbinLabel", "automaticToggle", "alldistinctvalues", "nDistinctToggle", "nvalueTextfield",
    "ndistinctlabel", "agLabel",         "averageToggle",     "sumToggle",       "to_label78",
    "xSliderName",    "to_label100",     "ySliderName"};

void fillPointfield(FieldValues& f, R& record, const std::vector<std::string>* indexNames,
                    PointfieldMemory& memory) {
  fillSliders(f, kPointfieldSliders, record, record, 7, indexNames);
  fillFields<R>(f, record, kBindings);
  // Any non-zero flag selects "Continuous"; storing writes it back as 1.
  f.setIndex(kContinuous, record.entity_color_continuous ? 0 : 1);
  for (std::size_t i = 0; i < std::size(kScaled); ++i) {
    const Scaled& s = kScaled[i];
    // Both numbers are remembered, also the one not on show, because the menu may be switched to
    // it before anything is stored.
    memory.max[i] = record.*s.max;
    memory.scale[i] = record.*s.scale;
    f.setText(s.field, shownScaled(record.*s.normalize, record.*s.max, record.*s.scale));
  }
}

void storePointfield(const FieldValues& f, R& record, const std::vector<std::string>* indexNames) {
  storeSliders(f, kPointfieldSliders, record, indexNames);
  // Has to come before the loop below, which goes by the `normalize` values stored here. In the
  // other order a number typed after a menu change would land in the member of the previous
  // choice.
  storeFields<R>(f, record, kBindings);
  record.entity_color_continuous = f.index(kContinuous) == 0 ? 1 : 0;
  for (const Scaled& s : kScaled) {
    const std::string text = f.text(s.field);
    // Only the number that the menu selects is written. With "Scale Size" chosen the text goes to
    // the scale and the maximum keeps its value; with "No Adjust" both keep theirs.
    if (record.*s.normalize == 1) record.*s.max = storedReal(text, record.*s.max, Shown::real2);
    if (record.*s.normalize == 2) record.*s.scale = storedReal(text, record.*s.scale, Shown::real2);
  }
}

// `which` must be 0 to 3, as it indexes the table unchecked. The numbers come from the last fill:
// after 80 is typed over a filled 50, switching to "Scale Size" and back to "Max Size" shows 50
// again.
void pointfieldMenuChosen(FieldValues& f, const PointfieldMemory& memory, int which, int item) {
  const auto i = static_cast<std::size_t>(which);
  f.setText(kScaled[i].field, shownScaled(item, memory.max[i], memory.scale[i]));
}

// Matched by widget name at any depth below the parent. They are handed to `build`, which installs
// them ahead of creating the widgets.
constexpr const char* kFonts[] = {"+*ndistinctlabel.fontList:  ORV_DYNAMIC PlainLabelFont",
                                  "+*to_label100.fontList:  ORV_DYNAMIC BoldLabelFont",
                                  "+*to_label78.fontList:  ORV_DYNAMIC BoldLabelFont",
                                  "+*xSliderName.fontList:  ORV_DYNAMIC PlainLabelFont",
                                  "+*ySliderName.fontList:  ORV_DYNAMIC PlainLabelFont"};

// Describes the whole layout as nodes first, creates it with a single `build`, and then connects
// the toggles. A new plain option needs a node here and a row in `kBindings` under the same name.
MDOptions_form::MDOptions_form(const char* name, Widget parent) : OptionForm(name) {
  using namespace qw::form;
  // A shared minimum width for the leading labels lines up the fields of a column, as long as no
  // label's text needs more.
  constexpr int kLabel = 100;
  constexpr int kSliderLabel = 80;
  // Width of the empty labels that indent a row beneath its heading.
  constexpr int kIndent = 16;
  constexpr int kAxisLabel = 75;
  auto labelled = [](const char* labelName, const char* text, Node widget) {
    return row(std::string(labelName) + "Row",
               {label(labelName, text).min(kLabel, 0), std::move(widget.growing())});
  };
  // The item order is fixed by the code that tests for 1 as the maximum and 2 as the scale. The
  // handler calls `fields()` only when the user picks an item, by which time the form is complete.
  auto scaleMenu = [this](int which, const char* menuName, const char* a, const char* b,
                          const char* c) {
    return optionMenu(
        menuName, {{a, "No Adjust"}, {b, "Max Size"}, {c, "Scale Size"}},
        [this, which](int item) { pointfieldMenuChosen(fields(), memory_, which, item); });
  };
  // The widget names follow no pattern from axis to axis ("to_frame4" but "to_axis2_frame"), so
  // they are listed instead of being made from the number.
  struct AxisNames {
    const char* frame;
    const char* form;
    const char* heading;
    const char* labelLabel;
    const char* colorLabel;
    // In menu order: no adjustment, maximum, scale.
    const char* items[3];
  };
  auto axisRow = [](const char* labelName, const char* text, Node widget) {
    return row(std::string(labelName) + "Row",
               {label(labelName, text).min(kAxisLabel, 0), std::move(widget.growing())});
  };
  // `n` does double duty. It makes the bound names, so 2 gives "to_axis2_label_textfield", and it
  // is the row in `kScaled`, which works because row 0 belongs to the entity size.
  auto axis = [&](int n, const AxisNames& a) {
    const std::string p = fmt::format("to_axis{}_", n);
    return frame(
        a.frame, fmt::format("Axis {}", n),
        column(a.form,
               {axisRow(a.labelLabel, "Axis Label", field(p + "label_textfield", 10)),
                axisRow(a.colorLabel, "Axis Color", colorList(p + "color_textfield", 1, 1)),
                row(fmt::format("axis{}ScaleRow", n),
                    {scaleMenu(n, (p + "max_scale_optionMenu").c_str(), a.items[0], a.items[1],
                               a.items[2]),
                     field(p + "max_scale_textfield", 7),
                     toggle(fmt::format("to_extend_axis{}_toggle", n), "Extend to zero")})}),
        a.heading);
  };
  const SliderWidgets& s = kPointfieldSliders;
  // For the menus the order of the items is what the record keeps: "Cube", "Bar" and "Diamond" are
  // shapes 0, 1 and 2. An item put in between would change the meaning of stored records.
  Node entities = frame(
      "to_frame6", "Entities",
      column("to_form12",
             {labelled("to_entity_shape_label", "Entity Shape",
                       optionMenu("to_entity_shape_optionMenu", {{"to_optionA1", "Cube"},
                                                                 {"to_optionB6", "Bar"},
                                                                 {"to_optionA2", "Diamond"}})),
              label("to_label123", "Entity Label"),
              row("entityLabelRow", {label("to_label1", "Color").min(kLabel, 0),
                                     colorList("to_entity_label_textfield", 1, 1).growing(),
                                     label("to_label_size_label", "Size"),
                                     field("to_entity_label_size_textfield", 6)}),
              label("to_label119", "Entity Colors"),
              labelled("to_label120", "Color list", colorList("to_entity_colors_to_use_textfield")),
              row("colorMappingRow", {label("to_label124", "Color mapping").min(kLabel, 0),
                                      optionMenu(kContinuous, {{"to_optionA20", "Continuous"},
                                                               {"to_optionB8", "Discrete"}}),
                                      field("to_entity_color_mapping_textfield", 10).growing()}),
              toggle("to_entity_color_legend_toggle", "Color Legend On"),
              label("to_label125", "Entity Size"),
              row("sizeRow", {scaleMenu(0, "to_entity_max_scale_optionMenu2", "to_optionA29",
                                        "to_optionA22", "to_optionB10"),
                              field("to_entity_max_scale_textfield", 8)}),
              row("entityLegendsRow", {toggle("to_entity_size_legend_toggle", "Size Legend On"),
                                       toggle("to_entity_legend_on_toggle", "Entity Legend On")})}),
      "to_label122");
  // The toggle for a chosen number of bins has no text of its own; the number field and the "Bins"
  // label after it in the row complete it.
  Node sliders = frame(
      "to_frame5", "Sliders",
      column(
          "to_form11",
          {label("automaticLabel", "Automatic"), label(s.binLabel, "Number of Bins"),
           row("binRow", {label("binSpace", "").min(kIndent, 0), toggle(s.automatic, "Automatic")}),
           row("allDistinctRow", {label("allDistinctSpace", "").min(kIndent, 0),
                                  toggle(s.allDistinct, "All Distinct Values")}),
           row("nBinsRow", {label("nBinsSpace", "").min(kIndent, 0), toggle(s.nDistinct, ""),
                            field(s.nValue, 5), label(s.nLabel, "Bins")}),
           label(s.aggLabel, "Type of Aggregation"),
           row("aggRow", {label("aggSpace", "").min(kIndent, 0), toggle(s.average, "Average"),
                          toggle(s.sum, "Sum")}),
           label("manualLabel", "Manual"),
           row("xSliderRow",
               {label(s.xLabel, "X Slider:").min(kSliderLabel, 0), label(s.xName, "None")}),
           row("ySliderRow",
               {label(s.yLabel, "Y Slider:").min(kSliderLabel, 0), label(s.yName, "None")}),
           separator("to_separator17"), label("to_label135", "Summary"),
           labelled("to_label137", "Color", colorList("to_summary_color_textfield", 1, 1)),
           toggle("to_summary_legend_toggle", "Legend On")}),
      "sliderLabel");
  // The left column takes the spare width, so the message and execute fields widen with the window
  // while the grid and label sizes keep theirs.
  Node other = frame(
      "to_frame7", "Other Options",
      row("to_form13",
          {column(
               "otherLeft",
               {labelled("to_label121", "Message", field("to_message_textfield4", 24)),
                labelled("to_label7", "Execute", field("to_execute_textfield4", 24)),
                labelled("to_label139", "Grid Color", colorList("to_grid_color_textfield1", 1, 1))})
               .growing(),
           column("otherRight",
                  {row("gridRow",
                       {label("to_label143", "Grid X Size"), field("to_grid_x_size_textfield", 6),
                        label("to_label144", "Grid Y Size"), field("to_grid_y_size_textfield", 6),
                        label("to_label145", "Grid Z Size"), field("to_grid_z_size_textfield", 6)}),
                   row("labelsRow", {label("to_label142", "Hide Label Distance"),
                                     field("to_hide_label_distance_textfield", 8),
                                     label("to_label141", "Axis Label Size"),
                                     field("to_axis_label_size_textfield", 6)})})}),
      "to_label138");
  // Menus and colour lists are created in this call, when their nodes are given a parent. Until it
  // returns, nothing may look a widget up by name.
  build(parent,
        column(name, {label("to_label61", heading()),
                      row("mainRow",
                          {entities, sliders,
                           column("axesColumn",
                                  {axis(1, {"to_frame4",
                                            "to_axis1_form",
                                            "to_label126",
                                            "to_label127",
                                            "to_label128",
                                            {"to_optionA26", "to_optionA21", "to_optionB9"}}),
                                   axis(2, {"to_axis2_frame",
                                            "to_axis2_form",
                                            "to_label131",
                                            "to_label130",
                                            "to_label129",
                                            {"to_optionA27", "to_optionA23", "to_optionB11"}}),
                                   axis(3, {"to_axis3_frame",
                                            "to_axis3_form",
                                            "to_label134",
                                            "to_label133",
                                            "to_label132",
                                            {"to_optionA28", "to_optionA24", "to_optionB13"}})})
                               .growing()})
                          .growing(),
                      other}),
        kFonts);
  // Comes after `build` because `onToggle` needs the widgets to exist. Each toggle passes its own
  // name on, so one handler can tell which of them changed.
  connectSliderToggles(s, [this](const char* t) {
    onToggle(t, [this, t] { sliderToggled(fields(), kPointfieldSliders, t); });
  });
}

// The record is borrowed and must outlive the post. `arrayedColumns` has to be set before this
// call, as the dialog's `fill` does, because the sliders are filled from it. A null record leaves
// the widgets as they were and makes `ok` and `apply` store nothing.
void MDOptions_form::set_options(Record* record) {
  options_ = record;
  if (record) fillPointfield(fields(), *record, arrayedColumns, memory_);
}

void MDOptions_form::apply() {
  if (!options_) return;
  options_->Init();
  // Filling again also renews the remembered maximum and scale numbers; otherwise a menu choice
  // after Reset would bring back those from before it.
  set_options(options_);
}

const char* MDOptions_form::helpText() {
  return vd::dialogHelpText(vd::HelpTopic::pointfieldOptions).c_str();
}

void MDOptions_form::ok() {
  // This form refuses no value itself. It may store straight into the record because the dialog
  // has kept a copy: if an option's text proves too long, the dialog puts the copy back and clears
  // `accepted`.
  accepted = true;
  if (options_) storePointfield(fields(), *options_, arrayedColumns);
}

MDTrailOptionsDialog& getTheMDTrailOptionsDialog() {
  // One dialog serves every caller, so the record and the column names have to be set anew before
  // each post. Of the 793x772 asked for, the height is cut to `kMaxFormHeight`, giving the form a
  // minimum of 793x640.
  static MDTrailOptionsDialog dialog("MDTrailOptionsDialog", "mDOptions_form", 793, 772);
  return dialog;
}

}  // namespace optiondialogs
