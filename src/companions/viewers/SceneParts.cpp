// The pieces the scene builders share (SceneParts.h).

#include "companions/viewers/SceneParts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

namespace viewers::parts {

// From a million up, {:g} would turn 1234567 into 1.23457e+06, so such values are written out as
// whole numbers. From 1e15 on the short form returns.
std::string figure(double v) {
  if (std::abs(v) >= 1e6 && std::abs(v) < 1e15) return fmt::format("{:.0f}", v);
  return fmt::format("{:g}", v);
}

// Gives each row a place from 0 to 1 along an axis or colour scale. Text columns go by category
// slots, number columns by their lowest and highest value. A negative c means no column is mapped,
// and the scale returns as it was made.
Scale scaleOf(const ViewData& d, int c, const std::vector<std::string>& indexes,
              const std::vector<int>& sliders, bool fromZero, bool noMissing) {
  Scale s;
  if (c < 0) return s;
  // NaN marks a row without a place. It stays for missing values and for texts that are not among
  // the categories.
  s.at.assign(d.rows, std::nanf(""));
  const std::size_t e = d.element(c, indexes, sliders);
  const Column& col = d.columns[static_cast<std::size_t>(c)];
  if (!col.numeric()) {
    // Categories in the bins' order, else sorted; each takes the middle of its slot. Each row's
    // text is looked up once, and each distinct text kept once.
    std::unordered_map<std::string, std::uint32_t> codes;
    std::vector<std::uint32_t> code(d.rows);
    // Interned texts are told apart by their addresses; a text is made once for each.
    std::unordered_map<std::uintptr_t, std::uint32_t> byKey;
    // Holds one row per code, so firstRow[code] leads back from a text to a value of the column.
    // The sort by time needs this, since the texts alone do not order dates.
    std::vector<std::size_t> firstRow;  // a row of each text, in the order of their codes
    constexpr std::uint32_t kMissing = UINT32_MAX;
    for (std::size_t r = 0; r < d.rows; ++r) {
      const std::size_t known = codes.size();
      if (noMissing && col.element->isNull(col.at(r, e))) {
        code[r] = kMissing;
        continue;
      }
      if (col.interned) {
        auto [at, fresh] = byKey.try_emplace(d.textKey(c, r, e), 0);
        // A new address does not prove a new text, so the text is still looked up in codes. Two
        // addresses with equal texts thus share one code and one slot.
        if (fresh)
          at->second = codes.try_emplace(d.cell(c, r, e), static_cast<std::uint32_t>(codes.size()))
                           .first->second;
        code[r] = at->second;
      } else {
        code[r] = codes.try_emplace(d.cell(c, r, e), static_cast<std::uint32_t>(codes.size()))
                      .first->second;
      }
      if (codes.size() > known) firstRow.push_back(r);
    }
    // Labels of the bins keep their slots even when no row falls in them, so the axis shows the
    // gaps.
    s.categories = col.labels;
    if (s.categories.empty()) {
      for (const auto& [text, n] : codes) s.categories.push_back(text);
      // Dates go by their time, as their texts (month first) would not across years; a missing
      // one last, as a slider and a tree put it.
      const DvCompareFunc before = col.timeOrder();
      auto valueOf = [&](const std::string& text) { return col.at(firstRow[codes.at(text)], e); };
      std::sort(s.categories.begin(), s.categories.end(),
                [&](const std::string& a, const std::string& b) {
                  if (before) {
                    const void* u = valueOf(a);
                    const void* w = valueOf(b);
                    // When just one of the two is null, the other goes first.
                    if (col.element->isNull(u) != col.element->isNull(w))
                      return col.element->isNull(w) != 0;
                    if (const int order = before(u, w); order != 0) return order < 0;
                  }
                  // Texts decide where there is no time order or the times are equal. This keeps
                  // the result independent of the order in which the hash map gave them.
                  return a < b;
                });
    }
    // Places are worked out once per category and then handed to the rows by code. With four
    // categories the slots' middles are 0.125, 0.375, 0.625 and 0.875.
    std::vector<float> place(codes.size(), std::nanf(""));
    const double n = static_cast<double>(std::max<std::size_t>(s.categories.size(), 1));
    for (std::size_t i = 0; i < s.categories.size(); ++i)
      if (auto it = codes.find(s.categories[i]); it != codes.end())
        place[it->second] = static_cast<float>((static_cast<double>(i) + 0.5) / n);
    for (std::size_t r = 0; r < d.rows; ++r)
      if (code[r] != kMissing) s.at[r] = place[code[r]];
    return s;
  }
  double lo = INFINITY, hi = -INFINITY;
  for (std::size_t r = 0; r < d.rows; ++r) {
    double v = d.value(c, r, e);
    if (!std::isnan(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  // The bounds are still crossed when no row had a value, and every row then keeps its NaN.
  if (lo > hi) return s;
  // Stretches the range to take in zero: 5 to 20 becomes 0 to 20, and -8 to -3 becomes -8 to 0.
  if (fromZero) lo = std::min(lo, 0.0), hi = std::max(hi, 0.0);
  s.low = lo;
  s.high = hi;
  // A single value has no width to spread over, so both of its ends are drawn in the middle.
  if (hi <= lo) s.lowAt = s.highAt = 0.5;
  for (std::size_t r = 0; r < d.rows; ++r) {
    double v = d.value(c, r, e);
    if (!std::isnan(v)) s.at[r] = static_cast<float>(s.place(v));
  }
  return s;
}

// The captions of an axis: its range, or its categories along the bottom.
void describeAxis(Scene& scene, const Scale& s, bool across) {
  // Either branch adds exactly one entry to ranges, rangeAt and spans, so that the three stay in
  // step by axis. The x axis therefore has to be described first.
  if (s.categories.empty()) {
    // A column with no value here has no range to caption: its ends would read 0.
    const bool any = std::any_of(s.at.begin(), s.at.end(), [](float v) { return !std::isnan(v); });
    if (any)
      scene.ranges.emplace_back(fmt::format("{:g}", s.low), fmt::format("{:g}", s.high));
    else
      scene.ranges.emplace_back();
    scene.rangeAt.emplace_back(s.lowAt, s.highAt);
    scene.spans.push_back({any, s.low, s.high, s.lowAt, s.highAt});
    return;
  }
  scene.spans.emplace_back();
  scene.ranges.emplace_back();
  scene.rangeAt.emplace_back(0.0, 1.0);
  const double n = static_cast<double>(s.categories.size());
  for (std::size_t i = 0; i < s.categories.size(); ++i)
    (across ? scene.ticks : scene.sideTicks)
        .emplace_back((static_cast<double>(i) + 0.5) / n, s.categories[i]);
}

void describeColours(Scene& scene, const Scale& s) {
  if (!s.categories.empty()) {
    // Twelve at the most, spread from the first category to the last so that they show the
    // whole run of the colours; the rest are counted.
    constexpr std::size_t kMost = 12;
    const std::size_t count = s.categories.size(), shown = std::min(count, kMost);
    const double n = static_cast<double>(count);
    for (std::size_t j = 0; j < shown; ++j) {
      // The first and last categories are both among those shown. For 100 categories i steps by 99
      // / 11 = 9, giving 0, 9 and so on to 99, with 88 counted as left out. Each keeps the shade
      // of its own slot among the 100.
      const std::size_t i = shown == count ? j : j * (count - 1) / (shown - 1);
      scene.legend.emplace_back((static_cast<double>(i) + 0.5) / n, s.categories[i]);
    }
    scene.legendLeftOut = count - shown;
  } else if (std::any_of(s.at.begin(), s.at.end(), [](double v) { return !std::isnan(v); })) {
    scene.legend.emplace_back(0.05, fmt::format("{:g}", s.low));
    scene.legend.emplace_back(0.95, fmt::format("{:g}", s.high));
  }
}

double number(const std::string& text, double otherwise) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The whole text has to be a finite number. An empty text, "12px" and "inf" all give
  // `otherwise`.
  return end && end != text.c_str() && *end == 0 && std::isfinite(v) ? v : otherwise;
}

Style styleOf(const Block* b, double axisBase) {
  Style st;
  if (!b) return st;
  // An axis without a colour still adds an empty text, so that the entries line up with the axes.
  for (const Statement* a : b->all("axis"))
    st.axisColours.push_back(a->clause("color").value_or(""));
  if (const Statement* l = b->find("entity label"))
    st.labelColour = l->clause("label color").value_or("");
  if (const Statement* c = b->find("color")) st.palette = c->values("colors");
  if (const Statement* c = b->find("summary")) st.summaryColour = c->clause("color").value_or("");
  const Statement* gridColour = b->starting("options grid color");
  const Statement* gridSize = b->starting("options grid size");
  // Either statement alone turns the grid on, and the other then takes its default.
  if (gridColour || gridSize) {
    // The grid's cells are as wide as its size along an axis of 100.
    std::vector<std::string> sizes = gridSize ? gridSize->after(3) : std::vector<std::string>{};
    auto cells = [&](std::size_t i) {
      const double size = i < sizes.size() ? number(sizes[i], 5) : 5;
      // A size of 8 gives 100 / 8 = 12.5, rounded to 13 cells. A size of 0 or less would give no
      // usable count and falls to 20, as does a missing one through the default of 5.
      return size > 0 ? std::clamp(static_cast<int>(std::lround(100 / size)), 1, 100) : 20;
    };
    st.gridAcross = cells(0);
    st.gridUp = cells(1);
    auto colour = gridColour ? gridColour->after(3) : std::vector<std::string>{};
    st.gridColour = colour.empty() ? std::string("#181825") : colour.front();
  }
  if (const Statement* shape = b->starting("options entity shape")) {
    auto word = shape->after(3);
    // Any shape word but "diamond" draws bars. Without the statement, a view with axes gets cubes
    // and other views keep the round shape.
    st.shape = !word.empty() && word[0] == "diamond" ? Style::Shape::diamond : Style::Shape::bar;
  } else if (b->find("axis")) {
    st.shape = Style::Shape::cube;
  }
  if (const Statement* splat = b->starting("options shape")) {
    auto word = splat->after(2);
    const std::string w = word.empty() ? "" : word[0];
    st.splat = w == "constant"   ? Style::Splat::constant
               : w == "gaussian" ? Style::Splat::gaussian
               : w == "sphere"   ? Style::Splat::sphere
               : w == "texture"  ? Style::Splat::texture
                                 : Style::Splat::linear;
  }
  if (const Statement* size = b->starting("options entity label size")) {
    auto v = size->after(4);
    st.labelSize = v.empty() ? 1 : std::clamp(number(v[0], 1), 0.5, 2.0);
  }
  if (const Statement* size = b->starting("options axis label size")) {
    auto v = size->after(4);
    // The size is taken as a ratio to axisBase, so a text that is no number gives 1. The ratio is
    // held between half and double.
    st.axisSize = v.empty() ? 1 : std::clamp(number(v[0], axisBase) / axisBase, 0.5, 2.0);
  }
  // The message is written as the user typed it, quoted or not.
  if (const Statement* m = b->starting("message")) st.message = m->spelled(1);
  return st;
}

// Replaces the shades that scaleOf gave with those of the file's own scale or buckets. It runs
// after describeColours, since it rewrites a legend only if there is one. Text columns, and
// statements without a readable mark, leave everything as it was.
void mapColours(Scene& scene, Scale& k, const ViewData& d, int c, std::size_t element,
                const Statement* colour) {
  if (!colour || c < 0 || !d.columns[static_cast<std::size_t>(c)].numeric()) return;
  // A scale goes before buckets when the statement has both.
  const bool continuous = !colour->values("scale").empty();
  std::vector<double> marks;
  for (const std::string& t : continuous ? colour->values("scale") : colour->values("buckets")) {
    const double v = number(t, std::nan(""));
    if (!std::isnan(v)) marks.push_back(v);
  }
  if (marks.empty()) return;
  // The ends below are read from front and back, and upper_bound needs sorted bounds.
  std::sort(marks.begin(), marks.end());
  for (std::size_t r = 0; r < d.rows; ++r) {
    const double v = d.value(c, r, element);
    if (std::isnan(v)) continue;
    if (continuous) {
      const double lo = marks.front(), hi = marks.back();
      // Values outside the scale take the colour of its nearer end. With a single mark there is no
      // span to divide by, so all values get the middle.
      k.at[r] = static_cast<float>(hi > lo ? std::clamp(share(v, lo, hi), 0.0, 1.0) : 0.5);
    } else {
      // The buckets below the first bound, between bounds, and above the last.
      const auto bucket = std::upper_bound(marks.begin(), marks.end(), v) - marks.begin();
      // A value equal to a bound belongs to the bucket above it, as the legend's "20+" says. With
      // bounds 10 and 20 there are three buckets: 5 gets 0.5 / 3, 10 gets 1.5 / 3 and 25 gets 2.5
      // / 3.
      k.at[r] = static_cast<float>((static_cast<double>(bucket) + 0.5) /
                                   static_cast<double>(marks.size() + 1));
    }
  }
  k.low = marks.front();
  k.high = marks.back();
  if (scene.legend.empty()) return;
  scene.legend.clear();
  scene.legendLeftOut = 0;
  if (continuous) {
    scene.legend = {{0.0, fmt::format("{:g}", marks.front())},
                    {1.0, fmt::format("{:g}", marks.back())}};
  } else {
    const double n = static_cast<double>(marks.size() + 1);
    scene.legend.emplace_back(0.5 / n, fmt::format("< {:g}", marks.front()));
    for (std::size_t i = 1; i < marks.size(); ++i)
      scene.legend.emplace_back((static_cast<double>(i) + 0.5) / n,
                                fmt::format("{:g}-{:g}", marks[i - 1], marks[i]));
    scene.legend.emplace_back((n - 0.5) / n, fmt::format("{:g}+", marks.back()));
  }
}

// A missing block, statement or name gives -1, which scaleOf, mapColours, addSliders and keyBy all
// take as no column.
int columnOf(const ViewData& d, const Block* b, std::string_view head) {
  if (!b) return -1;
  const Statement* s = b->find(head);
  std::optional<std::string> name = s ? s->name() : std::nullopt;
  return name ? d.find(*name) : -1;
}

std::vector<std::string> sliderNames(const Block* b) {
  std::vector<std::string> out;
  if (!b) return out;
  for (const Statement* s : b->all("slider"))
    if (auto n = s->name()) out.push_back(*n);
  for (const Statement* s : b->all("slider null enum"))
    if (auto n = s->name()) out.push_back(*n);
  return out;
}

// The sliders of a scene: the enumerations the file names in slider statements, else those of
// the arrays among `columns`.
void addSliders(Scene& scene, const ViewData& d, const Block* b, const std::vector<int>& columns) {
  std::vector<std::string> arrays;
  for (int c : columns)
    if (c >= 0) arrays.push_back(d.columns[static_cast<std::size_t>(c)].name);
  std::vector<Dim> dims = arrays.empty() ? std::vector<Dim>{} : sliderDims(d, arrays);
  std::vector<std::string> named = sliderNames(b);
  // Names only narrow the list. One that belongs to none of the arrays adds no slider, and without
  // names all the arrays' enumerations stay.
  if (!named.empty())
    std::erase_if(dims, [&](const Dim& dim) {
      return std::find(named.begin(), named.end(), dim.index) == named.end();
    });
  scene.sliders = std::move(dims);
}

// The order is that of the sliders, so that position n of a slider vector belongs to name n.
std::vector<std::string> indexesOf(const Scene& s) {
  std::vector<std::string> out;
  for (const Dim& d : s.sliders) out.push_back(d.index);
  return out;
}

// Rows are picked by texts and arrays where there are any, and plain numbers serve only when
// nothing else does. With a text "product", a number "price" and an array "sales" mapped, the keys
// are product and sales. A column mapped twice, say to an axis and to colour, is kept once.
void keyBy(Scene& scene, const ViewData& d, const std::vector<int>& mapped) {
  for (int c : mapped) {
    if (c < 0) continue;
    const Column& col = d.columns[static_cast<std::size_t>(c)];
    if ((!col.numeric() || col.array()) &&
        std::find(scene.keyColumns.begin(), scene.keyColumns.end(), c) == scene.keyColumns.end())
      scene.keyColumns.push_back(c);
  }
  if (scene.keyColumns.empty())
    for (int c : mapped)
      if (c >= 0) scene.keyColumns.push_back(c);
}

void tableScene(Scene& s, const ViewData& d) {
  s.table = true;
  s.rowItems = true;
  for (const Column& c : d.columns) s.header.push_back(c.name);
  // The cells share ownership of a ViewData made here, so the table does not depend on how long
  // `d` lives.
  s.cells = Cells(std::make_shared<const ViewData>(d));
  // Array columns are shown in the table but do not pick rows, as this scene sets up no sliders to
  // choose an element.
  for (std::size_t c = 0; c < d.columns.size(); ++c)
    if (!d.columns[c].array()) s.keyColumns.push_back(static_cast<int>(c));
}

// Lays out a tree of `items` (parents before children) by depth across and leaves downwards.
void layoutTree(std::vector<Item>& items, bool byLabel, const std::vector<double>& order) {
  std::vector<std::vector<std::size_t>> children(items.size());
  int deepest = 0;
  for (Item& it : items) it.depth = 0;
  // A parent counts only when it stands earlier in the list. This makes its depth known by the
  // time it is read and rules out cycles. An item with a later parent is laid out as a root.
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].parent && *items[i].parent < i) {
      children[*items[i].parent].push_back(i);
      items[i].depth = items[*items[i].parent].depth + 1;
      deepest = std::max(deepest, items[i].depth);
    }
  if (byLabel)
    for (auto& list : children)
      std::stable_sort(list.begin(), list.end(), [&](std::size_t a, std::size_t b) {
        // `order` is either empty or holds a value for each item. It decides first, and labels
        // settle equal values.
        if (!order.empty() && order[a] != order[b]) return order[a] < order[b];
        return items[a].label < items[b].label;
      });
  std::size_t leaves = 0;
  for (std::size_t i = 0; i < items.size(); ++i) leaves += children[i].empty() ? 1 : 0;
  double next = 0;
  const double step = 1.0 / static_cast<double>(std::max<std::size_t>(leaves, 1));
  // Post-order placement: a leaf takes the next line down, a parent the middle of its children.
  std::vector<std::size_t> stack;
  // A parent is met twice on the stack: first it pushes its unplaced children and waits, then it
  // is placed from their lines. This avoids recursion, so a deep tree cannot exhaust the call
  // stack.
  std::vector<bool> placed(items.size(), false);
  for (std::size_t root = 0; root < items.size(); ++root) {
    if (items[root].parent && *items[root].parent < root) continue;
    stack.push_back(root);
    while (!stack.empty()) {
      std::size_t n = stack.back();
      bool ready = true;
      // The first child comes off the stack first, so the leaves run top to bottom.
      for (auto c = children[n].rbegin(); c != children[n].rend(); ++c)
        if (!placed[*c]) {
          stack.push_back(*c);
          ready = false;
        }
      if (!ready) continue;
      stack.pop_back();
      if (placed[n]) continue;
      placed[n] = true;
      if (children[n].empty()) {
        items[n].y = 1 - (next + step / 2);
        next += step;
      } else {
        items[n].y = (items[children[n].front()].y + items[children[n].back()].y) / 2;
      }
      // Dividing by one more than the deepest level keeps x below 1, leaving the last level a
      // column's width. Three levels stand at 0, 1/3 and 2/3.
      items[n].x = static_cast<double>(items[n].depth) / (deepest + 1);
    }
  }
  // A bar's thickness: most of a leaf's line.
  for (Item& it : items) it.w = 0.7 * step;
}

}  // namespace viewers::parts
