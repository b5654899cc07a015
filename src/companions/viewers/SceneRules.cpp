// The grids of a mining result: the rules and the evidence of a classifier.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

#include "companions/viewers/SceneParts.h"

namespace viewers::parts {

namespace {

constexpr const char* kMeasures[] = {"prevalence", "predictability", "expected"};

// A statement's legend: none when it asks for none, else its label (empty for "legend on").
// The label is the last clause: a quoted text (heights), or the user's words as they stand,
// commas and all (colours).
std::optional<std::string> legendOf(const Statement* st) {
  if (!st) return std::nullopt;
  if (auto label = st->rest("legend label")) return label;
  const auto words = st->values("legend");
  if (words.size() == 1 && words[0] == "on") return std::string();
  return std::nullopt;
}

// The measure that the statement's bare field names: 0 to 2, or -1 with a note for the status
// line when the field is none of them (`what` names the statement).
int measureOf(Scene& s, const Statement* st, const char* what) {
  const auto words = st ? st->after(1) : std::vector<std::string>{};
  if (words.empty()) return -1;
  for (int m = 0; m < 3; ++m)
    if (words[0] == kMeasures[m]) return m;
  s.notes.push_back(fmt::format("{} {}, not a measure of the rules", what, words[0]));
  return -1;
}

// Where `v` falls among the colours tied to `marks` (ascending, distinct), from 0 to 1. In
// buckets, a value takes the colour of the last mark at or below it (the first below them all);
// through a scale, each mark is its own colour and a value between two marks lies between their
// colours in proportion.
double tiedShade(double v, const std::vector<double>& marks, bool buckets) {
  const std::size_t n = marks.size();
  if (n < 2) return 0.5;
  const auto above = static_cast<std::size_t>(std::upper_bound(marks.begin(), marks.end(), v) -
                                              marks.begin());  // marks at or below v
  if (buckets)
    return (static_cast<double>(above == 0 ? 0 : above - 1) + 0.5) / static_cast<double>(n);
  if (above == 0) return 0;
  if (above == n) return 1;
  const std::size_t j = above - 1;
  return (static_cast<double>(j) + (v - marks[j]) / (marks[j + 1] - marks[j])) /
         static_cast<double>(n - 1);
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
  for (const char* m : kMeasures) s.header.push_back(m);
  const std::size_t n = in.rules.size();
  // Each measure's bars run against its largest. The height statement's field is marked in the
  // header; its ", max N" and ", scale N" size the bars of a landscape (the tallest N high, or
  // each N times its value), which this table, a column of bars a measure, does not draw. The
  // colour statement's field shades its bars through the colours and the values tied to them.
  // The fields are written bare, so they are words of the statement's head.
  const Statement* height = v ? v->starting("height") : nullptr;
  const Statement* colour = v ? v->starting("color") : nullptr;
  const int tall = measureOf(s, height, "height"), tinted = measureOf(s, colour, "colour");
  if (tall >= 0) s.header[(items ? 2 : 0) + static_cast<std::size_t>(tall)] += " *";
  // A measure that is not a finite number ("abc", nan, inf) is shown as written, without a bar,
  // and takes no part in the largest.
  const double none = std::nan("");
  auto measure = [&](const std::vector<std::string>& f, int m) {
    return number(f[2 + static_cast<std::size_t>(m)], none);
  };
  double most[3] = {0, 0, 0};
  std::size_t unreadable = 0;
  for (const auto& f : in.rules)
    for (int m = 0; m < 3; ++m) {
      const double value = measure(f, m);
      if (std::isnan(value))
        ++unreadable;
      else
        most[m] = std::max(most[m], value);
    }
  if (unreadable > 0)
    s.notes.push_back(
        unreadable == 1
            ? std::string("1 measure is not a number, shown without a bar")
            : fmt::format("{} measures are not numbers, shown without bars", unreadable));
  const bool buckets = colour && !colour->values("buckets").empty();
  std::vector<double> marks;
  for (const std::string& t :
       colour ? colour->values(buckets ? "buckets" : "scale") : std::vector<std::string>{}) {
    const double at = number(t, std::nan(""));
    if (std::isnan(at))
      s.notes.push_back(fmt::format("colour mapping value {}, not a number", t));
    else
      marks.push_back(at);
  }
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
  // Without a mapping the colours run from 0 to the largest.
  if (marks.empty() && tinted >= 0) marks = {0, most[tinted]};
  s.style.palette = colour ? colour->values("colors") : std::vector<std::string>{};
  s.style.blend = colour && !buckets;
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
      const double value = measure(f, m);
      const bool known = !std::isnan(value);
      bar.w = known && most[m] > 0 ? std::clamp(value / most[m], 0.0, 1.0) : 0;
      bar.h = 0.6 / static_cast<double>(n + 1);
      bar.shade = s.style.palette.empty() ? m / 2.0 : 0.5;
      if (m == tinted && known) bar.shade = tiedShade(value, marks, buckets);
      bar.label = f[2 + static_cast<std::size_t>(m)];
      bar.rows = {static_cast<std::uint32_t>(i)};
      s.items.push_back(std::move(bar));
    }
  }
  // The legend, as the height and colour statements ask: what a full bar stands for, and the
  // colour tied to each value of the mapping.
  if (auto heading = legendOf(height); heading && tall >= 0)
    s.legend.emplace_back(
        -1, fmt::format("{}: a full bar is {:g}", heading->empty() ? kMeasures[tall] : *heading,
                        most[tall]));
  if (auto heading = legendOf(colour); heading && tinted >= 0) {
    s.legend.emplace_back(-1, heading->empty() ? std::string(kMeasures[tinted]) : *heading);
    for (double at : marks)
      s.legend.emplace_back(tiedShade(at, marks, buckets), fmt::format("{:g}", at));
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
