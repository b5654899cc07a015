// The view's widget, its sliced paint on the X thread, and the panel's host.

// clang-format off
#include "imagetools/lumen/ImageView.h"
// clang-format on

#include <X11/Xutil.h>
#include <Xm/DrawingA.h>

#include <algorithm>
#include <chrono>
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

int shiftOf(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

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
  loadFrame();
  panel_ = std::make_unique<ControlPanel>(frame_, static_cast<PanelView&>(*this), *this);
  // At least the size that shows the menu bar whole; at most what fits a screen.
  int w = std::clamp(full_.info.size.x, 256, 1024), h = std::clamp(full_.info.size.y, 192, 768);
  area_ = qw::make(xmDrawingAreaWidgetClass, "imageView", parent,
                   {{XmNwidth, Dimension(w)},
                    {XmNheight, Dimension(h)},
                    {XmNborderWidth, Dimension(2)},
                    {XmNresizePolicy, (unsigned char)XmRESIZE_NONE}});
  setSelected(false);
  gc_ = XCreateGC(XtDisplay(area_), RootWindowOfScreen(XtScreen(area_)), 0, nullptr);
  qw::on(area_, XmNexposeCallback, [this](XtPointer) { queuePaint(false); });
  qw::on(area_, XmNresizeCallback, [this](XtPointer) { queuePaint(false); });
  qw::on(area_, XmNinputCallback, [this](XtPointer data) {
    auto* cb = static_cast<XmDrawingAreaCallbackStruct*>(data);
    if (cb->event && cb->event->type == ButtonPress && cb->event->xbutton.button == 1 && onClick)
      onClick(*this, (cb->event->xbutton.state & (ShiftMask | ControlMask)) != 0);
  });
}

ImageView::~ImageView() {
  // Nothing may call back into a view that is going: the work procedure and every pending
  // timeout go first, then the widget.
  if (workProc_) XtRemoveWorkProc(workProc_);
  for (XtIntervalId id : timeouts_) XtRemoveTimeOut(id);
  timeouts_.clear();
  display_ = nullptr;
  if (gc_) XFreeGC(XtDisplay(area_), gc_);
  if (area_) XtDestroyWidget(area_);
}

void ImageView::setSelected(bool on) {
  selected_ = on;
  Pixel bg = qw::get<Pixel>(XtParent(area_), XmNbackground);
  qw::set(area_, {{XmNborderColor, on ? namedColor(area_, "#2a6fdb", bg) : bg}});
}

void ImageView::loadFrame() {
  const auto& s = full_.info.size;
  bool single = channel_ >= 0 && channel_ < s.c;
  auto cut =
      pictora::crop(full_, {0, 0, z_, single ? channel_ : 0}, {s.x, s.y, 1, single ? 1 : s.c});
  if (!cut) return;  // the sizes come from the image itself, so this does not fail
  Image next = std::move(cut.value());
  next.info = full_.info;
  next.info.size = {s.x, s.y, 1, single ? 1 : s.c};
  if (single) next.info.model = ColorModel::Luminance, next.info.colorMap.clear();
  frame_ = std::move(next);  // in place: the panel borrows this object
}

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
  z_ = 0;
  channel_ = -1;
  loadFrame();
  queuePaint(false);
}

Rect ImageView::visibleArea() const {
  auto whole = pictora::rotZoomSize(panel_->rotZoom(), frame_.info.size.x, frame_.info.size.y);
  int W = qw::get<Dimension>(area_, XmNwidth), H = qw::get<Dimension>(area_, XmNheight);
  Rect r{0, 0, std::min(whole.x, W), std::min(whole.y, H)};
  r.x = (whole.x - r.w) / 2;
  r.y = (whole.y - r.h) / 2;
  return r;
}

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
    std::copy(from.begin(), from.end(), out.bytes().begin() + std::ptrdiff_t(z * from.size()));
  }
  z_ = keepZ;
  channel_ = keepChannel;
  loadFrame();
  if (failed) return *failed;
  return out;
}

double ImageView::now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ImageView::addTimeout(int milliseconds) {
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

bool ImageView::paintStep() {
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
    paintArea_ = visibleArea();
    nextRow_ = 0;
    clearOutside();
  }
  if (abort_ || nextRow_ >= paintArea_.h) {
    finishPaint();
    return true;
  }
  int rows = std::min(kSliceRows, paintArea_.h - nextRow_);
  int top = paintArea_.y + nextRow_;
  // Sharpening reads its neighbours: render a margin and show only the slice.
  int margin = panel_->convolutionEnabled() ? panel_->kernel().width / 2 : 0;
  auto whole = pictora::rotZoomSize(panel_->rotZoom(), frame_.info.size.x, frame_.info.size.y);
  int from = std::max(0, top - margin), to = std::min(whole.y, top + rows + margin);
  auto rendered = panel_->render({paintArea_.x, from, paintArea_.w, to - from});
  if (rendered) {
    int W = qw::get<Dimension>(area_, XmNwidth), H = qw::get<Dimension>(area_, XmNheight);
    int atX = std::max(0, (W - paintArea_.w) / 2), atY = std::max(0, (H - paintArea_.h) / 2);
    blit(rendered.value(), atX, atY + nextRow_, top - from, rows);
  }
  ++slicesPainted_;
  nextRow_ += rows;
  return false;
}

void ImageView::finishPaint() {
  workProc_ = 0;
  started_ = false;
  abort_ = false;
  ++paintsFinished_;
  bool again = again_;
  again_ = false;
  panel_->paintDone();
  if (again) queuePaint(false);
}

void ImageView::clearOutside() {
  int W = qw::get<Dimension>(area_, XmNwidth), H = qw::get<Dimension>(area_, XmNheight);
  int x = std::max(0, (W - paintArea_.w) / 2), y = std::max(0, (H - paintArea_.h) / 2);
  Display* d = XtDisplay(area_);
  Window win = XtWindow(area_);
  if (y > 0) XClearArea(d, win, 0, 0, unsigned(W), unsigned(y), False);
  if (y + paintArea_.h < H)
    XClearArea(d, win, 0, y + paintArea_.h, unsigned(W), unsigned(H - y - paintArea_.h), False);
  if (x > 0) XClearArea(d, win, 0, y, unsigned(x), unsigned(paintArea_.h), False);
  if (x + paintArea_.w < W)
    XClearArea(d, win, x + paintArea_.w, y, unsigned(W - x - paintArea_.w), unsigned(paintArea_.h),
               False);
}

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
  bool colour =
      (img->info.model == ColorModel::Rgb || img->info.model == ColorModel::Rgba) && s.c >= 3;
  // The display range maps to 0..255; values outside it clip.
  double lo = frame_.info.scaleMin, hi = frame_.info.scaleMax;
  if (hi <= lo) hi = lo + 1;
  double k = 255.0 / (hi - lo);
  Display* d = XtDisplay(area_);
  Visual* visual = DefaultVisualOfScreen(XtScreen(area_));
  int depth = DefaultDepthOfScreen(XtScreen(area_));
  std::vector<char> data(std::size_t(s.x) * std::size_t(rows) * 4);
  XImage* xi = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, data.data(), unsigned(s.x),
                            unsigned(rows), 32, 0);
  if (!xi) return;
  int rs = shiftOf(visual->red_mask), gs = shiftOf(visual->green_mask),
      bs = shiftOf(visual->blue_mask);
  auto level = [&](std::size_t index) {
    double v = (img->get(index) - lo) * k;
    return unsigned(std::clamp(v, 0.0, 255.0) + 0.5);
  };
  for (int r = 0; r < rows; ++r) {
    for (int x = 0; x < s.x; ++x) {
      std::size_t i = img->offset(x, r + skipRows, 0, 0);
      unsigned red = level(i), green = colour ? level(i + 1) : red,
               blue = colour ? level(i + 2) : red;
      unsigned long px = (static_cast<unsigned long>(red) << rs) |
                         (static_cast<unsigned long>(green) << gs) |
                         (static_cast<unsigned long>(blue) << bs);
      if (xi->bits_per_pixel == 32 && xi->byte_order == LSBFirst)
        std::memcpy(xi->data + (std::size_t(r) * unsigned(xi->bytes_per_line) + std::size_t(x) * 4),
                    &px, 4);
      else
        XPutPixel(xi, x, r, px);
    }
  }
  XPutImage(d, XtWindow(area_), gc_, xi, 0, 0, atX, atY, unsigned(s.x), unsigned(rows));
  xi->data = nullptr;  // the vector owns the pixels
  XDestroyImage(xi);
}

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
