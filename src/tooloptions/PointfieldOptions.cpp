/*
 * Writes the statement file of a visualiser that places entities along up to three axes, with
 * columns for size, colour, label, summary and two sliders, and converts its values to and from
 * the key:value option string. The mapped columns come from slots 0 to 8 and decide which
 * statements appear; the values add clauses to them or lines of their own. WriteOptions settles
 * the shared array indexes before it opens the view section, because a mismatch ends the run with
 * 0. A successful write also clears the slider keys, so calling it changes the object.
 */
#include "tooloptions/PointfieldOptions.h"

#include "tooloptions/OptionTable.h"
#include "tooloptions/ToolFile.h"

namespace tooloptions {

// The row number is the slot number used throughout WriteOptions. The file's statements follow a
// different order: sliders, label (5), size (3), colour (4), axes (0 to 2), then summary (6).
const requirement PointfieldOptions::ToolRequirements[9] = {
    {"Axis 1", true, &dt_anything},         {"*Axis 2", false, &dt_anything},
    {"*Axis 3", false, &dt_anything},       {"*Entity-size", false, &dt_number},
    {"*Entity-color", false, &dt_anything}, {"*Entity-label", false, &dt_anything},
    {"*Summary", false, &dt_number},        {"*Slider1", false, &dt_number},
    {"*Slider2", false, &dt_number},
};

namespace {

using P = PointfieldValues;
// The type of the member picks the conversion. axis1_normalize is a byte rather than a bool, so it
// can carry the 1 and 2 that WriteOptions tells apart; a text of "257" would be stored as 1,
// because the low 8 bits are kept.
const OptionKey<P> kKeys[] = {
    {"entity_legend_on", &P::entity_legend_on},
    {"size_normalize", &P::size_normalize},
    {"size_legend_on", &P::size_legend_on},
    {"entity_max", &P::entity_max},
    {"entity_scale", &P::entity_scale},
    {"entity_color_list", &P::entity_color_list},
    {"entity_color_continuous", &P::entity_color_continuous},
    {"entity_color_legend_on", &P::entity_color_legend_on},
    {"entity_color_mapping", &P::entity_color_mapping},
    {"entity_label_color", &P::entity_label_color},
    {"summary_aggregation", &P::summary_aggregation},
    {"summary_color", &P::summary_color},
    {"summary_legend_on", &P::summary_legend_on},
    {"axis1_label", &P::axis1_label},
    {"axis1_color", &P::axis1_color},
    {"axis1_normalize", &P::axis1_normalize},
    {"axis1_max", &P::axis1_max},
    {"axis1_scale", &P::axis1_scale},
    {"axis1_extend", &P::axis1_extend},
    {"axis2_label", &P::axis2_label},
    {"axis2_color", &P::axis2_color},
    {"axis2_normalize", &P::axis2_normalize},
    {"axis2_max", &P::axis2_max},
    {"axis2_scale", &P::axis2_scale},
    {"axis2_extend", &P::axis2_extend},
    {"axis3_label", &P::axis3_label},
    {"axis3_color", &P::axis3_color},
    {"axis3_normalize", &P::axis3_normalize},
    {"axis3_max", &P::axis3_max},
    {"axis3_scale", &P::axis3_scale},
    {"axis3_extend", &P::axis3_extend},
    {"bin_all_distinct_values_on", &P::bin_all_distinct_values_on},
    {"bin_n_distinct_values_on", &P::bin_n_distinct_values_on},
    {"bin_automatic_on", &P::bin_automatic_on},
    {"bin_num_distinct_values", &P::bin_num_distinct_values},
    {"agg_sum_on", &P::agg_sum_on},
    {"agg_average_on", &P::agg_average_on},
    {"x_slider_key", &P::x_slider_key},
    {"y_slider_key", &P::y_slider_key},
    {"usingAutoAgg", &P::usingAutoAgg},
    {"usingAutoBin", &P::usingAutoBin},
    {"usingManual", &P::usingManual},
    {"message", &P::message},
    {"execute", &P::execute},
    {"entity_label_size", &P::entity_label_size},
    {"hide_label_distance", &P::hide_label_distance},
    {"axis_label_size", &P::axis_label_size},
    {"grid_color", &P::grid_color},
    {"grid_x_size", &P::grid_x_size},
    {"grid_y_size", &P::grid_y_size},
    {"grid_z_size", &P::grid_z_size},
    {"entity_shape", &P::entity_shape},
};
// Checks the number of rows only; a key paired with the wrong member still compiles when the types
// are allowed.
static_assert(std::size(kKeys) == 52);

// The members that make up one axis, gathered as pointers so that the axis loop needs no separate
// code for each.
struct Axis {
  std::string P::*label;
  std::string P::*color;
  // 1 writes the max clause, 2 the scale clause, and other values neither.
  std::uint8_t P::*normalize;
  float P::*max;
  float P::*scale;
  std::uint8_t P::*extend;
};
// Shares its index with slots 0 to 2, so entry 0 has to describe "Axis 1" and so on.
const Axis kAxes[3] = {
    {&P::axis1_label, &P::axis1_color, &P::axis1_normalize, &P::axis1_max, &P::axis1_scale,
     &P::axis1_extend},
    {&P::axis2_label, &P::axis2_color, &P::axis2_normalize, &P::axis2_max, &P::axis2_scale,
     &P::axis2_extend},
    {&P::axis3_label, &P::axis3_color, &P::axis3_normalize, &P::axis3_max, &P::axis3_scale,
     &P::axis3_extend},
};

}  // namespace

void PointfieldOptions::Init() {
  growSlots(9);
  // Resets the option values through their base class only, which keeps this assignment away from
  // the ToolOptions members.
  static_cast<P&>(*this) = P{};
}

std::string PointfieldOptions::GetOptions(char separator) const {
  std::string out;
  // String values are appended without escaping, so the separator should be a character that none
  // of them contains if the text is to be split back into the same items.
  writeOptionTable<P>(out, *this, kKeys, separator);
  return out;
}

void PointfieldOptions::SetOptions(std::string_view options, char separator) {
  // Items are applied one by one onto the present values: absent keys change nothing, and a key
  // given twice ends with its later value.
  readOptionTable<P>(*this, kKeys, options, separator);
}

const char* PointfieldOptions::CheckMapping(int slot, const client::VdTable_column& column) const {
  // The sliders occupy slots 7 and 8, and 7 tells the shared check where they start.
  return checkSliderMapping(mappings, 7, slot, column, table);
}

int PointfieldOptions::WriteOptions(std::ostream& out) {
  writeDataHeader(out, data_name.value_or(""));
  // The predicate accepts every column, mapped or not, so the indexes have to agree across all
  // array columns of the table. Geoshade limits the same comparison to its height and colour
  // columns.
  std::optional<ArrayIndexes> indexes = sharedArrayIndexes(
      table, [](const client::VdTable_column&) { return true; }, "Pointfield");
  // Leaves before the view section is opened and before the slider keys are taken or cleared.
  if (!indexes) return 0;
  takeSliderKeys(*this, *indexes);

  out << "#\n# the view section\n#\n\nview {\n";
  writeSliderStatements(out, *this, indexes->null_index);
  if (const std::string* name = slot(5)) {
    out << "\tentity label " << escapedName(*name);
    if (!entity_label_color.empty()) out << ", label color " << entity_label_color;
    out << ";\n";
  }
  if (const std::string* name = slot(3)) {
    out << "\tsize " << escapedName(*name);
    // With a size column the limit is a clause of its statement. A size_normalize of 2 and an
    // entity_scale of 0.5 add ", scale 0.5"; any value other than 1 or 2 adds nothing.
    if (size_normalize == 1) out << ", max " << formatNumber(entity_max);
    if (size_normalize == 2) out << ", scale " << formatNumber(entity_scale);
    if (size_legend_on) out << ", legend on";
    out << ";\n";
  } else if (size_normalize == 1) {
    // Without a size column the limit still applies to the entities' size, so it becomes a
    // statement of its own, such as "size max 3;" for an entity_max of 3.
    out << "\tsize max " << formatNumber(entity_max) << ";\n";
  } else if (size_normalize == 2) {
    out << "\tsize scale " << formatNumber(entity_scale) << ";\n";
  }
  if (const std::string* name = slot(4)) {
    out << "\tcolor " << escapedName(*name);
    if (!entity_color_list.empty()) out << ", colors " << entity_color_list;
    if (!entity_color_mapping.empty())
      out << (entity_color_continuous ? ", scale " : ", buckets ") << entity_color_mapping;
    // The colour legend is written in both states, unlike the size and summary legends, whose
    // clause is left out when off.
    out << (entity_color_legend_on ? ", legend on" : ", legend off") << ";\n";
  }
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string* name = slot(i);
    // Gaps are allowed: a missing axis 2 does not keep axis 3 from being written.
    if (!name) continue;
    const Axis& axis = kAxes[i];
    out << "\taxis " << escapedName(*name);
    if (!(this->*axis.label).empty()) out << ", label " << escapedText(this->*axis.label);
    if (this->*axis.normalize == 1) out << ", max " << formatNumber(this->*axis.max);
    // The float passes through formatNumber, whose six significant digits turn 0.1F into "0.1" and
    // not the longer digits of its double value.
    if (this->*axis.normalize == 2) out << ", scale " << formatNumber(this->*axis.scale);
    if (this->*axis.extend) out << ", extend on";
    // The colour clause has no test for an empty text, so each mapped axis needs a colour value;
    // the label above it may be empty.
    out << ", color " << this->*axis.color << ";\n";
  }
  if (const std::string* name = slot(6)) {
    out << "\tsummary " << escapedName(*name);
    if (!summary_color.empty()) out << ", color " << summary_color;
    if (summary_legend_on) out << ", legend on";
    out << ";\n";
  }
  if (!message.empty()) out << "\tmessage " << message << ";\n";
  if (!execute.empty()) out << "\texecute " << execute << ";\n";
  // The options below are written only when they differ from the literal beside them, so each
  // literal stands for the value a file leaves unstated.
  if (entity_label_size != 1.0F)
    out << "\toptions entity label size " << formatNumber(entity_label_size) << ";\n";
  if (hide_label_distance != 120.0F)
    out << "\toptions hide entity label distance " << formatNumber(hide_label_distance) << ";\n";
  // The value left unstated is 10 here but 11 in Densecloud, so the two writers cannot share this
  // test as it is.
  if (axis_label_size != 10.0F)
    out << "\toptions axis label size " << formatNumber(axis_label_size) << ";\n";
  // The comparison includes the double quotes that belong to the stored colour; the same colour
  // stored without them would count as changed and be written.
  if (grid_color != "\"#181825\"") out << "\toptions grid color " << grid_color << ";\n";
  if (grid_x_size != 5.0F || grid_y_size != 5.0F || grid_z_size != 5.0F)
    out << "\toptions grid size " << formatNumber(grid_x_size) << ' ' << formatNumber(grid_y_size)
        << ' ' << formatNumber(grid_z_size) << ";\n";
  // 0 writes no line, 2 gives "diamond", and every other value, negative ones included, gives
  // "bar".
  if (entity_shape != 0)
    out << "\toptions entity shape " << (entity_shape == 2 ? "diamond" : "bar") << ";\n";
  out << "}\n\n";
  // The result is tested before the keys are cleared, so a failed write keeps them.
  if (!finishWrite(out, "pointfield")) return 0;
  // Keys left here would show up in the next GetOptions string and pass from there into any record
  // that reads it.
  x_slider_key.clear();
  y_slider_key.clear();
  return 1;
}

}  // namespace tooloptions
