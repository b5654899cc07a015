// Painting a scene, and finding what a click or a test points at.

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

}  // namespace

std::pair<double, double> ViewerWindow::outlinePoint(double px, double py, int w, int h) {
  // The outlines are centred on 0 with their longer side one unit; one scale for both
  // directions keeps the map's shape.
  const double fw = std::max(1, w - 2 * kMargin), fh = std::max(1, h - 2 * kMargin);
  const double scale = std::min(fw, fh);
  return {0.5 + px * scale / fw, 0.5 + py * scale / fh};
}

void ViewerWindow::toScreen(double x, double y, int& sx, int& sy) const {
  sx = kMargin + static_cast<int>(x * (width_ - 2 * kMargin));
  sy = height_ - kMargin - static_cast<int>(y * (height_ - 2 * kMargin));
}

std::array<int, 4> ViewerWindow::nodeBar(const Item& it) const {
  int x = 0, y = 0;
  toScreen(it.x, it.y, x, y);
  const int bw = std::max(6, static_cast<int>(it.w * (width_ - 2 * kMargin) / 3));
  const int bh = std::max(3, static_cast<int>(it.h * (height_ - 2 * kMargin)));
  return {x - bw / 2, y - bh, bw, bh};
}

unsigned long ViewerWindow::shadePixel(double shade) {
  if (shade < 0) return grey_;
  return ramp_[static_cast<std::size_t>(std::clamp(shade, 0.0, 1.0) * 15 + 0.5)];
}

void ViewerWindow::paint() {
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  width_ = qw::get<Dimension>(area_, XmNwidth);
  height_ = qw::get<Dimension>(area_, XmNheight);
  const unsigned long black = BlackPixelOfScreen(XtScreen(area_));
  const unsigned long grey = grey_;
  auto text = [&](int x, int y, const std::string& s) {
    XSetForeground(d, gc_, black);
    XDrawString(d, w, gc_, x, y, s.data(), static_cast<int>(std::min<std::size_t>(s.size(), 200)));
  };
  auto chosen = [&](std::size_t i) {
    return std::find(chosen_.begin(), chosen_.end(), i) != chosen_.end();
  };
  if (!inputs_) {
    text(kMargin, kMargin, "Nothing to show: start with the file to view.");
    return;
  }
  if (scene_.table) {
    // Column widths by their widest text among the header and the rows in view.
    const int rows = std::max(1, (height_ - 8) / kRowHeight - 1);
    const std::size_t first = static_cast<std::size_t>(std::max(0, firstRow_));
    std::vector<std::size_t> widths;
    for (const std::string& h : scene_.header) widths.push_back(h.size());
    for (std::size_t r = first; r < scene_.cells.size() && r < first + rows; ++r)
      for (std::size_t c = 0; c < scene_.cells[r].size() && c < widths.size(); ++c)
        widths[c] = std::max(widths[c], std::min<std::size_t>(scene_.cells[r][c].size(), 40));
    const int cw = font_ ? font_->max_bounds.width : 6;
    int tableWidth = 6;
    for (std::size_t wc : widths) tableWidth += static_cast<int>(wc + 2) * cw;
    auto line = [&](int y, const std::vector<std::string>& cells) {
      int x = 6;
      for (std::size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
        text(x, y, cells[c].substr(0, 40));
        x += static_cast<int>(widths[c] + 2) * cw;
      }
    };
    XSetForeground(d, gc_, ramp_[8]);
    line(kRowHeight - 3, scene_.header);
    XDrawLine(d, w, gc_, 0, kRowHeight + 1, width_, kRowHeight + 1);
    for (std::size_t r = first; r < scene_.cells.size() && r < first + rows; ++r) {
      int y = kRowHeight * static_cast<int>(r - first + 2);
      std::size_t item = r;
      if (scene_.tool == Tool::antecedo) item = r * 3;
      if (chosen(item)) {
        XSetForeground(d, gc_, 0xcfe2f8);
        XFillRectangle(d, w, gc_, 0, y - kRowHeight + 4, static_cast<unsigned>(width_), kRowHeight);
      }
      line(y, scene_.cells[r]);
    }
    if (scene_.tool == Tool::antecedo) {
      // The three measures of each rule in view, as bars to the right.
      int x0 = tableWidth + 8;
      const int span = std::max(30, (width_ - x0 - 10) / 3);
      // Each heading is cut, by its measured width, to the room of its own bar column.
      headingBoxes_.clear();
      for (int m = 0; m < 3; ++m) {
        std::string h = std::vector<std::string>{"prevalence", "predict.", "expected"}[m];
        auto measure = [&](const std::string& t) {
          return font_ ? XTextWidth(font_, t.data(), static_cast<int>(t.size()))
                       : 6 * static_cast<int>(t.size());
        };
        while (!h.empty() && measure(h) > span - 6) h.pop_back();
        text(x0 + m * span, kRowHeight - 3, h);
        headingBoxes_.push_back({x0 + m * span, measure(h)});
      }
      for (std::size_t r = first; r < scene_.cells.size() && r < first + rows; ++r)
        for (int m = 0; m < 3; ++m) {
          const Item& bar = scene_.items[r * 3 + static_cast<std::size_t>(m)];
          int y = kRowHeight * static_cast<int>(r - first + 2);
          XSetForeground(d, gc_, shadePixel(bar.shade));
          XFillRectangle(d, w, gc_, x0 + m * span, y - 10,
                         static_cast<unsigned>(std::max(1.0, bar.w * (span - 8))), 10);
        }
    }
    return;
  }
  // Frame and axis captions.
  XSetForeground(d, gc_, grey);
  XDrawRectangle(d, w, gc_, kMargin, kMargin, static_cast<unsigned>(width_ - 2 * kMargin),
                 static_cast<unsigned>(height_ - 2 * kMargin));
  if (!scene_.axes.empty()) text(width_ / 2 - 30, height_ - 6, scene_.axes[0]);
  if (scene_.axes.size() > 1) text(4, kMargin - 24, scene_.axes[1]);
  if (!scene_.ranges.empty() && !scene_.ranges[0].first.empty()) {
    text(kMargin, height_ - kMargin + 14, scene_.ranges[0].first);
    text(width_ - kMargin - 6 * static_cast<int>(scene_.ranges[0].second.size()),
         height_ - kMargin + 14, scene_.ranges[0].second);
  }
  if (scene_.ranges.size() > 1 && !scene_.ranges[1].first.empty()) {
    text(4, height_ - kMargin, scene_.ranges[1].first);
    text(4, kMargin + 10, scene_.ranges[1].second);
  }
  // Captions along the bottom, each cut to the room it has.
  const std::size_t room =
      scene_.ticks.empty()
          ? 0
          : static_cast<std::size_t>(
                std::max(3, (width_ - 2 * kMargin) /
                                    std::max<int>(1, static_cast<int>(scene_.ticks.size())) / 6 -
                                1));
  for (std::size_t t = 0; t < scene_.ticks.size(); ++t) {
    int tx = 0, ty = 0;
    toScreen(scene_.ticks[t].first, 0, tx, ty);
    std::string caption = scene_.ticks[t].second.substr(0, room);
    text(tx - 3 * static_cast<int>(caption.size()), height_ - kMargin + 14 + 12 * (t % 2), caption);
  }
  // Up the left side, within the margin.
  for (const auto& [at, caption] : scene_.sideTicks) {
    int tx = 0, ty = 0;
    toScreen(0, at, tx, ty);
    text(2, ty + 4, caption.substr(0, static_cast<std::size_t>(kMargin / 6 - 1)));
  }
  // The legend, top right, above the frame.
  int lx = width_ - kMargin;
  for (std::size_t l = scene_.legend.size(); l-- > 0;) {
    const auto& [shade, caption] = scene_.legend[l];
    std::string c = caption.substr(0, 14);
    lx -= 6 * static_cast<int>(c.size()) + 18;
    XSetForeground(d, gc_, shadePixel(shade));
    XFillRectangle(d, w, gc_, lx, kMargin - 20, 10, 10);
    text(lx + 13, kMargin - 11, c);
  }
  for (std::size_t i = 0; i < scene_.items.size(); ++i) {
    const Item& it = scene_.items[i];
    int x = 0, y = 0;
    toScreen(it.x, it.y, x, y);
    XSetForeground(d, gc_, shadePixel(it.shade));
    switch (it.shape) {
      case Item::Point: {
        int r = std::max(2, static_cast<int>(it.w * (width_ - 2 * kMargin) / 2));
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
        int x1 = 0, y1 = 0;
        toScreen(it.x + it.w, it.y + it.h, x1, y1);
        unsigned bw = static_cast<unsigned>(std::max(1, x1 - x)),
                 bh = static_cast<unsigned>(std::max(1, y - y1));
        XFillRectangle(d, w, gc_, x, y1, bw, bh);
        if (chosen(i)) {
          XSetForeground(d, gc_, black);
          XDrawRectangle(d, w, gc_, x - 1, y1 - 1, bw + 1, bh + 1);
        }
        if (it.shape == Item::Bar && scene_.tool == Tool::oddsboard) {
          // The bin, above its bar, cut to the bar's width.
          std::size_t fits = std::max<std::size_t>(2, bw / 6);
          std::string bin = it.label.substr(it.label.find(' ') + 1);
          text(x, y1 - 3, bin.substr(0, fits));
        }
        break;
      }
      case Item::Polygon: {
        std::vector<XPoint> points;
        // The outlines are centred on 0 with the longer side one unit.
        for (auto [px, py] : it.outline) {
          int sx = 0, sy = 0;
          auto [ux, uy] = outlinePoint(px, py, width_, height_);
          toScreen(ux, uy, sx, sy);
          points.push_back({static_cast<short>(sx), static_cast<short>(sy)});
        }
        if (points.size() > 2)
          XFillPolygon(d, w, gc_, points.data(), static_cast<int>(points.size()), Complex,
                       CoordModeOrigin);
        XSetForeground(d, gc_, chosen(i) ? black : grey);
        XSetLineAttributes(d, gc_, chosen(i) ? 3 : 1, LineSolid, CapButt, JoinMiter);
        points.push_back(points.front());
        XDrawLines(d, w, gc_, points.data(), static_cast<int>(points.size()), CoordModeOrigin);
        XSetLineAttributes(d, gc_, 1, LineSolid, CapButt, JoinMiter);
        int cx = 0, cy = 0;
        for (const XPoint& p : points) cx += p.x, cy += p.y;
        text(cx / static_cast<int>(points.size()) - 20, cy / static_cast<int>(points.size()),
             it.label);
        break;
      }
      case Item::Node: {
        if (it.parent) {
          int px = 0, py = 0;
          toScreen(scene_.items[*it.parent].x, scene_.items[*it.parent].y, px, py);
          XSetForeground(d, gc_, grey);
          XDrawLine(d, w, gc_, px, py, x, y);
          XSetForeground(d, gc_, shadePixel(it.shade));
        }
        const auto [bx, by, bw, bh] = nodeBar(it);
        XFillRectangle(d, w, gc_, bx, by, static_cast<unsigned>(bw), static_cast<unsigned>(bh));
        if (chosen(i)) {
          XSetForeground(d, gc_, black);
          XDrawRectangle(d, w, gc_, bx - 2, by - 2, static_cast<unsigned>(bw + 3),
                         static_cast<unsigned>(bh + 3));
        }
        // Captions of neighbours alternate between two lines, so each may take twice its room.
        const std::size_t fits =
            static_cast<std::size_t>(std::max(4.0, 2 * it.room * (width_ - 2 * kMargin) / 6 - 1));
        std::string caption = it.label.substr(0, std::min<std::size_t>(fits, 32));
        text(x - static_cast<int>(caption.size()) * 3, y + 12 + 10 * it.captionLine, caption);
        break;
      }
    }
    if (it.shape == Item::Point && !it.label.empty() && scene_.items.size() <= 60)
      text(x + 5, y - 5, it.label);
  }
}

std::pair<int, int> ViewerWindow::itemCentre(std::size_t i) const {
  const Item& it = scene_.items.at(i);
  const int w = qw::get<Dimension>(area_, XmNwidth), h = qw::get<Dimension>(area_, XmNheight);
  if (scene_.table) {
    const int row = static_cast<int>(scene_.tool == Tool::antecedo ? i / 3 : i) - firstRow_;
    return {w / 2, kRowHeight * (row + 2) - 4};
  }
  if (it.shape == Item::Node) {
    const auto [bx, by, bw, bh] = nodeBar(it);
    return {bx + bw / 2, by + bh / 2};
  }
  double x = it.x, y = it.y;
  if (it.shape == Item::Bar || it.shape == Item::Cell) x += it.w / 2, y += it.h / 2;
  if (it.shape == Item::Polygon) {
    x = y = 0;
    for (auto [px, py] : it.outline) {
      auto [ux, uy] = outlinePoint(px, py, w, h);
      x += ux;
      y += uy;
    }
    x /= static_cast<double>(it.outline.size());
    y /= static_cast<double>(it.outline.size());
  }
  return {kMargin + static_cast<int>(x * (w - 2 * kMargin)),
          h - kMargin - static_cast<int>(y * (h - 2 * kMargin))};
}

std::optional<std::size_t> ViewerWindow::itemAt(int sx, int sy) const {
  if (scene_.table) {
    int r = sy / kRowHeight - 1 + firstRow_;
    if (sy < kRowHeight + 2 || r < 0 || static_cast<std::size_t>(r) >= scene_.cells.size())
      return std::nullopt;
    return scene_.tool == Tool::antecedo ? static_cast<std::size_t>(r) * 3
                                         : static_cast<std::size_t>(r);
  }
  const double x = static_cast<double>(sx - kMargin) / std::max(1, width_ - 2 * kMargin);
  const double y = static_cast<double>(height_ - kMargin - sy) / std::max(1, height_ - 2 * kMargin);
  std::optional<std::size_t> best;
  double nearest = 0.03;
  for (std::size_t i = 0; i < scene_.items.size(); ++i) {
    const Item& it = scene_.items[i];
    switch (it.shape) {
      case Item::Node: {
        // A node is chosen on its bar, the part one sees, or near its foot.
        const auto [bx, by, bw, bh] = nodeBar(it);
        if (sx >= bx - 2 && sx <= bx + bw + 2 && sy >= by - 2 && sy <= by + bh) return i;
        [[fallthrough]];
      }
      case Item::Point: {
        double dist = std::hypot(it.x - x, it.y - y);
        if (dist < nearest) nearest = dist, best = i;
        break;
      }
      case Item::Bar:
      case Item::Cell:
        if (x >= it.x && x <= it.x + it.w && y >= it.y && y <= it.y + std::max(it.h, 0.02))
          best = i;
        break;
      case Item::Polygon: {
        std::vector<std::pair<double, double>> ring;
        for (auto [px, py] : it.outline) ring.push_back(outlinePoint(px, py, width_, height_));
        if (ring.size() > 2 && inside(ring, x, y)) best = i;
        break;
      }
    }
  }
  return best;
}

}  // namespace viewers
