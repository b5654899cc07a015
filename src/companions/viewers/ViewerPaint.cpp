// Painting a scene as its layout says (Picture.h), and finding what a click or a test points at.

#include <Xm/ScrollBar.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "companions/viewers/Coverage.h"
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

TextMetrics ViewerWindow::metrics(XFontStruct* font) const {
  TextMetrics m;
  m.width = [font](std::string_view t) {
    return font ? XTextWidth(font, t.data(), static_cast<int>(t.size()))
                : 6 * static_cast<int>(t.size());
  };
  if (font) m.ascent = font->ascent, m.descent = font->descent;
  return m;
}

XFontStruct* ViewerWindow::fontOf(double factor) {
  // The fixed fonts by their height in pixels; the window's own is 13.
  static constexpr std::pair<int, const char*> kFixed[] = {
      {8, "5x8"},    {9, "6x9"},   {10, "6x10"}, {12, "6x12"},
      {13, "fixed"}, {15, "9x15"}, {18, "9x18"}, {20, "10x20"}};
  const int want = static_cast<int>(std::lround(13 * factor));
  const auto* best = &kFixed[4];
  for (const auto& f : kFixed)
    if (std::abs(f.first - want) < std::abs(best->first - want)) best = &f;
  if (best->first == 13) return font_;
  auto [at, fresh] = fonts_.try_emplace(best->first, nullptr);
  if (fresh) at->second = XLoadQueryFont(XtDisplay(shell_), best->second);
  return at->second ? at->second : font_;
}

unsigned long ViewerWindow::rgbPixel(unsigned short r, unsigned short g, unsigned short b) {
  const unsigned long key = (static_cast<unsigned long>(r >> 8) << 16) |
                            (static_cast<unsigned long>(g >> 8) << 8) | (b >> 8);
  auto [at, fresh] = blended_.try_emplace(key, 0);
  if (fresh) {
    XColor c{};
    c.red = r, c.green = g, c.blue = b;
    c.flags = DoRed | DoGreen | DoBlue;
    at->second = XAllocColor(XtDisplay(shell_), DefaultColormapOfScreen(XtScreen(shell_)), &c)
                     ? c.pixel
                     : grey_;
  }
  return at->second;
}

unsigned long ViewerWindow::namedPixel(const std::string& name, unsigned long otherwise) {
  if (name.empty()) return otherwise;
  auto [at, fresh] = named_.try_emplace(name);
  if (fresh && !XParseColor(XtDisplay(shell_), DefaultColormapOfScreen(XtScreen(shell_)),
                            name.c_str(), &at->second))
    at->second.flags = 0;  // not a colour: the window's own stands in
  if (!at->second.flags) return otherwise;
  return rgbPixel(at->second.red, at->second.green, at->second.blue);
}

unsigned long ViewerWindow::textPixel(const std::string& name, Rgb ground,
                                      unsigned long otherwise) {
  if (name.empty()) return otherwise;
  auto [at, fresh] = named_.try_emplace(name);
  if (fresh && !XParseColor(XtDisplay(shell_), DefaultColormapOfScreen(XtScreen(shell_)),
                            name.c_str(), &at->second))
    at->second.flags = 0;
  if (!at->second.flags) return otherwise;
  const Rgb given{at->second.red / 65535.0, at->second.green / 65535.0, at->second.blue / 65535.0};
  const Rgb ink = readableOn(given, ground);
  // To the screen's eight bits a channel, rounded away from the ground so that it still reads.
  const bool darker = luminance(ink) < luminance(ground);
  auto channel = [darker](double v) {
    const double eight = darker ? std::floor(v * 255) : std::ceil(v * 255);
    return static_cast<unsigned short>(std::clamp(eight, 0.0, 255.0) * 257);
  };
  return rgbPixel(channel(ink.r), channel(ink.g), channel(ink.b));
}

unsigned long ViewerWindow::shadePixel(double shade, double opacity) {
  if (shade == kEmptyShade) return WhitePixelOfScreen(XtScreen(shell_));
  if (shade < 0) return grey_;
  // Items keep their shades as floats, a legend computes its own in double: the same category's
  // shade (0.7 for the fourth of five) must fall on the same step of the ramp either way.
  shade = static_cast<float>(shade);
  const std::size_t step = static_cast<std::size_t>(std::clamp(shade, 0.0, 1.0) * 15 + 0.5);
  const auto& palette = scene_.style.palette;
  if (palette.empty() && opacity >= 1) return ramp_[step];
  XColor c = rampColours_[step];
  auto listed = [&](std::size_t i) -> const XColor* {
    auto [at, fresh] = named_.try_emplace(palette[i]);
    if (fresh && !XParseColor(XtDisplay(shell_), DefaultColormapOfScreen(XtScreen(shell_)),
                              palette[i].c_str(), &at->second))
      at->second.flags = 0;
    return at->second.flags ? &at->second : nullptr;
  };
  const double t = std::clamp(shade, 0.0, 1.0);
  if (palette.size() > 1 && scene_.style.blend) {
    // Numbers run through the list's colours, low to high.
    const double at = t * static_cast<double>(palette.size() - 1);
    const std::size_t i = std::min(palette.size() - 2, static_cast<std::size_t>(at));
    const XColor *a = listed(i), *b = listed(i + 1);
    if (a && b) {
      const double f = at - static_cast<double>(i);
      auto mix = [&](unsigned short x, unsigned short y) {
        return static_cast<unsigned short>(x + (y - x) * f);
      };
      c.red = mix(a->red, b->red);
      c.green = mix(a->green, b->green);
      c.blue = mix(a->blue, b->blue);
    }
  } else if (!palette.empty()) {
    // Categories and buckets take the list's colours in turn.
    const std::size_t i = std::min(
        palette.size() - 1, static_cast<std::size_t>(t * static_cast<double>(palette.size())));
    if (const XColor* l = listed(i)) c = *l;
  }
  // Less opaque, more of the white under it shows.
  const double o = std::clamp(opacity, 0.0, 1.0);
  auto over = [&](unsigned short v) {
    return static_cast<unsigned short>(v * o + 65535 * (1 - o));
  };
  return rgbPixel(over(c.red), over(c.green), over(c.blue));
}

void ViewerWindow::layout() {
  const Fonts fonts{metrics(font_), metrics(fontOf(scene_.style.axisSize)),
                    metrics(fontOf(scene_.style.labelSize))};
  picture_ = layoutPicture(scene_, qw::get<Dimension>(area_, XmNwidth),
                           qw::get<Dimension>(area_, XmNheight), fonts,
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
      XFontStruct* font = l.role == Role::axis     ? fontOf(scene_.style.axisSize)
                          : l.role == Role::entity ? fontOf(scene_.style.labelSize)
                                                   : font_;
      if (font) XSetFont(d, gc_, font->fid);
      // A text in the colour the file gives it, as dark as it must be to read on its ground:
      // its own white in a picture; in a table the tint of a chosen row, the darkest there.
      const Rgb ground = scene_.table ? kChosenRow : Rgb{1, 1, 1};
      unsigned long ink =
          l.role == Role::entity ? textPixel(scene_.style.labelColour, ground, black) : black;
      // A rule table's sides in the colours the file gives them.
      const auto& sides = scene_.style.itemColours;
      if (scene_.table && l.column >= 0 && l.column < 2 && !scene_.header.empty() &&
          scene_.header[0] == "LHS" && static_cast<std::size_t>(l.column) < sides.size())
        ink = textPixel(sides[static_cast<std::size_t>(l.column)], ground, black);
      XSetForeground(d, gc_, ink);
      XDrawString(d, w, gc_, l.box.x, l.baseline, l.text.data(), static_cast<int>(l.text.size()));
    }
    if (font_) XSetFont(d, gc_, font_->fid);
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
  if (scene_.table && scroll_) {
    // The thumb is as long as the rows shown, out of all of them.
    const int rows = std::max<int>(1, static_cast<int>(scene_.cells.size()));
    const int shown = std::clamp(static_cast<int>(picture_.shownRows), 1, rows);
    firstRow_ = static_cast<int>(picture_.firstRow);
    qw::set(scroll_, {{XmNmaximum, rows}});
    XmScrollBarSetValues(scroll_, std::min(firstRow_, rows - shown), shown, 1, shown, False);
  }
  const Picture& p = picture_;
  const Frame& f = p.frame;
  auto swatches = [&] {  // the legend's colours
    for (const Swatch& s : p.swatches) {
      XSetForeground(d, gc_,
                     s.shade == kSummaryShade
                         ? namedPixel(scene_.style.summaryColour, namedPixel("red", black))
                         : shadePixel(s.shade));
      XFillRectangle(d, w, gc_, s.box.x, s.box.y, static_cast<unsigned>(s.box.w),
                     static_cast<unsigned>(s.box.h));
      if (s.shade == kEmptyShade) {  // white on white: a rim shows it
        XSetForeground(d, gc_, grey_);
        XDrawRectangle(d, w, gc_, s.box.x, s.box.y, static_cast<unsigned>(s.box.w - 1),
                       static_cast<unsigned>(s.box.h - 1));
      }
    }
  };
  if (scene_.table) {
    const int width = p.width;
    XSetForeground(d, gc_, ramp_[8]);
    XDrawLine(d, w, gc_, 0, p.rowHeight + 1, width, p.rowHeight + 1);
    for (std::size_t r = p.firstRow; r < p.firstRow + p.shownRows; ++r) {
      const int y = p.rowHeight * static_cast<int>(r - p.firstRow + 2);
      const std::size_t item = scene_.tool == Tool::antecedo ? r * 3 : r;
      if (chosen(item)) {
        XSetForeground(d, gc_,
                       rgbPixel(static_cast<unsigned short>(kChosenRow.r * 65535),
                                static_cast<unsigned short>(kChosenRow.g * 65535),
                                static_cast<unsigned short>(kChosenRow.b * 65535)));
        XFillRectangle(d, w, gc_, 0, y - p.rowHeight + 2, static_cast<unsigned>(width),
                       static_cast<unsigned>(p.rowHeight));
      }
      if (scene_.style.gridUp > 0) {  // the file's grid: a line under each row
        XSetForeground(d, gc_, namedPixel(scene_.style.gridColour, grey_));
        XDrawLine(d, w, gc_, 0, y + 2, width, y + 2);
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
    swatches();
    texts(false);  // a chosen row's colour shows under its texts
    return;
  }
  const bool tree = !scene_.items.empty() && scene_.items.front().shape == Item::Node;
  const bool map = !scene_.items.empty() && scene_.items.front().shape == Item::Polygon;
  const Style& style = scene_.style;
  if (!tree && !map) {
    // Light lines across the plot at the number axes' captions, under the frame.
    XSetForeground(d, gc_, rgbPixel(0xe4e4, 0xe4e4, 0xe4e4));
    for (const Tick& t : p.ticks)
      if (t.grid && t.across)
        XDrawLine(d, w, gc_, t.at, f.top + 1, t.at, f.bottom - 1);
      else if (t.grid)
        XDrawLine(d, w, gc_, f.left + 1, t.at, f.right - 1, t.at);
    XSetForeground(d, gc_, grey_);
    XDrawRectangle(d, w, gc_, f.left, f.top, static_cast<unsigned>(f.right - f.left),
                   static_cast<unsigned>(f.bottom - f.top));
    // The grid the file asks for, then each axis in its colour along its side.
    if (style.gridAcross > 0 || style.gridUp > 0) {
      XSetForeground(d, gc_, namedPixel(style.gridColour, grey_));
      for (int i = 1; i < style.gridAcross; ++i) {
        const int x = f.x(static_cast<double>(i) / style.gridAcross);
        XDrawLine(d, w, gc_, x, f.top, x, f.bottom);
      }
      for (int i = 1; i < style.gridUp; ++i) {
        const int y = f.y(static_cast<double>(i) / style.gridUp);
        XDrawLine(d, w, gc_, f.left, y, f.right, y);
      }
    }
    XSetLineAttributes(d, gc_, 2, LineSolid, CapButt, JoinMiter);
    if (!style.axisColours.empty()) {
      XSetForeground(d, gc_, namedPixel(style.axisColours[0], grey_));
      XDrawLine(d, w, gc_, f.left, f.bottom, f.right, f.bottom);
    }
    if (style.axisColours.size() > 1) {
      XSetForeground(d, gc_, namedPixel(style.axisColours[1], grey_));
      XDrawLine(d, w, gc_, f.left, f.top, f.left, f.bottom);
    }
    XSetLineAttributes(d, gc_, 1, LineSolid, CapButt, JoinMiter);
    // A tick where each end value of a number axis stands.
    XSetForeground(d, gc_, grey_);
    for (const Tick& t : p.ticks)
      if (t.across)
        XDrawLine(d, w, gc_, t.at, f.bottom, t.at, f.bottom + 3);
      else
        XDrawLine(d, w, gc_, f.left - 4, t.at, f.left, t.at);
  }
  const unsigned long summaryPixel = namedPixel(style.summaryColour, namedPixel("red", black));
  const unsigned long white = WhitePixelOfScreen(XtScreen(area_));

  swatches();
  // Lines of reference, dashed, under what is drawn.
  XSetForeground(d, gc_, grey_);
  XSetLineAttributes(d, gc_, 1, LineOnOffDash, CapButt, JoinMiter);
  for (const Scene::Guide& g : scene_.guides)
    XDrawLine(d, w, gc_, f.x(g.x0), f.y(g.y0), f.x(g.x1), f.y(g.y1));
  XSetLineAttributes(d, gc_, 1, LineSolid, CapButt, JoinMiter);
  // A curve joins its points in their order.
  const Points& pts = scene_.points;
  if (scene_.curve && pts.size() > 1) {
    std::vector<XPoint> line;
    for (std::size_t i = 0; i < pts.size(); ++i)
      line.push_back({static_cast<short>(f.x(pts.x[i])), static_cast<short>(f.y(pts.y[i]))});
    XSetForeground(d, gc_, shadePixel(0));
    XSetLineAttributes(d, gc_, 2, LineSolid, CapRound, JoinRound);
    XDrawLines(d, w, gc_, line.data(), static_cast<int>(line.size()), CoordModeOrigin);
    XSetLineAttributes(d, gc_, 1, LineSolid, CapButt, JoinMiter);
  }
  for (std::size_t i = 0; i < scene_.items.size(); ++i) {
    const Item& it = scene_.items[i];
    XSetForeground(d, gc_, shadePixel(it.shade, it.opacity));
    switch (it.shape) {
      case Item::Point:  // a point field's points are painted after the items
        break;
      case Item::Bar:
      case Item::Cell: {
        const Box b = itemBox(p, it);
        const auto bw = static_cast<unsigned>(b.w), bh = static_cast<unsigned>(b.h);
        using Splat = Style::Splat;
        const bool cloud = it.shape == Item::Cell && scene_.tool == Tool::densecloud;
        if (cloud && (style.splat == Splat::gaussian || style.splat == Splat::sphere)) {
          XFillArc(d, w, gc_, b.x, b.y, bw, bh, 0, 360 * 64);
          if (style.splat == Splat::sphere) {  // a ball: a highlight to the upper left
            XSetForeground(d, gc_, white);
            XFillArc(d, w, gc_, b.x + b.w / 5, b.y + b.h / 5, bw / 4, bh / 4, 0, 360 * 64);
          }
        } else {
          XFillRectangle(d, w, gc_, b.x, b.y, bw, bh);
          if (cloud && style.splat == Splat::linear && b.w > 6) {
            XSetForeground(d, gc_, white);  // the viewer's own: a rim between cells
            XDrawRectangle(d, w, gc_, b.x, b.y, bw - 1, bh - 1);
          } else if (cloud && style.splat == Splat::texture) {
            XSetForeground(d, gc_, white);
            for (int k = 4; k < b.w + b.h; k += 6)
              XDrawLine(d, w, gc_, b.x + std::max(0, k - b.h), b.y + std::min(k, b.h),
                        b.x + std::min(k, b.w), b.y + std::max(0, k - b.w));
          }
        }
        if (it.summary >= 0) {  // the summary, a bar up the cell's left
          const int tall = std::max(1, static_cast<int>(it.summary * (b.h - 2)));
          XSetForeground(d, gc_, summaryPixel);
          XFillRectangle(d, w, gc_, b.x + 1, b.y + b.h - tall, std::max(2u, bw / 6),
                         static_cast<unsigned>(tall));
        }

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
          XSetForeground(d, gc_, namedPixel(style.gridColour, grey_));  // the file's line colour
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
  paintPoints();
  // The leaders that join a label standing away from its point to the point.
  XSetForeground(d, gc_, namedPixel(style.labelColour, black));
  for (const PointLabel& l : p.pointLabels)
    if (l.leader) XDrawLine(d, w, gc_, l.x0, l.y0, l.x1, l.y1);
  texts(true);
}

void ViewerWindow::paintPoints() {
  const Points& pts = scene_.points;
  if (pts.empty()) return;
  Display* d = XtDisplay(area_);
  Window w = XtWindow(area_);
  const Frame& f = picture_.frame;
  const Style& style = scene_.style;
  // The points as they show painted in their order, each over those before it, sent as runs of
  // a colour along the lines in batches of a colour each, a request for many: a million points
  // cost a few requests a thousand, where one each kept the server busy for most of a second.
  // A diamond is a polygon of its own, in its order.
  struct Batch {
    std::vector<XRectangle> boxes;
  };
  constexpr std::size_t kBatch = 4096;
  auto flush = [&](unsigned long pixel, Batch& b) {
    XSetForeground(d, gc_, pixel);
    if (!b.boxes.empty())
      XFillRectangles(d, w, gc_, b.boxes.data(), static_cast<int>(b.boxes.size()));
    b.boxes.clear();
  };
  std::vector<unsigned long> pixels;                 // colour c of the coverage is pixels[c - 1]
  std::unordered_map<float, std::uint32_t> colours;  // by shade, each worked out once
  auto colourOf = [&](float shade) {
    auto [at, fresh] = colours.try_emplace(shade, 0);
    if (fresh) {
      pixels.push_back(shadePixel(shade));
      at->second = static_cast<std::uint32_t>(pixels.size());
    }
    return at->second;
  };
  const double across = f.right - f.left;
  auto clip = [](int v) { return static_cast<short>(std::clamp(v, -30000, 30000)); };
  Coverage cover(style.shape == Style::Shape::diamond ? 0 : picture_.width,
                 style.shape == Style::Shape::diamond ? 0 : picture_.height);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const int x = f.x(pts.x[i]), y = f.y(pts.y[i]);
    const int r = std::max(2, static_cast<int>(pts.w[i] * across / 2));
    const std::uint32_t colour = colourOf(pts.shade[i]);
    if (style.shape == Style::Shape::diamond) {
      XPoint corners[] = {{clip(x), clip(y - r)},
                          {clip(x + r), clip(y)},
                          {clip(x), clip(y + r)},
                          {clip(x - r), clip(y)}};
      XSetForeground(d, gc_, pixels[colour - 1]);
      XFillPolygon(d, w, gc_, corners, 4, Convex, CoordModeOrigin);
    } else if (style.shape == Style::Shape::round) {
      cover.disc(x, y, r, colour);
    } else if (style.shape == Style::Shape::cube) {
      cover.box(x - r, y - r, 2 * r, 2 * r, colour);
    } else {  // a bar, standing up from the point
      cover.box(x - r / 2, y - 3 * r, std::max(2, r), 4 * r, colour);
    }
  }
  {
    std::vector<Batch> batches(pixels.size());
    cover.runs([&](int x, int y, int length, std::uint32_t colour) {
      Batch& b = batches[colour - 1];
      b.boxes.push_back({clip(x), clip(y), static_cast<unsigned short>(length), 1});
      if (b.boxes.size() >= kBatch) flush(pixels[colour - 1], b);
    });
    for (std::size_t c = 0; c < batches.size(); ++c) flush(pixels[c], batches[c]);
  }
  // The summaries, a bar beside each point, and a ring round each chosen one.
  Batch bars;
  const unsigned long black = BlackPixelOfScreen(XtScreen(area_));
  for (std::size_t i = 0; i < pts.summary.size(); ++i) {
    if (pts.summary[i] < 0) continue;
    const int x = f.x(pts.x[i]), y = f.y(pts.y[i]);
    const int r = std::max(2, static_cast<int>(pts.w[i] * across / 2));
    const int tall = std::max(1, static_cast<int>(pts.summary[i] * 24));
    bars.boxes.push_back({clip(x + r + 1), clip(y - tall), 3, static_cast<unsigned short>(tall)});
    if (bars.boxes.size() >= kBatch)
      flush(namedPixel(style.summaryColour, namedPixel("red", black)), bars);
  }
  flush(namedPixel(style.summaryColour, namedPixel("red", black)), bars);
  XSetForeground(d, gc_, black);
  for (std::size_t i : chosen_) {
    if (i >= pts.size()) continue;
    const int x = f.x(pts.x[i]), y = f.y(pts.y[i]);
    const int r = std::max(2, static_cast<int>(pts.w[i] * across / 2));
    XDrawArc(d, w, gc_, x - r - 2, y - r - 2, static_cast<unsigned>(2 * r + 4),
             static_cast<unsigned>(2 * r + 4), 0, 360 * 64);
  }
}

std::pair<int, int> ViewerWindow::itemCentre(std::size_t i) const {
  const Picture& p = picture_;
  if (!scene_.points.empty())
    return {p.frame.x(scene_.points.x.at(i)), p.frame.y(scene_.points.y.at(i))};
  if (scene_.table) {
    const int row =
        static_cast<int>(scene_.tool == Tool::antecedo ? i / 3 : i) - static_cast<int>(p.firstRow);
    return {p.width / 2, p.rowHeight * (row + 2) - p.rowHeight / 2};
  }
  const Item& it = scene_.items.at(i);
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
    // Below the rows shown lies the legend, if any.
    if (sy < p.rowHeight + 2 || r < 0 || static_cast<std::size_t>(r) >= scene_.cells.size() ||
        static_cast<std::size_t>(r) >= p.firstRow + p.shownRows)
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
  const Points& pts = scene_.points;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double dist = std::hypot(pts.x[i] - x, pts.y[i] - y);
    if (dist < nearest) nearest = dist, best = i;
  }
  for (std::size_t i = 0; i < scene_.items.size(); ++i) {
    const Item& it = scene_.items[i];
    switch (it.shape) {
      case Item::Node:
        // A node is chosen on its bar or its caption.
        if (hit(nodeBar(p, it), 2)) return i;
        for (const DrawnLabel& l : p.labels)
          if (hit(l.box, 0) && l.item == static_cast<int>(i)) return i;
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
