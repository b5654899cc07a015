// The view's widget, its sliced paint on the X thread, and the panel's host.

// clang-format off
#include "imagetools/lumen/ImageView.h"
// clang-format on

#include <X11/Xutil.h>
#include <Xm/DrawingA.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

using pictora::ColorModel;
using pictora::Image;
using pictora::Rect;

namespace {

/// Rows rendered between two chances to abort.
constexpr int kSliceRows = 32;

// Position of the lowest set bit, which is how far an 8-bit level moves to reach its place in a
// pixel: 0xff0000 gives 16. A zero mask ends the loop at once and gives 0.
int shiftOf(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

// Uses the colour the screen can really show, not the exact one of the name. An unknown name or a
// full colormap gives the fallback.
Pixel namedColor(Widget w, const char* name, Pixel fallback) {
  XColor exact, screen;
  Display* d = XtDisplay(w);
  if (XAllocNamedColor(d, DefaultColormapOfScreen(XtScreen(w)), name, &screen, &exact))
    return screen.pixel;
  return fallback;
}

}  // namespace

ImageView::ImageView(Widget parent, std::string path, Image image, int subImage, int subImages)
    : path_(std::move(path)), full_(std::move(image)), subImage_(subImage), subImages_(subImages) {
  // The panel borrows frame_, so the frame is cut before the panel is made. loadFrame tests panel_
  // for this first call.
  loadFrame();
  panel_ = std::make_unique<ControlPanel>(frame_, static_cast<PanelView&>(*this), *this);
  // At least the size that shows the menu bar whole; at most what fits a screen.
  int w = std::clamp(full_.info.size.x, 256, 1024), h = std::clamp(full_.info.size.y, 192, 768);
  // A picture of 100 by 2000 starts in a widget of 256 by 768.
  area_ = qw::make(xmDrawingAreaWidgetClass, "imageView", parent,
                   {{XmNwidth, Dimension(w)},
                    {XmNheight, Dimension(h)},
                    {XmNborderWidth, Dimension(2)},
                    {XmNresizePolicy, (unsigned char)XmRESIZE_NONE}});
  setSelected(false);
  // The widget has no window before it is realized, so the GC is made on the screen's root window.
  gc_ = XCreateGC(XtDisplay(area_), RootWindowOfScreen(XtScreen(area_)), 0, nullptr);
  qw::on(area_, XmNexposeCallback, [this](XtPointer) { queuePaint(false); });
  qw::on(area_, XmNresizeCallback, [this](XtPointer) { queuePaint(false); });
  qw::on(area_, XmNinputCallback, [this](XtPointer data) {
    auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(data);
    if (!cb->event) return;
    const XButtonEvent& b = cb->event->xbutton;
    if (cb->event->type == ButtonPress && b.button == 1 && onClick)
      onClick(*this, (b.state & (ShiftMask | ControlMask)) != 0);
    // The middle button drags the picture within the view.
    if (cb->event->type == ButtonPress && b.button == 2) pressX_ = b.x, pressY_ = b.y;
    // Panning happens once, on release. Pressing at x = 100 and releasing at x = 60 pans by +40:
    // the part shown moves right, so the picture follows the pointer to the left.
    if (cb->event->type == ButtonRelease && b.button == 2) pan(pressX_ - b.x, pressY_ - b.y);
  });
  XtAddEventHandler(
      area_, PointerMotionMask, False,
      [](Widget, XtPointer self, XEvent* event, Boolean*) {
        auto* view = static_cast<ImageView*>(self);
        if (!view->onPointer) return;
        Rect shown = view->visibleArea();
        pictora::Point at = view->placement();
        // Widget to picture coordinates: take off the margin around a small picture, add the
        // scroll offset of a large one. With a margin of 50 and no offset, pointer x = 60 is
        // column 10. Places in the margin are not reported.
        int x = event->xmotion.x - at.x + shown.x, y = event->xmotion.y - at.y + shown.y;
        if (x >= shown.x && x < shown.x + shown.w && y >= shown.y && y < shown.y + shown.h)
          view->onPointer(*view, x, y);
      },
      this);
}

ImageView::~ImageView() {
  // Nothing may call back into a view that is going: the work procedure and every pending
  // timeout go first, then the widget.
  if (workProc_) XtRemoveWorkProc(workProc_);
  for (XtIntervalId id : timeouts_) XtRemoveTimeOut(id);
  timeouts_.clear();
  // The panel outlives this body as a member, so whatever it still reports is dropped instead of
  // reaching the display.
  display_ = nullptr;
  if (buffer_) XFreePixmap(XtDisplay(area_), buffer_);
  if (gc_) XFreeGC(XtDisplay(area_), gc_);
  if (area_) XtDestroyWidget(area_);
}

void ImageView::setSelected(bool on) {
  selected_ = on;
  Pixel bg = qw::get<Pixel>(XtParent(area_), XmNbackground);
  qw::set(area_, {{XmNborderColor, on ? namedColor(area_, "#2a6fdb", bg) : bg}});
}

// Cuts frame z_ out of full_, with one channel if channel_ names an existing one and all channels
// otherwise; -1 therefore means all. Run it after each change of full_, z_ or channel_, or the
// panel goes on processing the old samples.
void ImageView::loadFrame() {
  const auto& s = full_.info.size;
  bool single = channel_ >= 0 && channel_ < s.c;
  auto cut =
      pictora::crop(full_, {0, 0, z_, single ? channel_ : 0}, {s.x, s.y, 1, single ? 1 : s.c});
  if (!cut) return;  // the sizes come from the image itself, so this does not fail
  Image next = std::move(cut.value());
  // Takes the description of the full picture, then corrects what the cut changed: the size, and
  // for a single channel the model and colour map, as its samples are now plain grey levels.
  next.info = full_.info;
  next.info.size = {s.x, s.y, 1, single ? 1 : s.c};
  if (single) next.info.model = ColorModel::Luminance, next.info.colorMap.clear();
  frame_ = std::move(next);  // in place: the panel borrows this object
  if (panel_) panel_->sourceChanged();
}

// A frame out of range or already shown is ignored, which saves a needless cut and paint.
void ImageView::setZ(int frame) {
  if (frame < 0 || frame >= full_.info.size.z || frame == z_) return;
  z_ = frame;
  loadFrame();
  queuePaint(false);
}

void ImageView::showChannel(int channel) {
  channel_ = channel;
  loadFrame();
  queuePaint(false);
}

void ImageView::replaceImage(Image image, int subImage) {
  full_ = std::move(image);
  subImage_ = subImage;
  // Frame and channel are reset before loadFrame, because the new sub-image may have fewer of
  // either than the old one.
  z_ = 0;
  channel_ = -1;
  loadFrame();
  queuePaint(false);
}

pictora::Point ImageView::processedSize() const {
  return pictora::rotZoomSize(panel_->rotZoom(), frame_.info.size.x, frame_.info.size.y);
}

// The pan offset counts from the centred position. A picture 1000 wide in a view 400 wide with
// panX_ = 100 starts at 600 / 2 + 100 = 400; the clamp keeps the start within 0..600. A picture
// smaller than the view is shown whole from 0.
Rect ImageView::visibleArea() const {
  auto whole = processedSize();
  int W = qw::get<Dimension>(area_, XmNwidth), H = qw::get<Dimension>(area_, XmNheight);
  Rect r{0, 0, std::min(whole.x, W), std::min(whole.y, H)};
  r.x = std::clamp((whole.x - r.w) / 2 + panX_, 0, whole.x - r.w);
  r.y = std::clamp((whole.y - r.h) / 2 + panY_, 0, whole.y - r.h);
  return r;
}

pictora::Point ImageView::placement() const {
  Rect r = visibleArea();
  int W = qw::get<Dimension>(area_, XmNwidth), H = qw::get<Dimension>(area_, XmNheight);
  return {std::max(0, (W - r.w) / 2), std::max(0, (H - r.h) / 2)};
}

void ImageView::center() {
  panX_ = panY_ = 0;
  queuePaint(false);
}

void ImageView::pan(int dx, int dy) {
  // Kept within the picture, so that a later zoom starts from a place that exists.
  auto whole = processedSize();
  int W = qw::get<Dimension>(area_, XmNwidth), H = qw::get<Dimension>(area_, XmNheight);
  // The span is how far the centred part can move either way: 1000 in 400 gives 300. It is 0 when
  // the picture fits, so panning then does nothing.
  int spanX = std::max(0, whole.x - W) / 2, spanY = std::max(0, whole.y - H) / 2;
  panX_ = std::clamp(panX_ + dx, -spanX, spanX);
  panY_ = std::clamp(panY_ + dy, -spanY, spanY);
  queuePaint(false);
}

void ImageView::fitToPicture() {
  auto whole = processedSize();
  qw::set(area_, {{XmNwidth, Dimension(std::clamp(whole.x, 64, 1024))},
                  {XmNheight, Dimension(std::clamp(whole.y, 64, 768))}});
  queuePaint(false);
}

void ImageView::setRgbMode(bool on) {
  rgbMode_ = on;
  queuePaint(false);
}

void ImageView::setBackground(Pixel pixel) {
  qw::set(area_, {{XmNbackground, pixel}});
  // Before realization there is no window to set; the widget's resource alone carries the colour.
  if (XtIsRealized(area_)) XSetWindowBackground(XtDisplay(area_), XtWindow(area_), pixel);
  if (!selected_)
    qw::set(area_, {{XmNborderColor, qw::get<Pixel>(XtParent(area_), XmNbackground)}});
  queuePaint(false);
}

base::Result<Image> ImageView::processedPart(Rect area) const {
  auto whole = processedSize();
  // Clips by corners, not by width: x = -10 with w = 50 becomes 0..40, a width of 40. An area with
  // nothing left is an error, so render is never asked for an empty rectangle.
  int x0 = std::max(area.x, 0), y0 = std::max(area.y, 0);
  int x1 = std::min(area.x + area.w, whole.x), y1 = std::min(area.y + area.h, whole.y);
  if (x1 <= x0 || y1 <= y0) return base::fail("the area lies outside the picture");
  return panel_->render({x0, y0, x1 - x0, y1 - y0});
}

// Renders frame by frame by moving the view's own z_ through the picture, with all channels
// whatever the view shows. z_ and channel_ are therefore restored, and the frame reloaded, before
// any return; errors inside the loop are kept in `failed` and break out for that reason.
base::Result<Image> ImageView::processedImage() {
  int keepZ = z_, keepChannel = channel_;
  channel_ = -1;
  Image out;
  auto whole = pictora::rotZoomSize(panel_->rotZoom(), full_.info.size.x, full_.info.size.y);
  std::optional<base::Error> failed;
  for (int z = 0; z < full_.info.size.z; ++z) {
    z_ = z;
    loadFrame();
    auto one = panel_->render({0, 0, whole.x, whole.y});
    if (!one) {
      failed = one.error();
      break;
    }
    if (z == 0) {
      // The first rendered frame decides the output's format, since processing can change size and
      // model; only the number of frames comes from the source.
      pictora::ImageInfo info = one->info;
      info.size.z = full_.info.size.z;
      auto made = Image::create(info);
      if (!made) {
        failed = made.error();
        break;
      }
      out = std::move(made.value());
    }
    auto from = one->bytes();
    // Frames lie one after another and have equal byte counts, so frame z starts at z times the
    // size of one.
    std::copy(from.begin(), from.end(), out.bytes().begin() + std::ptrdiff_t(z * from.size()));
  }
  z_ = keepZ;
  channel_ = keepChannel;
  loadFrame();
  if (failed) return *failed;
  return out;
}

// Seconds from a monotonic clock. Only differences mean something; changes of the system time do
// not disturb them.
double ImageView::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ImageView::addTimeout(int milliseconds) {
  // A negative delay would turn into a huge unsigned one, about 49 days for -1, so it is raised to
  // 0.
  XtIntervalId id = XtAppAddTimeOut(
      theApplication->context(), unsigned(std::max(milliseconds, 0)),
      [](XtPointer self, XtIntervalId* fired) {
        auto* view = static_cast<ImageView*>(self);
        view->timeouts_.erase(*fired);
        view->panel_->doTimeout();
      },
      this);
  timeouts_.insert(id);
}

// At most one work procedure exists. A request during a running paint sets again_, and finishPaint
// queues the new paint; several such requests end in one repaint.
void ImageView::queuePaint(bool) {
  // A paint already queued or running takes the newer values when it starts; one that has
  // started paints again from the top.
  if (workProc_) {
    if (started_) abort_ = again_ = true;
    return;
  }
  workProc_ = XtAppAddWorkProc(theApplication->context(), &ImageView::paintSlice, this);
}

Boolean ImageView::paintSlice(XtPointer self) {
  return static_cast<ImageView*>(self)->paintStep() ? True : False;
}

// One call paints one slice. Returning true makes Xt drop the work procedure, so workProc_ is
// cleared before that; false asks for another call when the application is idle.
bool ImageView::paintStep() {
  // Without a window the request is dropped. The expose callback queues a paint once the window
  // appears.
  if (!XtIsRealized(area_)) {
    workProc_ = 0;
    return true;
  }
  if (!started_) {
    if (panel_->applyParams() == kPaintRunning) {
      workProc_ = 0;
      return true;
    }
    started_ = true;
    abort_ = false;
    auto size = processedSize();
    // The offset is reset before visibleArea reads it, so the recentred place already holds for
    // this paint. paintArea_ then stays fixed for all its slices.
    if (autoRecenter_ && (size.x != lastSize_.x || size.y != lastSize_.y)) panX_ = panY_ = 0;
    lastSize_ = size;
    paintArea_ = visibleArea();
    nextRow_ = 0;
    clearOutside();
  }
  if (abort_ || nextRow_ >= paintArea_.h) {
    finishPaint();
    return true;
  }
  // The last slice takes what is left: 100 rows are painted as 32, 32, 32 and 4.
  int rows = std::min(kSliceRows, paintArea_.h - nextRow_);
  int top = paintArea_.y + nextRow_;
  // Sharpening reads its neighbours: render a margin and show only the slice.
  int margin = panel_->convolutionEnabled() ? panel_->kernel().width / 2 : 0;
  auto whole = pictora::rotZoomSize(panel_->rotZoom(), frame_.info.size.x, frame_.info.size.y);
  // With a kernel 5 wide the margin is 2: the slice at row 32 renders rows 30..65 and blit skips
  // the first 2. At the top edge the margin is cut off and nothing is skipped.
  int from = std::max(0, top - margin), to = std::min(whole.y, top + rows + margin);
  auto rendered = panel_->render({paintArea_.x, from, paintArea_.w, to - from});
  if (rendered) {
    pictora::Point at = placement();
    blit(rendered.value(), at.x, at.y + nextRow_, top - from, rows);
  }
  ++slicesPainted_;
  nextRow_ += rows;
  return false;
}

// Ends complete and aborted paints alike. After an abort the buffer is not copied, so in
// double-buffer mode the window keeps the last whole picture.
void ImageView::finishPaint() {
  if (doubleBuffer_ && buffer_ && !abort_)
    XCopyArea(XtDisplay(area_), buffer_, XtWindow(area_), gc_, 0, 0, unsigned(bufferW_),
              unsigned(bufferH_), 0, 0);
  // The paint's state is cleared before paintDone, the repaint and onPainted, so a queuePaint from
  // any of them starts a new paint instead of marking the old one.
  workProc_ = 0;
  started_ = false;
  abort_ = false;
  ++paintsFinished_;
  bool again = again_;
  again_ = false;
  panel_->paintDone();
  if (again) queuePaint(false);
  if (onPainted) onPainted(*this);
}

Drawable ImageView::target() {
  if (!doubleBuffer_) return XtWindow(area_);
  int W = qw::get<Dimension>(area_, XmNwidth), H = qw::get<Dimension>(area_, XmNheight);
  // The buffer follows the widget's size. A new pixmap has undefined content until clearOutside
  // and the slices have filled it.
  if (!buffer_ || W != bufferW_ || H != bufferH_) {
    if (buffer_) XFreePixmap(XtDisplay(area_), buffer_);
    buffer_ = XCreatePixmap(XtDisplay(area_), XtWindow(area_), unsigned(W), unsigned(H),
                            unsigned(DefaultDepthOfScreen(XtScreen(area_))));
    bufferW_ = W, bufferH_ = H;
  }
  return buffer_;
}

// Fills only the bands around the picture, not the area under it, which would flicker. A part 200
// by 200 in a view 300 by 200 leaves y = 0 and x = 50, so just the left and right bands are drawn.
void ImageView::clearOutside() {
  int W = qw::get<Dimension>(area_, XmNwidth), H = qw::get<Dimension>(area_, XmNheight);
  int x = std::max(0, (W - paintArea_.w) / 2), y = std::max(0, (H - paintArea_.h) / 2);
  Display* d = XtDisplay(area_);
  Drawable to = target();
  XSetForeground(d, gc_, qw::get<Pixel>(area_, XmNbackground));
  auto clear = [&](int cx, int cy, int cw, int ch) {
    XFillRectangle(d, to, gc_, cx, cy, unsigned(cw), unsigned(ch));
  };
  if (y > 0) clear(0, 0, W, y);
  if (y + paintArea_.h < H) clear(0, y + paintArea_.h, W, H - y - paintArea_.h);
  if (x > 0) clear(0, y, x, paintArea_.h);
  if (x + paintArea_.w < W) clear(x + paintArea_.w, y, W - x - paintArea_.w, paintArea_.h);
}

// `rendered` may hold margin rows: skipRows of them are passed over at the top, and `rows` rows
// are drawn with their corner at (atX, atY).
void ImageView::blit(const Image& rendered, int atX, int atY, int skipRows, int rows) {
  const Image* img = &rendered;
  Image converted;
  ColorModel m = rendered.info.model;
  bool direct = m == ColorModel::Luminance || m == ColorModel::LuminanceAlpha ||
                m == ColorModel::Rgb || m == ColorModel::Rgba || m == ColorModel::Multispectral;
  if (!direct) {
    auto c = pictora::convertModel(rendered, ColorModel::Rgb, 1);
    if (!c) return;
    converted = std::move(c.value());
    img = &converted;
  }
  const auto& s = img->info.size;
  // Anything but RGB with at least three channels is drawn grey from its first sample; alpha is
  // not used.
  bool colour =
      (img->info.model == ColorModel::Rgb || img->info.model == ColorModel::Rgba) && s.c >= 3;
  // The display range maps to 0..255; values outside it clip. It is the rendered samples' own:
  // the tone table gives samples over the whole range of its type.
  double lo = rendered.info.scaleMin, hi = rendered.info.scaleMax;
  // An empty range would divide by zero below. With a range of 0..1023, sample 512 becomes 127.6
  // and is drawn as level 128.
  if (hi <= lo) hi = lo + 1;
  double k = 255.0 / (hi - lo);
  Display* d = XtDisplay(area_);
  Visual* visual = DefaultVisualOfScreen(XtScreen(area_));
  int depth = DefaultDepthOfScreen(XtScreen(area_));
  std::vector<char> data(std::size_t(s.x) * std::size_t(rows) * 4);
  // XCreateImage does not copy the samples; it works on the vector's memory, which has to live
  // until XPutImage has run.
  XImage* xi = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, data.data(), unsigned(s.x),
                            unsigned(rows), 32, 0);
  if (!xi) return;
  int rs = shiftOf(visual->red_mask), gs = shiftOf(visual->green_mask),
      bs = shiftOf(visual->blue_mask);
  auto level = [&](std::size_t index) {
    double v = std::clamp((img->get(index) - lo) * k, 0.0, 255.0);
    // Without RGB mode each channel takes one of six levels, as through a colour palette.
    if (!rgbMode_) v = std::round(v / 51.0) * 51.0;
    return unsigned(v + 0.5);
  };
  for (int r = 0; r < rows; ++r) {
    for (int x = 0; x < s.x; ++x) {
      std::size_t i = img->offset(x, r + skipRows, 0, 0);
      unsigned red = level(i), green = colour ? level(i + 1) : red,
               blue = colour ? level(i + 2) : red;
      unsigned long px = (static_cast<unsigned long>(red) << rs) |
                         (static_cast<unsigned long>(green) << gs) |
                         (static_cast<unsigned long>(blue) << bs);
      // Pixels of 32 bits, low byte first, are written straight into the row; XPutPixel handles
      // the other layouts more slowly.
      if (xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst)
        std::memcpy(xi->data + (std::size_t(r) * unsigned(xi->bytes_per_line) + std::size_t(x) * 4),
                    &px, 4);
      else
        XPutPixel(xi, x, r, px);
    }
  }
  XPutImage(d, target(), gc_, xi, 0, 0, atX, atY, unsigned(s.x), unsigned(rows));
  // XDestroyImage would otherwise free memory that the vector frees again.
  xi->data = nullptr;  // the vector owns the pixels
  XDestroyImage(xi);
}

// Here and in the forwarders below nothing is stored: a display attached later sees only the
// updates sent after that.
void ImageView::showText(std::string_view f, const std::string& t) {
  if (display_) display_->showText(f, t);
}
void ImageView::showValue(std::string_view w, int v) {
  if (display_) display_->showValue(w, v);
}
void ImageView::showToggle(std::string_view w, bool on) {
  if (display_) display_->showToggle(w, on);
}
void ImageView::showChoice(std::string_view m, std::string_view i) {
  if (display_) display_->showChoice(m, i);
}
void ImageView::setItemActive(std::string_view i, bool a) {
  if (display_) display_->setItemActive(i, a);
}
void ImageView::setSensitive(std::string_view w, bool s) {
  if (display_) display_->setSensitive(w, s);
}

}  // namespace lumen
