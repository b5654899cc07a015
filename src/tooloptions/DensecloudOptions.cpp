/*
 * Turns the column mappings and display values of the density visualiser into two kinds of text: a
 * key:value option string that can be read back, and a statement file with one view section. A
 * single key table drives both directions of the option string, while WriteOptions builds the file
 * by hand from slots 0 to 7 and the values. Init resets the values and sets the slot count that
 * the requirement table implies. CheckMapping answers with a message when a column does not fit a
 * slot, and with null when it does.
 */
#include "tooloptions/DensecloudOptions.h"

#include "tooloptions/OptionTable.h"
#include "tooloptions/ToolFile.h"

namespace tooloptions {

// The position of a row is its slot number: WriteOptions takes slot 3 as the colour column and
// slot 7 as the summary, and CheckMapping takes 5 and 6 as the sliders. Moving a row means
// changing those numbers too.
const requirement DensecloudOptions::ToolRequirements[8] = {
    {"Axis 1", true, &dt_anything_but_date},   {"*Axis 2", false, &dt_anything_but_date},
    {"*Axis 3", false, &dt_anything_but_date}, {"*Color", false, &dt_number_not_bin},
    {"*Opacity", false, &dt_number_not_bin},   {"*Slider 1", false, &dt_number},
    {"*Slider 2", false, &dt_number},          {"*Summary", false, &dt_number_not_bin},
};

namespace {

using D = DensecloudValues;
const OptionKey<D> kKeys[] = {
    {"color_list", &D::color_list},
    {"color_continuous", &D::color_continuous},
    {"color_legend_on", &D::color_legend_on},
    {"color_mapping", &D::color_mapping},
    {"summary_color", &D::summary_color},
    {"summary_legend_on", &D::summary_legend_on},
    {"axis1_label", &D::axis1_label},
    {"axis1_color", &D::axis1_color},
    {"axis1_extend", &D::axis1_extend},
    {"axis2_label", &D::axis2_label},
    {"axis2_color", &D::axis2_color},
    {"axis2_extend", &D::axis2_extend},
    {"axis3_label", &D::axis3_label},
    {"axis3_color", &D::axis3_color},
    {"axis3_extend", &D::axis3_extend},
    {"message", &D::message},
    {"axis_label_size", &D::axis_label_size},
    {"hide_label_distance", &D::hide_label_distance},
    {"grid_color", &D::grid_color},
    {"grid_x_size", &D::grid_x_size},
    {"grid_y_size", &D::grid_y_size},
    {"grid_z_size", &D::grid_z_size},
    {"shape", &D::shape},
};
// A row added or lost by accident stops the build; a new option has to raise this count together
// with its row.
static_assert(std::size(kKeys) == 23);

// Pointers to the members of one axis, which let a single loop write three axes whose values are
// separately named members.
struct Axis {
  std::string D::*label;
  std::string D::*color;
  std::uint8_t D::*extend;
};
// Entry i describes the column in slot i, since WriteOptions uses one index for both, so the axes
// have to stay in slots 0 to 2.
const Axis kAxes[3] = {
    {&D::axis1_label, &D::axis1_color, &D::axis1_extend},
    {&D::axis2_label, &D::axis2_color, &D::axis2_extend},
    {&D::axis3_label, &D::axis3_color, &D::axis3_extend},
};

// Indexed by the shape value, so the order has to follow the numbers listed beside that member.
const char* const kShapes[] = {"constant", "linear", "gaussian", "texture", "sphere"};

}  // namespace

void DensecloudOptions::Init() {
  growSlots(8);
  // Assigning through the base reference replaces the DensecloudValues part alone; the table and
  // data name of the ToolOptions part are not touched by it.
  static_cast<D&>(*this) = D{};
}

std::string DensecloudOptions::GetOptions(char separator) const {
  std::string out;
  writeOptionTable<D>(out, *this, kKeys, separator);
  return out;
}

void DensecloudOptions::SetOptions(std::string_view options, char separator) {
  // A key missing from the string leaves its member as it was, so a partial string changes only
  // the options it names.
  readOptionTable<D>(*this, kKeys, options, separator);
}

const char* DensecloudOptions::CheckMapping(int slot, const client::VdTable_column& column) const {
  // For a slider slot this is the column of the opposite slider, and null for other slots, which
  // skips the duplicate test.
  const std::string* other = slot == 5 ? this->slot(6) : slot == 6 ? this->slot(5) : nullptr;
  if (other && column.name && *other == *column.name)
    return " You cannot map the same column to both sliders.";
  if (column.hasDims())
    return "Sorry, Densecloud does not use array columns.\nTry mapping a column directly to the "
           "slider requirement.";
  return nullptr;
}

// Column names and axis labels are escaped as in the other tools' files: written raw, a back
// quote or double quote in them would end the name and turn the rest into statements.
int DensecloudOptions::WriteOptions(std::ostream& out) {
  writeDataHeader(out, data_name.value_or(""));
  out << "#\n# the view section\n#\n\nview {\n";
  for (std::size_t s : {5, 6})
    if (const std::string* name = slot(s)) out << "\tslider  " << escapedName(*name) << ";\n";
  if (const std::string* name = slot(4)) out << "\topacity " << escapedName(*name) << ";\n";
  if (const std::string* name = slot(3)) {
    out << "\tcolor " << escapedName(*name);
    if (!color_list.empty()) out << ", colors " << color_list;
    // The same mapping text serves both modes: "0 100" becomes ", scale 0 100" when continuous and
    // ", buckets 0 100" when not.
    if (!color_mapping.empty())
      out << (color_continuous ? ", scale " : ", buckets ") << color_mapping;
    if (color_legend_on) out << ", legend on";
    out << ";\n";
  }
  for (std::size_t i = 0; i < 3; ++i) {
    const std::string* name = slot(i);
    // An unmapped axis is passed over without ending the loop, so axis 3 is written even when axis
    // 2 has no column.
    if (!name) continue;
    const Axis& axis = kAxes[i];
    out << "\taxis " << escapedName(*name);
    if (!(this->*axis.label).empty()) out << ", label " << escapedText(this->*axis.label);
    if (this->*axis.extend) out << ", extend on";
    out << ", color " << this->*axis.color << ";\n";
  }
  if (const std::string* name = slot(7)) {
    out << "\tsummary " << escapedName(*name);
    if (!summary_color.empty()) out << ", color " << summary_color;
    if (summary_legend_on) out << ", legend on";
    out << ";\n";
  }
  if (!message.empty()) out << "\tmessage " << message << ";\n";
  // From here on a value equal to its default writes no line. The literals repeat the defaults of
  // DensecloudValues and must change with them: with a default of 12 and 11 still here, an
  // untouched record would write a line and a chosen 11 would not.
  if (axis_label_size != 11.0F)
    out << "\toptions axis label size " << formatNumber(axis_label_size) << ";\n";
  if (hide_label_distance != 120.0F)
    out << "\toptions hide label distance " << formatNumber(hide_label_distance) << ";\n";
  if (grid_color != "\"#181825\"") out << "\toptions grid color " << grid_color << ";\n";
  // One changed size writes all three, so sizes 5, 5 and 8 give "grid size 5 5 8".
  if (grid_x_size != 5.0F || grid_y_size != 5.0F || grid_z_size != 5.0F)
    out << "\toptions grid size " << formatNumber(grid_x_size) << ' ' << formatNumber(grid_y_size)
        << ' ' << formatNumber(grid_z_size) << ";\n";
  // SetOptions stores whatever integer it reads, so the range is tested before the array is
  // indexed; a shape of 7 writes "*error*" as the name.
  if (shape != 1)
    out << "\toptions shape " << (shape >= 0 && shape <= 4 ? kShapes[shape] : "*error*") << ";\n";
  out << "}\n\n";
  return finishWrite(out, "densecloud");
}

}  // namespace tooloptions
