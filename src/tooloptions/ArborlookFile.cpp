// The arbor-look options file: a hierarchy block (levels, key, the aggregated columns the view
// shows, sort order) and a landscape view block.

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/Messages.h"
#include "tooloptions/ArborlookOptions.h"
#include "tooloptions/OptionTable.h"
#include "tooloptions/ToolFile.h"

namespace tooloptions {

namespace {

using V = ArborlookValues;

// Indexed by the stored aggregate kind, 0 to 5. The pointers also serve as identities when two
// made columns are compared.
const char* const kAggregateWords[] = {"sum", "average", "max", "min", "any", "count"};

// Numbers the rows of kElements and the entries of the made-name array; elementCount must stay
// last because it sizes both.
enum Element { barHeight, baseHeight, diskHeight, barColor, baseColor, diskColor, elementCount };

struct ElementRow {
  std::size_t slot;
  std::int32_t V::*kind;
};
// Rows follow the Element order, but the slots do not: base height is slot 3 and disk height slot
// 2, base colour 6 and disk colour 5. The view section below tests these slot numbers directly, so
// a change here needs one there.
const ElementRow kElements[elementCount] = {
    {1, &V::bars_height_aggr}, {3, &V::bases_height_aggr}, {2, &V::disks_height_aggr},
    {4, &V::bars_color_aggr},  {6, &V::bases_color_aggr},  {5, &V::disks_color_aggr},
};

/// A column the aggregate sub-block defines (or the key, with no kind).
struct Defined {
  std::string source;
  // Points into kAggregateWords; null for the key, which thus never equals an aggregate.
  const char* word;
  std::string name;
};

// Names the fields of one colour mapping through member pointers, so that bars, bases and disks
// share one writer.
struct ColorClause {
  std::string V::*mapping;
  std::uint8_t V::*continuous;
  std::uint8_t V::*discrete;
  const char* refusal;
};
const ColorClause kBarColor{&V::bars_mapping, &V::bars_continuous, &V::bars_discrete,
                            "When you specify a mapping to bar color, you must also specify "
                            "values\nfor the color mapping in the Tool Options."};
const ColorClause kBaseColor{&V::bases_mapping, &V::bases_continuous, &V::bases_discrete,
                             "When you specify a mapping to base color, you must also specify "
                             "values\nfor the color mapping in the Tool Options."};
const ColorClause kDiskColor{&V::disks_mapping, &V::disks_continuous, &V::disks_discrete,
                             "When you specify a mapping to disk color, you must also specify "
                             "values\nfor the color mapping in the Tool Options."};

/// Writes the colour mapping clause; false after reporting an empty mapping text.
bool colorClause(std::ostream& out, const V& v, const ColorClause& c) {
  const std::string& mapping = v.*c.mapping;
  if (mapping.empty()) {
    reportError(c.refusal);
    return false;
  }
  // Continuous wins when both flags are set; with neither, the mapping text follows without a
  // keyword.
  out << ", " << (v.*c.continuous ? "scale " : v.*c.discrete ? "buckets " : "") << mapping;
  return true;
}

}  // namespace

// Checks the options while writing, so a refusal returns 0 with part of the file already in the
// stream; the caller must not use that output. Slot 0 is the key, 1 to 6 are the elements, 7 is
// the sort column, and the hierarchy levels run from 8 up.
int ArborlookOptions::WriteOptions(std::ostream& out) {
  writeDataHeader(out, data_name.value_or(""));
  out << "hierarchy\n{\n";
  // Empty slots after the last level are fine, but one between two levels is refused: 8 and 10 set
  // with 9 empty gives the error.
  bool passedEmpty = false;
  for (std::size_t i = 8; i < mappings.size(); ++i) {
    if (!slot(i)) {
      passedEmpty = true;
    } else if (passedEmpty) {
      reportError("Error: gaps of unspecified hierarchy levels between specified levels.");
      return 0;
    }
  }
  out << "    levels ";
  // Can stop at the first empty slot, since the check above proved that no level follows it.
  for (std::size_t i = 8; i < mappings.size() && slot(i); ++i)
    out << (i > 8 ? ", " : "") << escapedName(*slot(i));
  out << ";\n";

  // Without a table the list stays empty, and made names are then tested only against each other
  // and the key.
  std::vector<std::string> columnNames;
  if (table)
    for (const client::VdTable_column& c : table->columns)
      if (c.name) columnNames.push_back(*c.name);
  auto isColumn = [&](const std::string& name) {
    return std::find(columnNames.begin(), columnNames.end(), name) != columnNames.end();
  };

  std::vector<Defined> defined;
  out << "    key ";
  if (const std::string* key = slot(0)) {
    out << escapedName(*key);
    const client::VdTable_column* column = nullptr;
    if (table)
      for (const client::VdTable_column& c : table->columns)
        if (c.name == *key) {
          column = &c;
          break;
        }
    // The key is marked for sorting only if its column is found and has no dimensions; without a
    // table the mark is left out.
    if (column && !column->hasDims()) out << " sort";
    // Entering the key first reserves its name and lets the sort statement below find it under
    // that name.
    defined.push_back({*key, nullptr, *key});
  } else {
    out << "***Unspecified***";
  }
  out << ";\n";

  // Each element gets a made column. Two elements share one only when they aggregate the same
  // column the same way; any other clash with a table column or a made name takes a suffix.
  std::array<std::string, elementCount> aggregate;
  out << "    aggregate\n    {\n";
  for (int e = 0; e < elementCount; ++e) {
    const std::string* column = slot(kElements[e].slot);
    // The made name stays empty for an unset slot; the view section tests the same slot before
    // using it.
    if (!column) continue;
    std::int32_t kind = this->*kElements[e].kind;
    // Must precede the lookup, as the kind indexes the six words directly.
    if (kind < 0 || kind > 5) {
      reportError(fmt::format("Unknown aggregate kind {} for column \"{}\".", kind, *column));
      return 0;
    }
    const char* word = kAggregateWords[kind];
    auto same = std::find_if(defined.begin(), defined.end(), [&](const Defined& d) {
      // Comparing pointers is enough, because each word comes from the one table. Bar height and
      // bar colour that both sum "sales" thus share the column "sales_sum", which is defined once.
      return d.word == word && d.source == *column;
    });
    if (same != defined.end()) {
      aggregate[e] = same->name;
      continue;
    }
    auto taken = [&](const std::string& name) {
      return isColumn(name) || std::any_of(defined.begin(), defined.end(),
                                           [&](const Defined& d) { return d.name == name; });
    };
    std::string name = fmt::format("{}_{}", *column, word);
    // Counts up until the name is free. If the table already has a column "sales_sum", the sum of
    // "sales" becomes "sales_sum_1", and "sales_sum_2" if that is taken too.
    for (int count = 1; taken(name); ++count) name = fmt::format("{}_{}_{}", *column, word, count);
    out << '\t' << escapedName(name) << " = " << word << ' ' << escapedName(*column) << ";\n";
    defined.push_back({*column, word, name});
    aggregate[e] = name;
  }
  out << "    }\n";
  if (sort_by_key || slot(7)) {
    out << "    sort ";
    if (const std::string* by = slot(7)) {
      // Takes the first definition made from the sort column. The key comes first and keeps its
      // own name; otherwise it is the earliest element's aggregate, so sorting by "sales" may
      // write "sales_sum". A column that nothing defines is written under its own name. A set slot
      // 7 wins over sorting by key.
      auto pair = std::find_if(defined.begin(), defined.end(),
                               [&](const Defined& d) { return d.source == *by; });
      out << escapedName(pair != defined.end() ? pair->name : *by);
    } else {
      out << "key";
    }
    out << (sort_ascending ? ", ascending;\n" : ", descending;\n");
  }
  out << "}\n\n";

  out << "view hierarchy landscape\n{\n";
  if (slot(1)) {
    out << "    height " << escapedName(aggregate[barHeight]);
    // Normalizing by level wins over normalizing all. The same number is then written as a maximum
    // if either is on, and as a scale factor if neither is.
    if (bars_normalize_levels)
      out << ", normalize levels";
    else if (bars_normalize_all)
      out << ", normalize";
    out << (bars_normalize_levels || bars_normalize_all ? ", max " : ", scale ")
        << formatNumber(bars_max_height);
    if (bars_filter_shortest_on) out << ", filter > " << formatNumber(bars_filter_shortest) << '%';
    if (bar_height_legend) out << ", legend on";
    out << ";\n";
  }
  if (slot(3))
    out << "    base height " << escapedName(aggregate[baseHeight])
        << (base_height_legend ? ", legend on" : "") << ";\n";
  // Normalization and scale of the bases are separate statements and are written even when no
  // column is mapped to base height.
  if (bases_normalize_levels)
    out << "    base height normalize levels;\n";
  else if (bases_normalize_all)
    out << "    base height normalize;\n";
  out << (bases_normalize_levels || bases_normalize_all ? "    base height max "
                                                        : "    base height scale ")
      << formatNumber(bases_max_height) << ";\n";
  if (slot(2)) {
    out << "    disk height " << escapedName(aggregate[diskHeight]);
    if (disks_normalize_levels)
      out << ", normalize levels";
    else if (disks_normalize_all)
      out << ", normalize";
    out << (disk_height_legend ? ", legend on" : "") << ";\n";
  }
  // Stands apart from the base colour mapping below, so base colours take effect without a column
  // in slot 6; that is why the mapping clause lists none.
  if (!bases_colors.empty()) out << "    base color colors " << bases_colors << ";\n";
  // A mapped column wins over colouring by key. Only the column needs a mapping text; an empty one
  // ends the write with 0.
  if (slot(4) || color_by_key) {
    out << "    color ";
    if (slot(4)) {
      out << escapedName(aggregate[barColor]);
      if (!colorClause(out, *this, kBarColor)) return 0;
    } else {
      out << "key";
    }
    if (!bars_colors.empty()) out << ", colors " << bars_colors;
    out << (bar_color_legend ? ", legend on" : "") << ";\n";
  }
  if (slot(6)) {
    out << "    base color " << escapedName(aggregate[baseColor]);
    if (!colorClause(out, *this, kBaseColor)) return 0;
    out << (base_color_legend ? ", legend on" : "") << ";\n";
  }
  if (slot(5)) {
    out << "    disk color " << escapedName(aggregate[diskColor]);
    if (!colorClause(out, *this, kDiskColor)) return 0;
    if (!disks_colors.empty()) out << ", colors " << disks_colors;
    out << (disk_color_legend ? ", legend on" : "") << ";\n";
  }
  // Rows and columns share one number, so only one can be fixed; rows win if both flags are set.
  if (fix_rows)
    out << "    options rows " << num_rows_cols << ";\n";
  else if (fix_cols)
    out << "    options columns " << num_rows_cols << ";\n";
  // Pairs each statement with the address of its field, so nothing is copied. The texts go out as
  // stored, without escaping, and an empty one drops its statement.
  const std::pair<const char*, const std::string*> texts[] = {
      {"    message ", &message},
      {"    execute ", &execute},
      {"    base execute ", &base_execute},
      {"    options sky color ", &sky_color},
      {"    options ground color ", &ground_color},
      {"    options base label color ", &base_label_color},
      {"    options bar label color ", &bar_label_color},
      {"    options line color ", &line_color},
  };
  for (const auto& [statement, text] : texts)
    if (!text->empty()) out << statement << *text << ";\n";
  out << "}\n\n";
  return finishWrite(out, "arborlook");
}

}  // namespace tooloptions
