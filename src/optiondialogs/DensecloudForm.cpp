/*
 * Builds the form for a dense-cloud option record and moves values between its widgets and that
 * record. One table pairs widget names with record members and drives both directions; the
 * continuous/discrete menu is corrected afterwards, because its items run opposite to the stored
 * flag. The form keeps a plain pointer to the caller's record: set_options fills the widgets from
 * it, apply reinitialises it and fills them again, and ok writes the widgets back. The record must
 * therefore outlive its use by the form.
 */
#include "optiondialogs/DensecloudForm.h"

#include "widgets/DialogHelp.h"

namespace optiondialogs {

namespace {

using R = tooloptions::DensecloudOptions;

// In the order the form is filled.
const Binding<R> kBindings[] = {
    {"to_entity_color_mapping_textfield2", Shown::commaless, &R::color_mapping},
    {"to_entity_color_cont_disc_optionMenu3", Shown::menu, &R::color_continuous},
    {"to_summary_color_textfield2", Shown::text, &R::summary_color},
    {"to_hide_label_distance_textfield2", Shown::real2, &R::hide_label_distance},
    {"to_axis_label_size_textfield2", Shown::real2, &R::axis_label_size},
    {"to_grid_color_textfield2", Shown::text, &R::grid_color},
    {"to_grid_x_size_textfield2", Shown::real2, &R::grid_x_size},
    {"to_grid_y_size_textfield2", Shown::real2, &R::grid_y_size},
    {"to_grid_z_size_textfield2", Shown::real2, &R::grid_z_size},
    {"to_entity_shape_optionMenu2", Shown::menu, &R::shape},
    {"to_entity_colors_to_use_textfield2", Shown::text, &R::color_list},
};

constexpr const char* kContinuous = "to_entity_color_cont_disc_optionMenu3";

}  // namespace

void fillDensecloud(FieldValues& fields, const R& record) {
  // The table copies the raw flag into the menu, so a continuous record (1) briefly selects item
  // 1, "Discrete". The setIndex below must come after this call to turn that into item 0.
  fillFields<R>(fields, record, kBindings);
  // The menu's first item is "Continuous".
  fields.setIndex(kContinuous, record.color_continuous ? 0 : 1);
}

void storeDensecloud(const FieldValues& fields, R& record) {
  storeFields<R>(fields, record, kBindings);
  // Replaces the raw item index that storeFields has just put here: item 0 ("Continuous") becomes
  // 1 and any other item becomes 0. Run before storeFields, this line would be overwritten and the
  // flag stored inverted.
  record.color_continuous = fields.index(kContinuous) == 0 ? 1 : 0;
  // No table row covers this member, so it is set whatever value the record came in with.
  record.summary_legend_on = 1;
}

DensecloudOptions_form::DensecloudOptions_form(const char* name, Widget parent) : OptionForm(name) {
  using namespace qw::form;
  // Names the row after its field, so each of the five number rows gets its own name.
  auto number = [](const char* labelName, const char* text, const char* fieldName) {
    return row(std::string(fieldName) + "Row", {label(labelName, text), field(fieldName, 7)});
  };
  // Widgets are matched to record members by name alone, so a field or menu renamed here must be
  // renamed in kBindings too. The splat shape is stored as its item index ("Constant" 0, "Linear"
  // 1, "Gaussian" 2), so reordering those items would change what existing records mean.
  build(parent,
        column(
            name,
            {label("to_label92", heading()),
             frame("to_frame11", "Colors",
                   column(
                       "to_form4",
                       {row("colorListRow",
                            {label("to_label106", "Color list").min(110, 0),
                             colorList("to_entity_colors_to_use_textfield2").growing()}),
                        row("colorMappingRow",
                            {label("to_label104", "Color mapping").min(110, 0),
                             optionMenu(
                                 "to_entity_color_cont_disc_optionMenu3",
                                 {{"to_optionA47", "Continuous"}, {"to_optionB53", "Discrete"}}),
                             field("to_entity_color_mapping_textfield2", 18).growing()}),
                        row("shapeRow", {label("to_entity_shape_label2", "Splat Shape").min(110, 0),
                                         optionMenu("to_entity_shape_optionMenu2",
                                                    {{"to_optionA48", "Constant"},
                                                     {"to_optionB54", "Linear"},
                                                     {"to_optionB7", "Gaussian"},
                                                     {"to_optionB14", "Texture"},
                                                     {"to_optionB15", "Sphere"}})})}),
                   "to_label107"),
             frame("to_frame10", "Summary",
                   column("to_form5",
                          {row("summaryRow",
                               {label("to_label118", "Color").min(110, 0),
                                colorList("to_summary_color_textfield2", 1, 1).growing()})}),
                   "to_label136"),
             frame("to_frame9", "Other Options",
                   column("to_form1",
                          {row("labelRow", {number("to_label149", "Hide Label Distance",
                                                   "to_hide_label_distance_textfield2"),
                                            number("to_label150", "Axis Label Size",
                                                   "to_axis_label_size_textfield2")}),
                           row("gridRow",
                               {number("to_label148", "Grid X Size", "to_grid_x_size_textfield2"),
                                number("to_label147", "Grid Y Size", "to_grid_y_size_textfield2"),
                                number("to_label146", "Grid Z Size", "to_grid_z_size_textfield2")}),
                           row("gridColorRow",
                               {label("to_label5", "Grid Color").min(110, 0),
                                colorList("to_grid_color_textfield2", 1, 1).growing()})}),
                   "to_label151")
                 .growing()}));
}

void DensecloudOptions_form::set_options(Record* record) {
  options_ = record;
  // With a null record the widgets keep what they last showed, and apply and ok then leave every
  // record alone.
  if (record) fillDensecloud(fields(), *record);
}

void DensecloudOptions_form::apply() {
  if (!options_) return;
  // Changes the caller's record at once, without waiting for ok; the refill that follows replaces
  // whatever was typed but not yet stored.
  options_->Init();
  set_options(options_);
}

const char* DensecloudOptions_form::helpText() {
  return vd::dialogHelpText(vd::HelpTopic::densecloudOptions).c_str();
}

void DensecloudOptions_form::ok() {
  // Set even when there is no record to store into, so acceptance does not depend on set_options
  // having been given one.
  accepted = true;
  if (options_) storeDensecloud(fields(), *options_);
}

DensecloudOptionsDialog& getTheDensecloudOptionsDialog() {
  // Constructed on the first call and shared by all later ones, so the form inside remembers one
  // record at a time.
  static DensecloudOptionsDialog dialog("DensecloudOptionsDialog", "densecloudOptions_form", 495,
                                        489);
  return dialog;
}

}  // namespace optiondialogs
