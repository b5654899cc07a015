// The process window: the panel's three tabs laid out from the slot table, and its menus.

// clang-format off
#include "imagetools/lumen/ControlWindow.h"
// clang-format on

#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <cmath>
#include <cstdlib>

#include "fmt/format.h"
#include "imagetools/lumen/MenuKeys.h"
#include "platform/kz/Kz.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Xpm.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

using namespace qw::form;

namespace {

// Lays out the widgets for one panel's parameters and carries values both ways. User actions end
// in setParam or another call on the panel, which answers through the show and set methods below;
// these find their target by name. Widget names are therefore the link between the slot table, the
// pages and the menus, and must agree. The constructor builds pages and menus first, then attaches
// itself as the view's display and shows the panel's state; the destructor detaches it.
constexpr MenuKey kMenus[] = {
    {"enhanceEditPane", "Edit", 'E', "", ""},
    {"undoButton", "Undo", 'U', "Ctrl<Key>Z", "Ctrl+Z"},
    {"redoButton", "Redo", 'R', "Ctrl Shift<Key>Z", "Ctrl+Shift+Z"},
    {"resetButton", "Reset All", 'A', "Ctrl<Key>R", "Ctrl+R"},
    {"accelButton", "Acceleration", 0, "Ctrl<Key>A", "Ctrl+A"},
    {"enhanceButton", "Enhance", 'E', "Ctrl<Key>E", "Ctrl+E"},
    {"geomButton", "Geometric", 'G', "Ctrl<Key>G", "Ctrl+G"},
    {"optionButton", "Options", 'O', "Ctrl<Key>O", "Ctrl+O"},
    {"enhanceOperatorPane", "Operator", 'O', "", ""},
    {"histogramScaleButton", "Histogram Scale", 'H', "Ctrl<Key>H", "Ctrl+H"},
    {"negateButton", "Negate", 'N', "Ctrl<Key>N", "Ctrl+N"},
    {"greyscaleButton", "Greyscale", 'G', "Ctrl<Key>Y", "Ctrl+Y"},
    {"helpPane2", "Help", 'H', "", ""},
    {"help_click_for_help2", "Click For Help", 'C', "Shift<Key>F1", "Shift+F1"},
    {"help_overview2", "Overview", 'O', "", ""},
    {"help_index2", "Index", 'I', "", ""},
    {"help_keys_and_short2", "Keys and Shortcuts", 'K', "", ""},
    {"help_prod_info2", "Product Information", 'P', "", ""},
};

// Help texts keyed by frame name; each key must equal the name that buildPages gives the frame.
constexpr HelpText kParts[] = {
    {"sharpnessFrame",
     "Sharpness: 0 leaves the picture as it is, more sharpens it; below 0 it is softened."},
    {"brightnessFrame",
     "Brightness: above 0 the brightest part of the range turns white, below 0 all is darker."},
    {"hazeFrame",
     "Haze: above 0 the darkest part of the range turns black, below 0 black is lifted."},
    {"contrastFrame", "Contrast: bends the tones, darker in the middle above 0, lighter below."},
    {"saturationFrame", "Saturation: 1 leaves the colours, 0 makes grey, more strengthens them."},
    {"rotationFrame", "Rotation: turn the dial, or type degrees; the button turns it back to 0."},
    {"frame6", "Reflection: mirror the picture left to right or top to bottom."},
    {"zoomFrame", "Zoom: a notch of a wheel is a factor of 1.1; width and height set it too."},
    {"kernelFrame", "Kernel: the radius of the sharpening, and whether it is separable."},
    {"resamplingFrame",
     "Resampling: how rotated and zoomed pixels are computed, the colour around the picture, "
     "and the least bits per component that the display keeps."},
};

/// The menu entry that shows each tab, by panel id.
constexpr const char* kTabItems[] = {"enhanceButton", "geomButton", "optionButton"};

/// A thumb wheel: its range, its home, how far it turns, and its position at the start. A
/// maximum of 0 leaves the wheel's own: minimum + angle range x units per turn / 360.
struct Wheel {
  ParamType type;
  const char* frame;
  const char* title;
  // All in wheel units, except angleRange, which is in degrees; wheelMoved turns units into
  // parameter values.
  int minimum, maximum, home, angleRange, unitsPerRotation, initial;
};
// Units are hundredths of the parameter, so sharpness runs from -1 to 10 and saturation rests at
// 1. A brightness wheel gets its maximum from its turn: -100 + 360 x 200 / 360 = 100, so it covers
// -1 to 1. The order here is the order on the tab.
constexpr Wheel kEnhance[] = {
    {ParamSharpness, "sharpnessFrame", "Sharpness", -100, 1000, 0, 720, 550, 0},
    {ParamBrightness, "brightnessFrame", "Brightness", -100, 0, 0, 360, 200, 0},
    {ParamHaze, "hazeFrame", "Haze", -100, 0, 0, 360, 200, 0},
    {ParamContrast, "contrastFrame", "Contrast", -100, 0, 0, 360, 200, 0},
    {ParamSaturation, "saturationFrame", "Saturation", -1000, 1000, 100, 1000, 720, 100},
};
// Units are exponents of 1.1: 0 is a zoom of 1. The maximum works out as -100 + 3600 x 20 / 360 =
// 100. Frame and title are empty because buildPages puts both zoom wheels into one frame of its
// own.
constexpr Wheel kHorizZoom = {ParamHorizZoom, "", "", -100, 0, 0, 3600, 20, 0};
constexpr Wheel kVertZoom = {ParamVertZoom, "", "", -100, 0, 0, 3600, 20, 0};
// Hundredths again: a radius from 1.00 to 3.99, at home on 1.50, with the whole range in one turn.
constexpr Wheel kKernel = {ParamKernelRadius, "", "", 100, 399, 150, 360, 299, 150};

/// The arrow and wheel names of a slot: its text field's name without "Value".
std::string stem(ParamType t) {
  // Cuts five characters without looking at them, so the field's name must end in "Value". A field
  // called abcValue gives abc, from which the names abcWheel, abcRow and abcUpArrow are made.
  std::string_view f = slot(t).textField;
  return std::string(f.substr(0, f.size() - 5));
}

// The action is captured by copy at both levels, since the widget is made, and the button pressed,
// after this function has returned.
Node arrowButton(const std::string& name, bool up, std::function<void()> action) {
  return custom(name, [up, action](Widget parent, const char* n) {
    Widget w = qw::make(xmArrowButtonWidgetClass, n, parent,
                        {{XmNarrowDirection, (unsigned char)(up ? XmARROW_UP : XmARROW_DOWN)},
                         {XmNwidth, Dimension(24)},
                         {XmNheight, Dimension(24)}},
                        false);
    qw::on(w, XmNactivateCallback, [action](XtPointer) { action(); });
    return w;
  });
}

/// The reset button's picture: a square inside a frame, in black on the button's background.
constexpr const char* kResetPicture[] = {"10 10 2 1",   ". c #bdbdbd s background",
                                         "# c #000000", "##########",
                                         "#........#",  "#........#",
                                         "#..####..#",  "#..####..#",
                                         "#..####..#",  "#..####..#",
                                         "#........#",  "#........#",
                                         "##########"};

}  // namespace

ControlWindow::ControlWindow(ImageView& view)
    : QwWindow("processWindow"), view_(view), panel_(view.panel()) {
  Widget body = qw::make(xmFormWidgetClass, "form9", workArea(), {}, false);
  Widget name = qw::make(xmLabelWidgetClass, "controlPanelName", body,
                         {{XmNtopAttachment, XmATTACH_FORM},
                          {XmNleftAttachment, XmATTACH_FORM},
                          {XmNrightAttachment, XmATTACH_FORM},
                          {XmNtopOffset, 4}});
  qw::setLabel(name, view.path());
  deck_ = std::make_unique<QwTabbedDeck>("controlPanelUI", body);
  qw::set(deck_->baseWidget(), {{XmNtopAttachment, XmATTACH_WIDGET},
                                {XmNtopWidget, name},
                                {XmNtopOffset, 4},
                                {XmNleftAttachment, XmATTACH_FORM},
                                {XmNrightAttachment, XmATTACH_FORM},
                                {XmNbottomAttachment, XmATTACH_FORM}});
  // The label belongs to no page, so it is entered here for widget() to find.
  extra_["controlPanelName"] = name;
  buildPages();
  XtManageChild(deck_->baseWidget());
  addView(body);
  buildMenus();
  applyMenuKeys(shell_, kMenus);
  deck_->addCallback(QwTabbedDeck::tabSelectCallback,
                     [this](void* index) { tabShown(*static_cast<int*>(index)); });
  // Attached after pages and menus are built, because the show methods look up their targets in
  // them.
  view_.attachDisplay(this);
  showPanelState();
  panel_.attachWindow();
  // Also greys out the menu entry of the tab that is now in front.
  selectPane(Enhance);
}

ControlWindow::~ControlWindow() {
  // The colour chooser calls back into the window that posted it.
  if (colorChooserOwner == this) {
    getTheColorChooserDialog()->unpost(chooserBox_);
    colorChooserOwner = nullptr;
  }
  // Leaves the view without a pointer to a window that is going away.
  view_.attachDisplay(nullptr);
}

// Menu labels come from kMenus by widget name, and applyMenuKeys later uses the same table, so an
// entry's name must match its row there.
void ControlWindow::buildMenus() {
  auto label = [](const char* w) { return menuLabel(kMenus, w); };
  edit_ = addMenuPane("enhanceEditPane", label("enhanceEditPane"));
  edit_->addAction("undoButton", label("undoButton"), [this] { panel_.undo(); });
  edit_->addAction("redoButton", label("redoButton"), [this] { panel_.redo(); });
  edit_->addSeparator();
  edit_->addAction("resetButton", label("resetButton"), [this] { panel_.reset(); });
  edit_->addSeparator();
  // Starts from the panel's own state: acceleration is not a parameter slot, so showPanelState
  // does not set it later.
  edit_->addToggle(
      "accelButton", label("accelButton"), [this](bool on) { panel_.setAccel(on); },
      panel_.accel());
  edit_->addSeparator();
  // The loop relies on the panel ids running without gaps from Enhance to Options, in step with
  // kTabItems.
  for (int id = Enhance; id <= Options; ++id)
    edit_->addAction(kTabItems[id], label(kTabItems[id]), [this, id] { selectPane(PanelID(id)); });
  operator_ = addMenuPane("enhanceOperatorPane", label("enhanceOperatorPane"));
  // The visible area is asked for at each click, so scrolling or zooming in between is taken into
  // account.
  operator_->addAction("histogramScaleButton", label("histogramScaleButton"),
                       [this] { panel_.histScale(view_.visibleArea()); });
  operator_->addToggle("negateButton", label("negateButton"),
                       [this](bool on) { panel_.negate(on ? 1 : 0); });
  operator_->addAction("greyscaleButton", label("greyscaleButton"), [this] { panel_.greyscale(); });
  addHelpEntries(addMenuPane("help", label("helpPane2")), "2", kMenus, kParts,
                 "The processing of one picture on its way to the screen: tone and colour "
                 "(Enhance), rotation, reflection and zoom (Geom), sharpening and resampling "
                 "(Options). Every change can be undone; Reset All goes back to the picture as "
                 "it is.",
                 *this);
}

// The helpers describe a tree of nodes; the widgets are made when page turns the tree into a Form.
// Callbacks therefore capture their parameter type by value. Pages must be added in the order of
// the panel ids, because selectPane uses the id as the tab's index.
void ControlWindow::buildPages() {
  auto wheel = [this](const Wheel& w) {
    return custom(stem(w.type) + "Wheel", [this, w](Widget parent, const char* name) {
      Widget wheel = qw::make(kzThumbWheelWidgetClass, name, parent,
                              {{XmNorientation, (unsigned char)XmHORIZONTAL},
                               {XmNminimum, w.minimum},
                               {KzNhomePosition, w.home},
                               {KzNangleRange, w.angleRange},
                               {KzNunitsPerRotation, w.unitsPerRotation},
                               {XmNwidth, Dimension(180)},
                               {XmNheight, Dimension(24)}},
                              false);
      // Zero means "not given" in the table, so the wheel then keeps the maximum it derives
      // itself.
      if (w.maximum != 0) qw::set(wheel, {{XmNmaximum, w.maximum}});
      // Set before the callback is added, so the starting position does not come back as a change
      // by the user.
      KzDialSetValue(wheel, w.initial);
      KzAddValueCallback(wheel,
                         [this, t = w.type](int reason, int v) { wheelMoved(t, reason, v); });
      return wheel;
    });
  };
  // The field takes its name from the slot table, which lets typed find it again; row and arrows
  // are named from the same stem.
  auto valueRow = [this](ParamType t) {
    std::string s = stem(t);
    return row(s + "Row",
               {arrowButton(s + "DownArrow", false, [this, t] { arrow(t, false); }),
                field(std::string(slot(t).textField), 10, [this, t] { typed(t); }).growing(),
                arrowButton(s + "UpArrow", true, [this, t] { arrow(t, true); })});
  };
  auto toggleOf = [this](ParamType t, const char* text) {
    // Named after the slot's widget, the name by which showToggle can look it up.
    return toggle(std::string(slot(t).widget), text, [this, t](bool on) { toggled(t, on); });
  };
  auto heading = [](const char* name, const char* text) {
    return column(std::string(name) + "Heading",
                  {label(name, text), separator(std::string(name) + "Line")});
  };
  // The node's text becomes the tab's title, so it has to be set before the node is handed over.
  auto page = [this](Node root) {
    pages_.push_back(std::make_unique<Form>(deck_->baseWidget(), root));
    deck_->registerChild(pages_.back()->root(), root.text);
  };

  std::vector<Node> enhance;
  for (const Wheel& w : kEnhance)
    enhance.push_back(
        frame(w.frame, w.title, column(stem(w.type) + "Column", {wheel(w), valueRow(w.type)})));
  Node enhanceForm = column("enhanceForm", std::move(enhance));
  enhanceForm.text = "Enhance";
  page(std::move(enhanceForm));

  Node dial = custom("rotationDial", [this](Widget parent, const char* name) {
    // One unit is one degree. The dial counts the other way round from the angle parameter;
    // wheelMoved converts.
    Widget dial = qw::make(kzDialWidgetClass, name, parent,
                           {{XmNminimum, 0},
                            {XmNmaximum, 360},
                            {KzNunitsPerRotation, 360},
                            {KzNdialMarkers, 9},
                            {KzNdialVisual, 1},
                            {XmNwidth, Dimension(90)},
                            {XmNheight, Dimension(90)}},
                           false);
    KzAddValueCallback(dial, [this](int reason, int v) { wheelMoved(ParamAngle, reason, v); });
    return dial;
  });
  Node reset = custom("angleResetButton", [this](Widget parent, const char* name) {
    Widget b = qw::make(xmPushButtonWidgetClass, name, parent, {}, false);
    // When the picture cannot be made, the button shows a plain 0 instead.
    if (!QwSetHighlightingPixmap(b, kResetPicture)) qw::setLabel(b, "0");
    // Without recomputeSize off, the button would resize itself to fit its label or picture.
    qw::set(b, {{XmNwidth, Dimension(20)}, {XmNheight, Dimension(20)}, {XmNrecomputeSize, false}});
    qw::on(b, XmNactivateCallback, [this](XtPointer) { panel_.setParam(ParamAngle, 0, 0); });
    return b;
  });
  Node size = row("form8", {label("label16", "Width:"),
                            field("widthValue", 8, [this] { typedSize(true); }).growing(),
                            label("label17", "Height:"),
                            field("heightValue", 8, [this] { typedSize(false); }).growing()});
  Node geomForm = column(
      "geomForm",
      {frame(
           "rotationFrame", "Rotation",
           column("rotationColumn",
                  {row("form", {dial.growing(),
                                column("resetColumn", {reset, label("resetRoom", "").growing()})}),
                   valueRow(ParamAngle)})),
       frame("frame6", "Reflection",
             column("column1", {toggleOf(ParamHorizontalFlip, "Flip Horizontal"),
                                toggleOf(ParamVerticalFlip, "Flip Vertical")})),
       frame(
           "zoomFrame", "Zoom",
           column("zoomColumn",
                  {toggleOf(ParamIndependentZoom, "Independent"), heading("label19", "Horizontal"),
                   wheel(kHorizZoom), valueRow(ParamHorizZoom), heading("label18", "Vertical"),
                   wheel(kVertZoom), valueRow(ParamVertZoom), heading("label20", "Size"), size}))});
  geomForm.text = "Geom";
  page(std::move(geomForm));

  Node radio = custom("radiobox", [this](Widget parent, const char* name) {
    resampling_ = std::make_unique<QwRadioGroup>(name, parent, false);
    const Slot& s = slot(ParamResampling);
    const char* labels[] = {"Nearest", "Bilinear", "Bicubic", "Minify"};
    // The labels pair up by position with the slot's items, so the two lists must keep the same
    // order and the slot must have at least four.
    for (std::size_t k = 0; k < 4; ++k) {
      std::string item(s.items[k]);
      // Dereferenced without a test: the item comes from the same slot's list, so a value has to
      // exist for it.
      int value = *valueOfItem(ParamResampling, item);
      // Entered under the item's name, because these toggles are made inside a custom node and
      // widget() looks here after the pages.
      extra_[item] = resampling_->addToggle(
          item, labels[k], [this, value] { panel_.setParam(ParamResampling, float(value), 0); });
    }
    return resampling_->baseWidget();
  });
  // The menu is passed by reference and filled in when the page is built, so it must be a member
  // such as family_, not a local. The labels are copied, since the list passed in is gone by then.
  auto optionMenu = [this](ParamType t, std::unique_ptr<QwOptionMenu>& menu,
                           std::vector<const char*> labels) {
    return custom(std::string(slot(t).widget), [this, t, &menu, labels](Widget parent,
                                                                        const char* name) {
      menu = std::make_unique<QwOptionMenu>(name, parent);
      const Slot& s = slot(t);
      for (std::size_t k = 0; k < labels.size(); ++k) {
        std::string item(s.items[k]);
        int value = *valueOfItem(t, item);
        menu->addAction(item, labels[k], [this, t, value] { panel_.setParam(t, float(value), 0); });
      }
      return menu->baseWidget();
    });
  };
  Node optionsForm = column(
      "optionsForm",
      {frame("kernelFrame", "Kernel",
             column("form1", {heading("label22", "Radius"), wheel(kKernel),
                              valueRow(ParamKernelRadius), toggleOf(ParamSeparable, "Separable")})),
       frame("resamplingFrame", "Resampling",
             column("resamplingColumn",
                    {radio, heading("label23", "Bicubic Family"),
                     optionMenu(ParamBicubicFamily, family_, {"B-Spline", "Mitchell", "Catmul"}),
                     heading("label4", "Fill Color"),
                     button("setFillColorButton", "Set ...", [this] { chooseFill(); }),
                     heading("label13", "Min bits/component"),
                     optionMenu(ParamMinComponentSize, minBits_, {"4", "8", "12", "16"})}))});
  optionsForm.text = "Options";
  page(std::move(optionsForm));
}

// ParamGroup is skipped because it marks the start and end of an undo group and has no widget.
void ControlWindow::showPanelState() {
  // The panel may have changed before this window existed: show every slot as it stands.
  for (const Slot& s : slots())
    if (s.type != ParamGroup) panel_.refreshSlot(s.type);
}

// Searches the pages first, then the widgets registered in extra_; an unknown name gives null. The
// show methods test for that, whereas arrow and typed rely on the wheel or field being there.
Widget ControlWindow::widget(std::string_view name) const {
  for (const auto& p : pages_)
    if (p->has(name)) return (*p)[name];
  auto it = extra_.find(name);
  return it == extra_.end() ? nullptr : it->second;
}

// Searches the two menu panes and then the two option menus, passing over those not yet made, and
// gives null when none has the name. The first match wins, so item names should differ across the
// four.
QwMenuItem* ControlWindow::item(std::string_view name) const {
  std::string n(name);
  for (QwMenu* m : {static_cast<QwMenu*>(edit_), static_cast<QwMenu*>(operator_),
                    static_cast<QwMenu*>(family_.get()), static_cast<QwMenu*>(minBits_.get())})
    if (m)
      if (QwMenuItem* i = m->findNamedItem(n)) return i;
  return nullptr;
}

// Calls tabShown itself, so the menu entries are right whether or not the deck reports a selection
// made by the program. A second call would just set the same states again.
void ControlWindow::selectPane(PanelID id) {
  deck_->selectTab(id);
  tabShown(id);
}

void ControlWindow::tabShown(int index) {
  // The entry of the tab in front is greyed out and the others are enabled.
  for (int id = Enhance; id <= Options; ++id)
    if (QwMenuItem* i = item(kTabItems[id])) id == index ? i->deactivate() : i->activate();
}

// Turns a wheel or dial position into a parameter value. While dragging, flag 1 keeps the many
// steps out of the undo history, and the final value is recorded on release. Flag 4 leaves the
// widget under the user's hand alone; the zoom wheels go without it, so they are refreshed too.
void ControlWindow::wheelMoved(ParamType t, int reason, int value) {
  bool drag = reason == XmCR_DRAG;
  // Dial position 90 becomes an angle of 270, and the modulo takes both 0 and 360 to 0. Zoom wheel
  // position 10 becomes 1.1 to the 10th, about 2.59. For the other wheels 150 becomes 1.5.
  if (t == ParamAngle)
    panel_.setParam(t, float((360 - value) % 360), reason == XmCR_VALUE_CHANGED ? 4 : 5);
  else if (t == ParamHorizZoom || t == ParamVertZoom)
    panel_.setParam(t, std::pow(1.1f, float(value)), drag ? 1 : 0);
  else
    panel_.setParam(t, float(value / 100.0), 4 | (drag ? 1 : 0));
}

void ControlWindow::arrow(ParamType t, bool up) {
  float v = panel_.value(t);
  if (t == ParamAngle) return panel_.setParam(t, stepAngle(v, up), 0);
  if (t == ParamHorizZoom || t == ParamVertZoom) {
    // Steps from the wheel's position, not from the exact zoom, so the result lands on a whole
    // power of 1.1. Two units are a factor of 1.21: from position 3 an up arrow goes to 5, a zoom
    // of about 1.61.
    int units = KzThumbWheelGetValue(widget(stem(t) + "Wheel")) + (up ? 2 : -2);
    return panel_.setParam(t, std::pow(1.1f, float(units)), 0);
  }
  panel_.setParam(t, stepValue(t, v, up), 0);
}

void ControlWindow::typed(ParamType t) {
  char* text = XmTextFieldGetString(widget(slot(t).textField));
  float v = textValue(t, text ? text : "");
  // XmTextFieldGetString hands over a copy that the caller must free; the number has been read
  // from it by now.
  XtFree(text);
  // The zoom fields show the coupled values; the others keep what was typed.
  panel_.setParam(t, v, t == ParamHorizZoom || t == ParamVertZoom ? 0 : 2);
}

// Converts a wanted width or height in pixels into a zoom: 800 typed for a picture 400 wide gives
// 2.
void ControlWindow::typedSize(bool width) {
  char* text = XmTextFieldGetString(widget(width ? "widthValue" : "heightValue"));
  int v = std::atoi(text ? text : "");
  XtFree(text);
  const auto& s = view_.image().info.size;
  // Zero, a negative number or text that atoi cannot read counts as no entry; the size under the
  // current rotation and zoom is used instead.
  if (v <= 0) {
    auto now = pictora::rotZoomSize(panel_.rotZoom(), s.x, s.y);
    v = width ? now.x : now.y;
  }
  // At least 1, so an empty picture does not cause a division by zero.
  int extent = std::max(width ? s.x : s.y, 1);
  panel_.setParam(width ? ParamHorizZoom : ParamVertZoom, float(v) / float(extent), 0);
}

void ControlWindow::toggled(ParamType t, bool on) { panel_.setParam(t, on ? 1.0f : 0.0f, 0); }

void ControlWindow::chooseFill() {
  auto fill = panel_.fillColor();
  QwColorChooserDialog* chooser = getTheColorChooserDialog();
  // The panel keeps colours as 0 to 1 and the chooser works in 0 to 255; applyFill converts back.
  chooser->setColor(int(fill[0] * 255), int(fill[1] * 255), int(fill[2] * 255));
  chooserBox_ = chooser->post("", &ControlWindow::applyFill, nullptr, &ControlWindow::applyFill,
                              this, nullptr, this);
  // Marks the shared chooser as this window's, which the destructor checks before it takes the
  // chooser down.
  colorChooserOwner = this;
}

// Static because the dialog takes plain function pointers; the window comes back as the client
// data given to post. A red of 128 reaches the panel as about 0.502.
void ControlWindow::applyFill(Widget, XtPointer self, XtPointer) {
  auto* w = static_cast<ControlWindow*>(self);
  int r = 0, g = 0, b = 0;
  getTheColorChooserDialog()->getColor(r, g, b);
  w->panel_.setFillColor(float(r / 255.0), float(g / 255.0), float(b / 255.0));
}

void ControlWindow::showText(std::string_view field, const std::string& text) {
  // The cast is there because the Motif call is declared with a plain char pointer. A name without
  // a widget is ignored.
  if (Widget w = widget(field)) XmTextFieldSetString(w, const_cast<char*>(text.c_str()));
}

void ControlWindow::showValue(std::string_view name, int value) {
  // Serves the dial and the thumb wheels alike; buildPages also sets its wheels through this call.
  if (Widget w = widget(name)) KzDialSetValue(w, value);
}

void ControlWindow::showToggle(std::string_view name, bool on) {
  // Set without notification: running the callback would send the value back to the panel as a new
  // change. A name that is no widget is tried as a menu toggle, such as one in the Operator menu.
  if (Widget w = widget(name))
    XmToggleButtonSetState(w, on, False);
  else if (QwMenuItem* i = item(name))
    i->setVisualState(on);
}

void ControlWindow::showChoice(std::string_view menu, std::string_view choice) {
  // Every name other than the bicubic family's is taken to mean the component size menu, so a
  // third option menu needs its own case here.
  QwOptionMenu* m = menu == slot(ParamBicubicFamily).widget ? family_.get() : minBits_.get();
  if (m) m->set(m->findNamedItem(std::string(choice)));
}

void ControlWindow::setItemActive(std::string_view name, bool active) {
  if (QwMenuItem* i = item(name)) active ? i->activate() : i->deactivate();
}

void ControlWindow::setSensitive(std::string_view name, bool sensitive) {
  if (Widget w = widget(name)) XtSetSensitive(w, sensitive);
}

}  // namespace lumen
