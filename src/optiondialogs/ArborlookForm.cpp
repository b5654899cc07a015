/*
 * Lays out the options form, copies values between its widgets and an ArborlookOptions record, and
 * keeps dependent toggles consistent. Widgets are addressed by name throughout, so the names in
 * the tables, in the handlers and in the constructor's layout have to agree. Filling and storing
 * both walk one binding table, then treat separately the few widgets that do not match a single
 * record member. `set_options` remembers the record and fills the widgets, clicks pass through
 * `arborlookToggled`, and `ok` writes the widgets back.
 */
#include "optiondialogs/ArborlookForm.h"

#include <string_view>

#include "widgets/DialogHelp.h"

namespace optiondialogs {

namespace {

using R = tooloptions::ArborlookOptions;

// Each row ties a widget name to a record member and to the way its value is shown. The fill and
// the store both use the table, so a new row works in both directions at once. Trailing digits, as
// in `to_disks_normalize_all_toggle1`, are part of the name and must match the layout. The
// kind-of-mapping menus, the sort menu and the normalize-with-bars toggle have no row, because
// each needs a conversion.
const Binding<R> kBindings[] = {
    {"to_bars_normalize_all_toggle", Shown::toggle, &R::bars_normalize_all},
    {"to_bars_normalize_levels_toggle", Shown::toggle, &R::bars_normalize_levels},
    {"to_bases_normalize_all_toggle", Shown::toggle, &R::bases_normalize_all},
    {"to_bases_normalize_levels_toggle", Shown::toggle, &R::bases_normalize_levels},
    {"to_disks_normalize_all_toggle1", Shown::toggle, &R::disks_normalize_all},
    {"to_disks_normalize_levels_toggle1", Shown::toggle, &R::disks_normalize_levels},
    {"to_bar_h_aggregate_optionMenu", Shown::menu, &R::bars_height_aggr},
    {"to_base_h_aggregate_optionMenu", Shown::menu, &R::bases_height_aggr},
    {"to_disk_h_aggregate_optionMenu", Shown::menu, &R::disks_height_aggr},
    {"to_bar_c_aggregate_optionMenu", Shown::menu, &R::bars_color_aggr},
    {"to_base_c_aggregate_optionMenu", Shown::menu, &R::bases_color_aggr},
    {"to_disk_c_aggregate_optionMenu", Shown::menu, &R::disks_color_aggr},
    {"to_bars_filter_textfield", Shown::real2, &R::bars_filter_shortest},
    {"to_bars_filter_toggle", Shown::toggle, &R::bars_filter_shortest_on},
    {"to_bars_max_height_textfield", Shown::real2, &R::bars_max_height},
    {"to_bases_max_height_textfield", Shown::real2, &R::bases_max_height},
    {"to_bars_colors_to_use_textfield", Shown::text, &R::bars_colors},
    {"to_bars_color_mapping_textfield", Shown::commaless, &R::bars_mapping},
    {"to_bases_colors_to_use_textfield", Shown::text, &R::bases_colors},
    {"to_bases_color_mapping_textfield", Shown::commaless, &R::bases_mapping},
    {"to_disks_colors_to_use_textfield", Shown::text, &R::disks_colors},
    {"to_disks_color_mapping_textfield", Shown::commaless, &R::disks_mapping},
    {"to_num_rows_cols_textfield", Shown::integer, &R::num_rows_cols},
    {"to_fix_columns_toggle", Shown::toggle, &R::fix_cols},
    {"to_fix_rows_toggle", Shown::toggle, &R::fix_rows},
    {"to_bar_height_legendToggle", Shown::toggle, &R::bar_height_legend},
    {"to_base_height_legendToggle", Shown::toggle, &R::base_height_legend},
    {"to_disk_height_legendToggle", Shown::toggle, &R::disk_height_legend},
    {"to_bar_color_legendToggle", Shown::toggle, &R::bar_color_legend},
    {"to_base_color_legendToggle", Shown::toggle, &R::base_color_legend},
    {"to_disk_color_legendToggle", Shown::toggle, &R::disk_color_legend},
    {"to_message_textfield", Shown::text, &R::message},
    {"to_execute_textfield", Shown::text, &R::execute},
    {"to_base_execute_textfield", Shown::text, &R::base_execute},
    {"to_ground_color_textfield", Shown::text, &R::ground_color},
    {"to_sky_color_textfield", Shown::text, &R::sky_color},
    {"to_arborlook_base_label_color_textfield", Shown::text, &R::base_label_color},
    {"to_arborlook_bar_label_color_textfield", Shown::text, &R::bar_label_color},
    {"to_arborlook_line_color_textfield", Shown::text, &R::line_color},
    {"to_sort_by_key_toggle", Shown::toggle, &R::sort_by_key},
    {"to_color_by_key_toggle", Shown::toggle, &R::color_by_key},
};

/// The kind-of-mapping menus: continuous is item 0, discrete item 1.
struct Kind {
  const char* menu;
  // The record keeps two separate flags for what the form shows as one menu, so it can hold
  // neither or both; the fill has to settle those cases.
  std::uint8_t R::*continuous;
  std::uint8_t R::*discrete;
};
constexpr Kind kKinds[] = {
    {"to_bars_color_cont_disc_optionMenu2", &R::bars_continuous, &R::bars_discrete},
    {"to_bases_color_cont_disc_optionMenu3", &R::bases_continuous, &R::bases_discrete},
    {"to_disks_color_cont_disc_optionMenu4", &R::disks_continuous, &R::disks_discrete},
};

// This toggle has no member of its own in the record. It stands for the state in which both disk
// normalisation flags are clear, and is worked out from them on every fill.
constexpr const char* kLikeBars = "to_disks_normalize_like_bars_toggle";
constexpr const char* kSortMenu = "to_sort_order_optionMenu";

// The toggles whose clicks must run `arborlookToggled`; the constructor hooks up exactly these. A
// toggle given a rule in that function but left out here would never trigger it. The legend and
// by-key toggles depend on nothing else, so they are absent.
constexpr const char* kToggles[] = {"to_bars_filter_toggle",
                                    "to_bars_normalize_all_toggle",
                                    "to_bars_normalize_levels_toggle",
                                    "to_bases_normalize_all_toggle",
                                    "to_bases_normalize_levels_toggle",
                                    "to_disks_normalize_all_toggle1",
                                    "to_disks_normalize_levels_toggle1",
                                    kLikeBars,
                                    "to_fix_rows_toggle",
                                    "to_fix_columns_toggle"};

}  // namespace

// The span views an array with static storage, so callers may keep it.
std::span<const char* const> arborlookToggles() { return kToggles; }

// Runs the bindings first, then sets what they cannot express. The record is only read.
void fillArborlook(FieldValues& f, const R& record) {
  fillFields<R>(f, record, kBindings);
  // With both disk flags 0 this toggle is set; with either one nonzero it is clear. That gives the
  // three disk toggles a selected member even when the record names none.
  f.setState(kLikeBars, !record.disks_normalize_all && !record.disks_normalize_levels);
  // Matches the field's sensitivity to the stored flag, as `arborlookToggled` does after a click,
  // so the form opens in the right state.
  f.setSensitive("to_bars_filter_textfield", record.bars_filter_shortest_on != 0);
  for (const Kind& k : kKinds) {
    // Neither flag keeps the menu as it was; both show "Continuous".
    if (record.*k.discrete) f.setIndex(k.menu, 1);
    // Has to come after the discrete test: the later `setIndex` wins when both flags are set, and
    // swapping the two lines would show "Discrete" instead.
    if (record.*k.continuous) f.setIndex(k.menu, 0);
  }
  // Any nonzero value selects "Ascending", the first item of the menu.
  f.setIndex(kSortMenu, record.sort_ascending ? 0 : 1);
}

// Stores the bound members, then turns the menus back into flags. The normalize-with-bars choice
// needs no step of its own: choosing it clears the other two disk toggles, and those are bound.
void storeArborlook(const FieldValues& f, R& record) {
  storeFields<R>(f, record, kBindings);
  for (const Kind& k : kKinds) {
    // Item 0 stores continuous 1 and discrete 0, item 1 stores 0 and 1, and any other index clears
    // both. At most one flag is therefore set after a store, even if the record came in with both.
    const int item = f.index(k.menu);
    record.*k.continuous = item == 0 ? 1 : 0;
    record.*k.discrete = item == 1 ? 1 : 0;
  }
  // Only item 0 counts as ascending; every other index is stored as 0.
  record.sort_ascending = f.index(kSortMenu) == 0 ? 1 : 0;
}

// Expects to be called after the named toggle has changed, and adjusts the widgets that depend on
// it. The name is compared by its characters, not by its address, so any string with the same text
// works. A name without a rule changes nothing.
void arborlookToggled(FieldValues& f, const char* toggle) {
  const std::string_view t = toggle;
  // Clears the partner of whichever toggle was clicked. Switching a toggle off also clears its
  // partner, so a pair may end with both off but a click never leaves both on.
  auto pair = [&](const char* a, const char* b) {
    if (t == a) f.setState(b, false);
    if (t == b) f.setState(a, false);
  };
  // Reads the toggle's new state: the percentage can be edited only while the filter is on.
  if (t == "to_bars_filter_toggle")
    f.setSensitive("to_bars_filter_textfield", f.state("to_bars_filter_toggle"));
  pair("to_bars_normalize_all_toggle", "to_bars_normalize_levels_toggle");
  pair("to_bases_normalize_all_toggle", "to_bases_normalize_levels_toggle");
  // Rows and columns cannot both be fixed, because one number field serves whichever is chosen.
  pair("to_fix_rows_toggle", "to_fix_columns_toggle");
  // The disks have exactly one of three: the one clicked stays set.
  const char* disks[] = {"to_disks_normalize_all_toggle1", "to_disks_normalize_levels_toggle1",
                         kLikeBars};
  // Writes all three states from the clicked name and ignores the toggle's own new state. Clicking
  // the one already set would switch it off, and this sets it again. With "levels" set, a click on
  // normalize-with-bars leaves all off, levels off and normalize-with-bars on.
  for (const char* d : disks)
    if (t == d)
      for (const char* other : disks) f.setState(other, other == d);
}

// Refers to the heading label by its widget name, so renaming `to_label17` in the layout would
// detach this font from it.
constexpr const char* kFonts[] = {"+*to_label17.fontList:  ORV_DYNAMIC ExtraLargeBoldLabelFont"};

// Composes three framed groups as nodes, hands the finished tree to `build`, and then attaches the
// toggle actions.
ArborlookOptions_form::ArborlookOptions_form(const char* name, Widget parent) : OptionForm(name) {
  using namespace qw::form;
  // Every grid line is a separate row, so the columns line up only because all rows share these
  // widths: 140 for the label and 130 for each of three cells, 530 before any spacing.
  constexpr int kCell = 130;
  constexpr int kRowLabel = 140;
  constexpr int kSideLabel = 115;
  // Builds the height and colour aggregate menus, so all six offer the same items in the same
  // order.
  auto aggregation = [this](const char* menuName) {
    return optionMenu(menuName, {{"sumItem", "Sum"},
                                 {"averageItem", "Average"},
                                 {"maxItem", "Max"},
                                 {"minItem", "Min"},
                                 {"anyItem", "Any"},
                                 {"countItem", "Count"}})
        .min(kCell, 0);
  };
  // The order of the items matters: the fill and the store take "Continuous" as index 0 and
  // "Discrete" as index 1.
  auto kind = [this](const char* menuName) {
    return optionMenu(menuName, {{"continuousItem", "Continuous"}, {"discreteItem", "Discrete"}})
        .min(kCell, 0);
  };
  // `blank` captures this counter by reference, so each empty cell gets a name of its own: blank0,
  // blank1 and so on.
  int blanks = 0;
  auto blank = [&] { return label("blank" + std::to_string(blanks++), "").min(kCell, 0); };
  // Makes one grid line and names it after its label, for example `to_label19Row`. The cells
  // arrive by value and are moved into the row. A column with no setting still needs a `blank()`
  // to hold its place.
  auto gridRow = [&](const char* rowLabel, const char* text, Node bars, Node bases, Node disks) {
    return row(std::string(rowLabel) + "Row",
               {label(rowLabel, text).min(kRowLabel, 0), std::move(bars.min(kCell, 0)),
                std::move(bases.min(kCell, 0)), std::move(disks.min(kCell, 0))});
  };
  // Makes a line of the side groups: the label has a fixed minimum width and the widget takes the
  // remaining room.
  auto labelled = [&](const char* labelName, const char* text, Node widget) {
    return row(std::string(labelName) + "Row",
               {label(labelName, text).min(kSideLabel, 0), std::move(widget.growing())});
  };
  // The disks have no height field and only the bars have a filter, so blanks fill those cells.
  // The binding table has no rows for them either.
  Node grid = frame(
      "to_frame13", "Bars, Node Bases and Disks",
      column(
          "to_form15",
          {row("headings", {label("to_label158", "Heights").min(kRowLabel, 0),
                            label("to_label32", "Bars").min(kCell, 0),
                            label("to_label33", "Node Bases").min(kCell, 0),
                            label("to_label26", "Disks").min(kCell, 0)}),
           // The last cell of this row is wider than a cell: it takes the room it needs.
           row("to_label18Row", {label("to_label18", "Normalize").min(kRowLabel, 0), blank(),
                                 blank(), toggle(kLikeBars, "normalize with bars")}),
           gridRow("to_label19", "Across each level", toggle("to_bars_normalize_levels_toggle", ""),
                   toggle("to_bases_normalize_levels_toggle", ""),
                   toggle("to_disks_normalize_levels_toggle1", "")),
           gridRow("to_label20", "Across all levels", toggle("to_bars_normalize_all_toggle", ""),
                   toggle("to_bases_normalize_all_toggle", ""),
                   toggle("to_disks_normalize_all_toggle1", "")),
           gridRow("to_label21", "Max/Scale heights", field("to_bars_max_height_textfield", 8),
                   field("to_bases_max_height_textfield", 8), blank()),
           gridRow(
               "to_label27", "Filter out % shortest",
               row("filterCell", {toggle("to_bars_filter_toggle", ""),
                                  field("to_bars_filter_textfield", 6), label("to_label35", "%")}),
               blank(), blank()),
           gridRow("to_label116", "Height Aggregation",
                   aggregation("to_bar_h_aggregate_optionMenu"),
                   aggregation("to_base_h_aggregate_optionMenu"),
                   aggregation("to_disk_h_aggregate_optionMenu")),
           gridRow("to_label170", "Use Legend", toggle("to_bar_height_legendToggle", ""),
                   toggle("to_base_height_legendToggle", ""),
                   toggle("to_disk_height_legendToggle", "")),
           separator("to_separator1"), label("to_label28", "Colors"),
           gridRow("to_label29", "Color list to use", colorList("to_bars_colors_to_use_textfield"),
                   colorList("to_bases_colors_to_use_textfield"),
                   colorList("to_disks_colors_to_use_textfield")),
           gridRow("to_label30", "Kind of mapping", kind("to_bars_color_cont_disc_optionMenu2"),
                   kind("to_bases_color_cont_disc_optionMenu3"),
                   kind("to_disks_color_cont_disc_optionMenu4")),
           gridRow("to_label31", "Color mapping", field("to_bars_color_mapping_textfield", 12),
                   field("to_bases_color_mapping_textfield", 12),
                   field("to_disks_color_mapping_textfield", 12)),
           gridRow("to_label117", "Color Aggregation", aggregation("to_bar_c_aggregate_optionMenu"),
                   aggregation("to_base_c_aggregate_optionMenu"),
                   aggregation("to_disk_c_aggregate_optionMenu")),
           gridRow("to_label172", "Use Legend", toggle("to_bar_color_legendToggle", ""),
                   toggle("to_base_color_legendToggle", ""),
                   toggle("to_disk_color_legendToggle", "")),
           toggle("to_color_by_key_toggle", "Color by Key")}));
  // The two toggles look independent here; `arborlookToggled` is what makes them exclude each
  // other.
  Node fixed = frame(
      "to_frame15", "Fixed Rows and Columns",
      column("to_form14",
             {row("fixRow", {label("to_label34", "Make fixed:").min(kSideLabel, 0),
                             column("fixColumn", {toggle("to_fix_rows_toggle", "rows"),
                                                  toggle("to_fix_columns_toggle", "columns")})}),
              row("numRow", {label("to_label75", "as the number of bar:"),
                             field("to_num_rows_cols_textfield", 6)})}));
  // The base execute line is written out by hand because its label is stacked in two parts, which
  // `labelled` cannot do.
  Node general = frame(
      "to_frame16", "General",
      column("to_form16",
             {labelled("to_label37", "Message", field("to_message_textfield", 18)),
              labelled("to_label6", "Execute", field("to_execute_textfield", 18)),
              row("baseExecuteRow", {column("baseExecuteLabels", {label("to_label8", "Base"),
                                                                  label("to_label9", "Execute")})
                                         .min(kSideLabel, 0),
                                     field("to_base_execute_textfield", 18).growing()}),
              labelled("to_label38", "Sky Color", colorList("to_sky_color_textfield", 1, 2)),
              labelled("to_label39", "Ground Color", colorList("to_ground_color_textfield", 1, 2)),
              labelled("to_label2", "Base Label Color",
                       colorList("to_arborlook_base_label_color_textfield", 1, 1)),
              labelled("to_label3", "Bar Label Color",
                       colorList("to_arborlook_bar_label_color_textfield", 1, 1)),
              labelled("to_label4", "Line Color",
                       colorList("to_arborlook_line_color_textfield", 1, 1)),
              row("sortRow", {label("to_label12", "Sort Order").min(kSideLabel, 0),
                              optionMenu(kSortMenu, {{"ascendingItem", "Ascending"},
                                                     {"descendingItem", "Descending"}})}),
              toggle("to_sort_by_key_toggle", "Sort by key")}));
  // The grid on the left and the other groups beside it fit a common screen whole, so the
  // form needs no scrolled window.
  build(parent,
        column(name, {label("to_label17", heading()),
                      row("arborlookOptions_form1",
                          {grid, column("arborlookOptions_side", {fixed, general}).growing()})
                          .growing()}),
        kFonts);
  // The pointer `t` is captured by value and refers to a string literal, so it stays valid after
  // the loop. The action also holds `this`, so the form must outlive its widgets' callbacks.
  for (const char* t : kToggles) onToggle(t, [this, t] { arborlookToggled(fields(), t); });
}

// The record is borrowed, not copied, so it must stay alive until another one, or null, is set.
// Null leaves the widgets showing their previous values, and later calls to `apply` and `ok` then
// store nothing.
void ArborlookOptions_form::set_options(Record* record) {
  options_ = record;
  if (record) fillArborlook(fields(), *record);
}

// Does not store the widgets. It calls `Init` on the record itself and shows the result, so edits
// not yet accepted are replaced and the record changes without waiting for OK.
void ArborlookOptions_form::apply() {
  if (!options_) return;
  options_->Init();
  set_options(options_);
}

const char* ArborlookOptions_form::helpText() {
  return vd::dialogHelpText(vd::HelpTopic::arborlookOptions).c_str();
}

// Acceptance is set before the record is tested, so OK counts as accepted even with no record. No
// value is checked or refused here.
void ArborlookOptions_form::ok() {
  accepted = true;
  if (options_) storeArborlook(fields(), *options_);
}

// The dialog is constructed on the first call, and every later call returns the same object.
ArborlookOptionsDialog& getTheArborlookOptionsDialog() {
  static ArborlookOptionsDialog dialog("ArborlookOptionsDialog", "arborlookOptions_form", 739, 840);
  return dialog;
}

}  // namespace optiondialogs
