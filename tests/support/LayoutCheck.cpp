#include "support/LayoutCheck.h"

#include <X11/IntrinsicP.h>
#include <Xm/BulletinB.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/ClipWindowP.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/List.h>
#include <Xm/MenuShell.h>
#include <Xm/Paned.h>
#include <Xm/PanedW.h>
#include <Xm/SashP.h>
#include <Xm/ScrolledW.h>
#include <Xm/SeparatoG.h>
#include <Xm/Separator.h>
#include <Xm/TabBox.h>
#include <Xm/TabStack.h>
#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "platform/qwframe/Xt.h"

namespace testing_support {

namespace {

struct Box {
  int x, y, width, height;
};

Box boxOf(Widget w) {
  const int border = 2 * static_cast<int>(w->core.border_width);
  return {w->core.x, w->core.y, static_cast<int>(w->core.width) + border,
          static_cast<int>(w->core.height) + border};
}

bool overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string path(Widget w) {
  std::string out = XtName(w);
  for (Widget p = XtParent(w); p && !XtIsShell(p); p = XtParent(p))
    out = std::string(XtName(p)) + "." + out;
  return out;
}

bool shownChild(Widget w) {
  if (!XtIsManaged(w) || w->core.being_destroyed) return false;
  if (XtIsWidget(w) && !w->core.mapped_when_managed) return false;
  return true;
}

/// A container whose children are laid out side by side, so that two of them on top of each
/// other is a fault; a scrolled window's work area lies under its clip window by design.
bool laysOut(Widget w) { return XtIsComposite(w) && !XmIsScrolledWindow(w) && !XmIsClipWindow(w); }

/// A paned window's own sash or separator, which it draws on the boundary between two panes.
bool paneDivider(Widget parent, Widget child) {
  return (XmIsPanedWindow(parent) || XtIsSubclass(parent, xmPanedWidgetClass)) &&
         (XmIsSash(child) || XmIsSeparator(child) || XmIsSeparatorGadget(child));
}

/// A page of a tab stack other than the one its tab shows, which the stack keeps out of sight.
bool hiddenPage(Widget parent, Widget child) {
  return XtIsSubclass(parent, xmTabStackWidgetClass) && XtIsWidget(child) &&
         !XtIsSubclass(child, xmTabBoxWidgetClass) && child != XmTabStackGetSelectedTab(parent);
}

/// The size a label's text needs with its margins, from the text itself: a label that does not
/// size itself to its text answers a query with the size it has.
XtWidgetGeometry textSize(Widget w) {
  XmString text = nullptr;
  XmRenderTable table = nullptr;
  unsigned char type = XmSTRING;
  Dimension margin[6] = {}, highlight = 0, shadow = 0;
  XtVaGetValues(w, XmNlabelString, &text, XmNrenderTable, &table, XmNlabelType, &type,
                XmNmarginWidth, &margin[0], XmNmarginHeight, &margin[1], XmNmarginLeft, &margin[2],
                XmNmarginRight, &margin[3], XmNmarginTop, &margin[4], XmNmarginBottom, &margin[5],
                XmNhighlightThickness, &highlight, XmNshadowThickness, &shadow, nullptr);
  XtWidgetGeometry size{};
  if (text && table && type == XmSTRING && !XmStringEmpty(text)) {
    Dimension width = 0, height = 0;
    XmStringExtent(table, text, &width, &height);
    const int edge = 2 * (highlight + shadow);
    size.width = static_cast<Dimension>(width + edge + 2 * margin[0] + margin[2] + margin[3]);
    size.height = static_cast<Dimension>(height + edge + 2 * margin[1] + margin[4] + margin[5]);
  }
  if (text) XmStringFree(text);
  return size;
}

void check(Widget w, std::vector<std::string>& faults) {
  if (XmIsLabel(w) || XmIsLabelGadget(w)) {
    XtWidgetGeometry wanted{};
    XtQueryGeometry(w, nullptr, &wanted);
    if (!qw::get<Boolean>(w, XmNrecomputeSize)) wanted = textSize(w);
    if (w->core.width < wanted.width || w->core.height < wanted.height)
      faults.push_back(fmt::format("{} is {}x{}, its text needs {}x{}", path(w), w->core.width,
                                   w->core.height, wanted.width, wanted.height));
  }
  if (!XtIsComposite(w)) return;
  auto* composite = reinterpret_cast<CompositeWidget>(w);
  std::vector<Widget> shown;
  for (Cardinal i = 0; i < composite->composite.num_children; ++i) {
    Widget child = composite->composite.children[i];
    if (!shownChild(child) || hiddenPage(w, child)) continue;
    check(child, faults);
    if (!paneDivider(w, child)) shown.push_back(child);
  }
  if (!laysOut(w)) return;
  const Box inside{0, 0, w->core.width, w->core.height};
  // A bulletin board, a form among them, draws its shadow round its edge and puts its children
  // where it is told, so a child can cover part of that shadow: the ends left between the
  // children then look like stray marks. The other managers draw none there or keep their
  // children off it themselves. A tab stack joins its shadow to its tabs and a dialog's own box
  // meets its separator, by design.
  const bool drawsShadow =
      XmIsBulletinBoard(w) && !XtIsSubclass(w, xmTabStackWidgetClass) && !XtIsShell(XtParent(w));
  const int shadow = drawsShadow ? qw::get<Dimension>(w, XmNshadowThickness) : 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const Box a = boxOf(shown[i]);
    if (a.width <= 0 || a.height <= 0) continue;
    if (a.x < 0 || a.y < 0 || a.x + a.width > inside.width || a.y + a.height > inside.height)
      faults.push_back(fmt::format("{} at {},{} {}x{} is cut by its parent, {}x{}", path(shown[i]),
                                   a.x, a.y, a.width, a.height, inside.width, inside.height));
    else if (shadow > 0 && (a.x < shadow || a.y < shadow || a.x + a.width > inside.width - shadow ||
                            a.y + a.height > inside.height - shadow))
      faults.push_back(fmt::format(
          "{} at {},{} {}x{} covers the {}-pixel shadow of its parent, {}x{}", path(shown[i]), a.x,
          a.y, a.width, a.height, shadow, inside.width, inside.height));
    for (std::size_t j = i + 1; j < shown.size(); ++j) {
      const Box b = boxOf(shown[j]);
      if (b.width > 0 && b.height > 0 && overlap(a, b))
        faults.push_back(fmt::format("{} overlaps {}", path(shown[i]), XtName(shown[j])));
    }
  }
}

void checkLists(Widget w, std::vector<std::string>& faults) {
  unsigned char policy = XmCONSTANT;
  if (XmIsList(w)) XtVaGetValues(w, XmNlistSizePolicy, &policy, nullptr);
  if (XmIsList(w) && policy == XmVARIABLE) {
    XtWidgetGeometry wanted{};
    XtQueryGeometry(w, nullptr, &wanted);
    if (w->core.width < wanted.width)
      faults.push_back(
          fmt::format("{} is {} wide, its items need {}", path(w), w->core.width, wanted.width));
  }
  if (!XtIsComposite(w)) return;
  auto* composite = reinterpret_cast<CompositeWidget>(w);
  for (Cardinal i = 0; i < composite->composite.num_children; ++i)
    if (shownChild(composite->composite.children[i]))
      checkLists(composite->composite.children[i], faults);
}

void place(Widget w, Placement& out) {
  const Box b = boxOf(w);
  // Widgets of one name under one parent are told apart by their order.
  std::string key = path(w);
  for (int n = 2; out.boxes.contains(key); ++n) key = path(w) + "#" + std::to_string(n);
  out.boxes[key] = {b.x, b.y, b.width, b.height};
  if (!XtIsComposite(w)) return;
  auto* composite = reinterpret_cast<CompositeWidget>(w);
  for (Cardinal i = 0; i < composite->composite.num_children; ++i)
    if (shownChild(composite->composite.children[i])) place(composite->composite.children[i], out);
}

}  // namespace

Placement placementOf(Widget root) {
  Placement out;
  out.root = root;
  place(root, out);
  return out;
}

std::vector<std::string> movedSince(const Placement& before) {
  const Placement now = placementOf(before.root);
  std::vector<std::string> faults;
  for (const auto& [key, was] : before.boxes) {
    auto it = now.boxes.find(key);
    if (it == now.boxes.end() || it->second == was) continue;
    const std::array<int, 4>& is = it->second;
    faults.push_back(fmt::format("{} was at {},{} {}x{}, is at {},{} {}x{}", key, was[0], was[1],
                                 was[2], was[3], is[0], is[1], is[2], is[3]));
  }
  return faults;
}

std::vector<std::string> cutListItems(Widget root) {
  std::vector<std::string> faults;
  checkLists(root, faults);
  return faults;
}

std::vector<std::string> layoutFaults(Widget root) {
  std::vector<std::string> faults;
  check(root, faults);
  return faults;
}

ScreenBox screenBox(Widget w) {
  // Where the server has the window, which the toolkit may not know yet.
  int x = 0, y = 0;
  Window child = 0;
  Display* display = XtDisplay(w);
  XTranslateCoordinates(display, XtWindow(w), RootWindowOfScreen(XtScreen(w)), 0, 0, &x, &y,
                        &child);
  return {x, y, w->core.width, w->core.height};
}

ScreenBox frameBox(Widget shell) {
  Display* display = XtDisplay(shell);
  const Window root = RootWindowOfScreen(XtScreen(shell));
  // The frame is the shell window's ancestor that is a child of the root.
  Window frame = XtWindow(shell);
  for (;;) {
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, frame, &rootReturn, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  XWindowAttributes a{};
  if (!XGetWindowAttributes(display, frame, &a)) return screenBox(shell);
  return {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

namespace {

/// `text` in lower case, its runs of blanks one blank, and "colour" written as "color".
std::string folded(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = std::isspace(static_cast<unsigned char>(c)) != 0;
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out += blank ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (std::size_t at; (at = out.find("colour")) != std::string::npos;) out.erase(at + 4, 1);
  return out;
}

void collectNames(Widget w, std::span<const std::string_view> showsAValue,
                  std::vector<std::string>& out) {
  static constexpr std::string_view kBoxParts[] = {"Symbol", "Message", "OK",    "Cancel",
                                                   "Help",   "apply",   "Apply", "colorListSwatch"};
  const std::string_view name = XtName(w);
  if (XmIsMenuShell(w) || XmIsCascadeButton(w) || XmIsCascadeButtonGadget(w) ||
      name.starts_with("vdwColorList") || std::ranges::count(kBoxParts, name) > 0 ||
      std::ranges::count(showsAValue, name) > 0)
    return;
  if (XmIsLabel(w) || XmIsLabelGadget(w)) {
    std::string words = folded(qw::getLabel(w));
    if (std::size_t open = words.find(" ("); open != std::string::npos) words.resize(open);
    while (!words.empty() && std::string_view(" :?.").find(words.back()) != std::string::npos)
      words.pop_back();
    if (words.size() >= 3 && std::ranges::any_of(words, [](char c) {
          return std::isalpha(static_cast<unsigned char>(c)) != 0;
        }))
      out.push_back(std::move(words));
  }
  if (!XtIsComposite(w)) return;
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  for (Cardinal i = 0; i < count; ++i) collectNames(children[i], showsAValue, out);
}

}  // namespace

std::vector<std::string> namesLeftOutOf(std::string_view help, Widget root,
                                        std::span<const std::string_view> showsAValue) {
  const std::string text = folded(help);
  std::vector<std::string> names, out;
  collectNames(root, showsAValue, names);
  for (std::string& n : names)
    if (text.find(n) == std::string::npos && std::ranges::count(out, n) == 0)
      out.push_back(std::move(n));
  return out;
}

}  // namespace testing_support
