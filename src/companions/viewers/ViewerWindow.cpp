#include "companions/viewers/ViewerWindow.h"

#include <Xm/DrawingA.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "companions/viewers/Request.h"
#include "platform/drill/DrillSend.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Xt.h"

namespace viewers {

namespace {

constexpr int kMargin = 48;
constexpr int kRowHeight = 16;

std::string windowTitle(Tool tool, const std::optional<Inputs>& in) {
  std::string title = toolName(tool);
  if (in && in->options)
    title += ": " + in->options->path;
  else if (in && in->data)
    title += ": " + in->data->schemaPath;
  return title;
}

double distanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
  double t = len > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len, 0.0, 1.0) : 0;
  return std::hypot(px - ax - t * dx, py - ay - t * dy);
}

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

ViewerWindow::ViewerWindow(Tool tool, std::optional<Inputs> inputs, std::string self,
                           std::optional<std::string> problem)
    : QwSimpleWindow("viewerWindow"),
      tool_(tool),
      inputs_(std::move(inputs)),
      self_(std::move(self)) {
  using namespace qw::form;
  if (inputs_) scene_ = buildScene(*inputs_, sliders_);
  sliders_.assign(scene_.sliders.size(), 0);
  std::vector<Node> sliderRows;
  for (std::size_t s = 0; s < scene_.sliders.size(); ++s) {
    const Dim& dim = scene_.sliders[s];
    sliderRows.push_back(
        row(fmt::format("sliderRow{}", s),
            {label(fmt::format("sliderLabel{}", s), dim.index + ":"),
             custom(fmt::format("slider{}", s),
                    [this, s, dim](Widget parent, const char* name) {
                      Widget w = qw::make(
                          xmScaleWidgetClass, name, parent,
                          {{XmNorientation, (unsigned char)XmHORIZONTAL},
                           {XmNminimum, 0},
                           {XmNmaximum, std::max<int>(1, static_cast<int>(dim.labels.size()) - 1)},
                           {XmNshowValue, false}});
                      qw::on(w, XmNvalueChangedCallback, [this, s](XtPointer d) {
                        setSlider(s, static_cast<XmScaleCallbackStruct*>(d)->value);
                      });
                      qw::on(w, XmNdragCallback, [this, s](XtPointer d) {
                        setSlider(s, static_cast<XmScaleCallbackStruct*>(d)->value);
                      });
                      scales_.push_back(w);
                      return w;
                    })
                 .growing(),
             label(fmt::format("sliderValue{}", s),
                   dim.labels.empty() ? std::string("(none)") : dim.labels[0])
                 .min(120, 0)}));
  }
  std::vector<Node> view;
  view.push_back(custom("picture", [this](Widget parent, const char* name) {
                   area_ = qw::make(xmDrawingAreaWidgetClass, name, parent,
                                    {{XmNwidth, Dimension(640)},
                                     {XmNheight, Dimension(440)},
                                     {XmNbackground, WhitePixelOfScreen(XtScreen(parent))}});
                   return area_;
                 }).growing());
  // A table scrolls by rows; a picture fits the window.
  if (scene_.table)
    view.push_back(custom("rows", [this](Widget parent, const char* name) {
      scroll_ = qw::make(xmScrollBarWidgetClass, name, parent,
                         {{XmNorientation, (unsigned char)XmVERTICAL},
                          {XmNminimum, 0},
                          {XmNmaximum, 1},
                          {XmNsliderSize, 1}});
      auto scrolled = [this](XtPointer d) {
        firstRow_ = static_cast<XmScrollBarCallbackStruct*>(d)->value;
        redraw();
      };
      qw::on(scroll_, XmNvalueChangedCallback, scrolled);
      qw::on(scroll_, XmNdragCallback, scrolled);
      return scroll_;
    }));
  std::vector<Node> body;
  body.push_back(row("viewRow", std::move(view)).growing());
  for (Node& n : sliderRows) body.push_back(std::move(n));
  body.push_back(label("status", problem   ? *problem
                                 : inputs_ ? "Click to choose; Ctrl-click to add."
                                           : "No file is open."));
  body.push_back(
      buttons("actions", {button("drill", "Drill through", [this] { drill(false); }),
                          button("original", "Show original data", [this] { drill(true); }),
                          button("clear", "Clear selection", [this] { choose({}); }),
                          button("close", "Close", [] { theApplication->quit(); })}));
  form_ = std::make_unique<qw::form::Form>(workArea(), column("viewer", std::move(body)));
  addView(form_->root());
  setTitle(windowTitle(tool_, inputs_));
  setIconName(toolName(tool_));
  for (const std::string& note : scene_.notes) status("Not drawn: " + note + ".");

  qw::on(area_, XmNexposeCallback, [this](XtPointer) { paint(); });
  qw::on(area_, XmNresizeCallback, [this](XtPointer) { redraw(); });
  qw::on(area_, XmNinputCallback, [this](XtPointer data) {
    auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(data);
    if (!cb->event || cb->event->type != ButtonPress) return;
    const XButtonEvent& b = cb->event->xbutton;
    if (b.button == 1) clicked(b.x, b.y, (b.state & (ShiftMask | ControlMask)) != 0);
    if (scene_.table && (b.button == 4 || b.button == 5)) {
      firstRow_ = std::clamp(firstRow_ + (b.button == 4 ? -3 : 3), 0,
                             std::max(0, static_cast<int>(scene_.cells.size()) - 1));
      XmScrollBarSetValues(scroll_, firstRow_, 1, 1, 1, False);
      redraw();
    }
  });
  Display* d = XtDisplay(area_);
  gc_ = XCreateGC(d, RootWindowOfScreen(XtScreen(area_)), 0, nullptr);
  font_ = XLoadQueryFont(d, "fixed");
  if (font_) XSetFont(d, gc_, font_->fid);
  // A ramp from blue through green to red.
  Colormap map = DefaultColormapOfScreen(XtScreen(area_));
  for (int i = 0; i < 16; ++i) {
    double t = i / 15.0;
    XColor c{};
    c.red = static_cast<unsigned short>(65535 * std::clamp(2 * t - 0.6, 0.0, 1.0));
    c.green = static_cast<unsigned short>(65535 * (1 - std::abs(2 * t - 1)) * 0.85);
    c.blue = static_cast<unsigned short>(65535 * std::clamp(1.2 - 2 * t, 0.0, 1.0));
    c.flags = DoRed | DoGreen | DoBlue;
    ramp_.push_back(XAllocColor(d, map, &c) ? c.pixel : BlackPixelOfScreen(XtScreen(area_)));
  }
  XColor g{};
  g.red = g.green = g.blue = 0x9000;
  g.flags = DoRed | DoGreen | DoBlue;
  grey_ = XAllocColor(d, map, &g) ? g.pixel : BlackPixelOfScreen(XtScreen(area_));
  if (scene_.table) {
    int rows = std::max<int>(1, static_cast<int>(scene_.cells.size()));
    qw::set(scroll_, {{XmNmaximum, rows}, {XmNsliderSize, 1}, {XmNpageIncrement, 20}});
  }
}

ViewerWindow::~ViewerWindow() {
  if (font_ && area_) XFreeFont(XtDisplay(area_), font_);
  if (gc_ && area_) XFreeGC(XtDisplay(area_), gc_);
}

bool ViewerWindow::okToQuit() {
  theApplication->quit();
  return true;
}

void ViewerWindow::status(const std::string& text) { form_->setText("status", text); }

void ViewerWindow::setSlider(std::size_t slider, int position) {
  if (slider >= sliders_.size() || sliders_[slider] == position) return;
  sliders_[slider] = position;
  // A position set from here moves the thumb too; one the user set is already there.
  if (slider < scales_.size()) {
    int shown = 0;
    XmScaleGetValue(scales_[slider], &shown);
    if (shown != position) XmScaleSetValue(scales_[slider], position);
  }
  const Dim& dim = scene_.sliders[slider];
  form_->setText(fmt::format("sliderValue{}", slider),
                 static_cast<std::size_t>(position) < dim.labels.size()
                     ? dim.labels[static_cast<std::size_t>(position)]
                     : std::string());
  rebuild();
}

void ViewerWindow::rebuild() {
  if (inputs_) {
    std::vector<Dim> keep = scene_.sliders;
    scene_ = buildScene(*inputs_, sliders_);
    scene_.sliders = std::move(keep);
  }
  redraw();
}

void ViewerWindow::redraw() {
  if (area_ && XtIsRealized(area_)) XClearArea(XtDisplay(area_), XtWindow(area_), 0, 0, 0, 0, True);
}

void ViewerWindow::toScreen(double x, double y, int& sx, int& sy) const {
  sx = kMargin + static_cast<int>(x * (width_ - 2 * kMargin));
  sy = height_ - kMargin - static_cast<int>(y * (height_ - 2 * kMargin));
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
      for (int m = 0; m < 3; ++m)
        text(x0 + m * span, kRowHeight - 3,
             std::vector<std::string>{"prevalence", "predict.", "expected"}[m]);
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
          toScreen(px + 0.5, py + 0.5, sx, sy);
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
        int bw = std::max(6, static_cast<int>(it.w * (width_ - 2 * kMargin) / 3));
        int bh = std::max(3, static_cast<int>(it.h * (height_ - 2 * kMargin)));
        XFillRectangle(d, w, gc_, x - bw / 2, y - bh, static_cast<unsigned>(bw),
                       static_cast<unsigned>(bh));
        if (chosen(i)) {
          XSetForeground(d, gc_, black);
          XDrawRectangle(d, w, gc_, x - bw / 2 - 2, y - bh - 2, static_cast<unsigned>(bw + 3),
                         static_cast<unsigned>(bh + 3));
        }
        const std::size_t fits = static_cast<std::size_t>(
            std::max(4.0, 2 * it.w / 0.8 * (width_ - 2 * kMargin) / 6 - 1));
        std::string caption = it.label.substr(0, std::min<std::size_t>(fits, 28));
        text(x - static_cast<int>(caption.size()) * 3, y + 12 + 10 * static_cast<int>(i % 2),
             caption);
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
  double x = it.x, y = it.y;
  if (it.shape == Item::Bar || it.shape == Item::Cell) x += it.w / 2, y += it.h / 2;
  if (it.shape == Item::Polygon) {
    x = y = 0;
    for (auto [px, py] : it.outline) x += px + 0.5, y += py + 0.5;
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
      case Item::Point:
      case Item::Node: {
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
        for (auto [px, py] : it.outline) ring.emplace_back(px + 0.5, py + 0.5);
        if (ring.size() > 2 && inside(ring, x, y)) best = i;
        (void)distanceToSegment;
        break;
      }
    }
  }
  return best;
}

void ViewerWindow::clicked(int x, int y, bool add) {
  std::optional<std::size_t> item = itemAt(x, y);
  if (!add) chosen_.clear();
  if (item) {
    auto at = std::find(chosen_.begin(), chosen_.end(), *item);
    if (at == chosen_.end())
      chosen_.push_back(*item);
    else
      chosen_.erase(at);
    const Item& it = scene_.items[*item];
    status(fmt::format("{} chosen{}", chosen_.size(), it.label.empty() ? "" : ": " + it.label));
  } else {
    status("Nothing there.");
  }
  redraw();
}

void ViewerWindow::drill(bool dataOnly) {
  auto refuse = [this](const std::string& why) {
    status(why);
    getTheErrorDialog()->post(why);
  };
  if (!inputs_ || !inputs_->data) return refuse("No data is shown, so nothing can be sent back.");
  if (scene_.noDrill) return refuse(*scene_.noDrill);
  Selection sel = selectionOf(scene_, chosen_, sliders_);
  auto filter = selectionFilter(*inputs_->data, sel);
  if (!filter) return refuse(filter.message());
  auto text = requestText(*inputs_->data, *filter, dataOnly);
  if (!text) return refuse(text.message());
  auto path = writeRequestFile(*text);
  if (!path) return refuse(path.message());
  auto sent = drill::sendRequest(XtDisplay(area_), *path, self_);
  if (!sent) {
    std::remove(path->c_str());
    return refuse(sent.message());
  }
  status(fmt::format("{} sent to veldrun{}: {}", dataOnly ? "Show original data" : "Drill through",
                     *sent == drill::Delivery::started ? ", which was started" : "", *filter));
}

}  // namespace viewers
