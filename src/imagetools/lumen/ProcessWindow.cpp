// The process window: the panel's widgets, laid out from the slot table.

// clang-format off
#include "imagetools/lumen/ProcessWindow.h"
// clang-format on

#include <X11/Intrinsic.h>

#include "fmt/format.h"

namespace lumen {

using namespace qw::form;

namespace {

/// The value slots shown as a row of label, arrows and text field, in panel order.
struct ValueRow {
  ParamType type;
  const char* label;
};
// The order here is the order on the panel; each type must have a text field in the slot table,
// because `valueRow` derives its widget names from that.
constexpr ValueRow kGeometry[] = {{ParamAngle, "Rotation:"},
                                  {ParamHorizZoom, "Horizontal zoom:"},
                                  {ParamVertZoom, "Vertical zoom:"}};
constexpr ValueRow kSharpening[] = {{ParamSharpness, "Sharpness:"}, {ParamKernelRadius, "Radius:"}};
constexpr ValueRow kTone[] = {
    {ParamBrightness, "Brightness:"}, {ParamContrast, "Contrast:"}, {ParamHaze, "Haze:"}};

std::string widgetName(std::string_view field, const char* suffix) {
  // Needs a name that ends in those five letters: "sharpnessValue" with "Down" becomes
  // "sharpnessDown".
  std::string base(field.substr(0, field.size() - 5));  // without "Value"
  return base + suffix;
}

}  // namespace

// Collects the nodes of each frame first, then builds the form from them, fills it from the panel
// and only then attaches itself. The callbacks capture `this`, so the window has to live as long
// as its widgets can call back.
ProcessWindow::ProcessWindow(ImageView& view)
    : QwSimpleWindow("processWindow"), view_(view), panel_(view.panel()) {
  auto rows = [&](std::span<const ValueRow> table) {
    std::vector<Node> out;
    for (const ValueRow& r : table) out.push_back(valueRow(r.type, r.label));
    return out;
  };
  std::vector<Node> geometry = rows(kGeometry);
  geometry.push_back(
      row("toggleRow", {toggle("independentZoomToggle", "Independent zoom",
                               [this](bool on) { toggled(ParamIndependentZoom, on); }),
                        toggle("horizontalToggle", "Flip horizontally",
                               [this](bool on) { toggled(ParamHorizontalFlip, on); }),
                        toggle("verticalToggle", "Flip vertically",
                               [this](bool on) { toggled(ParamVerticalFlip, on); })}));
  std::vector<Node> sharpening = rows(kSharpening);
  sharpening.push_back(toggle("separableToggle", "Separable kernel",
                              [this](bool on) { toggled(ParamSeparable, on); }));
  std::vector<Node> tone = rows(kTone);
  tone.push_back(row("toneButtons", {toggle("negateButton", "Negate",
                                            [this](bool on) { toggled(ParamNegate, on); }),
                                     button("histScaleButton", "Histogram Scale",
                                            [this] { panel_.histScale(view_.visibleArea()); })}));
  Node saturation = column(
      "saturationColumn", {valueRow(ParamSaturation, "Saturation:"),
                           button("greyscaleButton", "Greyscale", [this] { panel_.greyscale(); })});
  // The widget names are a contract with ControlPanel, which addresses "widthValue", "undoButton",
  // "saturationFrame" and others by string. A renamed widget would silently stop updating, since
  // the show methods ignore unknown names.
  form_ = std::make_unique<Form>(
      workArea(),
      column("processPanel",
             {label("nameLabel", view.path()),
              row("sizeRow",
                  {label("widthLabel", "Width:"), field("widthValue", 6).readOnlyText(),
                   label("heightLabel", "Height:"), field("heightValue", 6).readOnlyText()}),
              frame("geometryFrame", "Rotation and zoom", column("geometryColumn", geometry)),
              frame("sharpeningFrame", "Sharpening", column("sharpeningColumn", sharpening)),
              frame("toneFrame", "Tone", column("toneColumn", tone)),
              frame("saturationFrame", "Colour", saturation),
              buttons("actions", {button("undoButton", "Undo", [this] { panel_.undo(); }),
                                  button("redoButton", "Redo", [this] { panel_.redo(); }),
                                  button("resetButton", "Reset", [this] { panel_.reset(); }),
                                  button("closeButton", "Close", [this] { hide(); })})}));
  addView(form_->root());
  // Reads the panel's present values, not the table's defaults, because parameters may have
  // changed before this window was made.
  for (const Slot& s : slots())
    if (!s.textField.empty()) showText(s.textField, fmt::format("{:g}", panel_.value(s.type)));
  for (ParamType t :
       {ParamIndependentZoom, ParamHorizontalFlip, ParamVerticalFlip, ParamSeparable, ParamNegate})
    showToggle(slot(t).widget, panel_.value(t) != 0);
  // Attached once the form is complete, and before `attachWindow`, which makes the panel send the
  // picture size and the states of the buttons.
  view_.attachDisplay(this);
  panel_.attachWindow();
}

// Detaches before the members go, so that the view keeps no pointer to a dying window.
ProcessWindow::~ProcessWindow() { view_.attachDisplay(nullptr); }

Node ProcessWindow::valueRow(ParamType t, const std::string& text) {
  const Slot& s = slot(t);
  std::string f(s.textField);
  std::vector<Node> parts{label(widgetName(f, "Label"), text).min(120, 0)};
  // The angle has no Stepping in the table, yet it gets arrows because `arrow` sends it to
  // `stepAngle`. The zoom rows get a text field only.
  bool arrows = s.arrows || t == ParamAngle;
  if (arrows) parts.push_back(button(widgetName(f, "Down"), "<", [this, t] { arrow(t, false); }));
  parts.push_back(field(f, 10, [this, t] { typed(t); }).growing());
  if (arrows) parts.push_back(button(widgetName(f, "Up"), ">", [this, t] { arrow(t, true); }));
  return row(widgetName(f, "Row"), std::move(parts));
}

void ProcessWindow::typed(ParamType t) {
  std::string text = form_->text(slot(t).textField);
  // The value goes through the panel with flags 0, so it is recorded for undo. `setParam` returns
  // early on an unchanged value without refreshing: with contrast at 1, typing 99 clamps to 1 and
  // the field would go on showing 99 but for the explicit update below.
  panel_.setParam(t, textValue(t, text.c_str()), 0);
  // A clamped or refused entry shows the value that holds.
  showText(slot(t).textField, fmt::format("{:g}", panel_.value(t)));
}

void ProcessWindow::arrow(ParamType t, bool up) {
  // Steps from the panel's value, so text typed but not yet entered plays no part.
  float v = panel_.value(t);
  panel_.setParam(t, t == ParamAngle ? stepAngle(v, up) : stepValue(t, v, up), 0);
}

void ProcessWindow::toggled(ParamType t, bool on) { panel_.setParam(t, on ? 1.0f : 0.0f, 0); }

void ProcessWindow::showText(std::string_view field, const std::string& text) {
  // The panel works from the whole slot table and may name widgets this form lacks, such as the
  // wheels; those calls do nothing. The null test covers calls before the form is built.
  if (form_ && form_->has(field)) form_->setText(field, text);
}

void ProcessWindow::showToggle(std::string_view widget, bool on) {
  if (form_ && form_->has(widget)) form_->setState(widget, on);
}

void ProcessWindow::setItemActive(std::string_view item, bool active) {
  if (form_ && form_->has(item)) XtSetSensitive((*form_)[item], active);
}

void ProcessWindow::setSensitive(std::string_view widget, bool sensitive) {
  if (form_ && form_->has(widget)) XtSetSensitive((*form_)[widget], sensitive);
}

}  // namespace lumen
