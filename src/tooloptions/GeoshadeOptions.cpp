/*
 * Writes the map visualiser's statement file and converts its values to and from the key:value
 * option string. WriteOptions first compares the array indexes of the height and colour columns
 * and gives up if they disagree, then writes the map files, sliders, entity, height, colour and
 * closing texts in that order. The slider keys are state of a single run: they are cleared once a
 * write succeeds. The key table serves both GetOptions and SetOptions, so an option needs just one
 * row there.
 */
#include "tooloptions/GeoshadeOptions.h"

#include "base/Messages.h"
#include "tooloptions/OptionTable.h"
#include "tooloptions/ToolFile.h"

namespace tooloptions {

// Rows are addressed by position: 0 is the entity, 1 the height, 2 the colour, and the sliders
// begin at 3, the number CheckMapping passes on.
const requirement GeoshadeOptions::ToolRequirements[5] = {
    {"Entity - Bars", true, &dt_string},  {"Height - Bars", true, &dt_number},
    {"*Color - Bars", false, &dt_number}, {"*Slider1", false, &dt_number},
    {"*Slider2", false, &dt_number},
};

namespace {

using G = GeoshadeValues;
// "geo_file" repeats the entities file for older readers; the later item read wins.
const OptionKey<G> kKeys[] = {
    {"geo_entities_file", &G::geo_entities_file},
    {"geo_file", &G::geo_entities_file},
    {"geo_outlines_file", &G::geo_outlines_file},
    {"legend_on", &G::legend_on},
    {"legend", &G::legend},
    {"scale_heights_value", &G::scale_heights_value},
    {"colors", &G::colors},
    {"colors_continuous", &G::colors_continuous},
    {"colors_discrete", &G::colors_discrete},
    {"colors_continuous_mapping", &G::colors_continuous_mapping},
    {"colors_discrete_mapping", &G::colors_discrete_mapping},
    {"colors_normalize_on", &G::colors_normalize_on},
    {"colors_legend_on", &G::colors_legend_on},
    {"height_array_size", &G::height_array_size},
    {"bin_all_distinct_values_on", &G::bin_all_distinct_values_on},
    {"bin_n_distinct_values_on", &G::bin_n_distinct_values_on},
    {"bin_automatic_on", &G::bin_automatic_on},
    {"bin_num_distinct_values", &G::bin_num_distinct_values},
    {"agg_sum_on", &G::agg_sum_on},
    {"agg_average_on", &G::agg_average_on},
    {"x_slider_key", &G::x_slider_key},
    {"y_slider_key", &G::y_slider_key},
    {"usingAutoAgg", &G::usingAutoAgg},
    {"usingAutoBin", &G::usingAutoBin},
    {"usingManual", &G::usingManual},
    {"message", &G::message},
    {"execute", &G::execute},
    {"title", &G::title},
};
// The 28 rows cover 27 members, because two keys share geo_entities_file.
static_assert(std::size(kKeys) == 28);

/// True when `title`, blanks aside, is enclosed in two double quotes.
bool quotedTitle(std::string_view title) {
  // Blanks alone are skipped; a tab outside the quotes counts as text and makes the result false.
  std::size_t first = title.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  std::size_t last = title.find_last_not_of(' ');
  // The strict comparison rejects a lone double quote, which would otherwise serve as both the
  // opening and the closing one. For a title of two blanks, "Map" in quotes and a blank, first is
  // 2 and last is 6, so it passes. Quotes further inside are not examined.
  return first < last && title[first] == '"' && title[last] == '"';
}

}  // namespace

void GeoshadeOptions::Init() {
  growSlots(5);
  // Also empties both slider keys, since GeoshadeValues derives from SliderValues; the ToolOptions
  // part is not assigned.
  static_cast<G&>(*this) = G{};
}

std::string GeoshadeOptions::GetOptions(char separator) const {
  std::string out;
  writeOptionTable<G>(out, *this, kKeys, separator);
  return out;
}

void GeoshadeOptions::SetOptions(std::string_view options, char separator) {
  readOptionTable<G>(*this, kKeys, options, separator);
}

const char* GeoshadeOptions::CheckMapping(int slot, const client::VdTable_column& column) const {
  // The 3 is the slot of the first slider and has to move with the "*Slider1" row.
  return checkSliderMapping(mappings, 3, slot, column, table);
}

int GeoshadeOptions::WriteOptions(std::ostream& out) {
  writeDataHeader(out, data_name.value_or(""));
  const std::string* height = slot(1);
  const std::string* color = slot(2);
  std::optional<ArrayIndexes> indexes = sharedArrayIndexes(
      table,
      [&](const client::VdTable_column& c) {
        // Only the columns mapped to height or colour take part, so other array columns of the
        // table may have different indexes. The tests for a missing name, height or colour come
        // before each dereference.
        return c.name && ((height && *c.name == *height) || (color && *c.name == *color));
      },
      "Geoshade");
  // The data header has already gone to the stream at this point, so a caller that gets 0 should
  // not take the output for a complete file.
  if (!indexes) return 0;
  takeSliderKeys(*this, *indexes);

  out << "#\n# the view section\n#\n\nview map {\n";
  // File names are quoted texts of the file, so a quote or backslash in a path is escaped.
  if (!geo_entities_file.empty())
    out << "\tmap objects " << escapedText(geo_entities_file) << ";\n\n";
  if (!geo_outlines_file.empty())
    out << "\tmap outlines " << escapedText(geo_outlines_file) << ";\n\n";
  out << "# specify the slider(s)\n\n";
  writeSliderStatements(out, *this, indexes->null_index);
  if (const std::string* entity = slot(0)) out << "\tentity " << escapedName(*entity) << ";\n";
  // Without a height column no height line is written, whatever legend_on says.
  if (height)
    out << "\theight " << escapedName(*height) << (legend_on ? ", legend on" : "") << ";\n";
  if (color) {
    out << "\tcolor " << escapedName(*color);
    if (!colors_discrete_mapping.empty())
      out << ',' << (colors_continuous ? "scale " : "buckets ") << colors_discrete_mapping;
    if (colors_legend_on) out << ", legend on";
    if (colors_normalize_on) out << ", normalize on";
    out << ";\n";
    // The colour list is a statement of its own here, not a clause of the one above, and depends
    // on a mapped colour column.
    if (!colors.empty()) out << "\tcolor colors " << colors << ";\n";
  }
  if (!message.empty()) out << "\tmessage " << message << ";\n";
  if (!execute.empty()) out << "\texecute " << execute << ";\n";
  // An empty title skips the quote check as well as the line, so leaving it unset reports nothing.
  if (!title.empty()) {
    if (!quotedTitle(title)) reportError("Title string must be enclosed by doublequotes.");
    out << "\ttitle " << title << ";\n";
  }
  out << "}\n\n";
  // Returning before the two clears leaves the slider keys in place after a failed write; after a
  // good one GetOptions gives them as empty.
  if (!finishWrite(out, "geoshade")) return 0;
  x_slider_key.clear();
  y_slider_key.clear();
  return 1;
}

}  // namespace tooloptions
