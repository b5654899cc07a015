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
      bar.rows = {i};
      s.items.push_back(std::move(bar));
    }
  }
  s.noDrill = "Rules are not rows of the source data, so they cannot be drilled through.";
}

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
  for (std::size_t c = 0; c < columns.size(); ++c) {
    const auto& rows = rowsOf[columns[c]];
    s.ticks.emplace_back(
        0.05 + 0.9 / static_cast<double>(columns.size()) * (static_cast<double>(c) + 0.5),
        columns[c]);
    for (std::size_t k = 0; k < rows.size(); ++k) {
      Item bar;
      bar.shape = Item::Bar;
      const double slot = 0.9 / static_cast<double>(columns.size());
      bar.x = 0.05 + slot * (static_cast<double>(c) +
                             static_cast<double>(k) / static_cast<double>(rows.size()));
      bar.w = std::min(slot / static_cast<double>(rows.size()) * 0.8, 0.05);
      const double p = std::exp(d.value(logp, rows[k], 0));
      bar.y = 0.1;
      bar.h = std::isnan(p) ? 0 : 0.8 * std::clamp(p, 0.0, 1.0);
      bar.shade = std::isnan(p) ? -1 : p;
      bar.label = columns[c] + " " + d.cell(bin, rows[k], 0);
      bar.rows = {rows[k]};
      s.items.push_back(std::move(bar));
    }
  }
  s.axes = {"probability of each value given " + chosen};
  s.keyColumns = {column, bin};
}

}  // namespace viewers::parts
