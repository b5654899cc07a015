#include "widgets/VdwStatSummary.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/Ink.h"
#include "platform/qwframe/Xt.h"

// clang-format off: GLw's header lacks `extern` on its class pointer unless GLAPI says so.
#include <GL/glx.h>
#undef GLAPI
#define GLAPI extern
#include <GL/GLwMDrawA.h>
// clang-format on

namespace {

using statlayout::Frame;
using statlayout::kBoxWidth;
using statlayout::numberText;

struct Rgb {
  float r = 0, g = 0, b = 0;
};

struct Shared {
  Display* display = nullptr;
  GLXContext context = nullptr;
  int views = 0;  // alive now
  GLuint titleFont = 0;
  GLuint smallFont = 0;
  statlayout::FontMetrics titleMetrics, smallMetrics;
  Rgb background, text, green, darkGreen, grey, blue;
  Rgb red{1, 0, 0};
  Rgb redText;  // the mean's texts: its red, darker where it would not read on the background
};

Shared& shared() {
  static Shared s;
  return s;
}

constexpr int kFirstGlyph = 33;  // below 33 glXUseXFont leaves a spurious error
constexpr int kLastGlyph = 255;  // the texts are drawn one byte a character (drawnText)

/// The font's glyphs as display lists, and its widths as the server gives them; a font that
/// cannot be had is replaced by "fixed".
GLuint makeFont(Display* display, const char* name, statlayout::FontMetrics& metrics) {
  XFontStruct* font = XLoadQueryFont(display, name);
  if (!font) font = XLoadQueryFont(display, "fixed");
  if (!font) return 0;
  metrics = statlayout::FontMetrics::fixed(font->max_bounds.width, font->ascent, font->descent);
  if (font->per_char && font->min_byte1 == 0 && font->max_byte1 == 0)
    for (unsigned c = font->min_char_or_byte2; c <= font->max_char_or_byte2 && c < 256; ++c)
      metrics.advance[c] = font->per_char[c - font->min_char_or_byte2].width;
  GLuint base = glGenLists(kLastGlyph + 1);
  glXUseXFont(font->fid, kFirstGlyph, kLastGlyph - kFirstGlyph + 1, base + kFirstGlyph);
  XFreeFont(display, font);
  return base;
}

Rgb parse(Display* display, const char* name) {
  XColor c;
  if (!XParseColor(display, DefaultColormap(display, DefaultScreen(display)), name, &c)) return {};
  return {c.red / 65536.0f, c.green / 65536.0f, c.blue / 65536.0f};
}

void color(const Rgb& c) { glColor3f(c.r, c.g, c.b); }

/// `ink` as a text is drawn on the light `ground`: as given where it reads, else darker in its
/// hue, each channel rounded down to the screen's eight bits so that it still reads once drawn.
Rgb readable(const Rgb& ink, const Rgb& ground) {
  const base::Rgb r = base::readableOn({ink.r, ink.g, ink.b}, {ground.r, ground.g, ground.b});
  const auto eight = [](double v) { return static_cast<float>(std::floor(v * 255) / 255); };
  return {eight(r.r), eight(r.g), eight(r.b)};
}

void rect(float x0, float y0, float x1, float y1) { glRectf(x0, y0, x1, y1); }

void line(float x0, float y0, float x1, float y1) {
  glBegin(GL_LINES);
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glEnd();
}

void text(GLuint font, const statlayout::FontMetrics& metrics, const std::string& s, float x,
          float y) {
  if (!font) return;
  glRasterPos2f(x, y);
  for (unsigned char c : s) {
    if (c >= kFirstGlyph && c <= kLastGlyph)
      glCallList(font + c);
    else
      glBitmap(0, 0, 0, 0, metrics.advance[c], 0, nullptr);  // a blank or a glyph it lacks
  }
}

void smallText(const std::string& s, float x, float y) {
  text(shared().smallFont, shared().smallMetrics, s, x, y);
}

void drawPlaced(const statlayout::Placed& p) { smallText(p.text, p.x, p.y); }

// Text left of the box ends before x; right of its left edge it starts after x.
statlayout::Placed drawText(const Frame& f, const std::string& s, float x, float y) {
  statlayout::Placed p = statlayout::placeText(f, s, x, y, shared().smallMetrics);
  drawPlaced(p);
  return p;
}

// The tick runs from the box's edge at y to x at the name's position `at`.
statlayout::Placed drawTickLine(const Frame& f, const char* name, const Rgb& c, float x, float y,
                                float at) {
  color(c);
  line(x, at, x >= f.boxRight() ? f.boxRight() : f.boxLeft(), y);
  statlayout::Placed p{name, x >= f.boxRight() ? x + 2 : x - shared().smallMetrics.width(name),
                       at - 3};
  drawPlaced(p);
  return p;
}

// The mean's line runs right of the box at this height, through where the names are.
std::optional<float> meanLine(const Frame& f, const ColumnStatistics& stats) {
  if (!stats.mean || !stats.minimum || !stats.maximum) return std::nullopt;
  return statlayout::valueY(f, *stats.mean, *stats.minimum, *stats.maximum);
}

}  // namespace

VdwStatSummary::VdwStatSummary(const char* name, Widget parent) : QwComponent(name) {
  setBaseWidget(qw::make(glwMDrawingAreaWidgetClass, name, parent,
                         {{GLwNrgba, true},
                          {GLwNdoublebuffer, true},
                          {XmNwidth, Dimension{260}},
                          {XmNheight, Dimension{300}}},
                         false));
  ++shared().views;
  qw::on(baseWidget(), GLwNginitCallback, [this](XtPointer) { init(); });
  qw::on(baseWidget(), GLwNexposeCallback, [this](XtPointer) { draw(); });
  qw::on(baseWidget(), GLwNresizeCallback, [this](XtPointer) { draw(); });
  // A name cut to the room left of the box shows whole while the pointer is on its row.
  XtAddEventHandler(
      baseWidget(), PointerMotionMask | LeaveWindowMask, False,
      [](Widget, XtPointer self, XEvent* e, Boolean*) {
        auto* view = static_cast<VdwStatSummary*>(self);
        if (e->type == MotionNotify)
          view->pointerAt(e->xmotion.x, e->xmotion.y);
        else
          view->pointerAt(-1, -1);
      },
      this);
}

void VdwStatSummary::pointerAt(int x, int y) {
  std::optional<std::size_t> row;
  Widget w = baseWidget();
  if (w && initialised_ && x >= 0 && y >= 0) {
    const Frame f{static_cast<float>(qw::get<Dimension>(w, XmNwidth)),
                  static_cast<float>(qw::get<Dimension>(w, XmNheight))};
    row = statlayout::bucketAt(f, stats_.buckets.size(), f.height - static_cast<float>(y));
    if (row) {
      const std::string drawn = statlayout::drawnText(stats_.buckets[*row].first);
      if (statlayout::fitName(drawn, statlayout::nameRoom(f), shared().smallMetrics) == drawn)
        row.reset();
    }
  }
  if (row == pointed_) return;
  pointed_ = row;
  whole_ = row ? stats_.buckets[*row].first : std::string();
  draw();
}

// The context and its fonts are the largest part of a view (a rendering context holds its
// buffers and compiled state): they go with the last view, and the next view makes them again.
VdwStatSummary::~VdwStatSummary() {
  Shared& s = shared();
  if (--s.views > 0 || !s.context) return;
  glXMakeCurrent(s.display, None, nullptr);
  glXDestroyContext(s.display, s.context);
  s.context = nullptr;
  s.titleFont = s.smallFont = 0;
}

int VdwStatSummary::liveViews() { return shared().views; }
bool VdwStatSummary::holdsContext() { return shared().context != nullptr; }

std::unique_ptr<VdwStatSummary> VdwStatSummary::CreateVdwStatSummary(const char* name,
                                                                     Widget parent) {
  return std::make_unique<VdwStatSummary>(name, parent);
}

void VdwStatSummary::setTitle(const std::string& title) {
  title_ = title;
  hasTitle_ = true;
}

// An unset end of the range comes from the quartile boundaries, and the outer boundaries widen
// to the range.
void VdwStatSummary::setStatistics(const ColumnStatistics& statistics) {
  stats_ = statistics;
  stats_.reconcileRange();
  for (const auto& bucket : stats_.buckets) largest_ = std::max(largest_, bucket.second);
  fitToBuckets();
}

void VdwStatSummary::addCategoricalBucket(const std::string& name, double count) {
  stats_.buckets.emplace_back(name, count);
  largest_ = std::max(largest_, count);
  fitToBuckets();
}

// Hidden until its owner has filled it again and shows it.
void VdwStatSummary::resetCategoricalBuckets() {
  stats_.buckets.clear();
  pointed_.reset();
  whole_.clear();
  hide();
}

void VdwStatSummary::fitToBuckets() {
  if (initialised_ || stats_.buckets.empty() || !baseWidget()) return;
  auto height = static_cast<Dimension>(statlayout::bucketsHeight(stats_.buckets.size()));
  qw::set(baseWidget(), {{XmNheight, height}});
}

void VdwStatSummary::redraw() { draw(); }

void VdwStatSummary::init() {
  Widget w = baseWidget();
  Display* display = XtDisplay(w);
  Shared& s = shared();
  if (!s.context) {
    s.display = display;
    XVisualInfo* visual = qw::get<XVisualInfo*>(w, GLwNvisualInfo);
    s.context = glXCreateContext(display, visual, nullptr, True);
  }
  GLwDrawingAreaMakeCurrent(w, s.context);
  if (!s.titleFont) {
    s.titleFont = makeFont(display, "7x13", s.titleMetrics);
    s.smallFont = makeFont(display, "6x12", s.smallMetrics);
    s.background = parse(display, "gray80");
    s.text = parse(display, "black");
    s.green = parse(display, "green3");
    s.darkGreen = {std::min(s.green.r, 0.2f), std::min(s.green.g, 0.2f), std::min(s.green.b, 0.2f)};
    s.grey = parse(display, "gray40");
    s.blue = parse(display, "blue");
    s.redText = readable(s.red, s.background);
  }
  initialised_ = true;
}

void VdwStatSummary::draw() {
  Widget w = baseWidget();
  if (!initialised_ || !w || !XtIsRealized(w)) return;
  Shared& s = shared();
  GLwDrawingAreaMakeCurrent(w, s.context);
  Frame f{static_cast<float>(qw::get<Dimension>(w, XmNwidth)),
          static_cast<float>(qw::get<Dimension>(w, XmNheight))};
  glViewport(0, 0, static_cast<GLsizei>(f.width), static_cast<GLsizei>(f.height));
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, f.width, 0, f.height, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDrawBuffer(GL_BACK);
  glClearColor(s.background.r, s.background.g, s.background.b, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (hasTitle_) {
    color(s.text);
    text(s.titleFont, s.titleMetrics, statlayout::drawnText(title_), 2, f.height - 14);
    left_.clear();
    right_.clear();
    if (stats_.buckets.empty() && (!stats_.minimum || !stats_.maximum)) {
      color(s.blue);
      text(s.titleFont, s.titleMetrics, "No statistics available", 20, f.height - 40);
    } else {
      if (!stats_.buckets.empty()) {
        drawBuckets(f);
      } else {
        color(s.text);
        drawText(f, "Values", f.boxLeft() - 5, f.plotTop() + 10);
        bool box = stats_.quartiles && (*stats_.quartiles)[0] != (*stats_.quartiles)[4];
        if (box)
          drawQuartileBox(f);
        else
          drawRangeBox(f);
      }
      if (stats_.mean && stats_.minimum && stats_.maximum) drawMean(f);
      color(s.text);
      float y = 2;
      if (stats_.distinct) {
        smallText(fmt::format("{:.0f} distinct values", *stats_.distinct), 5, y);
        y = 14;
      }
      if (stats_.known) {
        std::string line =
            stats_.nulls && *stats_.nulls > 0
                ? fmt::format("{:.0f} known values, {:.0f} nulls", *stats_.known, *stats_.nulls)
                : fmt::format("{:.0f} total values", *stats_.known);
        smallText(line, 5, y);
      }
    }
  }
  glFlush();
  GLwDrawingAreaSwapBuffers(w);
}

void VdwStatSummary::drawRangeBox(const Frame& f) {
  if (!stats_.minimum || !stats_.maximum) return;
  Shared& s = shared();
  double minimum = *stats_.minimum, maximum = *stats_.maximum;
  color(s.grey);
  rect(f.boxLeft(), f.plotBottom(), f.boxRight(), f.plotTop());
  std::array<double, 5> levels = statlayout::rangeLevels(minimum, maximum);
  std::array<float, 2> names{f.plotBottom(), f.plotTop()};  // "min" and "max"
  if (std::optional<float> mean = meanLine(f, stats_))
    statlayout::avoidLine(names, 3, *mean, f.plotBottom(), s.smallMetrics);
  for (int i = 0; i < 5; ++i) {
    float y = f.plotBottom() + static_cast<float>(i) * f.plotHeight() / 4;
    color(s.text);
    line(f.boxLeft() - 0.3f * kBoxWidth, y, f.boxLeft(), y);
    left_.push_back(drawText(f, numberText(levels[static_cast<std::size_t>(i)]),
                             f.boxLeft() - 0.3f * kBoxWidth, y));
    if (maximum != minimum && (i == 0 || i == 4))
      right_.push_back(drawTickLine(f, i == 0 ? "min" : "max", s.text,
                                    f.boxRight() + 0.3f * kBoxWidth, y, names[i == 0 ? 0 : 1]));
    else
      line(f.boxRight(), y, f.boxRight() + 0.3f * kBoxWidth, y);
  }
}

void VdwStatSummary::drawQuartileBox(const Frame& f) {
  Shared& s = shared();
  const std::array<double, 5>& q = *stats_.quartiles;
  double minimum = stats_.minimum.value_or(q[0]), maximum = stats_.maximum.value_or(q[4]);
  std::array<float, 5> y = statlayout::boundaryY(f, q, minimum, maximum);
  std::array<float, 5> at = statlayout::labelY(y);
  if (std::optional<float> mean = meanLine(f, stats_))
    statlayout::avoidLine(at, 2, *mean, f.plotBottom(), s.smallMetrics);
  std::array<bool, 5> shown = statlayout::valueLabels(q);
  static constexpr const char* kNames[] = {"min", "25%", "median", "75%", "max"};
  Rgb step{(s.green.r - s.darkGreen.r) / 3, (s.green.g - s.darkGreen.g) / 3,
           (s.green.b - s.darkGreen.b) / 3};
  std::array<Rgb, 5> bands{
      s.darkGreen, s.darkGreen,
      Rgb{s.darkGreen.r + step.r, s.darkGreen.g + step.g, s.darkGreen.b + step.b},
      Rgb{s.darkGreen.r + 2 * step.r, s.darkGreen.g + 2 * step.g, s.darkGreen.b + 2 * step.b},
      s.green};
  float left = f.boxLeft() - 0.3f * kBoxWidth, right = f.boxRight() + 0.3f * kBoxWidth;
  for (std::size_t k = 0; k < 5; ++k) {
    color(s.darkGreen);
    if (shown[k]) {
      line(f.boxLeft(), y[k], left, at[k]);
      left_.push_back(drawText(f, numberText(q[k]), left, at[k]));
    }
    line(f.boxRight(), y[k], right, at[k]);
    right_.push_back(drawText(f, kNames[k], right, at[k]));
  }
  for (std::size_t k = 0; k < 4; ++k) {
    color(bands[k + 1]);
    rect(f.boxLeft(), y[k], f.boxRight(), y[k + 1]);
  }
}

void VdwStatSummary::drawMean(const Frame& f) {
  Shared& s = shared();
  double minimum = *stats_.minimum, maximum = *stats_.maximum, mean = *stats_.mean;
  float y = statlayout::valueY(f, mean, minimum, maximum);
  color(s.red);
  rect(f.centre() - 0.2f * kBoxWidth, y - 0.1f * kBoxWidth, f.centre() + 0.2f * kBoxWidth,
       y + 0.1f * kBoxWidth);
  std::string label = numberText(mean);
  if (stats_.deviation) label += "+-" + numberText(*stats_.deviation);
  line(f.boxRight(), y, f.boxRight() + 3.6f * kBoxWidth, y);
  // Clear of the value labels, which may sit at the mean's height (a median near the mean).
  statlayout::Placed placed =
      statlayout::placeText(f, label, f.boxLeft() - 3.6f * kBoxWidth, y, s.smallMetrics);
  placed.y = statlayout::clearOf(f, placed, left_, s.smallMetrics);
  // Pure red on the grey reads by 2.5 to 1 only: its texts are drawn darker (base/Ink.h), its
  // marks as they are.
  color(s.redText);
  drawPlaced(placed);
  left_.push_back(std::move(placed));
  right_.push_back(drawText(f, "mean", f.boxRight() + 3.6f * kBoxWidth, y));
  color(s.red);
  if (stats_.deviation && *stats_.deviation != 0 && maximum != minimum) {
    float low =
        std::max(f.plotBottom(), statlayout::valueY(f, mean - *stats_.deviation, minimum, maximum));
    float high =
        std::min(f.plotTop(), statlayout::valueY(f, mean + *stats_.deviation, minimum, maximum));
    rect(f.centre() - 0.1f * kBoxWidth, low, f.centre() + 0.1f * kBoxWidth, high);
  }
}

void VdwStatSummary::drawBuckets(const Frame& f) {
  Shared& s = shared();
  float limit = statlayout::barLimit(f, stats_.buckets);
  color(s.text);
  drawText(f, "Category", f.boxLeft() - 5, f.plotTop() + 10);
  drawText(f, "Total Values", f.boxLeft() + 5, f.plotTop() + 10);
  for (std::size_t i = 0; i < stats_.buckets.size(); ++i) {
    const auto& [name, count] = stats_.buckets[i];
    float top = f.plotTop() - statlayout::kRowHeight * static_cast<float>(i);
    float bottom = top - statlayout::kRowHeight;
    float length = statlayout::barLength(f, count, largest_, limit);
    color(name == "?" ? s.grey : s.blue);
    rect(f.boxLeft(), bottom, f.boxLeft() + length, top);
    color(s.text);
    float middle = (top + bottom) / 2;
    // Fitted as drawn, one byte a character; the name itself stays as given ("?" is only the
    // nulls' category, not a character the fonts lack).
    const std::string drawn = statlayout::drawnText(name);
    left_.push_back(drawText(f, statlayout::fitName(drawn, statlayout::nameRoom(f), s.smallMetrics),
                             f.boxLeft(), middle - 2));
    drawText(f, numberText(count), f.boxLeft() + length, middle - 2);
  }
  if (!pointed_ || *pointed_ >= stats_.buckets.size()) return;
  // The name under the pointer, whole, on a white ground over its row and what lies right of
  // it; a name wider than the view goes on to further lines below.
  const statlayout::FontMetrics& font = s.smallMetrics;
  const float room = f.width - 2 * statlayout::kEdge - 4;
  const std::vector<std::string> lines =
      statlayout::wholeLines(statlayout::drawnText(stats_.buckets[*pointed_].first), room, font);
  float widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, font.width(l));
  const float top = f.plotTop() - statlayout::kRowHeight * static_cast<float>(*pointed_);
  const float bottom = top - statlayout::kRowHeight * static_cast<float>(lines.size());
  color({1, 1, 1});
  rect(statlayout::kEdge, bottom, statlayout::kEdge + widest + 4, top);
  color(s.text);
  for (std::size_t k = 0; k < lines.size(); ++k)
    smallText(
        lines[k], statlayout::kEdge + 2,
        top - statlayout::kRowHeight * static_cast<float>(k) - statlayout::kRowHeight / 2 - 2 - 3);
}

const statlayout::FontMetrics& VdwStatSummary::labelFont() { return shared().smallMetrics; }

VdwBuilderInterface VdwStatSummary::RegisterVdwStatSummaryInterface() { return {}; }
