/*
 * Builds a scrolled graph view, lays nodes out in rows, draws the arcs and turns pointer and key
 * input into selection and arc changes. Nodes are toggle buttons inside the drawing area, while
 * arcs are plain lines computed from the node boxes at each redraw. Arcs, selection and drag hold
 * raw pointers to nodes owned by nodes_, so they must be emptied when nodes are destroyed. addArc,
 * removeArc and removeAllNodes end in changed, which lays out again or asks for a redraw.
 */
#include "platform/qwframe/Graph.h"

#include <X11/keysym.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/ScrolledW.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"

namespace {

constexpr int kMargin = 14, kLayerGap = 30, kNodeGap = 16;

// XtRImmediate makes Xt take the default from the pointer value itself, hence the cast of def. The
// offset selects the Settings field to fill, so type must match both that field and rtype.
#define SETTING(name, Name, type, rtype, field, def)                                          \
  XtResource {                                                                                \
    const_cast<char*>(name), const_cast<char*>(Name), const_cast<char*>(rtype), sizeof(type), \
        static_cast<Cardinal>(offsetof(QwGraph::Settings, field)),                            \
        const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(static_cast<long>(def))  \
  }

// A point's distance from the segment a-b.
double distance(double px, double py, double ax, double ay, double bx, double by) {
  // length is the squared length. t places the nearest point along the segment, clamped so that
  // points past an end measure to that end. For (0,0)-(10,0) and the point (14,3), t is 140/100,
  // cut to 1, and the distance is hypot(4,3) = 5. If a and b coincide, t stays 0 and nothing is
  // divided by zero.
  double dx = bx - ax, dy = by - ay, length = dx * dx + dy * dy;
  double t = length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

struct Box {
  int x, y, width, height;
};

void deleteKey(Widget, XtPointer self, XEvent* e, Boolean*);

// For a node the box is in area_ coordinates, the same ones used to draw arcs and to test hits.
Box boxOf(Widget w) {
  return {qw::get<Position>(w, XmNx), qw::get<Position>(w, XmNy), qw::get<Dimension>(w, XmNwidth),
          qw::get<Dimension>(w, XmNheight)};
}

}  // namespace

namespace {
void deleteKey(Widget, XtPointer self, XEvent* e, Boolean*) {
  // Index 0 gives the keysym without modifiers, so Shift or Ctrl makes no difference. Whether an
  // arc may be removed is decided in deleteSelectedArc.
  KeySym sym = XLookupKeysym(&e->xkey, 0);
  if (sym == XK_Delete || sym == XK_BackSpace) static_cast<QwGraph*>(self)->deleteSelectedArc();
}
}  // namespace

/// A Shift-drag from a node: where it started and the rubber line drawn so far.
struct QwGraph::Drag {
  // Null when the widget was not found among the graph's nodes; later steps of the drag are then
  // ignored.
  QwNode* from = nullptr;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // True while the line is on the screen and must be inverted once more to erase it.
  bool drawn = false;
};

QwGraph::QwGraph(std::string name, Widget parent) : QwComponent(std::move(name)) {
  Widget form = qw::make(xmFormWidgetClass, this->name().c_str(), parent, {}, false);
  setBaseWidget(form);
  // These defaults repeat the member initialisers of Settings; a change to one needs the same
  // change to the other.
  XtResource table[] = {
      SETTING("editable", "Editable", Boolean, XtRBoolean, editable, True),
      SETTING("okToAdd", "OkToAdd", Boolean, XtRBoolean, okToAdd, True),
      SETTING("editableArcs", "EditableArcs", Boolean, XtRBoolean, editableArcs, False),
      SETTING("selectableArcs", "SelectableArcs", Boolean, XtRBoolean, selectableArcs, False),
      SETTING("allowMultipleSelections", "AllowMultipleSelections", Boolean, XtRBoolean,
              allowMultipleSelections, False),
      SETTING("allowGrandchildInput", "AllowGrandchildInput", Boolean, XtRBoolean,
              allowGrandchildInput, True),
      SETTING("autoLayoutMode", "AutoLayoutMode", int, XtRInt, autoLayoutMode, 0),
      SETTING("arcDrawMode", "ArcDrawMode", int, XtRInt, arcDrawMode, 1),
  };
  getResources(table, &settings_);

  // Made before the layout button and the view, since both are attached to it.
  overviewButton_ = qw::make(xmPushButtonWidgetClass, "overviewButton", form,
                             {{XmNleftAttachment, XmATTACH_FORM},
                              {XmNbottomAttachment, XmATTACH_FORM},
                              {XmNleftOffset, 4},
                              {XmNbottomOffset, 4}});
  qw::setLabel(overviewButton_, "Overview…");
  qw::on(overviewButton_, XmNactivateCallback, [this](XtPointer) { showOverview(); });
  layoutButton_ = qw::make(xmPushButtonWidgetClass, "layoutButton", form,
                           {{XmNleftAttachment, XmATTACH_WIDGET},
                            {XmNleftWidget, overviewButton_},
                            {XmNbottomAttachment, XmATTACH_FORM},
                            {XmNleftOffset, 4},
                            {XmNbottomOffset, 4}});
  qw::setLabel(layoutButton_, "Lay Out Again");
  qw::on(layoutButton_, XmNactivateCallback, [this](XtPointer) { doLayout(); });
  // With the automatic policy Motif makes the scroll bars and clip window itself, so they are
  // fetched from view_ by resource name where needed.
  view_ = qw::make(xmScrolledWindowWidgetClass, "graphView", form,
                   {{XmNscrollingPolicy, XmAUTOMATIC},
                    {XmNtopAttachment, XmATTACH_FORM},
                    {XmNleftAttachment, XmATTACH_FORM},
                    {XmNrightAttachment, XmATTACH_FORM},
                    {XmNbottomAttachment, XmATTACH_WIDGET},
                    {XmNbottomWidget, overviewButton_},
                    {XmNbottomOffset, 4}});
  // The starting size equals what doLayout gives an empty graph.
  area_ = qw::make(xmDrawingAreaWidgetClass, "graphArea", view_,
                   {{XmNresizePolicy, XmRESIZE_ANY},
                    {XmNmarginWidth, Dimension{0}},
                    {XmNmarginHeight, Dimension{0}},
                    {XmNwidth, Dimension{2 * kMargin}},
                    {XmNheight, Dimension{2 * kMargin}}});
  qw::on(area_, XmNexposeCallback, [this](XtPointer) { drawArcs(); });
  qw::on(area_, XmNinputCallback, [this](XtPointer data) {
    XEvent* e = static_cast<XmDrawingAreaCallbackStruct*>(data)->event;
    // The callback also reports keys and button releases, which are ignored here.
    if (e && e->type == ButtonPress && e->xbutton.button == Button1)
      pressedArea(e->xbutton.x, e->xbutton.y);
  });
  // The Delete key works wherever the focus is inside the graph.
  XtAddEventHandler(area_, KeyPressMask, False, deleteKey, this);
  // The rectangle in the overview must follow the view both during a slider drag and when the
  // value settles.
  for (const char* list : {XmNvalueChangedCallback, XmNdragCallback})
    for (const char* bar : {XmNhorizontalScrollBar, XmNverticalScrollBar})
      if (Widget sb = qw::get<Widget>(view_, bar))
        qw::on(sb, list, [this](XtPointer) { drawOverview(); });
  static bool actionsAdded = false;
  // Xt actions belong to the application context, so one registration serves all graphs.
  if (!actionsAdded) {
    static XtActionsRec actions[] = {{const_cast<char*>("QwGraphArc"), arcAction}};
    XtAppAddActions(theApplication->context(), actions, 1);
    actionsAdded = true;
  }
}

QwGraph::~QwGraph() {
  // The overview is a popup of the enclosing shell, not a child of the base widget, so it is
  // destroyed separately.
  if (overview_) XtDestroyWidget(overview_);
  if (gc_ && area_) XtReleaseGC(area_, gc_);
}

Widget QwGraph::child(int index) const {
  switch (index) {
    case 0:
      return view_;
    case 1:
      return overviewButton_;
    case 2:
      return layoutButton_;
    default:
      return nullptr;
  }
}

QwNode* QwGraph::addNode(const std::string& name, QwNode* parent, const std::string& label) {
  // Holding nodes by unique_ptr keeps the raw pointers in arcs and callbacks valid when the vector
  // grows.
  nodes_.push_back(std::make_unique<QwNode>(name, parent, label));
  QwNode* node = nodes_.back().get();
  // XmNuserData leads the static arcAction back to this graph.
  node->widget_ = qw::make(xmToggleButtonWidgetClass, name.c_str(), area_,
                           {{XmNindicatorOn, XmINDICATOR_NONE},
                            {XmNshadowThickness, Dimension{1}},
                            {XmNfillOnSelect, true},
                            {XmNalignment, XmALIGNMENT_BEGINNING},
                            {XmNmarginWidth, Dimension{8}},
                            {XmNmarginHeight, Dimension{4}},
                            {XmNuserData, static_cast<void*>(this)}},
                           false);
  qw::setLabel(node->widget_, label);
  qw::on(node->widget_, XmNvalueChangedCallback, [this, node](XtPointer data) {
    XEvent* e = static_cast<XmToggleButtonCallbackStruct*>(data)->event;
    // The event may be null or come from the keyboard; both count as a click without Ctrl.
    bool ctrl = e && (e->type == ButtonPress || e->type == ButtonRelease) &&
                (e->xbutton.state & ControlMask);
    pressed(node, ctrl);
  });
  // Parsed once and shared by all nodes. Overriding merges the entries into the toggle's own
  // translations, so Shift presses start a drag while plain presses still toggle.
  static XtTranslations arcs = XtParseTranslationTable(
      "Shift<Btn1Down>: QwGraphArc(start)\n"
      "Shift<Btn1Motion>: QwGraphArc(move)\n"
      "Shift<Btn1Up>: QwGraphArc(end)");
  XtOverrideTranslations(node->widget_, arcs);
  XtAddEventHandler(node->widget_, KeyPressMask, False, deleteKey, this);
  // A new node has no outgoing arcs, so this arc cannot close a cycle and addArc's search is
  // skipped.
  if (parent) arcs_.push_back({parent, node});
  if (settings_.autoLayoutMode == 1) doLayout();
  return node;
}

void QwGraph::removeAllNodes() {
  // The widgets go first because their handles are stored in the nodes. The lists below must be
  // empty before changed redraws from them.
  for (auto& node : nodes_) XtDestroyWidget(node->widget_);
  nodes_.clear();
  arcs_.clear();
  selection_.clear();
  selectedArc_.reset();
  drag_.reset();
  changed();
}

bool QwGraph::addArc(QwNode* from, QwNode* to) {
  if (!from || !to || from == to || std::count(arcs_.begin(), arcs_.end(), QwArc{from, to}))
    return false;
  // A path from `to` back to `from` would close a cycle.
  std::vector<QwNode*> todo{to};
  std::vector<QwNode*> seen;
  // With arcs A-B and B-C, adding C-A starts at A, reaches B, then C, which is `from`, and is
  // refused. seen stops a node with several parents from being expanded twice.
  while (!todo.empty()) {
    QwNode* n = todo.back();
    todo.pop_back();
    if (n == from) return false;
    if (std::count(seen.begin(), seen.end(), n)) continue;
    seen.push_back(n);
    for (const QwArc& a : arcs_)
      if (a.from == n) todo.push_back(a.to);
  }
  arcs_.push_back({from, to});
  changed();
  return true;
}

bool QwGraph::removeArc(QwNode* from, QwNode* to) {
  auto it = std::find(arcs_.begin(), arcs_.end(), QwArc{from, to});
  if (it == arcs_.end()) return false;
  arcs_.erase(it);
  // The selection must not name an arc that is gone. The child's parent() stays as given to
  // addNode.
  if (selectedArc_ == QwArc{from, to}) selectedArc_.reset();
  changed();
  return true;
}

void QwGraph::doLayout() {
  // Longest path from a root: arcs may run to nodes added earlier, so relax until stable.
  for (auto& n : nodes_) n->layer_ = 0;
  // This ends because arcs form no cycle. With arcs stored as B-C, A-B, the first pass puts C and
  // B in layer 1, the second moves C to 2, and the third changes nothing.
  for (bool moved = true; moved;) {
    moved = false;
    for (const QwArc& a : arcs_)
      if (a.to->layer_ < a.from->layer_ + 1) {
        a.to->layer_ = a.from->layer_ + 1;
        moved = true;
      }
  }
  int layers = 0;
  for (auto& n : nodes_) layers = std::max(layers, n->layer_ + 1);
  std::vector<int> rowWidth(static_cast<std::size_t>(layers), 0);
  std::vector<int> rowHeight(static_cast<std::size_t>(layers), 0);
  for (auto& n : nodes_) {
    XtWidgetGeometry want{};
    // A null request asks for the preferred size, so a node can be measured before it has ever
    // been managed.
    XtQueryGeometry(n->widget_, nullptr, &want);
    auto row = static_cast<std::size_t>(n->layer_);
    // The gap is added once the row has some width: nodes 50 and 70 wide give 50 + 16 + 70 = 136.
    rowWidth[row] += want.width + (rowWidth[row] ? kNodeGap : 0);
    rowHeight[row] = std::max<int>(rowHeight[row], want.height);
  }
  int width = 0;
  for (int w : rowWidth) width = std::max(width, w);
  std::vector<int> x(static_cast<std::size_t>(layers)), y(static_cast<std::size_t>(layers));
  // Two rows 20 high start at 14 and at 14 + 20 + 30 = 64, and the area becomes 64 + 20 + 14 = 98
  // high.
  for (std::size_t r = 0, top = kMargin; r < y.size(); ++r) {
    y[r] = static_cast<int>(top);
    // Rows are centred on the widest: a row of 136 under one of 200 starts at 14 + 32 = 46.
    x[r] = kMargin + (width - rowWidth[r]) / 2;
    top += static_cast<std::size_t>(rowHeight[r] + kLayerGap);
  }
  for (auto& n : nodes_) {
    auto row = static_cast<std::size_t>(n->layer_);
    XtWidgetGeometry want{};
    XtQueryGeometry(n->widget_, nullptr, &want);
    qw::set(n->widget_,
            {{XmNx, static_cast<Position>(x[row])}, {XmNy, static_cast<Position>(y[row])}});
    // x[row] now serves as the cursor for the next node of that row.
    x[row] += want.width + kNodeGap;
    XtManageChild(n->widget_);
  }
  int height = layers ? y.back() + rowHeight.back() + kMargin : 2 * kMargin;
  qw::set(area_, {{XmNwidth, static_cast<Dimension>(width + 2 * kMargin)},
                  {XmNheight, static_cast<Dimension>(height)}});
  // Zero width and height mean the whole window, and True requests an Expose event, which leads to
  // drawArcs. Before realization there is no window to clear.
  if (XtIsRealized(area_)) XClearArea(XtDisplay(area_), XtWindow(area_), 0, 0, 0, 0, True);
  drawOverview();
}

QwNode* QwGraph::selected() const { return selection_.empty() ? nullptr : selection_.front(); }

void QwGraph::select(QwNode* node) {
  selection_.clear();
  if (node) selection_.push_back(node);
  // The final False suppresses the value-changed callback, which would otherwise call pressed
  // again.
  for (auto& n : nodes_) XmToggleButtonSetState(n->widget_, n.get() == node, False);
  drawOverview();
}

void QwGraph::pressed(QwNode* node, bool extend) {
  // The toggle has already flipped itself when this runs, so selection_, not the button, tells the
  // earlier state.
  bool wasSelected = std::count(selection_.begin(), selection_.end(), node) > 0;
  if (!settings_.allowGrandchildInput) {  // the nodes only show: undo the toggle
    XmToggleButtonSetState(node->widget_, wasSelected, False);
    return;
  }
  if (wasSelected) {
    std::erase(selection_, node);
    XmToggleButtonSetState(node->widget_, False, False);
    // Without Ctrl the whole selection goes, not just this node; with Ctrl the others stay.
    if (!extend) select(nullptr);
    drawOverview();
    callCallbacks(deselectCallback, nullptr);
    return;
  }
  // When multiple selection is off, Ctrl is ignored and the node replaces the selection.
  if (extend && settings_.allowMultipleSelections) {
    selection_.push_back(node);
    XmToggleButtonSetState(node->widget_, True, False);
  } else {
    select(node);
  }
  drawOverview();
  callCallbacks(selectNodeCallback, node->widget_);
}

void QwGraph::pressedArea(int x, int y) {
  std::optional<QwArc> hit;
  if (settings_.selectableArcs) {
    // A press up to 5 pixels away counts. best shrinks with each hit, and on a tie the later arc
    // wins, which is also the one drawn on top.
    double best = 5;
    for (const QwArc& a : arcs_) {
      Box f = boxOf(a.from->widget_), t = boxOf(a.to->widget_);
      double d = distance(x, y, f.x + f.width / 2.0, f.y + f.height, t.x + t.width / 2.0, t.y);
      if (d <= best) best = d, hit = a;
    }
  }
  XmProcessTraversal(area_, XmTRAVERSE_CURRENT);  // so that Delete reaches the graph
  // Nothing is reported when the same arc is pressed again or when empty space is pressed with no
  // arc selected. Clearing a selection redraws but runs no callback.
  if (hit == selectedArc_) return;
  selectedArc_ = hit;
  changed();
  if (hit) {
    QwArc arc = *hit;
    callCallbacks(selectArcCallback, &arc);
  }
}

void QwGraph::deleteSelectedArc() {
  if (!selectedArc_ || !settings_.editable || !settings_.editableArcs) return;
  // Copied because removeArc resets selectedArc_ and the callback still needs the two ends.
  QwArc arc = *selectedArc_;
  removeArc(arc.from, arc.to);
  callCallbacks(arcRemovedCallback, &arc);
}

void QwGraph::changed() {
  if (settings_.autoLayoutMode == 1) {
    // doLayout already redraws the area and the overview.
    doLayout();
    return;
  }
  if (XtIsRealized(area_)) XClearArea(XtDisplay(area_), XtWindow(area_), 0, 0, 0, 0, True);
  drawOverview();
}

void QwGraph::drawArcs() {
  if (!XtIsRealized(area_)) return;
  Display* display = XtDisplay(area_);
  // Allocated at the first drawing and shared with the overview and the rubber line. The mask
  // names fields that get changed, so set them before drawing.
  if (!gc_) gc_ = XtAllocateGC(area_, 0, 0, nullptr, GCForeground | GCLineWidth | GCFunction, 0);
  XSetFunction(display, gc_, GXcopy);
  Pixel ink = qw::get<Pixel>(area_, XmNforeground);
  Pixel marked = qw::get<Pixel>(area_, XmNhighlightColor);
  for (const QwArc& a : arcs_) {
    // A node not yet managed has no place from doLayout.
    if (!XtIsManaged(a.from->widget_) || !XtIsManaged(a.to->widget_)) continue;
    Box f = boxOf(a.from->widget_), t = boxOf(a.to->widget_);
    double x0 = f.x + f.width / 2.0, y0 = f.y + f.height, x1 = t.x + t.width / 2.0, y1 = t.y;
    bool chosen = selectedArc_ == a;
    XSetForeground(display, gc_, chosen ? marked : ink);
    XSetLineAttributes(display, gc_, chosen ? 3 : 1, LineSolid, CapButt, JoinMiter);
    XDrawLine(display, XtWindow(area_), gc_, static_cast<int>(x0), static_cast<int>(y0),
              static_cast<int>(x1), static_cast<int>(y1));
    if (settings_.arcDrawMode != 1) continue;
    // The head is the tip and two points 8 pixels back, 0.45 radians to either side of the line.
    // For a vertical arc ending at (100,64) the rear corners are (96,56) and (103,56) after
    // truncation.
    double angle = std::atan2(y1 - y0, x1 - x0), spread = 0.45, size = 8;
    XPoint head[3] = {{static_cast<short>(x1), static_cast<short>(y1)},
                      {static_cast<short>(x1 - size * std::cos(angle - spread)),
                       static_cast<short>(y1 - size * std::sin(angle - spread))},
                      {static_cast<short>(x1 - size * std::cos(angle + spread)),
                       static_cast<short>(y1 - size * std::sin(angle + spread))}};
    XFillPolygon(display, XtWindow(area_), gc_, head, 3, Convex, CoordModeOrigin);
  }
  // drawOverview draws its first lines without setting a width, so 1 must be restored here.
  XSetLineAttributes(display, gc_, 1, LineSolid, CapButt, JoinMiter);
}

QwNode* QwGraph::nodeAt(int x, int y) const {
  for (auto& n : nodes_) {
    if (!XtIsManaged(n->widget_)) continue;
    Box b = boxOf(n->widget_);
    // The right and bottom edges are excluded; where nodes overlap, the one added first is found.
    if (x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height) return n.get();
  }
  return nullptr;
}

QwNode* QwGraph::nodeOf(Widget w) const {
  for (auto& n : nodes_)
    if (n->widget_ == w) return n.get();
  return nullptr;
}

// Shift-drag from one node to another: a rubber line while dragging, an arc when let go.
void QwGraph::arcAction(Widget w, XEvent* event, String* params, Cardinal* count) {
  auto* graph = static_cast<QwGraph*>(qw::get<void*>(w, XmNuserData));
  if (!isComponent(graph) || *count < 1 || !graph->area_) return;
  std::string_view step = params[0];
  // Event coordinates are relative to the node's widget: (10,5) in a node at (46,64) is (56,69) in
  // the area. The pointer grab keeps w the starting node even when the pointer is over another, so
  // the target is looked up by position.
  Box b = boxOf(w);
  int x = b.x + event->xbutton.x, y = b.y + event->xbutton.y;
  Display* display = XtDisplay(w);
  auto rubber = [&](Drag& d) {  // drawn and erased alike, by inverting
    // drawArcs is called for its allocation of gc_, which stays null while the area is unrealized.
    if (!graph->gc_) graph->drawArcs();
    if (!graph->gc_) return;
    XSetFunction(display, graph->gc_, GXinvert);
    XDrawLine(display, XtWindow(graph->area_), graph->gc_, d.x0, d.y0, d.x1, d.y1);
    XSetFunction(display, graph->gc_, GXcopy);
  };
  if (step == "start") {
    graph->drag_ = std::make_unique<Drag>(Drag{graph->nodeOf(w), x, y, x, y, false});
    return;
  }
  Drag* d = graph->drag_.get();
  if (!d || !d->from) return;
  // The old line must be erased before its end point is overwritten.
  if (d->drawn) rubber(*d);
  d->x1 = x;
  d->y1 = y;
  d->drawn = step == "move";
  if (d->drawn) {
    rubber(*d);
    return;
  }
  // Copied out because resetting drag_ frees the Drag that d points to.
  QwNode* from = d->from;
  QwNode* to = graph->nodeAt(x, y);
  graph->drag_.reset();
  const Settings& s = graph->settings_;
  // The settings are tested before addArc, which both checks and adds. A refused drag leaves the
  // arcs alone and runs no callback.
  if (!to || !s.editable || !s.editableArcs || !s.okToAdd || !graph->addArc(from, to)) return;
  QwArc arc{from, to};
  graph->callCallbacks(arcAddedCallback, &arc);
}
