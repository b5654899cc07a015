// The graph's arcs, their editing by the user, and the overview, under Xvfb.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Graph.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"

// clang-format off
#include <Xm/ScrollBar.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// clang-format on

namespace {

using testing_support::GuiDriver;

// Drives a live graph widget with synthetic pointer and key events and checks what the graph, its
// callbacks and the screen show. The first test lays out a small graph, samples a pixel of an arc,
// then joins, selects and deletes arcs while callbacks append to one log; the length of that log
// tells it when an event has arrived. The second scrolls a tall graph through its overview and
// watches the scroll bar. Positions are read after layout and once the window is viewable, since
// clicks are computed from them.
struct Spot {
  int x, y;
};
// The position is relative to the parent widget, so two results compare only for nodes under the
// same parent. Halving is in integers: x 10 and width 25 give 22.
Spot topCentre(Widget w) {
  return {qw::get<Position>(w, XmNx) + qw::get<Dimension>(w, XmNwidth) / 2,
          qw::get<Position>(w, XmNy)};
}
Spot bottomCentre(Widget w) {
  Spot s = topCentre(w);
  return {s.x, s.y + qw::get<Dimension>(w, XmNheight)};
}

TEST(GraphArcs, ArcsAreDrawnAndTheUserJoinsSelectsAndDeletesThem) {
  GuiDriver driver;
  QwSimpleWindow window("arcWindow");
  QwGraph graph("history_graph", window.workArea());
  graph.settings().editableArcs = True;
  graph.settings().selectableArcs = True;
  // A node added with a parent also gets an arc from it, which makes three here. The arc from c to
  // d brings the count to 4, and the drag further down to 5.
  QwNode* a = graph.addNode("Table", nullptr, "people");
  QwNode* b = graph.addNode("Op", a, "Op 1 - Filter");
  QwNode* c = graph.addNode("Op", a, "Op 2 - Sample");
  QwNode* d = graph.addNode("Table", b, "result");
  QwNode* loose = graph.addNode("Note", nullptr, "a note");
  EXPECT_TRUE(graph.addArc(c, d));
  EXPECT_FALSE(graph.addArc(d, a));  // a cycle
  EXPECT_FALSE(graph.addArc(c, d));  // already there
  EXPECT_FALSE(graph.addArc(d, d));
  graph.doLayout();
  std::vector<std::string> heard;
  auto arcName = [](void* data) {
    auto* arc = static_cast<QwArc*>(data);
    return arc->from->label() + " -> " + arc->to->label();
  };
  // The callbacks are registered after the graph is built, so the log starts empty and holds just
  // what happens from here on.
  graph.addCallback(QwGraph::arcAddedCallback,
                    [&](void* p) { heard.push_back("+ " + arcName(p)); });
  graph.addCallback(QwGraph::arcRemovedCallback,
                    [&](void* p) { heard.push_back("- " + arcName(p)); });
  graph.addCallback(QwGraph::selectArcCallback,
                    [&](void* p) { heard.push_back("selected " + arcName(p)); });
  qw::set(window.shell(), {{XmNwidth, Dimension{420}}, {XmNheight, Dimension{320}}});
  window.addView(graph.baseWidget());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(d->baseWidget()); }));

  // Layers: the two operations side by side under the table, the result under both.
  EXPECT_EQ(topCentre(b->baseWidget()).y, topCentre(c->baseWidget()).y);
  EXPECT_LT(topCentre(b->baseWidget()).x, topCentre(c->baseWidget()).x);
  EXPECT_GT(topCentre(d->baseWidget()).y, bottomCentre(b->baseWidget()).y);
  EXPECT_EQ(topCentre(loose->baseWidget()).y, topCentre(a->baseWidget()).y);

  // The arc from the table to the first operation is drawn in the foreground colour.
  driver.settle();
  auto picture = driver.capture(graph.area());
  ASSERT_TRUE(picture) << picture.message();
  // The picture is addressed from the shell's corner while node positions count from the graph
  // area, so the difference of the two root positions is added. With the area at 112, the shell at
  // 100 and the middle at 80, the pixel is 92.
  Position ax = 0, ay = 0, sx = 0, sy = 0;
  XtTranslateCoords(graph.area(), 0, 0, &ax, &ay);
  XtTranslateCoords(window.shell(), 0, 0, &sx, &sy);
  Spot from = bottomCentre(a->baseWidget()), to = topCentre(b->baseWidget());
  Spot middle{(from.x + to.x) / 2, (from.y + to.y) / 2};
  bool dark = false;
  // The midpoint is rounded down, so the line may pass one pixel to either side; one dark pixel of
  // the three is enough.
  for (int dx = -1; dx <= 1; ++dx) {
    const std::uint8_t* p = picture->pixel(ax - sx + middle.x + dx, ay - sy + middle.y);
    dark = dark || p[0] + p[1] + p[2] < 200;
  }
  EXPECT_TRUE(dark);
  ASSERT_TRUE(
      driver.screenshot(graph.area(), testing_support::helper("screenshots/graph-arcs.png")));

  // Shift-drag from the loose note onto the result joins them.
  Display* display = theApplication->display();
  KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
  XTestFakeKeyEvent(display, shift, True, 0);
  Spot start = topCentre(loose->baseWidget()), end = topCentre(d->baseWidget());
  // Both ends are in the coordinates of the loose note. If that note is 60 wide, the drop falls 20
  // left of the result's centre and 6 below its top.
  driver.drag(loose->baseWidget(), 10, 6, end.x - start.x + 10, end.y - start.y + 6);
  // Without this release Shift would still be held during the clicks that follow.
  XTestFakeKeyEvent(display, shift, False, 0);
  XSync(display, False);
  ASSERT_TRUE(driver.waitFor([&] { return !heard.empty(); }));
  EXPECT_EQ(heard.back(), "+ a note -> result");
  EXPECT_EQ(graph.arcs().size(), 5u);

  // A click beside the arc to the second operation selects it; Delete removes it.
  from = bottomCentre(a->baseWidget());
  to = topCentre(c->baseWidget());
  driver.clickAt(graph.area(), (from.x + to.x) / 2 + 1, (from.y + to.y) / 2);
  ASSERT_TRUE(driver.waitFor([&] { return heard.size() == 2; }));
  EXPECT_EQ(heard.back(), "selected people -> Op 2 - Sample");
  driver.key("Delete");
  ASSERT_TRUE(driver.waitFor([&] { return heard.size() == 3; }));
  EXPECT_EQ(heard.back(), "- people -> Op 2 - Sample");
  EXPECT_FALSE(graph.selectedArc());
  EXPECT_EQ(graph.arcs().size(), 4u);

  // Arcs that the user may not edit stay.
  graph.settings().editableArcs = False;
  ASSERT_TRUE(graph.removeArc(c, d) && graph.addArc(c, d));  // the program may
  driver.clickAt(graph.area(), (bottomCentre(c->baseWidget()).x + topCentre(d->baseWidget()).x) / 2,
                 (bottomCentre(c->baseWidget()).y + topCentre(d->baseWidget()).y) / 2);
  // The log held three entries and the selection makes four, so the program's own removal and
  // addition above were not reported.
  ASSERT_TRUE(driver.waitFor([&] { return heard.size() == 4; }));
  driver.key("Delete");
  // A missing event cannot be waited for, so pending work is run out before the log is checked for
  // having stayed the same.
  driver.settle();
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(graph.arcs().size(), 4u);
}

TEST(GraphOverview, ShowsTheWholeGraphAndScrollsTheViewWhereItIsPressed) {
  GuiDriver driver;
  QwSimpleWindow window("overviewWindow");
  QwGraph graph("history_graph", window.workArea());
  QwNode* last = nullptr;
  // Each step is the parent of the next, so the layout is a single tall column that does not fit
  // the window and leaves the scroll bar room to move.
  for (int i = 0; i < 24; ++i)
    last = graph.addNode(i % 2 ? "Op" : "Table", last, "step " + std::to_string(i + 1));
  graph.doLayout();
  graph.select(graph.nodes()[3].get());
  qw::set(window.shell(), {{XmNwidth, Dimension{300}}, {XmNheight, Dimension{260}}});
  window.addView(graph.baseWidget());
  window.show();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(graph.area()); }));
  driver.click(graph.child(1));  // the overview button
  ASSERT_TRUE(driver.waitFor([&] { return graph.overview() != nullptr; }));
  Widget overviewArea = XtNameToWidget(graph.overview(), "overviewArea");
  ASSERT_NE(overviewArea, nullptr);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(overviewArea); }));
  Widget bar = qw::get<Widget>(graph.child(0), XmNverticalScrollBar);
  auto value = [&] {
    int v = 0, slider = 0, step = 0, page = 0;
    XmScrollBarGetValues(bar, &v, &slider, &step, &page);
    return v;
  };
  EXPECT_EQ(value(), 0);
  driver.settle();
  ASSERT_TRUE(
      driver.screenshot(overviewArea, testing_support::helper("screenshots/graph-overview.png")));

  Dimension height = qw::get<Dimension>(overviewArea, XmNheight);
  driver.clickAt(overviewArea, 40, height - 3);
  ASSERT_TRUE(driver.waitFor([&] { return value() > 0; }));
  // Scrolling moves the area itself inside its clipping parent, so going down the graph makes its
  // y negative.
  EXPECT_LT(qw::get<Position>(graph.area(), XmNy), 0);  // the view moved down the graph
  driver.drag(overviewArea, 40, height - 3, 40, 2);
  ASSERT_TRUE(driver.waitFor([&] { return value() == 0; }));

  graph.hideOverview();
  ASSERT_TRUE(driver.waitFor([&] { return !qw::isViewable(overviewArea); }));
}

}  // namespace
