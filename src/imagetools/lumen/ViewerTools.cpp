// The detail, information and histogram windows, and printing.

// clang-format off
#include "base/Files.h"  // before X, whose Status macro breaks it
#include "platform/host/Process.h"
#include "imagetools/lumen/ViewerTools.h"
#include "imagetools/lumen/AreaDialog.h"
#include "imagetools/lumen/LumenWindow.h"
#include "imagetools/dossier/DossierWindow.h"
#include "platform/qwframe/PrintDialog.h"
// clang-format on

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Label.h>

#include <algorithm>

#include "fmt/format.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

using pictora::ColorModel;
using pictora::Image;

namespace {

// Serves the viewer's side windows and its printing from the processed pictures. The windows are
// made at their first request and kept, and pointer and paint callbacks set by `attach` feed them
// only while they are viewable. The histogram is computed in `updateHistogram`, which keeps the
// statistics and provokes an expose event; `drawHistogram` then paints from the kept statistics
// alone. Printing turns a picture into PostScript text, writes it to a temporary file and hands
// that to the print dialog.
constexpr int kDetailSpan = 5;  // the detail window shows 5 x 5 samples around the pointer
constexpr int kHistWidth = 256, kHistHeight = 120;

void showError(const std::string& text, QwSimpleWindow* over) {
  getTheErrorDialog()->post(text, nullptr, nullptr, nullptr, nullptr, nullptr, over);
}

/// A window of the viewer's tools: closing it hides it.
class ToolWindow : public QwSimpleWindow {
 public:
  explicit ToolWindow(std::string name) : QwSimpleWindow(std::move(name)) {}
  bool okToQuit() override { return true; }  // hidden by the base, kept by its owner
};

}  // namespace

base::Result<std::string> postScript(const Image& image) {
  const Image* img = &image;
  Image converted;
  ColorModel m = image.info.model;
  // Only these two models can be written directly. `converted` is declared outside the branch
  // because `img` points to it until the end.
  if (m != ColorModel::Luminance && m != ColorModel::Rgb) {
    auto c = pictora::convertModel(image, ColorModel::Rgb, 1);
    if (!c) return c.error();
    converted = std::move(c.value());
    img = &converted;
  }
  const auto& s = img->info.size;
  bool colour = img->info.model == ColorModel::Rgb && s.c >= 3;
  double lo = image.info.scaleMin, hi = image.info.scaleMax;
  // An empty or reversed range is widened to 1, which keeps the sample scaling from dividing by
  // zero.
  if (hi <= lo) hi = lo + 1;
  // Fitted into a page of 540 x 720 points, a margin of 36 all round, the aspect kept.
  double scale = std::min(540.0 / s.x, 720.0 / s.y);
  // A picture of 1080 x 720 gets the scale min(0.5, 1) = 0.5 and prints as 540 x 360 points.
  double w = s.x * scale, h = s.y * scale;
  // The string holds one row of samples, three bytes per pixel in colour. The matrix has a
  // negative height and an offset of the same size because rows are sent from the top while
  // PostScript's y axis points up. The bounding box rounds up so as not to cut off a fraction of a
  // point.
  std::string out = fmt::format(
      "%!PS-Adobe-3.0\n%%BoundingBox: 36 36 {} {}\n%%Pages: 1\n%%EndComments\n%%Page: 1 1\n"
      "/line {} string def\n36 36 translate {:.3f} {:.3f} scale\n"
      "{} {} 8 [{} 0 0 -{} 0 {}] {{currentfile line readhexstring pop}} {}\n",
      36 + int(w + 0.999), 36 + int(h + 0.999), s.x * (colour ? 3 : 1), w, h, s.x, s.y, s.x, s.y,
      s.y, colour ? "false 3 colorimage" : "image");
  static const char* hex = "0123456789abcdef";
  std::string row;
  for (int y = 0; y < s.y; ++y) {
    row.clear();
    for (int x = 0; x < s.x; ++x)
      for (int c = 0; c < (colour ? 3 : 1); ++c) {
        double v = (img->get(img->offset(x, y, 0, c)) - lo) * 255.0 / (hi - lo);
        // Clamped, then rounded: with a range of 0 to 1023, the sample 512 gives 127.6, so 128,
        // written as "80".
        auto b = unsigned(std::clamp(v, 0.0, 255.0) + 0.5);
        row += hex[b >> 4];
        row += hex[b & 15];
      }
    out += row;
    out += '\n';
  }
  out += "showpage\n%%EOF\n";
  return out;
}

ViewerTools::ViewerTools(LumenWindow& window) : window_(window) {}

ViewerTools::~ViewerTools() {
  // The display comes from the widget, so this must run here, before the members that own the
  // histogram window are destroyed.
  if (gc_ && histogramArea_) XFreeGC(XtDisplay(histogramArea_), gc_);
}

void ViewerTools::attach(ImageView& view) {
  // The callbacks keep `this`, so this object must exist for as long as the view can call them.
  view.onPointer = [this](ImageView& v, int x, int y) { pointerAt(v, x, y); };
  view.onPainted = [this](ImageView& v) {
    if (histogram_ && qw::isViewable(histogram_->workArea()) && &v == selected()) updateHistogram();
  };
}

ImageView* ViewerTools::selected() const {
  // With several pictures selected, the one with the lowest index counts.
  for (int i = 0; i < window_.images(); ++i)
    if (window_.view(i).selected()) return &window_.view(i);
  return nullptr;
}

void ViewerTools::print() {
  if (!printDialog_) printDialog_ = std::make_unique<QwPrintDialog>();
  // Any answer but 1 ends the request without printing.
  if (printDialog_->postAndWait("", -1, -1, -1, nullptr, &window_) != 1) return;
  // One selected picture prints processed; otherwise the window prints as it shows.
  int selectedCount = 0;
  for (int i = 0; i < window_.images(); ++i) selectedCount += window_.view(i).selected();
  auto picture =
      window_.picture(selectedCount == 1 ? AreaDialog::FullImage : AreaDialog::FullWindow);
  base::Result<std::string> page =
      picture ? postScript(picture.value()) : base::Result<std::string>(picture.error());
  auto file = base::TempFile::create("lumen-print", ".ps");
  // The first failure is carried on: the conversion's error, then the temporary file's, then that
  // of writing. Spooling is tried only when all went well, and `file` stays in scope until it
  // returns.
  base::Result<void> done = !page   ? base::Result<void>(page.error())
                            : !file ? base::Result<void>(file.error())
                                    : base::replaceFile(file->path(), page.value());
  if (done) done = printDialog_->spool(file->path());
  if (!done) showError(fmt::format("Could not print.\n{}", done.message()), &window_);
}

void ViewerTools::showDetail() {
  if (!detail_) {
    detail_ = std::make_unique<ToolWindow>("imageDetailWindow");
    using namespace qw::form;
    detailForm_ = std::make_unique<Form>(
        detail_->workArea(),
        column("detailForm", {label("detailPosition", "Move the pointer over a picture."),
                              text("detailValues", kDetailSpan, 48).readOnlyText().growing()}));
    detail_->addView(detailForm_->root());
    qw::set(detailForm_->root(), {{XmNwidth, Dimension(560)}, {XmNheight, Dimension(150)}});
    // The window keeps its size while the values change under the pointer.
    qw::set(detail_->shell(), {{XmNallowShellResize, false}});
    window_.placeBeside(*detail_, 0);
  }
  detail_->show();
}

void ViewerTools::pointerAt(ImageView& view, int x, int y) {
  // Pointer moves are frequent, so nothing is processed unless the detail window can be seen.
  if (!detail_ || !qw::isViewable(detail_->workArea())) return;
  int half = kDetailSpan / 2;
  // Centred on the pointer: at (10, 10) it asks for columns and rows 8 to 12. If no part comes
  // back, the last values stay on show.
  auto part = view.processedPart({x - half, y - half, kDetailSpan, kDetailSpan});
  if (!part) return;
  // The part is clipped to the picture: its first sample lies at (x0, y0).
  int x0 = std::max(x - half, 0), y0 = std::max(y - half, 0);
  std::string values;
  const auto& s = part->info.size;
  for (int r = 0; r < s.y; ++r) {
    for (int c = 0; c < s.x; ++c) {
      std::string sample;
      for (int k = 0; k < s.c; ++k)
        sample += fmt::format("{}{:g}", k ? "/" : "", part->get(part->offset(c, r, 0, k)));
      // Marks the sample under the pointer, which is off centre near an edge: at (1, 0) the part
      // begins at (0, 0) and the star goes to the second sample of the first row.
      bool here = x0 + c == x && y0 + r == y;
      // Padding to nine characters, plus a star or a blank, keeps the columns aligned for values
      // that fit.
      values += fmt::format("{}{:>9}{}", c ? " " : "", sample, here ? "*" : " ");
    }
    values += "\n";
  }
  detailForm_->setText("detailPosition", fmt::format("{}: {}, {}", view.path(), x, y));
  detailForm_->setText("detailValues", values);
}

std::string ViewerTools::detailText() const {
  return detailForm_
             ? detailForm_->text("detailPosition") + "\n" + detailForm_->text("detailValues")
             : std::string();
}

void ViewerTools::showInfo() {
  ImageView* v = selected();
  if (!v) return;
  auto made = dossier::openDossierWindow(v->path());
  // On failure `info_` is left as it was; it is replaced only once a new window has been made.
  if (!made) return showError(made.message(), &window_);
  info_ = std::move(made.value());
  window_.placeBeside(*info_, 0);
  info_->show();
}

void ViewerTools::showHistogram() {
  if (!histogram_) {
    histogram_ = std::make_unique<ToolWindow>("histogramWindow");
    Widget form = qw::make(xmFormWidgetClass, "histogramForm", histogram_->workArea(), {}, false);
    histogramLabel_ = qw::make(xmLabelWidgetClass, "histogramLabel", form,
                               {{XmNtopAttachment, XmATTACH_FORM},
                                {XmNleftAttachment, XmATTACH_FORM},
                                {XmNrightAttachment, XmATTACH_FORM}});
    // The extra 8 pixels are the margin of 4 on each side that `drawHistogram` adds to its
    // coordinates.
    histogramArea_ = qw::make(xmDrawingAreaWidgetClass, "histogramArea", form,
                              {{XmNwidth, Dimension(kHistWidth + 8)},
                               {XmNheight, Dimension(kHistHeight + 8)},
                               {XmNtopAttachment, XmATTACH_WIDGET},
                               {XmNtopWidget, histogramLabel_},
                               {XmNleftAttachment, XmATTACH_FORM},
                               {XmNrightAttachment, XmATTACH_FORM},
                               {XmNbottomAttachment, XmATTACH_FORM}});
    qw::on(histogramArea_, XmNexposeCallback, [this](XtPointer) { drawHistogram(); });
    histogram_->addView(form);
    window_.placeBeside(*histogram_, 0);
  }
  // Computed before showing, since the paint callback skips a histogram that is not viewable and
  // its numbers may be old.
  updateHistogram();
  histogram_->show();
}

void ViewerTools::updateHistogram() {
  ImageView* v = selected();
  // Cleared first, so that with no selection or a failed part the chart goes blank instead of
  // keeping the previous picture's curves.
  stats_.clear();
  if (v) {
    auto part = v->processedPart(v->visibleArea());
    if (part) stats_ = pictora::imageStats(part.value());
  }
  std::string text = "No picture selected.";
  if (v && !stats_.empty())
    text = fmt::format("{}: {} .. {}", v->path(), stats_[0].min, stats_[0].max);
  qw::setLabel(histogramLabel_, text);
  // There is no window to clear before realization. Width and height 0 reach to the far edges, and
  // the final True asks for the expose event that redraws the chart.
  if (XtIsRealized(histogramArea_))
    XClearArea(XtDisplay(histogramArea_), XtWindow(histogramArea_), 0, 0, 0, 0, True);
}

void ViewerTools::drawHistogram() {
  if (!XtIsRealized(histogramArea_)) return;
  Display* d = XtDisplay(histogramArea_);
  Window win = XtWindow(histogramArea_);
  // Made at the first drawing, because it needs a realized window, then reused until the
  // destructor.
  if (!gc_) gc_ = XCreateGC(d, win, 0, nullptr);
  const char* colours[] = {"#c02020", "#20a020", "#2040d0", "#606060"};
  bool rgb = stats_.size() >= 3;
  for (std::size_t c = 0; c < stats_.size(); ++c) {
    const auto& bins = stats_[c].bins;
    if (bins.empty()) continue;
    // Each channel is scaled to its own peak, so heights cannot be compared between channels. One
    // whose bins are all zero is skipped, as the peak is a divisor below.
    std::uint64_t top = *std::max_element(bins.begin(), bins.end());
    if (top == 0) continue;
    XColor screen, exact;
    const char* name = rgb && c < 3 ? colours[c] : colours[3];
    // If the colour cannot be allocated, the line is drawn in the foreground set before.
    if (XAllocNamedColor(d, DefaultColormapOfScreen(XtScreen(histogramArea_)), name, &screen,
                         &exact))
      XSetForeground(d, gc_, screen.pixel);
    // Each bin is a column of the chart; the tallest fills its height.
    std::vector<XPoint> line;
    for (std::size_t i = 0; i < bins.size(); ++i) {
      // Bins spread over 256 pixels whatever their number: 64 bins lie 4 pixels apart, while 512
      // share a column in pairs.
      int x = 4 + int(i * kHistWidth / bins.size());
      // Window coordinates grow downwards, so the peak is at y = 4 and an empty bin at 124.
      int y = 4 + kHistHeight - int(double(bins[i]) * kHistHeight / double(top));
      line.push_back({short(x), short(y)});
    }
    XDrawLines(d, win, gc_, line.data(), int(line.size()), CoordModeOrigin);
  }
}

}  // namespace lumen
