#include "companions/viewers/ViewerWindow.h"

#include <Xm/DrawingA.h>
#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "companions/viewers/Request.h"
#include "platform/drill/DrillSend.h"
#include "platform/host/ViewerPlace.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"

namespace viewers {

namespace {

std::string windowTitle(Tool tool, const std::optional<Inputs>& in) {
  std::string title = toolName(tool);
  if (in && in->options)
    title += ": " + in->options->path;
  else if (in && in->data)
    title += ": " + in->data->schemaPath;
  return title;
}

// What the status line shows of `text` before the window has a width: its first line, cut to a
// length that keeps the window on a small screen, never inside a character of a UTF-8 text (a
// name in a read error).
std::string statusLine(const std::string& text) {
  constexpr std::size_t kWidest = 110;
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() <= kWidest) return line;
  std::size_t cut = kWidest - 3;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + "...";
}

// How wide `text` is drawn in the label `w`.
Dimension drawnWidth(Widget w, const std::string& text) {
  qw::XmText s(text);
  Dimension width = 0, height = 0;
  XmStringExtent(qw::get<XmRenderTable>(w, XmNrenderTable), s, &width, &height);
  return width;
}

// The longest start of `line` that, ended in "...", fits `room` pixels of the label `w`; the
// whole line when it fits.
std::string fitted(Widget w, const std::string& line, int room) {
  if (drawnWidth(w, line) <= room) return line;
  auto cutAt = [&](std::size_t n) {
    while (n > 0 && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80) --n;
    return line.substr(0, n) + "...";
  };
  std::size_t fits = 0, fails = line.size();
  while (fails - fits > 1) {
    const std::size_t mid = (fits + fails) / 2;
    (drawnWidth(w, cutAt(mid)) <= room ? fits : fails) = mid;
  }
  return cutAt(fits);
}

// The pixels of the label `w` around its text: margins, shadow and highlight.
int labelFrame(Widget w) {
  return 2 * (qw::get<Dimension>(w, XmNmarginWidth) + qw::get<Dimension>(w, XmNshadowThickness) +
              qw::get<Dimension>(w, XmNhighlightThickness)) +
         qw::get<Dimension>(w, XmNmarginLeft) + qw::get<Dimension>(w, XmNmarginRight);
}

constexpr const char* kChoose = "Click to choose; Ctrl-click to add.";
constexpr std::string_view kNotDrawn = "Not drawn: ";

// The room of a slider's value: its widest label, within these bounds; a wider one is cut.
constexpr int kSliderValueLeast = 60, kSliderValueMost = 240;

// The pattern of the files a tool is started with.
std::string filePattern(Tool tool) {
  return tool == Tool::rowscope ? std::string("*.schema") : std::string("*.") + toolName(tool);
}

}  // namespace

ViewerWindow::ViewerWindow(Tool tool, std::optional<Inputs> inputs, std::string self,
                           std::optional<std::string> problem)
    : QwWindow("viewerWindow"), tool_(tool), inputs_(std::move(inputs)), self_(std::move(self)) {
  QwMenu* file = addMenuPane("filePane", "File");
  file->addAction("open", "Open...", [this] { chooseFile(); });
  file->addSeparator();
  file->addAction("quit", "Close", [] { theApplication->quit(); });
  // Small enough for any screen, large enough that the buttons and the captions fit.
  qw::set(shell_, {{XmNminWidth, 620}, {XmNminHeight, 420}});
  // Started by veldrun, the window opens beside its main window.
  if (const char* value = std::getenv(host::kViewerPlaceVariable))
    if (const auto place = host::parsePlace(value))
      qw::set(shell_,
              {{XmNx, static_cast<Position>(place->x)}, {XmNy, static_cast<Position>(place->y)}});
  // One window of a run: veldrun starts the next once this one shows, so that it lies over it.
  shownTo_ = host::takeViewerShown();
  if (shownTo_ >= 0)
    XtAddEventHandler(
        shell_, StructureNotifyMask, False,
        [](Widget, XtPointer self, XEvent* e, Boolean*) {
          auto* w = static_cast<ViewerWindow*>(self);
          if (e->type != MapNotify || w->shownTo_ < 0) return;
          XSync(XtDisplay(w->shell_), False);  // mapped on the screen before the next comes
          host::tellViewerShown(std::exchange(w->shownTo_, -1));
        },
        this);
  Display* d = XtDisplay(shell_);
  gc_ = XCreateGC(d, RootWindowOfScreen(XtScreen(shell_)), 0, nullptr);
  font_ = XLoadQueryFont(d, "fixed");
  if (font_) XSetFont(d, gc_, font_->fid);
  // A ramp from blue through green to red.
  Colormap map = DefaultColormapOfScreen(XtScreen(shell_));
  for (int i = 0; i < 16; ++i) {
    double t = i / 15.0;
    XColor c{};
    c.red = static_cast<unsigned short>(65535 * std::clamp(2 * t - 0.6, 0.0, 1.0));
    c.green = static_cast<unsigned short>(65535 * (1 - std::abs(2 * t - 1)) * 0.85);
    c.blue = static_cast<unsigned short>(65535 * std::clamp(1.2 - 2 * t, 0.0, 1.0));
    c.flags = DoRed | DoGreen | DoBlue;
    ramp_.push_back(XAllocColor(d, map, &c) ? c.pixel : BlackPixelOfScreen(XtScreen(shell_)));
    rampColours_.push_back(c);
  }
  XColor g{};
  g.red = g.green = g.blue = 0x9000;
  g.flags = DoRed | DoGreen | DoBlue;
  grey_ = XAllocColor(d, map, &g) ? g.pixel : BlackPixelOfScreen(XtScreen(shell_));
  build(std::move(problem));
  setIconName(toolName(tool_));
}

void ViewerWindow::build(std::optional<std::string> problem) {
  using namespace qw::form;
  problem_ = inputs_ ? std::nullopt : std::move(problem);
  scene_ = inputs_ ? buildScene(*inputs_, {}) : Scene{};
  sliders_.assign(scene_.sliders.size(), 0);
  chosen_.clear();
  firstRow_ = 0;
  showRoot_ = true;
  scales_.clear();
  picture_ = {};
  std::vector<Node> sliderRows;
  for (std::size_t s = 0; s < scene_.sliders.size(); ++s) {
    const Dim& dim = scene_.sliders[s];
    sliderRows.push_back(
        row(fmt::format("sliderRow{}", s),
            {label(fmt::format("sliderLabel{}", s), dim.index + ":"),
             custom(fmt::format("slider{}", s),
                    [this, s, dim](Widget parent, const char* name) {
                      Widget w = qw::make(
                          xmScaleWidgetClass, name, parent,
                          {{XmNorientation, (unsigned char)XmHORIZONTAL},
                           {XmNminimum, 0},
                           {XmNmaximum, std::max<int>(1, static_cast<int>(dim.labels.size()) - 1)},
                           {XmNshowValue, false}});
                      qw::on(w, XmNvalueChangedCallback, [this, s](XtPointer d) {
                        setSlider(s, static_cast<XmScaleCallbackStruct*>(d)->value);
                      });
                      qw::on(w, XmNdragCallback, [this, s](XtPointer d) {
                        setSlider(s, static_cast<XmScaleCallbackStruct*>(d)->value);
                      });
                      scales_.push_back(w);
                      return w;
                    })
                 .growing(),
             label(fmt::format("sliderValue{}", s), std::string())}));
  }
  std::vector<Node> view;
  // The picture fills the part of the window it has, and grows past it where a tree or a
  // classifier's evidence needs more room: then it scrolls both ways.
  view.push_back(
      custom("pictureView", [this](Widget parent, const char* name) {
        const Pixel white = WhitePixelOfScreen(XtScreen(parent));
        scrolled_ = qw::make(xmScrolledWindowWidgetClass, name, parent,
                             {{XmNscrollingPolicy, (unsigned char)XmAUTOMATIC},
                              {XmNscrollBarDisplayPolicy, (unsigned char)XmAS_NEEDED},
                              {XmNwidth, Dimension(640)},
                              {XmNheight, Dimension(440)}});
        area_ = qw::make(
            xmDrawingAreaWidgetClass, "picture", scrolled_,
            {{XmNwidth, Dimension(640)}, {XmNheight, Dimension(440)}, {XmNbackground, white}});
        if (Widget clip = qw::get<Widget>(scrolled_, XmNclipWindow))
          qw::set(clip, {{XmNbackground, white}});
        for (const char* bar : {XmNverticalScrollBar, XmNhorizontalScrollBar})
          if (Widget b = qw::get<Widget>(scrolled_, bar)) qw::set(b, {{XmNtraversalOn, False}});
        return scrolled_;
      }).growing());
  // A table scrolls by rows; a picture fits the window.
  scroll_ = nullptr;
  if (scene_.table)
    view.push_back(custom("rows", [this](Widget parent, const char* name) {
      scroll_ = qw::make(xmScrollBarWidgetClass, name, parent,
                         {{XmNorientation, (unsigned char)XmVERTICAL},
                          {XmNminimum, 0},
                          {XmNmaximum, 1},
                          {XmNsliderSize, 1}});
      auto scrolled = [this](XtPointer d) {
        firstRow_ = static_cast<XmScrollBarCallbackStruct*>(d)->value;
        redraw();
      };
      qw::on(scroll_, XmNvalueChangedCallback, scrolled);
      qw::on(scroll_, XmNdragCallback, scrolled);
      return scroll_;
    }));
  std::vector<Node> body;
  body.push_back(row("viewRow", std::move(view)).growing());
  for (Node& n : sliderRows) body.push_back(std::move(n));
  statusText_ = inputs_ ? std::string(kChoose) : nothingOpen();
  body.push_back(label("status", statusLine(statusText_)));
  body.push_back(
      buttons("actions", {button("drill", "Drill through", [this] { drill(false); }),
                          button("original", "Show original data", [this] { drill(true); }),
                          button("clear", "Clear selection", [this] { choose({}); }),
                          button("close", "Close", [] { theApplication->quit(); })}));
  std::unique_ptr<qw::form::Form> old = std::move(form_);
  form_ = std::make_unique<qw::form::Form>(workArea(), column("viewer", std::move(body)));
  addView(form_->root());
  if (old) XtDestroyWidget(old->root());
  // The status line is as wide as the window lets it be; a new text never asks for more room
  // (fitStatus cuts it to this width), so it cannot undo a resize.
  qw::set((*form_)["status"], {{XmNrecomputeSize, False}});
  // Each slider's value has a room of its own, as wide as the widest of its labels: a label
  // that asked for its own width would move the slider's trough under the pointer.
  for (std::size_t s = 0; s < scene_.sliders.size(); ++s) {
    Widget value = (*form_)[fmt::format("sliderValue{}", s)];
    int widest = 0;
    for (const std::string& l : scene_.sliders[s].labels)
      widest = std::max<int>(widest, drawnWidth(value, l));
    const int text = std::clamp(widest, kSliderValueLeast, kSliderValueMost);
    qw::set(value, {{XmNrecomputeSize, False},
                    {XmNalignment, (unsigned char)XmALIGNMENT_BEGINNING},
                    {XmNwidth, static_cast<Dimension>(text + labelFrame(value))}});
    showSliderValue(s);
  }
  // Nothing can be sent back before something is shown.
  for (const char* b : {"drill", "original", "clear"})
    XtSetSensitive((*form_)[b], inputs_.has_value());
  setTitle(windowTitle(tool_, inputs_));
  if (!scene_.style.message.empty()) status(scene_.style.message);
  showNotes();

  qw::on(area_, XmNexposeCallback, [this](XtPointer data) {
    // The whole picture at once, after the last of a run of exposures (a scroll brings several).
    auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(data);
    if (cb && cb->event && cb->event->type == Expose && cb->event->xexpose.count > 0) return;
    // The first exposure finds the picture at the size it was made with; fitted, it is exposed
    // again.
    if (fitPicture()) return;
    paint();
    if (std::exchange(showRoot_, false)) showRoot();
  });
  // The picture follows the part of the window that shows it.
  XtAddEventHandler(
      qw::get<Widget>(scrolled_, XmNclipWindow), StructureNotifyMask, False,
      [](Widget, XtPointer self, XEvent* e, Boolean*) {
        if (e->type == ConfigureNotify) static_cast<ViewerWindow*>(self)->fitPicture();
      },
      this);
  qw::on(area_, XmNresizeCallback, [this](XtPointer) {
    fitStatus();
    redraw();
  });
  qw::on(area_, XmNinputCallback, [this](XtPointer data) {
    auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(data);
    if (!cb->event || cb->event->type != ButtonPress) return;
    const XButtonEvent& b = cb->event->xbutton;
    if (b.button == 1) clicked(b.x, b.y, (b.state & (ShiftMask | ControlMask)) != 0);
    if (scene_.table && (b.button == 4 || b.button == 5)) {
      // The paint that follows keeps the last page full and moves the thumb.
      firstRow_ = std::clamp(firstRow_ + (b.button == 4 ? -3 : 3), 0,
                             std::max(0, static_cast<int>(scene_.cells.size()) - 1));
      redraw();
    } else if (b.button == 4 || b.button == 5) {
      wheel(b.button == 4 ? -1 : 1, (b.state & ShiftMask) != 0);
    }
  });
  // A text cut to its room says all of itself in the status line while the pointer is on it.
  XtAddEventHandler(
      area_, PointerMotionMask, False,
      [](Widget, XtPointer self, XEvent* e, Boolean*) {
        static_cast<ViewerWindow*>(self)->hovered(e->xmotion.x, e->xmotion.y);
      },
      this);
  if (scene_.table) {
    int rows = std::max<int>(1, static_cast<int>(scene_.cells.size()));
    qw::set(scroll_, {{XmNmaximum, rows}, {XmNsliderSize, 1}, {XmNpageIncrement, 20}});
  }
  if (XtIsRealized(scrolled_)) fitPicture();  // a file opened in a window on the screen
}

void ViewerWindow::showRoot() {
  // A tree taller than the window opens with its root in sight, half way down the part that
  // shows, where the top of the picture could hold nothing but the lines towards it.
  const auto& items = scene_.items;
  if (scene_.table || items.empty() || items.front().shape != Item::Node) return;
  Widget down = qw::get<Widget>(scrolled_, XmNverticalScrollBar);
  if (!down || !XtIsManaged(down)) return;
  std::size_t root = 0;
  while (root + 1 < items.size() && items[root].depth > 0) ++root;
  int value = 0, size = 0, step = 0, page = 0;
  XmScrollBarGetValues(down, &value, &size, &step, &page);
  const int least = qw::get<int>(down, XmNminimum), most = qw::get<int>(down, XmNmaximum) - size;
  const int y = itemCentre(root).second - size / 2;
  XmScrollBarSetValues(down, std::clamp(y, least, std::max(least, most)), size, step, page, True);
}

bool ViewerWindow::fitPicture() {
  if (!scrolled_ || !area_ || fitting_) return false;
  Widget clip = qw::get<Widget>(scrolled_, XmNclipWindow);
  const int width = qw::get<Dimension>(clip, XmNwidth),
            height = qw::get<Dimension>(clip, XmNheight);
  if (width <= 1 || height <= 1) return false;
  const Fonts fonts{metrics(font_), metrics(fontOf(scene_.style.axisSize)),
                    metrics(fontOf(scene_.style.labelSize))};
  const auto [needW, needH] =
      inputs_ ? pictureSize(scene_, width, height, fonts) : std::pair{width, height};
  // Where one way scrolls, the other keeps a pixel short of the room it shows: the scrolled
  // window counts that room a pixel narrower than it gives it, and would put up and take down
  // the second scroll bar in turn.
  const int w = needW > width ? needW : width - (needH > height ? 1 : 0);
  const int h = needH > height ? needH : height - (needW > width ? 1 : 0);
  if (qw::get<Dimension>(area_, XmNwidth) == w && qw::get<Dimension>(area_, XmNheight) == h)
    return false;
  fitting_ = true;  // the resize that follows repaints, and comes back here no more
  qw::set(area_, {{XmNwidth, static_cast<Dimension>(w)}, {XmNheight, static_cast<Dimension>(h)}});
  fitting_ = false;
  return true;
}

void ViewerWindow::wheel(int lines, bool across) {
  Widget bar = qw::get<Widget>(scrolled_, across ? XmNhorizontalScrollBar : XmNverticalScrollBar);
  if (!bar || !XtIsManaged(bar)) return;
  int value = 0, size = 0, step = 0, page = 0;
  XmScrollBarGetValues(bar, &value, &size, &step, &page);
  const int most = qw::get<int>(bar, XmNmaximum) - size, least = qw::get<int>(bar, XmNminimum);
  const int line = font_ ? font_->ascent + font_->descent + 3 : 16;
  XmScrollBarSetValues(bar, std::clamp(value + 3 * lines * line, least, std::max(least, most)),
                       size, step, page, True);
}

bool ViewerWindow::openFile(const std::string& file) {
  auto read = readInputs(tool_, file);
  if (!read) {
    if (!inputs_) problem_ = read.message();
    status(read.message());
    getTheErrorDialog()->post(read.message());
    return false;
  }
  inputs_ = std::move(*read);
  build(std::nullopt);
  return true;
}

void ViewerWindow::chooseFile() {
  QwFileSelectionDialog* dialog = getTheFileSelectionDialog();
  dialog->setFilterPattern(filePattern(tool_));
  if (dialog->postAndWait("", -1, -1, -1, nullptr, this) != 1 || !dialog->selectedPath()) return;
  openFile(*dialog->selectedPath());
}

ViewerWindow::~ViewerWindow() {
  if (shownTo_ >= 0) ::close(shownTo_);
  for (auto& [size, font] : fonts_)
    if (font && font != font_) XFreeFont(XtDisplay(shell_), font);
  if (font_) XFreeFont(XtDisplay(shell_), font_);
  if (gc_) XFreeGC(XtDisplay(shell_), gc_);
}

bool ViewerWindow::okToQuit() {
  theApplication->quit();
  return true;
}

void ViewerWindow::status(const std::string& text) {
  statusText_ = text.substr(0, text.find('\n'));
  fitStatus();
}

void ViewerWindow::fitStatus() {
  // The label spans the window less its offsets; a text wider than that would widen the window
  // or be cut without a sign, so it is cut to fit and ends in "...".
  Widget l = (*form_)["status"];
  const int room = qw::get<Dimension>(XtParent(l), XmNwidth) - qw::get<int>(l, XmNleftOffset) -
                   qw::get<int>(l, XmNrightOffset) - labelFrame(l);
  const std::string shown =
      XtIsRealized(l) && room > 40 ? fitted(l, statusText_, room) : statusLine(statusText_);
  if (form_->text("status") != shown) form_->setText("status", shown);
}

void ViewerWindow::setSlider(std::size_t slider, int position) {
  if (slider >= sliders_.size() || sliders_[slider] == position) return;
  sliders_[slider] = position;
  // A position set from here moves the thumb too; one the user set is already there.
  if (slider < scales_.size()) {
    int shown = 0;
    XmScaleGetValue(scales_[slider], &shown);
    if (shown != position) XmScaleSetValue(scales_[slider], position);
  }
  showSliderValue(slider);
  rebuild();
}

void ViewerWindow::showSliderValue(std::size_t slider) {
  const Dim& dim = scene_.sliders[slider];
  const std::size_t at = static_cast<std::size_t>(std::max(0, sliders_[slider]));
  const std::string text = at < dim.labels.size() ? dim.labels[at] : std::string("(none)");
  Widget value = (*form_)[fmt::format("sliderValue{}", slider)];
  const int room = qw::get<Dimension>(value, XmNwidth) - labelFrame(value);
  form_->setText(fmt::format("sliderValue{}", slider), fitted(value, text, room));
}

void ViewerWindow::rebuild() {
  if (inputs_) {
    std::vector<Dim> keep = scene_.sliders;
    scene_ = buildScene(*inputs_, sliders_);
    scene_.sliders = std::move(keep);
    // What this position leaves out, or no longer what the last one did.
    if (!showNotes() && statusText_.starts_with(kNotDrawn)) status(kChoose);
  }
  fitPicture();
  redraw();
}

bool ViewerWindow::showNotes() {
  if (scene_.notes.empty()) return false;
  std::string line(kNotDrawn);  // all of them on the one line
  for (std::size_t i = 0; i < scene_.notes.size(); ++i) line += (i ? "; " : "") + scene_.notes[i];
  status(line + ".");
  return true;
}

void ViewerWindow::redraw() {
  if (area_ && XtIsRealized(area_)) XClearArea(XtDisplay(area_), XtWindow(area_), 0, 0, 0, 0, True);
}

void ViewerWindow::hovered(int x, int y) {
  if (const DrawnLabel* l = labelAt(picture_, x, y); l && !l->full.empty()) return status(l->full);
  // A point whose label found no place of its own says it under the pointer (among few
  // points: the search is one a motion).
  if (!inputs_ || scene_.table || scene_.points.empty() || scene_.points.size() > kLabelledPoints)
    return;
  const std::optional<std::size_t> item = itemAt(x, y);
  if (!item || scene_.points.labelOf(*item).empty()) return;
  for (const PointLabel& l : picture_.pointLabels)
    if (l.item == *item && picture_.labels[l.label].full.empty()) return;
  status(scene_.points.labelOf(*item));
}

void ViewerWindow::clicked(int x, int y, bool add) {
  if (!inputs_) return status(nothingOpen());
  std::optional<std::size_t> item = itemAt(x, y);
  if (!add) chosen_.clear();
  if (item) {
    auto at = std::find(chosen_.begin(), chosen_.end(), *item);
    if (at == chosen_.end())
      chosen_.push_back(*item);
    else
      chosen_.erase(at);
    const std::string said = itemSaid(scene_, *inputs_, *item, sliders_);
    status(fmt::format("{} chosen{}", chosen_.size(), said.empty() ? "" : ": " + said));
  } else {
    status("Nothing there.");
  }
  redraw();
}

void ViewerWindow::drill(bool dataOnly) {
  auto refuse = [this](const std::string& why) {
    status(why);
    getTheErrorDialog()->post(why);
  };
  if (!inputs_) return refuse(nothingOpen());
  if (!inputs_->data) return refuse("No data is shown, so nothing can be sent back.");
  if (scene_.noDrill) return refuse(*scene_.noDrill);
  Selection sel = selectionOf(scene_, chosen_, sliders_);
  auto filter = selectionFilter(*inputs_->data, sel);
  if (!filter) return refuse(filter.message());
  auto text = requestText(*inputs_->data, *filter, dataOnly);
  if (!text) return refuse(text.message());
  auto path = writeRequestFile(*text);
  if (!path) return refuse(path.message());
  auto sent = drill::sendRequest(XtDisplay(area_), *path, self_);
  if (!sent) {
    std::remove(path->c_str());
    return refuse(sent.message());
  }
  status(fmt::format("{} sent to veldrun{}: {}", dataOnly ? "Show original data" : "Drill through",
                     *sent == drill::Delivery::started ? ", which was started" : "", *filter));
}

}  // namespace viewers
