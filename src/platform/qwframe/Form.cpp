/*
 * Turns a tree of Node descriptions into Motif widgets, then reads and sets those widgets by name.
 * The free functions only fill in Nodes; widgets appear when the Form constructor hands the tree
 * to build. That recurses through the children, binds callbacks, enters each node's widget in the
 * name map and manages it, so children are managed before their parent. Rows and columns pass
 * their finished children to attach, which ties them together by form constraints. The text and
 * state accessors go through the map. A Form does not destroy its widgets: they die with their
 * parent, and the map is good only while they live.
 */
#include "platform/qwframe/Form.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cassert>

#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"

namespace qw::form {
namespace {

constexpr int kGap = 6;
// Kept between the outermost form and its children; attach uses 0 in nested forms, or the margins
// would add up, 16 pixels at two levels.
constexpr int kMargin = 8;

Node node(Kind kind, std::string name) {
  Node n;
  n.kind = kind;
  n.name = std::move(name);
  return n;
}

// Attaches the children of a column (vertical) or row along one axis. Children up to the
// growing one hang from the start edge; those after it from the end edge.
void attach(const std::vector<Widget>& kids, const std::vector<Node>& nodes, bool vertical,
            bool nested) {
  // From here on "start" and "end" are top and bottom for a column, left and right for a row, so
  // the code below serves both directions.
  const char* start = vertical ? XmNtopAttachment : XmNleftAttachment;
  const char* startWidget = vertical ? XmNtopWidget : XmNleftWidget;
  const char* startOffset = vertical ? XmNtopOffset : XmNleftOffset;
  const char* end = vertical ? XmNbottomAttachment : XmNrightAttachment;
  const char* endWidget = vertical ? XmNbottomWidget : XmNrightWidget;
  const char* endOffset = vertical ? XmNbottomOffset : XmNrightOffset;
  const char* side1 = vertical ? XmNleftAttachment : XmNtopAttachment;
  const char* side2 = vertical ? XmNrightAttachment : XmNbottomAttachment;
  const char* side1Offset = vertical ? XmNleftOffset : XmNtopOffset;
  const char* side2Offset = vertical ? XmNrightOffset : XmNbottomOffset;
  const int margin = nested ? 0 : kMargin;
  // The value kids.size() means that no child grows. When several are marked growing, the last one
  // wins.
  std::size_t grow = kids.size();
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].grow) grow = i;
  for (std::size_t i = 0; i < kids.size(); ++i) {
    // The two sides across the axis are both tied to the form, so a column's child takes the full
    // width and a row's child the full height.
    Widget w = kids[i];
    set(w, {{side1, XmATTACH_FORM},
            {side2, XmATTACH_FORM},
            {side1Offset, margin},
            {side2Offset, margin}});
    // The growing child meets both this test and the next, so it is tied at both ends and
    // stretches. With three children and the middle one growing, child 0 hangs from the start
    // edge, child 2 from the end edge, and child 1 fills the space between them, 6 pixels from
    // each.
    if (i <= grow || grow == kids.size()) {
      if (i == 0)
        set(w, {{start, XmATTACH_FORM}, {startOffset, margin}});
      else
        set(w, {{start, XmATTACH_WIDGET}, {startWidget, kids[i - 1]}, {startOffset, kGap}});
    }
    if (i >= grow && grow != kids.size()) {
      if (i + 1 == kids.size())
        set(w, {{end, XmATTACH_FORM}, {endOffset, margin}});
      else
        set(w, {{end, XmATTACH_WIDGET}, {endWidget, kids[i + 1]}, {endOffset, kGap}});
    }
    // Without a growing child, a row's last child stretches to the right edge. A column's last
    // child keeps its height, and spare space stays below it.
    if (grow == kids.size() && i + 1 == kids.size() && !vertical)
      set(w, {{end, XmATTACH_FORM}, {endOffset, margin}});
    // Replaces the chain attachments set above. The percentages work as positions because a row
    // keeps Motif's default fraction base of 100. The margin applies only at the form's own edges:
    // a child from 0 to 40 gets it on the left but not at 40.
    if (!vertical && nodes[i].fromPercent >= 0) {
      const int from = nodes[i].fromPercent, to = nodes[i].toPercent;
      set(w, {{start, XmATTACH_POSITION},
              {XmNleftPosition, from},
              {startOffset, from == 0 ? margin : 0},
              {end, XmATTACH_POSITION},
              {XmNrightPosition, to},
              {endOffset, to == 100 ? margin : 0}});
    }
  }
}

}  // namespace

Node column(std::string name, std::vector<Node> children) {
  Node n = node(Kind::Column, std::move(name));
  n.children = std::move(children);
  return n;
}
Node row(std::string name, std::vector<Node> children) {
  Node n = node(Kind::Row, std::move(name));
  n.children = std::move(children);
  return n;
}
Node buttons(std::string name, std::vector<Node> children) {
  Node n = node(Kind::Buttons, std::move(name));
  n.children = std::move(children);
  return n;
}
Node frame(std::string name, std::string title, Node inner, std::string titleName) {
  Node n = node(Kind::Frame, std::move(name));
  n.text = std::move(title);
  n.titleName = std::move(titleName);
  n.children.push_back(std::move(inner));
  return n;
}
Node label(std::string name, std::string text) {
  Node n = node(Kind::Label, std::move(name));
  n.text = std::move(text);
  return n;
}
Node button(std::string name, std::string text, std::function<void()> action) {
  Node n = node(Kind::Button, std::move(name));
  n.text = std::move(text);
  n.action = std::move(action);
  return n;
}
Node field(std::string name, int columns, std::function<void()> action) {
  Node n = node(Kind::Field, std::move(name));
  n.columns = columns;
  n.action = std::move(action);
  return n;
}
// The action goes into toggled, not action, since it takes the new state.
Node toggle(std::string name, std::string text, std::function<void(bool)> action) {
  Node n = node(Kind::Toggle, std::move(name));
  n.text = std::move(text);
  n.toggled = std::move(action);
  return n;
}
Node list(std::string name, int rows) {
  Node n = node(Kind::List, std::move(name));
  n.rows = rows;
  return n;
}
Node text(std::string name, int rows, int columns) {
  Node n = node(Kind::Text, std::move(name));
  n.rows = rows;
  n.columns = columns;
  return n;
}
Node separator(std::string name) { return node(Kind::Separator, std::move(name)); }
Node custom(std::string name, std::function<Widget(Widget, const char*)> make) {
  Node n = node(Kind::Custom, std::move(name));
  n.make = std::move(make);
  return n;
}

Form::Form(Widget parent, const Node& root) { root_ = build(parent, root); }

// Maps a widget to the one that is its form's direct child. Attachments and minimum sizes must go
// there, as a form reads constraints from its own children only.
Widget Form::outer(Widget w) const {
  // Scrolled lists and texts are laid out by their scrolled window.
  if (XmIsList(w) || XmIsText(w)) return XtParent(w);
  return w;
}

Widget Form::build(Widget parent, const Node& n) {
  assert(!widgets_.contains(n.name) && "form names must be unique");
  const char* name = n.name.c_str();
  Widget w = nullptr;
  switch (n.kind) {
    case Kind::Column:
    case Kind::Row: {
      w = make(xmFormWidgetClass, name, parent, {{XmNresizePolicy, XmRESIZE_ANY}}, false);
      std::vector<Widget> kids;
      // Every child must exist before attach runs, because a child after the growing one is named
      // as the neighbour of the child before it.
      for (const Node& child : n.children) kids.push_back(outer(build(w, child)));
      // A column or row directly inside another form counts as nested; one inside a frame does
      // not, and so keeps its margin from the frame.
      bool nested = XmIsForm(parent) && !XmIsFrame(parent);
      attach(kids, n.children, n.kind == Kind::Column, nested);
      break;
    }
    case Kind::Buttons: {
      // Each button gets ten units of the width and fills the middle eight. With three buttons the
      // base is 30 and the second spans 11 to 19, so widths stay equal whatever the labels.
      const int count = static_cast<int>(n.children.size());
      w = make(xmFormWidgetClass, name, parent, {{XmNfractionBase, count * 10}}, false);
      for (int i = 0; i < count; ++i) {
        Widget b = build(w, n.children[static_cast<std::size_t>(i)]);
        set(b, {{XmNleftAttachment, XmATTACH_POSITION},
                {XmNleftPosition, i * 10 + 1},
                {XmNrightAttachment, XmATTACH_POSITION},
                {XmNrightPosition, i * 10 + 9},
                {XmNtopAttachment, XmATTACH_FORM},
                {XmNbottomAttachment, XmATTACH_FORM}});
      }
      break;
    }
    case Kind::Frame: {
      w = make(xmFrameWidgetClass, name, parent, {}, false);
      if (!n.text.empty()) {
        // The heading is not entered in the name map, so the accessors cannot reach it by this
        // name.
        const std::string titleName = n.titleName.empty() ? n.name + "Title" : n.titleName;
        Widget title =
            make(xmLabelWidgetClass, titleName.c_str(), w, {{XmNchildType, XmFRAME_TITLE_CHILD}});
        setLabel(title, n.text);
      }
      build(w, n.children.front());
      break;
    }
    case Kind::Label:
      w = make(xmLabelWidgetClass, name, parent, {{XmNalignment, XmALIGNMENT_BEGINNING}}, false);
      setLabel(w, n.text);
      break;
    case Kind::Button:
      w = make(xmPushButtonWidgetClass, name, parent, {}, false);
      setLabel(w, n.text);
      // The callback holds its own copy of the action, so the Node tree may go once the form is
      // built. Whatever the action points to must still live as long as the button can be pressed.
      if (n.action) on(w, XmNactivateCallback, [fn = n.action](XtPointer) { fn(); });
      break;
    case Kind::Field:
      w = make(xmTextFieldWidgetClass, name, parent, {{XmNcolumns, n.columns}}, false);
      if (n.action) on(w, XmNactivateCallback, [fn = n.action](XtPointer) { fn(); });
      break;
    case Kind::Toggle:
      w = make(xmToggleButtonWidgetClass, name, parent, {{XmNalignment, XmALIGNMENT_BEGINNING}},
               false);
      setLabel(w, n.text);
      if (n.toggled)
        on(w, XmNvalueChangedCallback, [fn = n.toggled](XtPointer data) {
          fn(static_cast<XmToggleButtonCallbackStruct*>(data)->set != 0);
        });
      break;
    case Kind::List:
      w = make(XmCreateScrolledList, name, parent,
               {{XmNvisibleItemCount, n.rows},
                {XmNselectionPolicy, n.multiple ? XmEXTENDED_SELECT : XmBROWSE_SELECT},
                {XmNscrollBarDisplayPolicy, XmSTATIC},
                {XmNlistSizePolicy, n.fixedWidth ? XmCONSTANT : XmVARIABLE}},
               false);
      break;
    case Kind::Text:
      // Wrapping works only without the sideways scroll bar, which would widen the text.
      w = make(XmCreateScrolledText, name, parent,
               {{XmNrows, n.rows},
                {XmNcolumns, n.columns},
                {XmNeditMode, XmMULTI_LINE_EDIT},
                {XmNscrollHorizontal, !n.fixedWidth},
                {XmNwordWrap, n.fixedWidth}},
               false);
      break;
    case Kind::Separator:
      w = make(xmSeparatorWidgetClass, name, parent, {}, false);
      break;
    case Kind::Custom:
      w = n.make(parent, name);
      break;
  }
  // The flag has no effect on other kinds. If the colour cannot be allocated, the widget keeps its
  // background.
  if (n.readOnly && (n.kind == Kind::Field || n.kind == Kind::Text)) {
    set(w, {{XmNeditable, false}, {XmNcursorPositionVisible, false}});
    std::string color = QwGetResource(w, "readOnlyBackground", "ReadOnlyBackground", "#e8e8e8");
    XColor c, exact;
    if (XAllocNamedColor(XtDisplay(w), DefaultColormapOfScreen(XtScreen(w)), color.c_str(), &c,
                         &exact))
      set(w, {{XmNbackground, c.pixel}});
  }
  // A label, button or toggle sizes itself to its text, and a minimum never takes from that.
  const bool sizedByText = XmIsLabel(w);
  // A label 120 wide with a minimum of 80 stays at 120, and one 50 wide becomes 80. For other
  // widgets the minimum itself is set, whatever size they asked for.
  auto atLeast = [&](int minimum, const char* dimension) {
    const Dimension own = sizedByText ? qw::get<Dimension>(w, dimension) : Dimension{0};
    return static_cast<Dimension>(std::max<int>(minimum, own));
  };
  if (n.minWidth > 0) set(outer(w), {{XmNwidth, atLeast(n.minWidth, XmNwidth)}});
  if (n.minHeight > 0) set(outer(w), {{XmNheight, atLeast(n.minHeight, XmNheight)}});
  widgets_.emplace(n.name, w);
  XtManageChild(w);
  // A list or text shows only if its scrolled window is managed as well.
  if (outer(w) != w) XtManageChild(outer(w));
  return w;
}

// Without asserts an unknown name gives null. The accessors below hand the result straight to
// Motif, so callers must pass a name that the form has; has() tells.
Widget Form::operator[](std::string_view name) const {
  auto it = widgets_.find(name);
  assert(it != widgets_.end() && "no widget of that name in the form");
  return it == widgets_.end() ? nullptr : it->second;
}

bool Form::has(std::string_view name) const { return widgets_.contains(name); }

std::string Form::text(std::string_view name) const {
  Widget w = (*this)[name];
  if (XmIsTextField(w)) {
    // Motif returns a copy that the caller must free, hence the move into a string before XtFree.
    char* s = XmTextFieldGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
  }
  if (XmIsText(w)) {
    char* s = XmTextGetString(w);
    std::string out = s ? s : "";
    XtFree(s);
    return out;
  }
  // Anything that is not a text is read as a label, which suits labels, buttons and toggles.
  return getLabel(w);
}

void Form::setText(std::string_view name, std::string_view value) {
  Widget w = (*this)[name];
  // A string_view need not end in a null byte, which the Motif calls rely on, so the value is
  // copied first.
  std::string v(value);
  if (XmIsTextField(w))
    XmTextFieldSetString(w, v.data());
  else if (XmIsText(w))
    XmTextSetString(w, v.data());
  else
    setLabel(w, v);
}

bool Form::state(std::string_view name) const { return XmToggleButtonGetState((*this)[name]) != 0; }

void Form::setState(std::string_view name, bool on) {
  // False keeps the value-changed callback from running, so setting a toggle from code does not
  // call its action.
  XmToggleButtonSetState((*this)[name], on, False);
}

}  // namespace qw::form
