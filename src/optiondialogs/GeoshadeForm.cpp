/*
 * Builds the form for one GeoshadeOptions record and moves values between that record and the
 * widgets. The constructor gives the widgets names, and the table of bindings, the slider names
 * and the font lines refer to them by those same names, so a rename must be made in each place.
 * set_options remembers the record and fills the fields from it, ok writes the fields back, and
 * apply resets the record and fills again. The two Find File callbacks change just the text of
 * their field, so a chosen path reaches the record when ok runs.
 */
#include "optiondialogs/GeoshadeForm.h"

#include "platform/qwframe/App.h"
#include "platform/qwframe/Resources.h"
#include "widgets/DialogHelp.h"
#include "widgets/OpenDialogs.h"

namespace optiondialogs {

namespace {

using R = tooloptions::GeoshadeOptions;

// One row ties a widget name to a record member and the form its value is shown in. fillFields and
// storeFields both walk this table, so a plain field needs one row here and a widget of that name
// in the constructor. The choice of mapping and its text are left out because they depend on each
// other; fillGeoshade and storeGeoshade handle them by hand.
const Binding<R> kBindings[] = {
    {"geoshadeOptions_geoFile_entities_textfield", Shown::text, &R::geo_entities_file},
    {"geoshadeOptions_geoFile_outlines_textfield", Shown::text, &R::geo_outlines_file},
    {"geoshadeOptions_height_legend_toggle", Shown::toggle, &R::legend_on},
    {"geoshadeOptions_height_scale_textfield", Shown::real2, &R::scale_heights_value},
    {"geoshadeOptions_color_colorList", Shown::text, &R::colors},
    {"geoshadeOptions_color_legend_toggle", Shown::toggle, &R::colors_legend_on},
    {"geoshadeOptions_color_normalize_toggle", Shown::toggle, &R::colors_normalize_on},
    {"geoshadeOptions_misc_message_textfield", Shown::text, &R::message},
    {"geoshadeOptions_misc_execute_textfield", Shown::text, &R::execute},
    {"geoshadeOptions_misc_title_textfield", Shown::text, &R::title},
};

// The constructor, the fill and the store share these two names, so the three cannot drift apart.
constexpr const char* kMappingMenu = "geoshadeOptions_mapping_optionMenu";
constexpr const char* kMapping = "geoshadeOptions_color_mapping_textfield";

}  // namespace

// The names are matched to the members of SliderWidgets by position, so their order must follow
// its declaration. The extern declaration in the header is what lets other sources link to this
// const object.
const SliderWidgets kGeoshadeSliders{"binningLabel",
                                     "automaticToggle1",
                                     "allDistinctValuesToggle",
                                     "nBinsToggle",
                                     "nBinsTextField",
                                     "nBinsLabel",
                                     "agLabel1",
                                     "averageToggle1",
                                     "sumToggle1",
                                     "geoshadeOptions_slider_x_label",
                                     "xSliderLabel2",
                                     "geoshadeOptions_slider_y_label",
                                     "ySliderLabel2"};

// The menu follows colors_continuous alone: a nonzero flag picks item 0 and the continuous text,
// zero picks item 1 and the discrete text. A record with both flags at 0 is thus shown as
// discrete, and storing it unchanged sets colors_discrete to 1.
void fillGeoshade(FieldValues& f, R& record, const std::vector<std::string>* indexNames) {
  fillFields<R>(f, record, kBindings);
  f.setIndex(kMappingMenu, record.colors_continuous ? 0 : 1);
  f.setText(kMapping, record.colors_continuous ? record.colors_continuous_mapping
                                               : record.colors_discrete_mapping);
  fillSliders(f, kGeoshadeSliders, record, record, 3, indexNames);
}

// The inverse of fillGeoshade, with the record's two flags rebuilt from the menu.
void storeGeoshade(const FieldValues& f, R& record, const std::vector<std::string>* indexNames) {
  storeFields<R>(f, record, kBindings);
  const int item = f.index(kMappingMenu);
  // Item 0 gives the flags 1 and 0, item 1 gives 0 and 1, and any other index clears both.
  record.colors_continuous = item == 0 ? 1 : 0;
  record.colors_discrete = item == 1 ? 1 : 0;
  record.colors_continuous_mapping = decommafy(f.text(kMapping));
  // The mapping that was not on view is overwritten too. With "2 9" as the continuous text and "1
  // 5" as the discrete one, a continuous record shows "2 9", and storing it leaves the same text
  // in both members.
  record.colors_discrete_mapping = record.colors_continuous_mapping;
  storeSliders(f, kGeoshadeSliders, record, indexNames);
}

std::optional<std::string> findFileDirectory(const std::string& field,
                                             const std::string& resource) {
  // The field wins over the resource whenever it holds text. "/maps/us.hierarchy" gives "/maps",
  // "us.hierarchy" gives ".", and "/us.hierarchy" gives "/", a case of its own because cutting at
  // position 0 would leave an empty string.
  if (!field.empty()) {
    const std::size_t slash = field.rfind('/');
    if (slash == std::string::npos) return std::string(".");
    return slash == 0 ? std::string("/") : field.substr(0, slash);
  }
  if (!resource.empty()) return resource;
  return std::nullopt;
}

// Each line names a label that the constructor makes, including those whose names come from
// kGeoshadeSliders. A label renamed there needs its line changed here, or the line no longer
// matches a widget.
constexpr const char* kFonts[] = {
    "+*agLabel1.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*automaticSliderLabel.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*binningLabel.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*manualLabel1.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_color_colorList_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_color_mapping_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_geoFile_entities_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_geoFile_outlines_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_height_scale_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_misc_execute_label1.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_misc_message_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_misc_title_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_slider_x_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*geoshadeOptions_slider_y_label.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*nBinsLabel.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*xSliderLabel2.fontList:  ORV_DYNAMIC PlainLabelFont",
    "+*ySliderLabel2.fontList:  ORV_DYNAMIC PlainLabelFont"};

// Composes the whole tree of nodes first and hands it to build in one call, together with the font
// lines. The slider toggles are connected after that.
GeoshadeOptions_form::GeoshadeOptions_form(const char* name, Widget parent) : OptionForm(name) {
  using namespace qw::form;
  constexpr int kLabel = 90;
  // Makes the common row of a label and a field that takes the spare width. The row's name is
  // derived from the label's, so "geoshadeOptions_height_scale_label" sits in
  // "geoshadeOptions_height_scale_labelRow". The shared minimum of kLabel lines up the fields of
  // successive rows.
  auto labelled = [](const char* labelName, const char* text, Node widget) {
    return row(std::string(labelName) + "Row",
               {label(labelName, text).min(kLabel, 0), std::move(widget.growing())});
  };
  // An alias for the constructor's own use; the toggle callback below names the global instead,
  // since it runs after this reference has gone out of scope.
  const SliderWidgets& s = kGeoshadeSliders;
  // Two columns, so that the dialog fits a common screen: the map's files, heights and colours
  // on the left, the sliders and the texts on the right.
  Node geography = frame(
      "geoshadeOptions_geoFile_frame", "Geography",
      column("geoshadeOptions_geoFile_form",
             {row("entitiesRow",
                  {label("geoshadeOptions_geoFile_entities_label", "Entities File").min(kLabel, 0),
                   field("geoshadeOptions_geoFile_entities_textfield", 20).growing(),
                   button("geoshadeOptions_geoFile_entities_find_button", "Find File", this,
                          &GeoshadeOptions_form::find_entities_file_callback)}),
              row("outlinesRow",
                  {label("geoshadeOptions_geoFile_outlines_label", "Outlines File").min(kLabel, 0),
                   field("geoshadeOptions_geoFile_outlines_textfield", 20).growing(),
                   button("geoshadeOptions_geoFile_outlines_find_button", "Find File", this,
                          &GeoshadeOptions_form::find_outlines_file_callback)})}),
      "geoshadeOptions_geoFile_label");
  Node height = frame("geoshadeOptions_height_frame", "Height",
                      column("geoshadeOptions_height_form",
                             {labelled("geoshadeOptions_height_scale_label", "Scale",
                                       field("geoshadeOptions_height_scale_textfield", 8)),
                              toggle("geoshadeOptions_height_legend_toggle", "Legend On")}),
                      "geoshadeOptions_height_label");
  // The order of the menu's entries matters: Continuous must stay item 0 and Discrete item 1, as
  // fillGeoshade and storeGeoshade work with the index and not with the entry's name.
  Node color =
      frame("geoshadeOptions_color_frame", "Color",
            column("geoshadeOptions_color_form",
                   {labelled("geoshadeOptions_color_colorList_label", "Color List",
                             colorList("geoshadeOptions_color_colorList")),
                    row("mappingRow",
                        {label("geoshadeOptions_color_mapping_label", "Mapping").min(kLabel, 0),
                         optionMenu(kMappingMenu, {{"color_mapping_optionA", "Continuous"},
                                                   {"color_mapping_optionB", "Discrete"}}),
                         field(kMapping, 12).growing()}),
                    row("colorToggles",
                        {toggle("geoshadeOptions_color_legend_toggle", "Legend On"),
                         toggle("geoshadeOptions_color_normalize_toggle", "Normalize On")})}),
            "geoshadeOptions_color_label");
  // The labels here get a minimum of kLabel + 50, that is 140, as their texts are longer. The two
  // labels with empty text only take up that space, so that their toggles stand under the
  // Automatic one.
  Node sliders = frame(
      "geoshadeOptions_slider_frame", "Sliders",
      column(
          "geoshadeOptions_slider_form",
          {label("automaticSliderLabel", "Automatic"),
           row("binRow", {label(s.binLabel, "Number of Bin").min(kLabel + 50, 0),
                          toggle(s.automatic, "Automatic")}),
           row("allDistinctRow", {label("allDistinctSpace", "").min(kLabel + 50, 0),
                                  toggle(s.allDistinct, "All Distinct Values")}),
           row("nBinsRow", {label("nBinsSpace", "").min(kLabel + 50, 0), toggle(s.nDistinct, ""),
                            field(s.nValue, 5), label(s.nLabel, "Bins")}),
           row("aggRow", {label(s.aggLabel, "Type of Aggregation").min(kLabel + 50, 0),
                          toggle(s.average, "Average"), toggle(s.sum, "Sum")}),
           label("manualLabel1", "Manual"),
           row("xRow", {label(s.xLabel, "X Slider:").min(kLabel + 50, 0), label(s.xName, "None")}),
           row("yRow",
               {label(s.yLabel, "Y Slider:").min(kLabel + 50, 0), label(s.yName, "None")})}),
      "geoshadeOptions_slider_label");
  Node misc = frame("geoshadeOptions_misc_frame", "",
                    column("geoshadeOptions_misc_form",
                           {labelled("geoshadeOptions_misc_execute_label1", "Execute",
                                     field("geoshadeOptions_misc_execute_textfield", 20)),
                            labelled("geoshadeOptions_misc_title_label", "Title",
                                     field("geoshadeOptions_misc_title_textfield", 20)),
                            labelled("geoshadeOptions_misc_message_label", "Message",
                                     field("geoshadeOptions_misc_message_textfield", 20))}));
  build(parent,
        column(name, {label("geoshadeOptions_label", heading()),
                      row("geoshadeOptions_columns",
                          {column("geoshadeOptions_left", {geography, height, color}),
                           column("geoshadeOptions_right", {sliders, misc}).growing()})
                          .growing()}),
        kFonts);
  connectSliderToggles(s, [this](const char* t) {
    // The inner callback keeps t as a pointer, not a copy, so the name it points at must last as
    // long as the callback does.
    onToggle(t, [this, t] { sliderToggled(fields(), kGeoshadeSliders, t); });
  });
}

// A null record detaches the form: the fields keep their last contents, and apply and ok then
// leave all records alone.
void GeoshadeOptions_form::set_options(Record* record) {
  options_ = record;
  if (record) fillGeoshade(fields(), *record, arrayedColumns);
}

// Resets the record itself through Init, not just the widgets, and then shows the result. The
// reset therefore stands even if ok is not run afterwards.
void GeoshadeOptions_form::apply() {
  if (!options_) return;
  options_->Init();
  set_options(options_);
}

const char* GeoshadeOptions_form::helpText() {
  return vd::dialogHelpText(vd::HelpTopic::geoshadeOptions).c_str();
}

// The form counts as accepted even without a record; only the store depends on one.
void GeoshadeOptions_form::ok() {
  accepted = true;
  if (options_) storeGeoshade(fields(), *options_, arrayedColumns);
}

// The dialog is made on first use and kept by the caller's pointer, so later calls for the same
// field reuse it. The start directory is worked out anew at each call from the field's present
// text, and when there is none the dialog's own is left as it is. The field changes only if the
// dialog returns 1 and has a selected path; otherwise its old text stays.
void GeoshadeOptions_form::findFile(const char* field,
                                    std::unique_ptr<QwFileSelectionDialog>& dialog) {
  if (!dialog) dialog = std::make_unique<QwFileSelectionDialog>(theApplication->name());
  const std::string resource = QwGetResource("geoshadeGfxPath", "GeoshadeGfxPath").value_or("");
  if (auto directory = findFileDirectory(fields().text(field), resource))
    dialog->setDirectory(*directory);
  dialog->setFilterPattern("*.hierarchy");
  if (postDialog(dialog.get(), DT_FILE_SELECTION, nullptr, 0, "") == 1 && dialog->selectedPath())
    fields().setText(field, *dialog->selectedPath());
}

// Each button has a dialog of its own, so a directory or selection left in one does not carry over
// to the other.
void GeoshadeOptions_form::find_entities_file_callback() {
  findFile("geoshadeOptions_geoFile_entities_textfield", entitiesDialog_);
}

void GeoshadeOptions_form::find_outlines_file_callback() {
  findFile("geoshadeOptions_geoFile_outlines_textfield", outlinesDialog_);
}

// The dialog is constructed at the first call, and later calls return the same object.
GeoshadeOptionsDialog& getTheGeoshadeOptionsDialog() {
  static GeoshadeOptionsDialog dialog("GeoshadeOptionsDialog", "geoshadeOptions_form", 477, 702);
  return dialog;
}

}  // namespace optiondialogs
