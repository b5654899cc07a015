// The grids of a mining result: the rules and the evidence of a classifier.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "companions/viewers/SceneParts.h"

namespace viewers::parts {

namespace {

// A statement's legend: none when it asks for none, else its label (empty for "legend on").
// The label is a quoted text or, as the colour statements write it, the words as they stand.
std::optional<std::string> legendOf(const Statement* st) {
  const auto words = st ? st->values("legend") : std::vector<std::string>{};
  if (words.empty() || (words[0] != "on" && words[0] != "label")) return std::nullopt;
  std::string label;
  for (std::size_t i = 1; words[0] == "label" && i < words.size(); ++i)
    label += (label.empty() ? "" : " ") + words[i];
  return label;
}

}  // namespace

void rulesScene(Scene& s, const Inputs& in) {
  s.table = true;
  const Block* v = in.options ? in.options->block("view") : nullptr;
  s.style = styleOf(v, 10);
  // "items off" leaves the rules' sides out; "item colors L R" colours them.
  const bool items = !(v && v->find("items off"));
  if (const Statement* c = v ? v->find("item colors") : nullptr) s.style.itemColours = c->after(2);
  if (const Statement* g = v ? v->starting("grid") : nullptr) {
    const auto words = g->after(1);
    s.style.gridColour = words.size() >= 2 && words[0] == "color" ? words[1] : "#202020";
    s.style.gridUp = 1;  // a line under each rule
  }
  if (items) s.header = {"LHS", "RHS"};
  for (const char* m : {"prevalence", "predictability", "expected"}) s.header.push_back(m);
  const std::size_t n = in.rules.size();
  const char* kMeasures[] = {"prevalence", "predictability", "expected"};
  auto measureOf = [&](const Statement* st) {
    const auto words = st ? st->after(1) : std::vector<std::string>{};
    for (int m = 0; m < 3; ++m)
      if (!words.empty() && words[0] == kMeasures[m]) return m;
    return -1;
  };
  // The height statement's measure is drawn against its ", max N" (or its largest times its
  // ", scale N"); the others against their largest. The colour statement's measure shades
  // that bar through its colours and mapping.
  // Their fields are written bare, so they are words of the statement's head.
  const Statement* height = v ? v->starting("height") : nullptr;
  const Statement* colour = v ? v->starting("color") : nullptr;
  const int tall = measureOf(height), tinted = measureOf(colour);
  if (tall >= 0) s.header[(items ? 2 : 0) + static_cast<std::size_t>(tall)] += " *";
  double most[3] = {0, 0, 0};
  for (const auto& f : in.rules)
    for (int m = 0; m < 3; ++m)
      most[m] = std::max(most[m], std::atof(f[2 + static_cast<std::size_t>(m)].c_str()));
  double against[3] = {most[0], most[1], most[2]};
  if (tall >= 0) {
    if (auto max = height->clause("max")) against[tall] = std::atof(max->c_str());
    if (auto scale = height->clause("scale"))
      against[tall] = most[tall] / std::atof(scale->c_str());
  }
  std::vector<double> marks;
  for (const std::string& t : colour ? colour->values("scale") : std::vector<std::string>{})
    marks.push_back(std::atof(t.c_str()));
  for (const std::string& t : colour ? colour->values("buckets") : std::vector<std::string>{})
    marks.push_back(std::atof(t.c_str()));
  std::sort(marks.begin(), marks.end());
  s.style.palette = colour ? colour->values("colors") : std::vector<std::string>{};
  s.style.blend = colour && colour->values("buckets").empty();
  for (std::size_t i = 0; i < n; ++i) {
    const auto& f = in.rules[i];
    if (items)
      s.cells.push_back({f[5], f[6], f[2], f[3], f[4]});
    else
      s.cells.push_back({f[2], f[3], f[4]});
    // Three bars a rule, as percentages.
    for (int m = 0; m < 3; ++m) {
      Item bar;
      bar.shape = Item::Bar;
      bar.x = 0.55 + 0.15 * m;
      bar.y = 1 - (static_cast<double>(i) + 1) / static_cast<double>(n + 1);
      const double value = std::atof(f[2 + static_cast<std::size_t>(m)].c_str());
      bar.w = against[m] > 0 ? std::clamp(value / against[m], 0.0, 1.0) : 0;
      bar.h = 0.6 / static_cast<double>(n + 1);
      bar.shade = s.style.palette.empty() ? m / 2.0 : 0.5;
      if (m == tinted && tinted >= 0) {
        const double tint = std::atof(f[2 + static_cast<std::size_t>(tinted)].c_str());
        const double lo = marks.empty() ? 0 : marks.front();
        const double hi = marks.empty() ? most[tinted] : marks.back();
        bar.shade = hi > lo ? std::clamp((tint - lo) / (hi - lo), 0.0, 1.0) : 1.0;
      }
      bar.label = f[2 + static_cast<std::size_t>(m)];
      bar.rows = {static_cast<std::uint32_t>(i)};
      s.items.push_back(std::move(bar));
    }
  }
  // The legend, as the height and colour statements ask: what a full bar stands for, and the
  // colour each value of the mapping is tied to.
  if (auto heading = legendOf(height); heading && tall >= 0)
    s.legend.emplace_back(
        -1, fmt::format("{}: a full bar is {:g}", heading->empty() ? kMeasures[tall] : *heading,
                        against[tall]));
  if (auto heading = legendOf(colour); heading && tinted >= 0) {
    s.legend.emplace_back(-1, heading->empty() ? std::string(kMeasures[tinted]) : *heading);
    const double lo = marks.empty() ? 0 : marks.front();
    const double hi = marks.empty() ? most[tinted] : marks.back();
    std::vector<double> tied = marks.empty() ? std::vector<double>{lo, hi} : marks;
    tied.erase(std::unique(tied.begin(), tied.end()), tied.end());
    for (double at : tied)
      s.legend.emplace_back(hi > lo ? std::clamp((at - lo) / (hi - lo), 0.0, 1.0) : 1.0,
                            fmt::format("{:g}", at));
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
  // A column whose values the classifier keeps in one bin (a number column in which no cut
  // tells the classes apart) has that bin's probability for every class, so it weighs nothing
  // in the classifier's choice: its bar says so instead of standing as a full bar.
  auto noEvidence = [&](const std::string& name) {
    std::vector<std::string> seen;
    std::optional<double> p;
    for (std::size_t r = 0; r < d.rows; ++r) {
      if (d.cell(column, r, 0) != name) continue;
      const double q = d.value(logp, r, 0);
      if (d.cell(bin, r, 0) != d.cell(bin, rowsOf[name].front(), 0) || std::isnan(q) ||
          (p && *p != q))
        return false;
      p = q;
      if (std::find(seen.begin(), seen.end(), d.cell(cls, r, 0)) == seen.end())
        seen.push_back(d.cell(cls, r, 0));
    }
    return seen.size() == classes.labels.size();
  };
  std::size_t lines = 0;
  for (const auto& c : columns) lines += rowsOf[c].size() + 1;
  const double line = 1.0 / static_cast<double>(std::max<std::size_t>(lines, 1));
  std::size_t next = 0;
  for (const std::string& name : columns) {
    s.groups.emplace_back(1 - (static_cast<double>(next) + 0.5) * line, name);
    ++next;
    const bool nothing = noEvidence(name);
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
      if (nothing) {
        bar.shade = -1;
        bar.value =
            bar.value + " for every class: all its values in one bin, so it carries no evidence";
      }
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
