#pragma once
// Small, typed helpers over Xt and Motif that the rest of the layer and its users share.
//
// Xt reads every resource value as an XtArgVal (a long). `qw::Value` converts each value to
// that width at the call site, so a Dimension, a Pixel or a null pointer reaches the widget
// exactly; nothing here uses Xt's variadic calls.
//
// `qw::on` binds a callback list of a widget to any callable. The callable lives until the
// widget is destroyed, so no trampoline or client-data cast is written by hand.

#include <Xm/Xm.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qw {

/// One resource value, widened to XtArgVal.
struct Value {
  Value(int v) : arg(static_cast<XtArgVal>(v)) {}
  Value(unsigned v) : arg(static_cast<XtArgVal>(v)) {}
  Value(long v) : arg(static_cast<XtArgVal>(v)) {}
  Value(unsigned long v) : arg(static_cast<XtArgVal>(v)) {}
  Value(unsigned short v) : arg(static_cast<XtArgVal>(v)) {}
  Value(short v) : arg(static_cast<XtArgVal>(v)) {}
  Value(unsigned char v) : arg(static_cast<XtArgVal>(v)) {}
  Value(bool v) : arg(static_cast<XtArgVal>(v ? True : False)) {}
  Value(std::nullptr_t) : arg(0) {}
  template <class T>
  Value(T* p) : arg(reinterpret_cast<XtArgVal>(p)) {}
  XtArgVal arg;
};

struct Resource {
  const char* name;
  Value value;
};

using Resources = std::initializer_list<Resource>;

/// Sets resources on a live widget.
void set(Widget w, Resources resources);
/// Creates a widget of `cls` under `parent` with the resources; managed unless `managed` is
/// false.
Widget make(WidgetClass cls, const char* name, Widget parent, Resources resources = {},
            bool managed = true);
/// Creates a widget with one of Motif's convenience creators (XmCreate...).
using Creator = Widget (*)(Widget, String, ArgList, Cardinal);
Widget make(Creator creator, const char* name, Widget parent, Resources resources = {},
            bool managed = true);

/// Reads one resource of a widget whose type is T (Dimension, Pixel, Boolean, ...).
template <class T>
T get(Widget w, const char* name) {
  T value{};
  Arg arg;
  XtSetArg(arg, const_cast<char*>(name), &value);
  XtGetValues(w, &arg, 1);
  return value;
}

/// A compound string owned for a scope.
class XmText {
 public:
  explicit XmText(std::string_view text);
  XmText(const XmText&) = delete;
  XmText& operator=(const XmText&) = delete;
  ~XmText();
  operator XmString() const { return text_; }

 private:
  XmString text_;
};

/// Sets a widget's labelString (or another compound-string resource) from UTF-8 text.
void setLabel(Widget w, std::string_view text, const char* resource = XmNlabelString);
/// The plain text of a compound-string resource.
std::string getLabel(Widget w, const char* resource = XmNlabelString);
/// The plain text of a compound string.
std::string plain(XmString s);

/// `text` when `fits` takes it, else "..." and the longest end of it, in whole characters, that
/// `fits` takes with the "..." (at least its last character): the end of a path or a name is
/// the part that tells one from another.
std::string fitFromEnd(std::string_view text, const std::function<bool(std::string_view)>& fits);
/// Shows `text` in the label `w`, cut at its start as `fitFromEnd` does to the label's width in
/// its font, and again whenever the label is resized; the label no longer asks for the width of
/// its text, which the layout gives it.
void showFitted(Widget w, std::string text);

/// Shows `items` as the rows of the list `w`, changing only the rows whose text differs: the
/// list keeps its scroll position and the selection of the rows that remain, without calling
/// back.
void showListItems(Widget w, const std::vector<std::string>& items);

/// Calls `fn(callData)` for every callback of `list` on `w`, for the widget's life.
void on(Widget w, const char* list, std::function<void(XtPointer callData)> fn);

/// The nearest shell at or above `w`.
Widget shellOf(Widget w);
/// True while `w` is managed, realized and its window viewable.
bool isViewable(Widget w);

}  // namespace qw
