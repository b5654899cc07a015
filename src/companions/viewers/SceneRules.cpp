// The grids of a mining result: the rules and the evidence of a classifier.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "companions/viewers/SceneParts.h"

namespace viewers::parts {

void rulesScene(Scene& s, const Inputs& in) {
  s.table = true;
  s.header = {"LHS", "RHS", "prevalence", "predictability", "expected"};
  const std::size_t n = in.rules.size();
  // Each measure's bars are drawn against the largest of that measure.
  double most[3] = {0, 0, 0};
  for (const auto& f : in.rules)
    for (int m = 0; m < 3; ++m)
      most[m] = std::max(most[m], std::atof(f[2 + static_cast<std::size_t>(m)].c_str()));
  for (std::size_t i = 0; i < n; ++i) {
    const auto& f = in.rules[i];
    s.cells.push_back({f[5], f[6], f[2], f[3], f[4]});
    // Three bars a rule, as percentages.
    for (int m = 0; m < 3; ++m) {
      Item bar;
      bar.shape = Item::Bar;
      bar.x = 0.55 + 0.15 * m;
      bar.y = 1 - (static_cast<double>(i) + 1) / static_cast<double>(n + 1);
      const double v = std::atof(f[2 + static_cast<std::size_t>(m)].c_str());
      bar.w = most[m] > 0 ? std::clamp(v / most[m], 0.0, 1.0) : 0;
      bar.h = 0.6 / static_cast<double>(n + 1);
      bar.shade = m / 2.0;
      bar.label = f[2 + static_cast<std::size_t>(m)];
      bar.rows = {static_cast<std::uint32_t>(i)};
      s.items.push_back(std::move(bar));
    }
  }
  s.noDrill = "Rules are not rows of the source data, so they cannot be drilled through.";
}

// One line a value, grouped by column under the column's name, each with a bar across as long
// as the value's probability given the class that the slider chooses.
void evidenceScene(Scene& s, const ViewData& d, const std::vector<int>& sliders) {
  const int column = d.find("column"), bin = d.find("bin"), cls = d.find("class"),
            logp = d.find("log_probability");
  if (column < 0 || bin < 0 || cls < 0 || logp < 0) return tableScene(s, d);
  Dim classes;
  classes.index = "class";
  for (std::size_t r = 0; r < d.rows; ++r) {
    const std::string& c = d.cell(cls, r, 0);
    if (std::find(classes.labels.begin(), classes.labels.end(), c) == classes.labels.end())
      classes.labels.push_back(c);
  }
  s.sliders = {classes};
  const int at = sliders.empty() ? 0 : sliders[0];
  const std::string chosen =
      at >= 0 && static_cast<std::size_t>(at) < classes.labels.size() ? classes.labels[at] : "";
  std::vector<std::string> columns;
  std::map<std::string, std::vector<std::size_t>> rowsOf;
  for (std::size_t r = 0; r < d.rows; ++r) {
    if (d.cell(cls, r, 0) != chosen) continue;
    const std::string& c = d.cell(column, r, 0);
    if (!rowsOf.count(c)) columns.push_back(c);
    rowsOf[c].push_back(r);
  }
  std::size_t lines = 0;
  for (const auto& c : columns) lines += rowsOf[c].size() + 1;
  const double line = 1.0 / static_cast<double>(std::max<std::size_t>(lines, 1));
  std::size_t next = 0;
  for (const std::string& name : columns) {
    s.groups.emplace_back(1 - (static_cast<double>(next) + 0.5) * line, name);
    ++next;
    for (std::size_t r : rowsOf[name]) {
      Item bar;
      bar.shape = Item::Bar;
      const double p = std::exp(d.value(logp, r, 0));
      bar.x = 0;
      bar.y = 1 - (static_cast<double>(next) + 0.85) * line;
      bar.h = 0.7 * line;
      bar.w = std::isnan(p) ? 0 : std::clamp(p, 0.0, 1.0);
      bar.shade = std::isnan(p) ? -1 : p;
      bar.label = name + " " + d.cell(bin, r, 0);
      bar.value = std::isnan(p) ? std::string("?") : fmt::format("{:.3g}", p);
      bar.rows = {static_cast<std::uint32_t>(r)};
      s.sideTicks.emplace_back(1 - (static_cast<double>(next) + 0.5) * line, d.cell(bin, r, 0));
      s.items.push_back(std::move(bar));
      ++next;
    }
  }
  s.axes = {"probability of each value given " + chosen};
  s.ranges = {{"0", "1"}};
  s.keyColumns = {column, bin};
}

}  // namespace viewers::parts
