#include "companions/viewers/Picture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

namespace viewers {

namespace {

using Anchor = LabelPlacer::Anchor;

constexpr int kPad = 6;          // between a text and what it captions
constexpr int kWidestCell = 40;  // letters of a table cell at most
constexpr int kLegendText = 120;

int widest(const std::vector<std::pair<double, std::string>>& texts, const TextMetrics& m) {
  int w = 0;
  for (const auto& [at, t] : texts) w = std::max(w, m.width(t));
  return w;
}

// A caption of a number axis: its value, the text it is written as, and its pixel along the
// axis.
struct NumberTick {
  double value = 0;
  std::string text;
  int at = 0;
};

// The values of `span` that its axis is captioned at: the multiples of a round step (1, 2 or 5
// times a power of ten) within the axis, the finest step whose captions, measured by `m`, stand
// clear of one another with air between (a line upwards, letters across). `pixel` gives the
// pixel along the axis of a place 0..1 on it. A single value is captioned once, where it stands.
std::vector<NumberTick> roundSteps(const Scene::Span& span, const std::function<int(double)>& pixel,
                                   bool across, const TextMetrics& m) {
  if (!span.numbers) return {};
  if (!(span.high > span.low) || !(span.highAt > span.lowAt))
    return {{span.low, fmt::format("{:g}", span.low), pixel(span.lowAt)}};
  // The values at the two ends of the axis.
  const double perPlace = (span.high - span.low) / (span.highAt - span.lowAt);
  const double first = span.low - span.lowAt * perPlace, last = first + perPlace;
  // An axis wider than the largest number has no round steps: its two ends are captioned.
  if (!std::isfinite(perPlace) || !std::isfinite(first) || !std::isfinite(last) ||
      !std::isfinite(last - first))
    return {{span.low, fmt::format("{:.6g}", span.low), pixel(span.lowAt)},
            {span.high, fmt::format("{:.6g}", span.high), pixel(span.highAt)}};
  const int length = std::abs(pixel(1) - pixel(0));
  const int least = across ? 64 : std::max(32, m.height() + kPad);
  std::vector<NumberTick> out;
  int power = static_cast<int>(std::floor(std::log10((last - first) / std::max(2, length / 4))));
  for (int tries = 0; tries < 60; ++tries, ++power)
    for (int times : {1, 2, 5}) {
      const double step = times * std::pow(10.0, power);
      const int decimals = std::max(0, -power);
      out.clear();
      for (double n = std::ceil(first / step); n * step <= last * (1 + 1e-12) && out.size() < 400;
           ++n) {
        const double v = n == 0 ? 0.0 : n * step;
        out.push_back({v,
                       decimals > 9 || std::abs(v) >= 1e15 ? fmt::format("{:.6g}", v)
                                                           : fmt::format("{:.{}f}", v, decimals),
                       pixel(span.lowAt + (v - span.low) / perPlace)});
      }
      if (out.size() >= 400) continue;
      bool clear = true;
      for (std::size_t i = 1; i < out.size() && clear; ++i) {
        const int apart = std::abs(out[i].at - out[i - 1].at);
        const int need =
            across ? (m.width(out[i].text) + m.width(out[i - 1].text)) / 2 + m.width("nnn")
                   : m.height() + kPad;
        clear = apart >= std::max(need, least);
      }
      if (clear) return out;
    }
  return {};
}

// Captions along the bottom, centred under their places: on one line when each fits its slot
// whole, else on two lines taking turns, each then having two slots; when even that is too
// narrow for a few letters, every k-th caption only.
void placeTicks(LabelPlacer& placer, const Frame& f, const Scene& s, int line1, int line2) {
  const auto& ticks = s.ticks;
  if (ticks.empty()) return;
  const TextMetrics& m = placer.metrics();
  double gap = 1;
  for (std::size_t i = 1; i < ticks.size(); ++i)
    gap = std::min(gap, std::abs(ticks[i].first - ticks[i - 1].first));
  const int slot = std::max(1, static_cast<int>(gap * (f.right - f.left)));
  // One line only when every caption shows whole on it: two lines give each twice the room, so
  // a wider picture never cuts what a narrower one showed.
  if (widest(ticks, m) + kPad <= slot) {
    for (const auto& [at, text] : ticks)
      placer.place(text, f.x(at), {line1}, Anchor::Centre, slot - kPad);
    return;
  }
  const int few = m.width("MMMM...") + kPad;
  const std::size_t step = static_cast<std::size_t>(std::max(1, (few + 2 * slot - 1) / (2 * slot)));
  const int room = static_cast<int>(2 * step) * slot - kPad;
  for (std::size_t i = 0; i < ticks.size(); i += step)
    placer.place(ticks[i].second, f.x(ticks[i].first), {(i / step) % 2 ? line2 : line1},
                 Anchor::Centre, room);
}

// Captions up the left side, right-aligned to the frame, thinned to one a line.
void placeSideTicks(LabelPlacer& placer, const Frame& f, const Scene& s) {
  const TextMetrics& m = placer.metrics();
  const auto& ticks = s.sideTicks;
  if (ticks.empty()) return;
  double gap = 1;
  for (std::size_t i = 1; i < ticks.size(); ++i)
    gap = std::min(gap, std::abs(ticks[i].first - ticks[i - 1].first));
  const int line = std::max(1, static_cast<int>(gap * (f.bottom - f.top)));
  const std::size_t step = static_cast<std::size_t>((m.height() + line - 1) / line);
  for (std::size_t i = 0; i < ticks.size(); i += std::max<std::size_t>(step, 1))
    placer.place(ticks[i].second, f.left - 4, {f.y(ticks[i].first) + m.ascent / 2}, Anchor::Right,
                 f.left - 8);
}

void placeLegend(LabelPlacer& placer, Picture& p, const Scene& s, int baseline) {
  const TextMetrics& m = placer.metrics();
  // The entries in their order, ending at the right edge, as many as stand clear with their
  // swatches of what the line already holds (the upward axis's caption): the first colours and
  // every entry after them; when any colour is left out, a last caption says how many of all
  // are shown. Where even those after them do not stand clear, the entries go from the end.
  const std::size_t colours =
      s.legendColours > 0 && s.legendColours <= s.legend.size() ? s.legendColours : s.legend.size();
  const std::size_t all = colours + s.legendLeftOut;
  const Box bounds = placer.bounds();
  auto swatchAt = [&](int x) { return Box{x, baseline - m.ascent + 1, 10, 10}; };
  // The first k colours, and the rest of the legend with `rest`.
  auto lay = [&](std::size_t k, bool rest, bool place) {
    std::vector<std::size_t> shown;
    for (std::size_t l = 0; l < k; ++l) shown.push_back(l);
    if (rest)
      for (std::size_t l = colours; l < s.legend.size(); ++l) shown.push_back(l);
    const std::size_t told = std::min(k, colours);
    const std::string note = told < all ? fmt::format("{} of {} shown", told, all) : std::string();
    std::vector<int> widths;
    int width = note.empty() ? 0 : m.width(note);
    for (std::size_t l : shown) {
      widths.push_back(m.width(elide(s.legend[l].second, kLegendText, m)));
      width += (width ? 10 : 0) + 14 + widths.back();
    }
    int x = p.width - 8 - width;
    if (x < bounds.x) return false;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const Box text = placer.boxAt(x + 14, baseline, widths[i], Anchor::Left, m);
      if (!place && (!placer.free(swatchAt(x)) || !placer.free(text))) return false;
      if (place) {
        placer.place(s.legend[shown[i]].second, x + 14, {baseline}, Anchor::Left, kLegendText);
        placer.reserve(swatchAt(x));
        p.swatches.push_back({swatchAt(x), s.legend[shown[i]].first});
      }
      x += 14 + widths[i] + 10;
    }
    if (note.empty()) return true;
    if (!place) return placer.free(placer.boxAt(x, baseline, m.width(note), Anchor::Left, m));
    placer.place(note, x, {baseline});
    return true;
  };
  if (colours < s.legend.size())
    for (std::size_t k = colours + 1; k-- > 0;)
      if (lay(k, true, false)) return void(lay(k, true, true));
  for (std::size_t k = s.legend.size() + 1; k-- > 0;)
    if (lay(k, false, false)) return void(lay(k, false, true));
}

// A table's legend on one line from the left: a text alone heads what follows it (a shade
// below 0), a text with a shade has its colour's swatch in front.
void placeTableLegend(LabelPlacer& placer, Picture& p, const Scene& s, int baseline) {
  const TextMetrics& m = placer.metrics();
  int left = 6;
  for (std::size_t l = 0; l < s.legend.size(); ++l) {
    const auto& [shade, caption] = s.legend[l];
    const bool swatch = shade >= 0;
    if (!swatch && l > 0) left += 2 * kPad;  // a gap before the next heading
    const int at = swatch ? left + 14 : left;
    if (p.width - at - 6 <= 0 ||
        !placer.place(caption, at, {baseline}, Anchor::Left, p.width - at - 6))
      break;
    const Box text = placer.labels().back().box;
    if (swatch) {
      const Box box{left, baseline - m.ascent + 1, 10, 10};
      placer.reserve(box);
      p.swatches.push_back({box, shade});
    }
    left = text.x + text.w + kPad;
  }
}

// The distance from (x, y) to the nearest pixel of `b`.
double distance(const Box& b, int x, int y) {
  const int dx = std::max({b.x - x, 0, x - (b.x + b.w - 1)});
  const int dy = std::max({b.y - y, 0, y - (b.y + b.h - 1)});
  return std::hypot(dx, dy);
}

// Whether the line from (ax, ay) to (bx, by) passes through a pixel of `r`.
bool passes(int ax, int ay, int bx, int by, const Box& r) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double dir[] = {-dx, dx, -dy, dy};
  const double room[] = {static_cast<double>(ax - r.x), static_cast<double>(r.x + r.w - 1 - ax),
                         static_cast<double>(ay - r.y), static_cast<double>(r.y + r.h - 1 - ay)};
  for (int i = 0; i < 4; ++i) {
    if (dir[i] == 0) {
      if (room[i] < 0) return false;
      continue;
    }
    const double t = room[i] / dir[i];
    if (dir[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

// Whether two leaders cross.
bool cross(const PointLabel& a, const PointLabel& b) {
  auto side = [](int ax, int ay, int bx, int by, int cx, int cy) {
    const long v = static_cast<long>(bx - ax) * (cy - ay) - static_cast<long>(by - ay) * (cx - ax);
    return (v > 0) - (v < 0);
  };
  return side(a.x0, a.y0, a.x1, a.y1, b.x0, b.y0) * side(a.x0, a.y0, a.x1, a.y1, b.x1, b.y1) < 0 &&
         side(b.x0, b.y0, b.x1, b.y1, a.x0, a.y0) * side(b.x0, b.y0, b.x1, b.y1, a.x1, a.y1) < 0;
}

// What a point covers as drawn: its square, diamond or standing bar, and its summary bar.
Box pointBox(const Picture& p, const Scene& s, const Item& it) {
  const int x = p.frame.x(it.x), y = p.frame.y(it.y), r = pointRadius(p, it);
  Box b = s.style.shape == Style::Shape::bar ? Box{x - r / 2, y - 3 * r, std::max(2, r), 4 * r}
                                             : Box{x - r, y - r, 2 * r, 2 * r};
  if (it.summary >= 0) b.w = std::max(b.w, x + r + 4 - b.x);
  if (it.summary >= 0) {
    const int top = y - std::max(1, static_cast<int>(it.summary * 24));
    b.h += std::max(0, b.y - top);
    b.y = std::min(b.y, top);
  }
  return b;
}

// Each point's label where it is unmistakably that point's: beside it, nearer to it than to any
// other point by a clear margin; else a little away, joined to it by a leader that passes no
// other point, text or leader; else left out, and the pointer on the point says it. No label
// covers a point or a leader. Points go from the top down, so the labels of a stack keep its order.
void placePointLabels(LabelPlacer& placer, Picture& p, const Scene& s, const TextMetrics& m) {
  struct Spot {
    std::size_t item;
    int x, y;
    Box drawn;
  };
  std::vector<Spot> spots;
  for (std::size_t i = 0; i < s.points.size(); ++i) {
    const Item it = s.points[i];
    spots.push_back({i, p.frame.x(it.x), p.frame.y(it.y), pointBox(p, s, it)});
  }
  for (const Spot& sp : spots)
    placer.reserve({sp.drawn.x - 2, sp.drawn.y - 2, sp.drawn.w + 4, sp.drawn.h + 4});
  std::vector<const Spot*> order;
  for (const Spot& sp : spots)
    if (!s.points.labelOf(sp.item).empty()) order.push_back(&sp);
  std::stable_sort(order.begin(), order.end(), [](const Spot* a, const Spot* b) {
    return std::pair(a->y, a->x) < std::pair(b->y, b->x);
  });
  constexpr int kGap = 3, kMargin = 3;
  const int room = p.width / 4;
  for (const Spot* sp : order) {
    const std::string& label = s.points.labelOf(sp->item);
    const std::string shown = elide(label, std::min(room, p.width), m);
    if (shown.empty()) continue;
    const int w = m.width(shown);
    const Box& d = sp->drawn;
    const int mid = sp->y + m.ascent / 2 - 1;  // the baseline of a text centred on the point
    auto placeAt = [&](int x, int baseline, Anchor anchor) {
      if (!placer.place(label, x, {baseline}, anchor, room, Role::entity)) return false;
      p.pointLabels.push_back({placer.labels().size() - 1, sp->item});
      return true;
    };
    // Beside the point: to its right, centred, above or below; then to its left; then over or
    // under it.
    const int right = d.x + d.w + kGap, left = d.x - kGap;
    const std::tuple<int, int, Anchor> beside[] = {
        {right, mid, Anchor::Left},
        {right, d.y, Anchor::Left},
        {right, d.y + d.h + m.ascent - m.descent, Anchor::Left},
        {left, mid, Anchor::Right},
        {left, d.y, Anchor::Right},
        {left, d.y + d.h + m.ascent - m.descent, Anchor::Right},
        {sp->x, d.y - kGap - m.descent, Anchor::Centre},
        {sp->x, d.y + d.h + kGap + m.ascent, Anchor::Centre},
    };
    auto own = [&](const Box& b) {
      const double near = distance(b, sp->x, sp->y);
      if (near > std::max(d.w, d.h) + 2 * kGap + m.height()) return false;
      for (const Spot& q : spots)
        if (&q != sp && distance(b, q.x, q.y) < near + kMargin) return false;
      return true;
    };
    // Inside the frame, off its lines and the captions around it.
    const Box inside{p.frame.left + 2, p.frame.top + 2, p.frame.right - p.frame.left - 3,
                     p.frame.bottom - p.frame.top - 3};
    // Over no leader placed before it.
    auto offLeaders = [&](const Box& b) {
      for (const PointLabel& o : p.pointLabels)
        if (o.leader && passes(o.x0, o.y0, o.x1, o.y1, b)) return false;
      return true;
    };
    auto besideIt = [&] {
      for (auto [x, baseline, anchor] : beside) {
        const Box b = placer.boxAt(x, baseline, w, anchor, m);
        if (b.within(inside) && placer.free(b) && offLeaders(b) && own(b) &&
            placeAt(x, baseline, anchor))
          return true;
      }
      return false;
    };
    // Away from it, a line or a few up or down, with a leader from the point's side.
    auto withLeader = [&] {
      for (int away : {14, 28})
        for (int k : {0, -1, 1, -2, 2, -3, 3})
          for (bool toRight : {true, false}) {
            const int x = toRight ? d.x + d.w + away : d.x - away;
            const int baseline = mid + k * m.height();
            const Anchor anchor = toRight ? Anchor::Left : Anchor::Right;
            const Box b = placer.boxAt(x, baseline, w, anchor, m);
            if (!b.within(inside) || !placer.free(b) || !offLeaders(b)) continue;
            PointLabel leader{0,
                              sp->item,
                              true,
                              toRight ? d.x + d.w : d.x - 1,
                              sp->y,
                              toRight ? b.x - 1 : b.x + b.w,
                              b.y + b.h / 2};
            if (toRight ? leader.x1 <= leader.x0 : leader.x1 >= leader.x0) continue;
            auto clear = [&] {
              for (const Spot& q : spots)
                if (&q != sp && passes(leader.x0, leader.y0, leader.x1, leader.y1, q.drawn))
                  return false;
              for (const DrawnLabel& l : placer.labels())
                if (passes(leader.x0, leader.y0, leader.x1, leader.y1, l.box)) return false;
              for (const PointLabel& o : p.pointLabels)
                if (o.leader && cross(o, leader)) return false;
              return true;
            };
            if (!clear() || !placer.place(label, x, {baseline}, anchor, room, Role::entity))
              continue;
            leader.label = placer.labels().size() - 1;
            p.pointLabels.push_back(leader);
            return true;
          }
      return false;
    };
    // Else left out: the pointer on the point says it.
    if (!besideIt()) withLeader();
  }
}

// The short form of a rule measure's heading, for a column without room for the name; the
// whole heading shows in the status line under the pointer. The height's mark " *" stays.
std::string shortHeading(const std::string& heading) {
  static constexpr std::pair<std::string_view, std::string_view> kShort[] = {
      {"prevalence", "prev."}, {"predictability", "pred."}, {"expected", "exp."}};
  const bool marked = heading.ends_with(" *");
  const std::string_view name(heading.data(), heading.size() - (marked ? 2 : 0));
  for (auto [whole, brief] : kShort)
    if (name == whole) return std::string(brief) + (marked ? " *" : "");
  return heading;
}

// The text columns of a rule table, fitted to leave each of its three bars at least `least`
// pixels: the measures' headings go to their short forms, then the rules' sides share what is
// left, each keeping a few letters. The measures' numbers are never cut.
void fitRuleColumns(std::vector<int>& widths, std::vector<std::string>& header,
                    const std::vector<int>& cells, int room, bool sides, const TextMetrics& m) {
  auto total = [&] {
    int t = 0;
    for (int w : widths) t += w + 2 * kPad;
    return t;
  };
  if (total() <= room) return;
  for (std::size_t c = sides ? 2 : 0; c < header.size(); ++c) {
    header[c] = shortHeading(header[c]);
    widths[c] = std::max(cells[c], m.width(header[c]));
  }
  const int over = total() - room;
  if (!sides || over <= 0) return;
  const int both = widths[0] + widths[1], keep = m.width("nnnn...");
  const int left = std::max(0, both - over);
  for (std::size_t c = 0; c < 2; ++c)
    widths[c] = std::max(std::min(widths[c], keep), both > 0 ? widths[c] * left / both : 0);
}

void layoutTable(Picture& p, const Scene& s, LabelPlacer& placer, std::size_t firstRow) {
  const TextMetrics& m = placer.metrics();
  p.rowHeight = m.height() + 4;
  // A legend takes a line under the rows.
  const int legendLines = s.legend.empty() ? 0 : 1;
  const int rows = std::max(1, (p.height - 8) / p.rowHeight - 1 - legendLines);
  // The last page is a full one: scrolled to the end, the last row is at the bottom.
  p.firstRow = std::min(firstRow, s.cells.size() - std::min<std::size_t>(rows, s.cells.size()));
  p.shownRows = std::min<std::size_t>(static_cast<std::size_t>(rows), s.cells.size() - p.firstRow);
  const int cap = m.width(std::string(kWidestCell, 'n'));
  std::vector<int> cells(s.header.size(), 0), widths;
  std::vector<Cells::Row> shown;  // the texts of the rows shown, made once
  for (std::size_t r = p.firstRow; r < p.firstRow + p.shownRows; ++r) shown.push_back(s.cells[r]);
  for (const Cells::Row& row : shown)
    for (std::size_t c = 0; c < row.size() && c < cells.size(); ++c)
      cells[c] = std::max(cells[c], std::min(cap, m.width(row[c])));
  for (std::size_t c = 0; c < s.header.size(); ++c)
    widths.push_back(std::max(cells[c], m.width(s.header[c])));
  std::vector<std::string> header = s.header;  // as drawn
  // A rule table keeps room for its three bars to the right, every column of it showing.
  const bool bars = s.tool == Tool::antecedo;
  const int leastBar = m.width("nnnnnn") + kPad;
  if (bars)
    fitRuleColumns(widths, header, cells, p.width - 6 - 8 - 10 - 3 * leastBar,
                   !s.header.empty() && s.header[0] == "LHS", m);
  int left = 6;
  std::vector<int> lefts;
  for (int& w : widths) {
    lefts.push_back(left);
    if (!bars) w = std::max(0, std::min(w, p.width - left - 4));
    left += w + 2 * kPad;
  }
  auto line = [&](int baseline, const std::vector<std::string>& texts, bool body) {
    for (std::size_t c = 0; c < texts.size() && c < widths.size(); ++c) {
      if (widths[c] <= 0 || !placer.place(texts[c], lefts[c], {baseline}, Anchor::Left, widths[c]))
        continue;
      if (body)
        placer.mark(static_cast<int>(c));
      else if (texts[c] != s.header[c])
        placer.explain(s.header[c]);
    }
  };
  line(p.rowHeight - 4, header, false);
  for (std::size_t r = p.firstRow; r < p.firstRow + p.shownRows; ++r)
    line(p.rowHeight * static_cast<int>(r - p.firstRow + 2) - 4, shown[r - p.firstRow], true);
  if (legendLines) placeTableLegend(placer, p, s, p.rowHeight * static_cast<int>(p.shownRows + 2));
  if (!bars) return;
  p.barsLeft = left + 8;
  p.barSpan = std::max(30, (p.width - p.barsLeft - 10) / 3);
  const char* headings[] = {"prevalence", "predictability", "expected"};
  for (int k = 0; k < 3; ++k) {
    const std::string whole = headings[k];
    const std::string shown = m.width(whole) <= p.barSpan - kPad ? whole : shortHeading(whole);
    if (placer.place(shown, p.barsLeft + k * p.barSpan, {p.rowHeight - 4}, Anchor::Left,
                     p.barSpan - kPad) &&
        shown != whole)
      placer.explain(whole);
  }
}

}  // namespace

std::pair<int, int> nodePlace(const Picture& p, const Item& it) {
  const std::size_t d = static_cast<std::size_t>(std::max(0, it.depth));
  const int x = d < p.levelLeft.size() ? p.levelLeft[d] : p.frame.x(it.x);
  return {x, p.frame.y(it.y)};
}

Box nodeBar(const Picture& p, const Item& it) {
  auto [x, y] = nodePlace(p, it);
  const int thick = std::clamp(static_cast<int>(it.w * (p.frame.bottom - p.frame.top)), 3, 12);
  const int length = std::max(3, static_cast<int>(it.h * p.barRoom));
  return {x, y - thick / 2, length, thick};
}

Box itemBox(const Picture& p, const Item& it) {
  const int x0 = p.frame.x(it.x), x1 = p.frame.x(it.x + it.w);
  const int y0 = p.frame.y(it.y), y1 = p.frame.y(it.y + it.h);
  return {x0, y1, std::max(1, x1 - x0), std::max(1, y0 - y1)};
}

int pointRadius(const Picture& p, const Item& it) {
  return std::max(2, static_cast<int>(it.w * (p.frame.right - p.frame.left) / 2));
}

std::pair<double, double> outlinePoint(const Picture& p, double px, double py) {
  const double fw = std::max(1, p.frame.right - p.frame.left);
  const double fh = std::max(1, p.frame.bottom - p.frame.top);
  const double scale = std::min(fw, fh);
  return {0.5 + px * scale / fw, 0.5 + py * scale / fh};
}

const DrawnLabel* labelAt(const Picture& p, int x, int y) {
  for (const DrawnLabel& l : p.labels)
    if (x >= l.box.x && x < l.box.x + l.box.w && y >= l.box.y && y < l.box.y + l.box.h) return &l;
  return nullptr;
}

std::pair<int, int> pictureSize(const Scene& s, int width, int height, const Fonts& fonts) {
  const TextMetrics& m = fonts.plain;
  if (s.table && s.tool != Tool::antecedo) {
    // A table of more columns than the window has room for grows across and scrolls that way:
    // each column as wide as its heading and its widest cell among the first rows, the last
    // ones and rows spread between (a growing number, an id, is widest at the end).
    constexpr std::size_t kMeasuredRows = 200;
    const int cap = m.width(std::string(kWidestCell, 'n'));
    std::vector<int> widths;
    for (const std::string& h : s.header) widths.push_back(m.width(h));
    const std::size_t n = s.cells.size();
    std::vector<std::size_t> measured;
    for (std::size_t r = 0; r < std::min(n, kMeasuredRows); ++r) measured.push_back(r);
    for (std::size_t r = std::max(kMeasuredRows, n - std::min(n, kMeasuredRows)); r < n; ++r)
      measured.push_back(r);
    if (n > 2 * kMeasuredRows)
      for (std::size_t k = 1; k < kMeasuredRows; ++k) measured.push_back(n * k / kMeasuredRows);
    for (std::size_t r : measured) {
      const Cells::Row row = s.cells[r];
      for (std::size_t c = 0; c < row.size() && c < widths.size(); ++c)
        widths[c] = std::max(widths[c], std::min(cap, m.width(row[c])));
    }
    int need = 6 + 4;  // the margins layoutTable leaves
    for (int w : widths) need += w + 2 * kPad;
    return {std::max(width, std::min(need, kLargestPicture)), height};
  }
  if (s.table || s.items.empty()) return {width, height};
  const int lh = m.height();
  if (s.items.front().shape == Item::Node) {
    // A window's coordinates are 16 bits: a tree of thousands of leaves is squeezed into the
    // largest picture the server can draw in, where it would have wrapped round and shown blank.
    const auto [w, h] = treeSize(s, width, height, fonts);
    return {std::min(w, std::max(width, kLargestPicture)),
            std::min(h, std::max(height, kLargestPicture))};
  }
  if (s.tool == Tool::oddsboard && !s.groups.empty()) {
    // A line for each column's name and each of its values, with the margins of a plot whose
    // range is captioned along the bottom and whose axis is named under it.
    const auto lines = static_cast<int>(s.groups.size() + s.sideTicks.size());
    const int top = std::max(lh, fonts.axis.height()) + 10;
    const int below = 6 + 2 * lh + fonts.axis.height();
    return {width, std::min(std::max(height, top + lines * (lh + 3) + below),
                            std::max(height, kLargestPicture))};
  }
  return {width, height};
}

Picture layoutPicture(const Scene& s, int width, int height, const Fonts& fonts,
                      std::size_t firstRow) {
  Picture p;
  p.width = std::max(1, width);
  p.height = std::max(1, height);
  const TextMetrics& m = fonts.plain;
  const TextMetrics& ma = fonts.axis;
  LabelPlacer placer(m, {0, 0, p.width, p.height});
  placer.measure(Role::axis, fonts.axis);
  placer.measure(Role::entity, fonts.entity);
  if (s.table) {
    layoutTable(p, s, placer, firstRow);
    p.labels = placer.take();
    return p;
  }
  const int lh = m.height();
  const bool tree = !s.items.empty() && s.items.front().shape == Item::Node;
  const bool map = !s.items.empty() && s.items.front().shape == Item::Polygon;
  // The margins: a line above for the upward caption and the legend; to the left the widest
  // caption up the side (at most a quarter of the picture); below, the captions along the
  // bottom on one or two lines and the caption of the axis across.
  Frame& f = p.frame;
  f.top = lh + 10;
  f.right = p.width - 16;
  const bool across = !s.ticks.empty() || (!s.ranges.empty() && !s.ranges[0].first.empty());
  const int below = tree || map ? 0 : (across ? 2 : 0) + (s.ticks.empty() ? 0 : 1);
  f.top = std::max(f.top, ma.height() + 10);
  f.bottom = p.height - 6 - below * lh - (tree || map ? 0 : ma.height());
  if (f.bottom - f.top < 20) f.bottom = f.top + 20;
  const int line1 = f.bottom + 3 + m.ascent, line2 = line1 + lh;
  // A number axis upwards is captioned at round steps, which its height chooses; the margin
  // takes the widest of them.
  auto span = [&](std::size_t a) -> const Scene::Span* {
    return !tree && !map && a < s.spans.size() && s.spans[a].numbers ? &s.spans[a] : nullptr;
  };
  const std::vector<NumberTick> upSteps =
      span(1) ? roundSteps(
                    *span(1), [&](double u) { return f.y(u); }, false, m)
              : std::vector<NumberTick>{};
  int side = 0;
  for (const NumberTick& t : upSteps) side = std::max(side, m.width(t.text));
  if (s.ranges.size() > 1 && !span(1))
    side = std::max(m.width(s.ranges[1].first), m.width(s.ranges[1].second));
  side = std::max(side, widest(s.sideTicks, m));
  f.left = tree || map ? 12 : std::clamp(side + 10, 24, p.width / 4);

  // What explains the picture first, then the items' own captions.
  if (!s.axes.empty()) {
    if (tree || map)
      placer.place(s.axes[0], 4, {ma.ascent + 2}, Anchor::Left, p.width / 2, Role::axis);
    else
      placer.place(s.axes[0], (f.left + f.right) / 2, {p.height - ma.descent - 2}, Anchor::Centre,
                   1 << 20, Role::axis);
  }
  if (s.axes.size() > 1)
    placer.place(s.axes[1], 4, {ma.ascent + 2}, Anchor::Left, p.width / 2, Role::axis);
  // A number axis's end values stand where the items of those values are drawn, each at a tick;
  // a single value once.
  auto rangeAt = [&](std::size_t a) {
    return a < s.rangeAt.size() ? s.rangeAt[a] : std::pair<double, double>{0, 1};
  };
  // A number axis's captions at round steps, each at a tick and a light line across the plot
  // where the points of its value are drawn.
  if (span(0))
    for (const NumberTick& t : roundSteps(
             *span(0), [&](double u) { return f.x(u); }, true, m)) {
      placer.place(t.text, t.at, {line1}, Anchor::Centre);
      p.ticks.push_back({true, t.at, true});
    }
  for (const NumberTick& t : upSteps) {
    placer.place(t.text, f.left - 5, {t.at + m.ascent / 2}, Anchor::Right, f.left - 7);
    p.ticks.push_back({false, t.at, true});
  }
  if (!span(0) && !s.ranges.empty() && !s.ranges[0].first.empty()) {
    const auto [lo, hi] = rangeAt(0);
    for (const auto& [at, text] : {std::pair{lo, s.ranges[0].first}, {hi, s.ranges[0].second}}) {
      placer.place(text, f.x(at), {line1}, Anchor::Centre);
      p.ticks.push_back({true, f.x(at)});
      if (hi == lo) break;
    }
  }
  if (!span(1) && s.ranges.size() > 1 && !s.ranges[1].first.empty()) {
    const auto [lo, hi] = rangeAt(1);
    for (const auto& [at, text] : {std::pair{lo, s.ranges[1].first}, {hi, s.ranges[1].second}}) {
      placer.place(text, f.left - 5, {f.y(at) + m.ascent / 2}, Anchor::Right, f.left - 7);
      p.ticks.push_back({false, f.y(at)});
      if (hi == lo) break;
    }
  }
  // A line of reference says what it stands for under its middle, where a curve above it
  // leaves room.
  for (const Scene::Guide& g : s.guides) {
    const int gx = f.x(g.x0 + 0.4 * (g.x1 - g.x0)), gy = f.y(g.y0 + 0.4 * (g.y1 - g.y0));
    placer.place(g.caption, gx + 8, {gy + lh + 2, gy + 2 * lh + 2}, Anchor::Left,
                 std::max(1, f.right - gx - 12));
  }
  placeTicks(placer, f, s, line1, line2);
  placeSideTicks(placer, f, s);
  for (const auto& [at, heading] : s.groups)
    placer.place(heading, 4, {f.y(at) + m.ascent / 2}, Anchor::Left, p.width / 2);
  placeLegend(placer, p, s, m.ascent + 2);
  if (tree) {
    placeTree(p, s, placer, fonts.entity);
    return p;
  }
  const bool fewPoints = !s.points.empty() && s.points.size() <= kLabelledPoints;
  for (const Item& it : s.items) {
    if (it.shape == Item::Bar && !it.value.empty()) {
      // A bar's value at its end; where the end leaves it no room, inside the bar.
      const Box b = itemBox(p, it);
      const int baseline = b.y + b.h / 2 + m.ascent / 2 - 1;
      if (b.x + b.w + 4 + m.width(it.value) <= p.width - 4)
        placer.place(it.value, b.x + b.w + 4, {baseline}, Anchor::Left);
      else
        placer.place(it.value, b.x + 4, {baseline}, Anchor::Left, b.w - 8);
    }
    if (it.label.empty()) continue;
    switch (it.shape) {
      case Item::Point:  // after the loop, all together
        break;
      case Item::Polygon: {
        double cx = 0, cy = 0, lo = 1e9, hi = -1e9;
        for (auto [px, py] : it.outline) {
          auto [ux, uy] = outlinePoint(p, px, py);
          cx += ux;
          cy += uy;
          lo = std::min(lo, ux);
          hi = std::max(hi, ux);
        }
        const double n = static_cast<double>(std::max<std::size_t>(it.outline.size(), 1));
        const int x = f.x(cx / n), y = f.y(cy / n) + m.ascent / 2;
        const int room = std::max(f.x(hi) - f.x(lo), m.width("MMMMMM"));
        placer.place(it.label, x, {y, y - lh, y + lh}, Anchor::Centre, room);
        break;
      }
      case Item::Bar:
      case Item::Node:
        break;
      case Item::Cell: {
        if (it.value.empty()) break;
        const Box b = itemBox(p, it);
        placer.place(it.value, b.x + b.w / 2, {b.y + b.h / 2 + m.ascent / 2}, Anchor::Centre,
                     b.w - 2);
        break;
      }
    }
  }
  if (fewPoints) placePointLabels(placer, p, s, fonts.entity);
  p.labels = placer.take();
  return p;
}

}  // namespace viewers
