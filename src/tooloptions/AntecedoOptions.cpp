/*
 * Keeps the rule visualiser's options and writes them in two forms: a flat key list that can be
 * read back, and the options file the tool is given. The key table drives both directions of the
 * flat form, so they agree on names and fields. The file combines those values with five slots,
 * which name the rule fields shown as bar height, disk height, bar colour, disk colour and label.
 * Init makes the slots and restores the defaults, so it comes before the slots are filled.
 */
#include "tooloptions/AntecedoOptions.h"

#include "tooloptions/OptionTable.h"
#include "tooloptions/ToolFile.h"

namespace tooloptions {

// The row position is the slot number that WriteOptions asks for, so a moved row would send a
// field to another part of the picture. Rows alternate bars and disks: 0 and 1 are the heights, 2
// and 3 the colours, 4 the bar label.
const requirement AntecedoOptions::ToolRequirements[5] = {
    {"Height - Bars", true, &dt_number},  {"*Height - Disks", false, &dt_number},
    {"*Color - Bars", false, &dt_number}, {"*Color - Disks", false, &dt_number},
    {"*Label - Bars", false, &dt_number},
};

namespace {

using A = AntecedoValues;
// The strings are the names used in the flat option text; changing one breaks the match with text
// written earlier.
const OptionKey<A> kKeys[] = {
    {"rule_file_prefix", &A::rule_file_prefix},
    {"bar_max_height", &A::bar_max_height},
    {"bar_scale_height", &A::bar_scale_height},
    {"bar_max", &A::bar_max},
    {"bar_scale", &A::bar_scale},
    {"bar_legend_on", &A::bar_legend_on},
    {"bar_legend", &A::bar_legend},
    {"bar_color_list", &A::bar_color_list},
    {"bar_color_mapping", &A::bar_color_mapping},
    {"bar_map_continuous", &A::bar_map_continuous},
    {"bar_map_discrete", &A::bar_map_discrete},
    {"bar_color_legend_on", &A::bar_color_legend_on},
    {"bar_color_legend", &A::bar_color_legend},
    {"disk_color_list", &A::disk_color_list},
    {"disk_color_mapping", &A::disk_color_mapping},
    {"disk_map_continuous", &A::disk_map_continuous},
    {"disk_map_discrete", &A::disk_map_discrete},
    {"disk_distance", &A::disk_distance},
    {"disk_legend_on", &A::disk_legend_on},
    {"disk_legend", &A::disk_legend},
    {"disk_color_legend_on", &A::disk_color_legend_on},
    {"disk_color_legend", &A::disk_color_legend},
    {"items_on", &A::items_on},
    {"items_size", &A::items_size},
    {"items_left_color", &A::items_left_color},
    {"items_right_color", &A::items_right_color},
    {"items_distance", &A::items_distance},
    {"grid_on", &A::grid_on},
    {"grid_size", &A::grid_size},
    {"grid_color", &A::grid_color},
    {"labels_on", &A::labels_on},
    {"bar_label_color", &A::bar_label_color},
    {"bar_label_distance", &A::bar_label_distance},
    {"bar_label_size", &A::bar_label_size},
    {"message", &A::message},
};
// Equals the number of fields in AntecedoValues. It stops a row from being lost, but a new field
// without a row goes unnoticed, so both have to grow together.
static_assert(std::size(kKeys) == 35);

/// ", legend label" with `label` (quoted and escaped, or as stored), or ", legend on".
void legend(std::ostream& out, const std::string& label, bool quote) {
  // Callers quote the two height legends, which are stored as plain text, and pass the colour
  // legends through as stored.
  if (label.empty())
    out << ", legend on";
  else
    out << ", legend label " << (quote ? escapedText(label) : label);
}

}  // namespace

void AntecedoOptions::Init() {
  growSlots(5);
  // Assigning through the base reference resets the option values alone; the slots are not part of
  // it.
  static_cast<A&>(*this) = A{};
}

std::string AntecedoOptions::GetOptions(char separator) const {
  std::string out;
  // The table reaches only the value fields, so the slot contents are not in this text.
  writeOptionTable<A>(out, *this, kKeys, separator);
  return out;
}

void AntecedoOptions::SetOptions(std::string_view options, char separator) {
  readOptionTable<A>(*this, kKeys, options, separator);
}

int AntecedoOptions::WriteOptions(std::ostream& out) {
  // Both file names come from the prefix: "sales" gives "sales.rules" and "sales.antecedo-schema".
  writeHeader(out, "rules file", rule_file_prefix + ".rules",
              rule_file_prefix + ".antecedo-schema");
  // Defines pred_div_expect as a computed field, so that a slot can name it like the fields stored
  // in the rules file.
  out << "# the expressions section\n\n"
      << "expressions { float pred_div_expect = predictability / expected; }\n\n"
      << "# the view section\n\nview {\n";
  // The bar height and colour name a field of the rules file, written bare.
  const std::string* height = slot(0);
  out << "    height " << (height ? *height : std::string());
  // At most one of max and scale is written. A maximum of 1 is left out, and then the scale still
  // gets its turn if it is on. The defaults take the first branch with 20.
  if (bar_max && static_cast<double>(bar_max_height) != 1.0)
    out << ", max " << formatNumber(bar_max_height);
  else if (bar_scale)
    out << ", scale " << formatNumber(bar_scale_height);
  if (bar_legend_on) legend(out, bar_legend, true);
  out << ";\n";
  if (const std::string* color = slot(2)) {
    out << "    color " << *color;
    // The colour list goes out only together with a mapping. The continuous flag alone picks the
    // keyword; the defaults give "scale 0 25 50 75 100".
    if (!bar_color_mapping.empty())
      out << ", colors " << bar_color_list << (bar_map_continuous ? ", scale " : ", buckets ")
          << bar_color_mapping;
    if (bar_color_legend_on) legend(out, bar_color_legend, false);
    out << ";\n";
  }
  if (const std::string* label = slot(4)) {
    out << "    label " << escapedName(*label);
    if (!bar_label_color.empty()) out << ", color " << bar_label_color;
    out << ";\n";
  }
  const std::string* diskHeight = slot(1);
  if (diskHeight) {
    out << "    disk height " << escapedName(*diskHeight);
    if (disk_legend_on) legend(out, disk_legend, true);
    out << ";\n";
  }
  const std::string* diskColor = slot(3);
  // Disk colour needs a disk height as well; without disks there is nothing to colour, and slot 3
  // is passed over silently.
  if (diskHeight && diskColor) {
    out << "    disk color " << escapedName(*diskColor) << ", colors " << disk_color_list;
    if (!disk_color_mapping.empty())
      out << (disk_map_continuous ? ", scale " : ", buckets ") << disk_color_mapping;
    if (disk_color_legend_on) legend(out, disk_color_legend, false);
    out << ";\n";
  }
  // One item colour is enough for the colours statement; the plain "on" form is used when both are
  // empty.
  if (!items_on)
    out << "    items off;\n";
  else if (!items_left_color.empty() || !items_right_color.empty())
    out << "    item colors " << items_left_color << ' ' << items_right_color << ";\n";
  else
    out << "items on;\n";
  if (grid_on) {
    out << "    grid " << (grid_color.empty() ? "on" : " color " + grid_color) << ";\n"
        << "    options grid size " << formatNumber(grid_size) << ";\n";
  } else {
    out << "    options grid off;\n";
  }
  // Written as stored, so any quotes must already be part of the message.
  if (!message.empty()) out << "    message " << message << ";\n";
  // These sizes and distances are written whatever is switched on above.
  out << "    options bar label size " << formatNumber(bar_label_size) << ";\n"
      << "    options hide bar label distance " << formatNumber(bar_label_distance) << ";\n"
      << "    options item size " << formatNumber(items_size) << ";\n"
      << "    options hide item distance " << formatNumber(items_distance) << ";\n"
      << "    options hide disk distance " << formatNumber(disk_distance) << ";\n"
      << "}\n\n";
  return finishWrite(out, "antecedo");
}

}  // namespace tooloptions
