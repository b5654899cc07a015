#include "platform/qwframe/Deck.h"

#include <Xm/TabBox.h>
#include <Xm/TabStack.h>

#include <unordered_map>

#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"

namespace {

// The tab box paints its tabs on a canvas of its own, and an expose of part of the canvas
// (a dialog taken down from over some of the tabs) clears all of it but draws the tabs' edges
// only inside the exposed part: the edges outside it are lost. An expose that leaves out part
// of the canvas therefore asks for the whole canvas to be painted again.
//
// The answer to that request is only the part of the canvas that shows: where its parent cuts
// it or another window covers it, the answer is partial too. So the request's number is kept
// for each canvas, and the exposures it brought are never asked about again.
std::unordered_map<Widget, unsigned long>& repaintsAsked() {
  static std::unordered_map<Widget, unsigned long> asked;
  return asked;
}

void paintWholeCanvas(Widget canvas, XtPointer, XEvent* event, Boolean*) {
  if (event->type != Expose || event->xexpose.count != 0 || !XtIsRealized(canvas)) return;
  const XExposeEvent& e = event->xexpose;
  if (auto asked = repaintsAsked().find(canvas);
      asked != repaintsAsked().end() && e.serial >= asked->second) {
    repaintsAsked().erase(asked);
    return;
  }
  if (e.x == 0 && e.y == 0 && e.width >= qw::get<Dimension>(canvas, XmNwidth) &&
      e.height >= qw::get<Dimension>(canvas, XmNheight))
    return;
  repaintsAsked()[canvas] = NextRequest(XtDisplay(canvas));
  XClearArea(XtDisplay(canvas), XtWindow(canvas), 0, 0, 0, 0, True);
}

void forgetCanvas(Widget canvas, XtPointer, XtPointer) { repaintsAsked().erase(canvas); }

}  // namespace

QwTabSet::QwTabSet(std::string name, Widget parent) : QwComponent(std::move(name)) {
  setBaseWidget(qw::make(xmTabStackWidgetClass, this->name().c_str(), parent, {}, false));
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(baseWidget(), XmNchildren, &children, XmNnumChildren, &count, nullptr);
  for (Cardinal i = 0; i < count; ++i)
    if (XmIsTabBox(children[i]))
      if (Widget canvas = XtNameToWidget(children[i], "canvas")) {
        XtAddEventHandler(canvas, ExposureMask, False, paintWholeCanvas, nullptr);
        XtAddCallback(canvas, XmNdestroyCallback, forgetCanvas, nullptr);
      }
  // The tab stack also reports the page that is already on top (when it is first shown): no
  // change, so not passed on. Until the callbacks have run, the reported page is the top one.
  qw::on(baseWidget(), XmNtabSelectedCallback, [this](XtPointer data) {
    Widget chosen = static_cast<XmTabStackCallbackStruct*>(data)->selected_child;
    if (chosen == top_) return;
    // On its first showing the stack may report its first page while another, chosen
    // silently before, is the one on top: that is no choice either.
    if (chosen != XmTabStackGetSelectedTab(baseWidget())) return;
    top_ = announcing_ = chosen;
    int index = selectedTab();
    callCallbacks(tabSelectCallback, &index);
    change_selected();
    announcing_ = nullptr;
  });
}

void QwTabSet::registerChild(Widget page, const std::string& label) {
  std::string text = QwGetResource(page, "tabLabel", "TabLabel", label.c_str());
  if (text.empty()) text = XtName(page);
  qw::setLabel(page, text, XmNtabLabelString);
  XtManageChild(page);
  pages_.push_back(page);
  if (!top_) top_ = page;
}

void QwTabSet::selectTab(int index, bool notify) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  Widget page = pages_[static_cast<std::size_t>(index)];
  if (!notify) top_ = page;
  XmTabStackSelectTab(page, notify ? True : False);
}

void QwTabSet::selectTab(const std::string& label, bool notify) {
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (qw::getLabel(pages_[i], XmNtabLabelString) == label) {
      selectTab(static_cast<int>(i), notify);
      return;
    }
}

int QwTabSet::selectedTab() const {
  Widget chosen = topWidget();
  for (std::size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i] == chosen) return static_cast<int>(i);
  return -1;
}

Widget QwTabSet::topWidget() const {
  if (announcing_) return announcing_;
  return baseWidget() ? XmTabStackGetSelectedTab(baseWidget()) : nullptr;
}

void QwTabbedDeck::setOrientation(int side) {
  static constexpr unsigned char kSides[] = {XmTABS_ON_TOP, XmTABS_ON_BOTTOM, XmTABS_ON_RIGHT,
                                             XmTABS_ON_LEFT};
  unsigned char chosen = side >= 0 && side < 4 ? kSides[side] : kSides[0];
  bool upright = chosen == XmTABS_ON_RIGHT || chosen == XmTABS_ON_LEFT;
  qw::set(baseWidget(),
          {{XmNtabSide, chosen},
           {XmNtabOrientation, upright ? static_cast<unsigned char>(XmTABS_LEFT_TO_RIGHT)
                                       : static_cast<unsigned char>(XmTAB_ORIENTATION_DYNAMIC)}});
}

void QwTabbedDeck::setTabStyle(int style) {
  static constexpr unsigned char kStyles[] = {XmTABS_SQUARED, XmTABS_ROUNDED, XmTABS_BEVELED};
  qw::set(baseWidget(), {{XmNtabStyle, style >= 0 && style < 3 ? kStyles[style] : kStyles[0]}});
}
