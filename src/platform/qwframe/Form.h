#pragma once
// The form kit: a form is a short declaration of named widgets in rows, columns and frames,
// with callbacks bound to member functions.
//
//   using namespace qw::form;
//   form_ = std::make_unique<Form>(parent, column("body", {
//       row("nameRow", {label("nameLabel", "Name:"), field("name", 24).growing()}),
//       frame("axes", "Axes", column("axesColumn", {toggle("grid", "Show grid", this,
//                                                          &Panel::gridChanged)})),
//       buttons("actions", {button("apply", "Apply", this, &Panel::apply)}),
//   }));
//   std::string name = form_->text("name");
//
// Layout is by attachment: a column stacks its children and stretches them across; a row puts
// them side by side; the child marked `growing()` takes the space left over, so windows resize
// and nothing clips. A `min` size is a lower bound, not a fixed size. Every name must be unique
// in its form; asking a form for a name that it lacks is a programming error.

#include <X11/Intrinsic.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qw::form {

enum class Kind {
  Column,
  Row,
  Buttons,
  Frame,
  Label,
  Button,
  Field,
  Toggle,
  List,
  Text,
  Separator,
  Custom
};

struct Node {
  Kind kind = Kind::Label;
  std::string name;
  std::string text;
  /// A frame's heading label, by default the frame's name and "Title".
  std::string titleName;
  std::vector<Node> children;
  std::function<void()> action;
  std::function<void(bool)> toggled;
  std::function<Widget(Widget parent, const char* name)> make;
  int columns = 0;
  int rows = 0;
  int minWidth = 0;
  int minHeight = 0;
  bool grow = false;
  /// In a row: the child's place as percentages of the row's width, or -1 for the chain.
  int fromPercent = -1;
  int toPercent = -1;
  bool readOnly = false;
  bool multiple = false;
  bool fixedWidth = false;

  Node& min(int width, int height) {
    minWidth = width;
    minHeight = height;
    return *this;
  }
  Node& growing() {
    grow = true;
    return *this;
  }
  /// Holds a child of a row between `from` and `to` percent of the row's width, whatever its
  /// contents.
  Node& spanning(int from, int to) {
    fromPercent = from;
    toPercent = to;
    return *this;
  }
  Node& readOnlyText() {
    readOnly = true;
    return *this;
  }
  /// A list that allows several selected items.
  Node& multipleSelection() {
    multiple = true;
    return *this;
  }
  /// A list or text that keeps its width whatever it holds: the list scrolls sideways to show
  /// wider items, the text wraps its lines.
  Node& keepsWidth() {
    fixedWidth = true;
    return *this;
  }
};

template <class T>
std::function<void()> call(T* object, void (T::*member)()) {
  return [object, member] { (object->*member)(); };
}
template <class T>
std::function<void(bool)> call(T* object, void (T::*member)(bool)) {
  return [object, member](bool on) { (object->*member)(on); };
}

Node column(std::string name, std::vector<Node> children);
Node row(std::string name, std::vector<Node> children);
/// A row of equally wide buttons across the bottom of a dialog or panel.
Node buttons(std::string name, std::vector<Node> children);
/// A frame with a heading; an empty `title` gives a frame without one.
Node frame(std::string name, std::string title, Node inner, std::string titleName = {});
Node label(std::string name, std::string text);
Node button(std::string name, std::string text, std::function<void()> action = {});
template <class T>
Node button(std::string name, std::string text, T* object, void (T::*member)()) {
  return button(std::move(name), std::move(text), call(object, member));
}
/// A one-line text field; `action` runs on Return.
Node field(std::string name, int columns, std::function<void()> action = {});
Node toggle(std::string name, std::string text, std::function<void(bool)> action = {});
template <class T>
Node toggle(std::string name, std::string text, T* object, void (T::*member)(bool)) {
  return toggle(std::move(name), std::move(text), call(object, member));
}
/// A scrolled list showing `rows` items.
Node list(std::string name, int rows);
/// A scrolled multi-line text.
Node text(std::string name, int rows, int columns);
Node separator(std::string name);
/// A widget that the caller makes; it is laid out like any other.
Node custom(std::string name, std::function<Widget(Widget parent, const char* name)> make);

class Form {
 public:
  Form(Widget parent, const Node& root);
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  [[nodiscard]] Widget root() const { return root_; }
  /// The widget of that name (for lists and texts, the list or text itself).
  [[nodiscard]] Widget operator[](std::string_view name) const;
  [[nodiscard]] bool has(std::string_view name) const;

  [[nodiscard]] std::string text(std::string_view name) const;
  void setText(std::string_view name, std::string_view value);
  [[nodiscard]] bool state(std::string_view name) const;
  void setState(std::string_view name, bool on);

 private:
  Widget build(Widget parent, const Node& node);
  Widget outer(Widget w) const;

  Widget root_ = nullptr;
  std::map<std::string, Widget, std::less<>> widgets_;
};

}  // namespace qw::form
