// Painting a scene as its layout says (Picture.h), and finding what a click or a test points at.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "companions/viewers/ViewerWindow.h"
#include "platform/qwframe/Xt.h"

namespace viewers {

namespace {

bool inside(const std::vector<std::pair<double, double>>& ring, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    auto [xi, yi] = ring[i];
    auto [xj, yj] = ring[j];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

std::vector<XPoint> corners(const Picture& p, const Item& it) {
  std::vector<XPoint> points;
  for (auto [px, py] : it.outline) {
    auto [ux, uy] = outlinePoint(p, px, py);
    points.push_back({static_cast<short>(p.frame.x(ux)), static_cast<short>(p.frame.y(uy))});
  }
  return points;
}

}  // namespace

TextMetrics ViewerWindow::metrics() const {
  TextMetrics m;
  XFontStruct* font = font_;
  m.width = [font](std::string_view t) {
    return font ? XTextWidth(font, t.data(), static_cast<int>(t.size()))
                : 6 * static_cast<int>(t.size());
  };
  if (font) m.ascent = font->ascent, m.descent = font->descent;
  return m;
}

unsigned long ViewerWindow::shadePixel(double shade) {
  if (shade < 0) return grey_;
  return ramp_[static_cast<std::size_t>(std::clamp(shade, 0.0, 1.0) * 15 + 0.5)];
}

void ViewerWindow::layout() {
  picture_ = layoutPicture(scene_, qw::get<Dimension>(area_, XmNwidth),
                           qw::get<Dimension>(area_, XmNheight), metrics(),
                           static_cast<std::size_t>(std::max(0, firstRow_)));
}

void ViewerWindow::paint() {
  ++paints_;
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  const unsigned long black = BlackPixelOfScreen(XtScreen(area_));
  // Each text on a white ground of its own, readable on any colour under it.
  auto texts = [&](bool grounded) {
    for (const DrawnLabel& l : picture_.labels) {
      if (grounded) {
        XSetForeground(d, gc_, WhitePixelOfScreen(XtScreen(area_)));
        XFillRectangle(d, w, gc_, l.box.x - 1, l.box.y, static_cast<unsigned>(l.box.w + 2),
                       static_cast<unsigned>(l.box.h));
      }
      XSetForeground(d, gc_, black);
      XDrawString(d, w, gc_, l.box.x, l.baseline, l.text.data(), static_cast<int>(l.text.size()));
    }
  };
  auto chosen = [&](std::size_t i) {
    return std::find(chosen_.begin(), chosen_.end(), i) != chosen_.end();
  };
  if (!inputs_) {
    picture_ = {};
    XSetForeground(d, gc_, black);
    XDrawString(d, w, gc_, 16, 24, kNothingOpen,
                static_cast<int>(std::string_view(kNothingOpen).size()));
    return;
  }
  layout();
  const Picture& p = picture_;
  const Frame& f = p.frame;
  if (scene_.table) {
    const int width = p.width;
    XSetForeground(d, gc_, ramp_[8]);
    XDrawLine(d, w, gc_, 0, p.rowHeight + 1, width, p.rowHeight + 1);
    for (std::size_t r = p.firstRow; r < p.firstRow + p.shownRows; ++r) {
      const int y = p.rowHeight * static_cast<int>(r - p.firstRow + 2);
      const std::size_t item = scene_.tool == Tool::antecedo ? r * 3 : r;
      if (chosen(item)) {
        XSetForeground(d, gc_, 0xcfe2f8);
        XFillRectangle(d, w, gc_, 0, y - p.rowHeight + 2, static_cast<unsigned>(width),
                       static_cast<unsigned>(p.rowHeight));
      }
      if (scene_.tool != Tool::antecedo) continue;
      // The three measures of each rule, as bars to the right.
      for (std::size_t m = 0; m < 3; ++m) {
        const Item& bar = scene_.items[r * 3 + m];
        XSetForeground(d, gc_, shadePixel(bar.shade));
        XFillRectangle(d, w, gc_, p.barsLeft + static_cast<int>(m) * p.barSpan, y - p.rowHeight + 4,
                       static_cast<unsigned>(std::max(1.0, bar.w * (p.barSpan - 8))),
                       static_cast<unsigned>(p.rowHeight - 6));
      }
    }
    texts(false);  // a chosen row's colour shows under its texts
    return;
  }
  const bool tree = !scene_.items.empty() && scene_.items.front().shape == Item::Node;
  const bool map = !scene_.items.empty() && scene_.items.front().shape == Item::Polygon;
  if (!tree && !map) {
    XSetForeground(d, gc_, grey_);
    XDrawRectangle(d, w, gc_, f.left, f.top, static_cast<unsigned>(f.right - f.left),
                   static_cast<unsigned>(f.bottom - f.top));
  }
  for (const Swatch& s : p.swatches) {
    XSetForeground(d, gc_, shadePixel(s.shade));
    XFillRectangle(d, w, gc_, s.box.x, s.box.y, static_cast<unsigned>(s.box.w),
                   static_cast<unsigned>(s.box.h));
  }
  for (std::size_t i = 0; i < scene_.items.size(); ++i) {
    const Item& it = scene_.items[i];
    XSetForeground(d, gc_, shadePixel(it.shade));
    switch (it.shape) {
      case Item::Point: {
        const int x = f.x(it.x), y = f.y(it.y), r = pointRadius(p, it);
        XFillArc(d, w, gc_, x - r, y - r, static_cast<unsigned>(2 * r),
                 static_cast<unsigned>(2 * r), 0, 360 * 64);
        if (chosen(i)) {
          XSetForeground(d, gc_, black);
          XDrawArc(d, w, gc_, x - r - 2, y - r - 2, static_cast<unsigned>(2 * r + 4),
                   static_cast<unsigned>(2 * r + 4), 0, 360 * 64);
        }
        break;
      }
      case Item::Bar:
      case Item::Cell: {
        const Box b = itemBox(p, it);
        XFillRectangle(d, w, gc_, b.x, b.y, static_cast<unsigned>(b.w), static_cast<unsigned>(b.h));
        if (chosen(i)) {
          XSetForeground(d, gc_, black);
          XDrawRectangle(d, w, gc_, b.x - 1, b.y - 1, static_cast<unsigned>(b.w + 1),
                         static_cast<unsigned>(b.h + 1));
        }
        break;
      }
      case Item::Polygon: {
        std::vector<XPoint> points = corners(p, it);
        if (points.size() > 2)
          XFillPolygon(d, w, gc_, points.data(), static_cast<int>(points.size()), Complex,
                       CoordModeOrigin);
        if (points.empty()) break;
        XSetForeground(d, gc_, chosen(i) ? black : grey_);
        XSetLineAttributes(d, gc_, chosen(i) ? 3 : 1, LineSolid, CapButt, JoinMiter);
        points.push_back(points.front());
        XDrawLines(d, w, gc_, points.data(), static_cast<int>(points.size()), CoordModeOrigin);
        XSetLineAttributes(d, gc_, 1, LineSolid, CapButt, JoinMiter);
        break;
      }
      case Item::Node: {
        const Box b = nodeBar(p, it);
        if (it.parent) {
          // From the end of the parent's level to this node.
          const Item& up = scene_.items[*it.parent];
          auto [px, py] = nodePlace(p, up);
          const std::size_t next = static_cast<std::size_t>(up.depth + 1);
          const int from = next < p.levelLeft.size() ? p.levelLeft[next] - 8 : px;
          XSetForeground(d, gc_, grey_);
          XDrawLine(d, w, gc_, px, py, px + 2, py);
          XDrawLine(d, w, gc_, from, py, b.x - 2, b.y + b.h / 2);
          XSetForeground(d, gc_, shadePixel(it.shade));
        }
        XFillRectangle(d, w, gc_, b.x, b.y, static_cast<unsigned>(b.w), static_cast<unsigned>(b.h));
        if (chosen(i)) {
          XSetForeground(d, gc_, black);
          XDrawRectangle(d, w, gc_, b.x - 2, b.y - 2, static_cast<unsigned>(b.w + 3),
                         static_cast<unsigned>(b.h + 3));
        }
        break;
      }
    }
  }
  texts(true);
}

std::pair<int, int> ViewerWindow::itemCentre(std::size_t i) const {
  const Item& it = scene_.items.at(i);
  const Picture& p = picture_;
  if (scene_.table) {
    const int row =
        static_cast<int>(scene_.tool == Tool::antecedo ? i / 3 : i) - static_cast<int>(p.firstRow);
    return {p.width / 2, p.rowHeight * (row + 2) - p.rowHeight / 2};
  }
  if (it.shape == Item::Node) {
    const Box b = nodeBar(p, it);
    return {b.x + b.w / 2, b.y + b.h / 2};
  }
  if (it.shape == Item::Bar || it.shape == Item::Cell) {
    const Box b = itemBox(p, it);
    return {b.x + b.w / 2, b.y + b.h / 2};
  }
  double x = it.x, y = it.y;
  if (it.shape == Item::Polygon) {
    x = y = 0;
    for (auto [px, py] : it.outline) {
      auto [ux, uy] = outlinePoint(p, px, py);
      x += ux;
      y += uy;
    }
    x /= static_cast<double>(it.outline.size());
    y /= static_cast<double>(it.outline.size());
  }
  return {p.frame.x(x), p.frame.y(y)};
}

std::optional<std::size_t> ViewerWindow::itemAt(int sx, int sy) const {
  const Picture& p = picture_;
  if (scene_.table) {
    const int r = sy / p.rowHeight - 1 + static_cast<int>(p.firstRow);
    if (sy < p.rowHeight + 2 || r < 0 || static_cast<std::size_t>(r) >= scene_.cells.size())
      return std::nullopt;
    return scene_.tool == Tool::antecedo ? static_cast<std::size_t>(r) * 3
                                         : static_cast<std::size_t>(r);
  }
  const double x = p.frame.u(sx), y = p.frame.v(sy);
  auto hit = [&](const Box& b, int slack) {
    return sx >= b.x - slack && sx <= b.x + b.w + slack && sy >= b.y - slack &&
           sy <= b.y + b.h + slack;
  };
  std::optional<std::size_t> best;
  double nearest = 0.03;
  for (std::size_t i = 0; i < scene_.items.size(); ++i) {
    const Item& it = scene_.items[i];
    switch (it.shape) {
      case Item::Node:
        // A node is chosen on its bar or its caption.
        if (hit(nodeBar(p, it), 2)) return i;
        for (const DrawnLabel& l : p.labels)
          if (hit(l.box, 0) && (l.full.empty() ? l.text : l.full) == it.label) return i;
        break;
      case Item::Point: {
        double dist = std::hypot(it.x - x, it.y - y);
        if (dist < nearest) nearest = dist, best = i;
        break;
      }
      case Item::Bar:
      case Item::Cell:
        if (hit(itemBox(p, it), 1)) best = i;
        break;
      case Item::Polygon: {
        std::vector<std::pair<double, double>> ring;
        for (auto [px, py] : it.outline) ring.push_back(outlinePoint(p, px, py));
        if (ring.size() > 2 && inside(ring, x, y)) best = i;
        break;
      }
    }
  }
  return best;
}

}  // namespace viewers
