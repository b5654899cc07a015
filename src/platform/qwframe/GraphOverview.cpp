// The graph's overview: the whole graph in small, and the part of it that the view shows.

#include <X11/Shell.h>
#include <Xm/DrawingA.h>
#include <Xm/ScrollBar.h>

#include <algorithm>

#include "platform/qwframe/Graph.h"
#include "platform/qwframe/Xt.h"

namespace {

// The scale is computed for this fixed size, not for the window's current one.
constexpr int kOverviewWidth = 220, kOverviewHeight = 160;

// The graph in small, centred in the overview.
struct Scale {
  // At most 1, so a small graph is never enlarged.
  double factor;
  int ox, oy;
  int x(int v) const { return static_cast<int>(v * factor); }  // a length
  int px(int v) const { return x(v) + ox; }                    // a position
  int py(int v) const { return x(v) + oy; }
};

// Used for drawing and for scrolling, so that both agree on where a point lies. An area of 864 by
// 312 gives 216/864 = 0.25 and 156/312 = 0.5; the smaller wins, with offsets 2 and (160 - 78) / 2
// = 41. Sizes are raised to at least 1 to avoid dividing by zero.
Scale scaleOf(Widget area) {
  double w = std::max<int>(1, qw::get<Dimension>(area, XmNwidth));
  double h = std::max<int>(1, qw::get<Dimension>(area, XmNheight));
  double f = std::min({1.0, (kOverviewWidth - 4) / w, (kOverviewHeight - 4) / h});
  return {f, static_cast<int>((kOverviewWidth - w * f) / 2),
          static_cast<int>((kOverviewHeight - h * f) / 2)};
}

}  // namespace

void QwGraph::showOverview() {
  // The shell is made at the first call and reused after hideOverview, which merely pops it down.
  if (!overview_) {
    overview_ = XtCreatePopupShell("graphOverview", transientShellWidgetClass,
                                   qw::shellOf(baseWidget()), nullptr, 0);
    qw::set(overview_, {{XmNtitle, "Overview"}, {XmNtransientFor, qw::shellOf(baseWidget())}});
    XtAddCallback(
        overview_, XmNdestroyCallback,
        [](Widget, XtPointer self, XtPointer) {
          // Once the shell is destroyed, both handles must be null: drawOverview then does nothing
          // and the next showOverview makes a new shell.
          auto* graph = static_cast<QwGraph*>(self);
          graph->overview_ = graph->overviewArea_ = nullptr;
        },
        this);
    overviewArea_ = qw::make(xmDrawingAreaWidgetClass, "overviewArea", overview_,
                             {{XmNwidth, Dimension{kOverviewWidth}},
                              {XmNheight, Dimension{kOverviewHeight}},
                              {XmNbackground, qw::get<Pixel>(area_, XmNbackground)}});
    qw::on(overviewArea_, XmNexposeCallback, [this](XtPointer) { drawOverview(); });
    qw::on(overviewArea_, XmNinputCallback, [this](XtPointer data) {
      XEvent* e = static_cast<XmDrawingAreaCallbackStruct*>(data)->event;
      if (e && e->type == ButtonPress && e->xbutton.button == Button1)
        scrollOverviewTo(e->xbutton.x, e->xbutton.y);
    });
    // Motion with button 1 held scrolls continuously, by the same path as the first press.
    XtAddEventHandler(
        overviewArea_, Button1MotionMask, False,
        [](Widget, XtPointer self, XEvent* e, Boolean*) {
          static_cast<QwGraph*>(self)->scrollOverviewTo(e->xmotion.x, e->xmotion.y);
        },
        this);
  }
  // No grab, so the main window keeps working while the overview is up.
  XtPopup(overview_, XtGrabNone);
  drawOverview();
}

void QwGraph::hideOverview() {
  if (overview_) XtPopdown(overview_);
}

void QwGraph::drawOverview() {
  // Called after many kinds of change, whether or not the overview exists or has a window yet.
  if (!overviewArea_ || !XtIsRealized(overviewArea_)) return;
  Display* display = XtDisplay(overviewArea_);
  Window window = XtWindow(overviewArea_);
  if (!gc_) gc_ = XtAllocateGC(area_, 0, 0, nullptr, GCForeground | GCLineWidth | GCFunction, 0);
  XSetFunction(display, gc_, GXcopy);
  // Everything is redrawn each time. XClearWindow causes no Expose event, so this does not call
  // itself again through the expose callback.
  XClearWindow(display, window);
  Scale s = scaleOf(area_);
  Pixel ink = qw::get<Pixel>(area_, XmNforeground);
  Pixel marked = qw::get<Pixel>(area_, XmNhighlightColor);
  auto box = [&](Widget w, bool fill) {
    int x = s.px(qw::get<Position>(w, XmNx)), y = s.py(qw::get<Position>(w, XmNy));
    // At least 2 pixels, so tiny nodes stay visible: a height of 24 at factor 0.05 would shrink to
    // 1.
    auto width = static_cast<unsigned>(std::max(2, s.x(qw::get<Dimension>(w, XmNwidth))));
    auto height = static_cast<unsigned>(std::max(2, s.x(qw::get<Dimension>(w, XmNheight))));
    if (fill)
      XFillRectangle(display, window, gc_, x, y, width, height);
    else
      XDrawRectangle(display, window, gc_, x, y, width, height);
  };
  XSetForeground(display, gc_, ink);
  for (const QwArc& a : arcs_) {
    if (!XtIsManaged(a.from->baseWidget()) || !XtIsManaged(a.to->baseWidget())) continue;
    Widget f = a.from->baseWidget(), t = a.to->baseWidget();
    XDrawLine(display, window, gc_,
              s.px(qw::get<Position>(f, XmNx) + qw::get<Dimension>(f, XmNwidth) / 2),
              s.py(qw::get<Position>(f, XmNy) + qw::get<Dimension>(f, XmNheight)),
              s.px(qw::get<Position>(t, XmNx) + qw::get<Dimension>(t, XmNwidth) / 2),
              s.py(qw::get<Position>(t, XmNy)));
  }
  for (auto& n : nodes_) {
    if (!XtIsManaged(n->baseWidget())) continue;
    bool chosen = std::count(selection_.begin(), selection_.end(), n.get()) > 0;
    XSetForeground(display, gc_, chosen ? marked : ink);
    box(n->baseWidget(), chosen);
  }
  // The part in view: the work area moves under the scrolled window's clip window.
  Widget clip = qw::get<Widget>(view_, XmNclipWindow);
  if (!clip) return;
  XSetForeground(display, gc_, marked);
  XSetLineAttributes(display, gc_, 2, LineSolid, CapButt, JoinMiter);
  // Scrolling moves the area to negative positions: at -300 the view begins 300 pixels into the
  // graph.
  int x = -qw::get<Position>(area_, XmNx), y = -qw::get<Position>(area_, XmNy);
  XDrawRectangle(display, window, gc_, s.px(x), s.py(y),
                 static_cast<unsigned>(std::max(4, s.x(qw::get<Dimension>(clip, XmNwidth)))),
                 static_cast<unsigned>(std::max(4, s.x(qw::get<Dimension>(clip, XmNheight)))));
  // The next drawing with the shared GC expects width 1.
  XSetLineAttributes(display, gc_, 1, LineSolid, CapButt, JoinMiter);
}

// Inverts the mapping of Scale and subtracts half the visible size. With factor 0.25, offset 2 and
// a clip 400 wide, a press at 110 gives 108 / 0.25 - 200 = 232 for the horizontal bar.
void QwGraph::scrollOverviewTo(int x, int y) {
  Scale s = scaleOf(area_);
  Widget clip = qw::get<Widget>(view_, XmNclipWindow);
  if (!clip || s.factor <= 0) return;
  // Centre the view on the point pressed.
  const std::pair<const char*, int> axes[] = {
      {XmNhorizontalScrollBar,
       static_cast<int>((x - s.ox) / s.factor) - qw::get<Dimension>(clip, XmNwidth) / 2},
      {XmNverticalScrollBar,
       static_cast<int>((y - s.oy) / s.factor) - qw::get<Dimension>(clip, XmNheight) / 2}};
  for (auto [name, want] : axes) {
    Widget bar = qw::get<Widget>(view_, name);
    // A bar that is absent or not shown leaves its direction unscrolled.
    if (!bar || !XtIsManaged(bar)) continue;
    int value = 0, slider = 0, step = 0, page = 0;
    XmScrollBarGetValues(bar, &value, &slider, &step, &page);
    // The largest value a scroll bar accepts is its maximum less the slider size.
    int low = qw::get<int>(bar, XmNminimum), high = qw::get<int>(bar, XmNmaximum) - slider;
    // True runs the bar's callbacks, through which the scrolled window moves the area. The inner
    // max keeps the bounds in order for clamp, which requires low not to exceed high.
    XmScrollBarSetValues(bar, std::clamp(want, low, std::max(low, high)), slider, step, page, True);
  }
  drawOverview();
}
