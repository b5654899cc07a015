// A tree's levels across the picture and its nodes' captions. Each level is as wide as its bars
// and its widest caption. When the captions cannot all stand whole on one line, one that the
// spacing of its level leaves room for takes two lines, broken at a blank; and when the levels
// still cannot have all they need, they fill up to a common width: a level whose caption needs
// no more keeps it whole, and only the widest are cut to that width.

#include <algorithm>
#include <numeric>

#include "companions/viewers/Picture.h"

namespace viewers {

namespace {

using Anchor = LabelPlacer::Anchor;

constexpr int kPad = 6;   // between a bar and its caption, and after the caption
constexpr int kLead = 8;  // before a level's bars, where the lines from the parents arrive
constexpr int kLeastBar = 12, kMostBar = 60;

/// A caption broken in two at its blank `at`.
struct Fold {
  std::size_t at = std::string::npos;
  int wider = 0;  // the wider of the two lines
};

/// The break at a blank that makes the wider line the narrowest, the later of two that tie (so
/// "units >" keeps its operator); none when `text` has no blank with text on either side.
Fold narrowestFold(const std::string& text, const TextMetrics& m) {
  Fold best;
  for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1)) {
    if (at == 0 || at + 1 >= text.size()) continue;
    const int wider = std::max(m.width(std::string_view(text).substr(0, at)),
                               m.width(std::string_view(text).substr(at + 1)));
    if (best.at == std::string::npos || wider <= best.wider) best = {at, wider};
  }
  return best;
}

/// Where to break `text` for lines of `room`: at the narrowest fold when both lines fit, else
/// after the longest first line that fits, so the most of it shows. None when no first line fits.
std::size_t foldFor(const std::string& text, int room, const TextMetrics& m) {
  const Fold narrowest = narrowestFold(text, m);
  if (narrowest.at != std::string::npos && narrowest.wider <= room) return narrowest.at;
  std::size_t best = std::string::npos;
  for (std::size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 1))
    if (at > 0 && at + 1 < text.size() && m.width(std::string_view(text).substr(0, at)) <= room)
      best = at;
  return best;
}

/// Rooms clamp(c, lo, hi) for the largest common c whose sum stays within `total`; `lo` when
/// even that is more.
std::vector<int> fill(const std::vector<int>& lo, const std::vector<int>& hi, int total) {
  auto rooms = [&](int c) {
    std::vector<int> r;
    for (std::size_t i = 0; i < lo.size(); ++i)
      r.push_back(std::clamp(c, lo[i], std::max(lo[i], hi[i])));
    return r;
  };
  auto sum = [](const std::vector<int>& r) { return std::accumulate(r.begin(), r.end(), 0); };
  int a = 0, b = hi.empty() ? 0 : *std::max_element(hi.begin(), hi.end());
  while (a < b) {
    const int c = a + (b - a + 1) / 2;
    if (sum(rooms(c)) <= total)
      a = c;
    else
      b = c - 1;
  }
  return rooms(a);
}

}  // namespace

int treeSpan(const std::vector<int>& widest) {
  const int levels = static_cast<int>(widest.size());
  const int captions = std::accumulate(widest.begin(), widest.end(), 0);
  // The bars take a share of the span (placeTree's rule), so the span grows until what is left
  // holds the captions; the bars' room is bounded, so this ends.
  const auto bars = [levels](int span) {
    return levels *
           (std::clamp(span / std::max(1, 5 * levels), kLeastBar, kMostBar) + 2 * kPad + kLead);
  };
  int span = captions + bars(0);
  while (span - bars(span) < captions) span = captions + bars(span);
  return span;
}

TreeNeeds treeNeeds(const Scene& s, const Frame& f, int height, const TextMetrics& m) {
  TreeNeeds n;
  int levels = 0;
  for (const Item& it : s.items) levels = std::max(levels, it.depth + 1);
  const auto level = [](const Item& it) { return static_cast<std::size_t>(std::max(0, it.depth)); };
  // A node may take two lines when its neighbours on its level stand far enough apart for theirs
  // too, so no caption of a level can keep another out; and when two lines stay in the picture.
  const int lh = m.height();
  std::vector<std::vector<std::size_t>> byLevel(static_cast<std::size_t>(levels));
  for (std::size_t i = 0; i < s.items.size(); ++i) byLevel[level(s.items[i])].push_back(i);
  n.mayFold.assign(s.items.size(), false);
  for (auto& nodes : byLevel) {
    std::sort(nodes.begin(), nodes.end(),
              [&](std::size_t a, std::size_t b) { return f.y(s.items[a].y) < f.y(s.items[b].y); });
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const int y = f.y(s.items[nodes[k]].y);
      const int above = k > 0 ? f.y(s.items[nodes[k - 1]].y) + 2 * lh : lh;
      const int below = k + 1 < nodes.size() ? f.y(s.items[nodes[k + 1]].y) - 2 * lh : height - lh;
      n.mayFold[nodes[k]] = y >= above && y <= below;
    }
  }
  // What each level needs: its widest caption on one line, and on two where it may.
  n.whole.assign(static_cast<std::size_t>(levels), 0);
  n.folded = n.whole;
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    const std::string& label = s.items[i].label;
    const int w = m.width(label);
    const Fold fold = n.mayFold[i] ? narrowestFold(label, m) : Fold{};
    const std::size_t d = level(s.items[i]);
    n.whole[d] = std::max(n.whole[d], w);
    n.folded[d] = std::max(n.folded[d], fold.at == std::string::npos ? w : std::min(w, fold.wider));
  }
  return n;
}

bool treeFits(const TreeNeeds& n, int span) {
  const auto levels = static_cast<int>(n.folded.size());
  return std::accumulate(n.folded.begin(), n.folded.end(), 0) +
             levels * (kLeastBar + 2 * kPad + kLead) <=
         span;
}

std::pair<int, int> treeSize(const Scene& s, int width, int height, const Fonts& fonts) {
  const TextMetrics& captions = fonts.entity;
  std::vector<bool> parent(s.items.size(), false);
  for (const Item& it : s.items)
    if (it.parent && *it.parent < parent.size()) parent[*it.parent] = true;
  const auto leaves = static_cast<int>(std::count(parent.begin(), parent.end(), false));
  // Framed as layoutPicture frames a tree: 12 pixels to the left, 16 to the right, a line and
  // 10 above, 6 below; a leaf a line of its own, with room between two.
  const int top = std::max(fonts.plain.height(), fonts.axis.height()) + 10;
  const int tall = std::max(height, top + leaves * (captions.height() + 3) + 6);
  const Frame f{12, top, width - 16, tall - 6};
  const TreeNeeds needs = treeNeeds(s, f, tall, captions);
  if (treeFits(needs, f.right - f.left)) return {width, tall};
  std::vector<int> widest = needs.whole;
  const int most = captions.width(std::string(kWidestCaption, 'n'));
  for (int& w : widest) w = std::min(w, most);
  return {std::max(width, 12 + treeSpan(widest) + 16), tall};
}

void placeTree(Picture& p, const Scene& s, LabelPlacer& placer, const TextMetrics& m) {
  const Frame& f = p.frame;
  int levels = 0;
  for (const Item& it : s.items) levels = std::max(levels, it.depth + 1);
  const auto level = [](const Item& it) { return static_cast<std::size_t>(std::max(0, it.depth)); };
  const int lh = m.height();
  const TreeNeeds needs = treeNeeds(s, f, p.height, m);
  const std::vector<bool>& mayFold = needs.mayFold;
  const std::vector<int>&whole = needs.whole, &folded = needs.folded;
  const int span = f.right - f.left;
  const auto sum = [](const std::vector<int>& v) { return std::accumulate(v.begin(), v.end(), 0); };
  const auto textRoom = [&](int bar) { return span - levels * (bar + 2 * kPad + kLead); };
  // Each caption on one line, one longer than kWidestCaption letters cut there: the most that
  // treeSize widens a level for.
  std::vector<int> capped = whole;
  for (int& w : capped) w = std::min(w, m.width(std::string(kWidestCaption, 'n')));
  p.barRoom = std::clamp(span / std::max(1, 5 * levels), kLeastBar, kMostBar);
  // Shorter bars, down to the least that still shows a share, before any caption is cut.
  const int fewest = std::min(sum(folded), sum(capped));
  if (sum(whole) > textRoom(p.barRoom) && fewest > textRoom(p.barRoom))
    p.barRoom =
        std::max(kLeastBar, p.barRoom - (fewest - textRoom(p.barRoom) + levels - 1) / levels);
  const int room = textRoom(p.barRoom);
  std::vector<int> rooms;
  if (sum(whole) <= room) {
    rooms = whole;
  } else if (sum(capped) <= room && sum(folded) > room) {
    rooms = capped;
  } else if (sum(folded) <= room) {
    // All whole, on two lines where they may; then as many levels as the room leaves back on
    // one line, those that cost least first.
    rooms = folded;
    std::vector<std::size_t> cheapest(static_cast<std::size_t>(levels));
    std::iota(cheapest.begin(), cheapest.end(), 0);
    std::stable_sort(cheapest.begin(), cheapest.end(), [&](std::size_t a, std::size_t b) {
      return whole[a] - folded[a] < whole[b] - folded[b];
    });
    int spare = room - sum(folded);
    for (std::size_t d : cheapest)
      if (whole[d] - folded[d] <= spare) {
        spare -= whole[d] - folded[d];
        rooms[d] = whole[d];
      }
  } else {
    std::vector<int> least;
    for (int n : folded) least.push_back(std::min(n, m.width("nnnn...")));
    rooms = fill(least, folded, room);
  }
  int left = f.left;
  for (int r : rooms) {
    p.levelLeft.push_back(left);
    left += p.barRoom + 2 * kPad + kLead + r;
  }

  // Each caption on its node's line, or its two lines about it; the texts a caption was placed
  // as, to mark them as its own.
  struct Placed {
    std::size_t item, first, count;
  };
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < s.items.size(); ++i) {
    const Item& it = s.items[i];
    const std::string& label = it.label;
    auto [x, y] = nodePlace(p, it);
    x += p.barRoom + kPad;
    const int r = rooms[level(it)];
    const std::size_t first = placer.labels().size();
    const std::size_t at =
        mayFold[i] && m.width(label) > r ? foldFor(label, r, m) : std::string::npos;
    bool two = false;
    if (at != std::string::npos) {
      const std::string top = label.substr(0, at), bottom = label.substr(at + 1);
      const int upper = y - m.descent, lower = upper + lh;
      const Box b1 = placer.boxAt(x, upper, m.width(top), Anchor::Left, m);
      const Box b2 = placer.boxAt(x, lower, std::min(r, m.width(bottom)), Anchor::Left, m);
      two = placer.free(b1) && placer.free(b2) &&
            placer.place(top, x, {upper}, Anchor::Left, r, Role::entity);
      if (two) placer.place(bottom, x, {lower}, Anchor::Left, r, Role::entity);  // cut if it must
    }
    if (!two) placer.place(label, x, {y + m.ascent / 2 - 1}, Anchor::Left, r, Role::entity);
    if (placer.labels().size() > first)
      placed.push_back({i, first, placer.labels().size() - first});
  }
  p.labels = placer.take();
  for (const Placed& c : placed) {
    // A caption cut anywhere says all of itself under the pointer, on each of its lines.
    std::string shown;
    for (std::size_t k = c.first; k < c.first + c.count; ++k)
      shown += (k > c.first ? " " : "") + p.labels[k].text;
    const std::string& label = s.items[c.item].label;
    for (std::size_t k = c.first; k < c.first + c.count; ++k) {
      p.labels[k].item = static_cast<int>(c.item);
      p.labels[k].full = shown == label ? std::string() : label;
    }
  }
}

}  // namespace viewers
