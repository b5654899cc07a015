#include "platform/qwframe/Xt.h"

#include <X11/Shell.h>
#include <Xm/List.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace qw {
namespace {

std::vector<Arg> args(Resources resources) {
  std::vector<Arg> out;
  out.reserve(resources.size());
  for (const Resource& r : resources) {
    Arg a;
    a.name = const_cast<char*>(r.name);
    a.value = r.value.arg;
    out.push_back(a);
  }
  return out;
}

struct Binding {
  std::function<void(XtPointer)> fn;
};

void call(Widget, XtPointer client, XtPointer callData) {
  static_cast<Binding*>(client)->fn(callData);
}

void release(Widget, XtPointer client, XtPointer) { delete static_cast<Binding*>(client); }

}  // namespace

void set(Widget w, Resources resources) {
  std::vector<Arg> a = args(resources);
  XtSetValues(w, a.data(), static_cast<Cardinal>(a.size()));
}

Widget make(WidgetClass cls, const char* name, Widget parent, Resources resources, bool managed) {
  std::vector<Arg> a = args(resources);
  Widget w = XtCreateWidget(name, cls, parent, a.data(), static_cast<Cardinal>(a.size()));
  if (managed) XtManageChild(w);
  return w;
}

Widget make(Creator creator, const char* name, Widget parent, Resources resources, bool managed) {
  std::vector<Arg> a = args(resources);
  Widget w = creator(parent, const_cast<char*>(name), a.data(), static_cast<Cardinal>(a.size()));
  if (managed) XtManageChild(w);
  return w;
}

namespace {

// Line ends become separators and back, so that multi-line messages show as lines.
XmParseTable lineTable() {
  static XmParseMapping mapping = [] {
    Arg a[3];
    XtSetArg(a[0], XmNincludeStatus, XmINSERT);
    XtSetArg(a[1], XmNsubstitute, XmStringSeparatorCreate());
    XtSetArg(a[2], XmNpattern, const_cast<char*>("\n"));
    return XmParseMappingCreate(a, 3);
  }();
  return &mapping;
}

}  // namespace

XmText::XmText(std::string_view text) {
  std::string copy(text);
  XtPointer start = copy.data();
  text_ = XmStringParseText(start, nullptr, const_cast<char*>(XmFONTLIST_DEFAULT_TAG),
                            XmCHARSET_TEXT, lineTable(), 1, nullptr);
}

XmText::~XmText() { XmStringFree(text_); }

void setLabel(Widget w, std::string_view text, const char* resource) {
  XmText s(text);
  set(w, {{resource, static_cast<XmString>(s)}});
}

std::string plain(XmString s) {
  if (s == nullptr) return {};
  char* text = static_cast<char*>(
      XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, lineTable(), 1, XmOUTPUT_ALL));
  std::string out = text ? text : "";
  XtFree(text);
  return out;
}

std::string getLabel(Widget w, const char* resource) {
  XmString s = get<XmString>(w, resource);
  std::string out = plain(s);
  XmStringFree(s);
  return out;
}

void on(Widget w, const char* list, std::function<void(XtPointer)> fn) {
  auto* binding = new Binding{std::move(fn)};
  XtAddCallback(w, list, call, binding);
  XtAddCallback(w, XmNdestroyCallback, release, binding);
}

Widget shellOf(Widget w) {
  while (w && !XtIsShell(w)) w = XtParent(w);
  return w;
}

bool isViewable(Widget w) {
  if (!w || !XtIsRealized(w) || !XtIsManaged(w)) return false;
  // A gadget has no window of its own: it shows when its parent does.
  if (!XtIsWidget(w)) return isViewable(XtParent(w));
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(XtDisplay(w), XtWindow(w), &attributes)) return false;
  return attributes.map_state == IsViewable;
}

std::string fitFromEnd(std::string_view text, const std::function<bool(std::string_view)>& fits) {
  if (fits(text)) return std::string(text);
  constexpr std::string_view kCut = "...";
  auto within = [&](std::size_t at) {
    return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  auto withCut = [&](std::size_t from) { return std::string(kCut).append(text.substr(from)); };
  // The first start, in whole characters, from which the rest fits: fits are found by halving
  // between a start known not to fit and one known to (the last character is always kept).
  std::size_t last = text.size();
  while (last > 0 && within(--last)) {
  }
  std::size_t over = 0, room = last;
  while (room - over > 1) {
    // The character start nearest the middle: after it, else before it.
    std::size_t mid = over + (room - over) / 2;
    while (mid < room && within(mid)) ++mid;
    if (mid == room)
      for (mid = over + (room - over) / 2; mid > over && within(mid);) --mid;
    if (mid == over) break;
    (fits(withCut(mid)) ? room : over) = mid;
  }
  return withCut(room);
}

namespace {

/// The whole texts of the labels that `showFitted` cuts.
std::map<Widget, std::string>& fittedTexts() {
  static std::map<Widget, std::string> texts;
  return texts;
}

void refit(Widget w) {
  const auto it = fittedTexts().find(w);
  if (it == fittedTexts().end()) return;
  XmRenderTable table = get<XmRenderTable>(w, XmNrenderTable);
  const int margins =
      2 * (get<Dimension>(w, XmNmarginWidth) + get<Dimension>(w, XmNshadowThickness) +
           get<Dimension>(w, XmNhighlightThickness)) +
      get<Dimension>(w, XmNmarginLeft) + get<Dimension>(w, XmNmarginRight);
  const int room = static_cast<int>(get<Dimension>(w, XmNwidth)) - margins;
  // Until it is laid out on the screen a label has no width to fit, and shows the whole text.
  const bool placed = XtIsRealized(w) && room > 0;
  const std::string shown = fitFromEnd(it->second, [&](std::string_view line) {
    if (!placed || table == nullptr || line.empty()) return true;
    XmText s(line);
    return static_cast<int>(XmStringWidth(table, static_cast<XmString>(s))) <= room;
  });
  if (shown != getLabel(w)) setLabel(w, shown);
}

void onResize(Widget w, XtPointer, XEvent* event, Boolean*) {
  // Laid out before it had a window, a label hears of its size first when it maps.
  if (event->type == ConfigureNotify || event->type == MapNotify) refit(w);
}

void forgetFitted(Widget w, XtPointer, XtPointer) { fittedTexts().erase(w); }

}  // namespace

void showFitted(Widget w, std::string text) {
  auto [it, added] = fittedTexts().insert_or_assign(w, std::move(text));
  if (added) {
    set(w, {{XmNrecomputeSize, false}});
    XtAddEventHandler(w, StructureNotifyMask, False, onResize, nullptr);
    XtAddCallback(w, XmNdestroyCallback, forgetFitted, nullptr);
  }
  refit(w);
}

void showListItems(Widget w, const std::vector<std::string>& items) {
  int* positions = nullptr;
  int selectedCount = 0;
  std::vector<int> selected;
  if (XmListGetSelectedPos(w, &positions, &selectedCount))
    selected.assign(positions, positions + selectedCount);
  XtFree(reinterpret_cast<char*>(positions));
  const int top = get<int>(w, XmNtopItemPosition);
  const int had = get<int>(w, XmNitemCount);
  const int count = static_cast<int>(items.size());
  if (had > count) XmListDeleteItemsPos(w, had - count, count + 1);
  XmStringTable shown = get<XmStringTable>(w, XmNitems);
  for (int i = 0; i < count; ++i) {
    const std::string& text = items[static_cast<std::size_t>(i)];
    if (i < had && plain(shown[i]) == text) continue;
    XmText item(text);
    // A row is replaced by deleting it and adding the new one in its place: Motif's own
    // replacement keeps memory of the list's selection that it never frees.
    if (i < had) XmListDeletePos(w, i + 1);
    XmListAddItemUnselected(w, item, i < had ? i + 1 : 0);
    shown = get<XmStringTable>(w, XmNitems);  // the table may have moved
  }
  // A replaced row came back unselected: select again what was selected and is still there.
  for (const int p : selected)
    if (p <= count && !XmListPosSelected(w, p)) XmListSelectPos(w, p, False);
  const int visible = std::max(1, get<int>(w, XmNvisibleItemCount));
  if (count > 0) XmListSetPos(w, std::max(1, std::min(top, count - visible + 1)));
}

}  // namespace qw
