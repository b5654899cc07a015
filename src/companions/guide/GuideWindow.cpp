// The image layer first: X defines names (None, Status) that its enumerations use.
#include "platform/pictora/Formats.h"
// clang-format off
#include "companions/guide/GuideWindow.h"
// clang-format on

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/Files.h"
#include "platform/qwframe/Xt.h"

// clang-format off
#include <X11/keysym.h>
#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/ScrollBar.h>
// clang-format on

namespace guide {

namespace {

constexpr int kMargin = 18;     // around the text of the page
constexpr int kIndent = 22;     // per depth of a list item
constexpr int kCodePad = 6;     // inside the box of a code block
constexpr int kWheelStep = 60;  // pixels per wheel click or arrow key
constexpr int kContentsWidth = 240;

// What the reader takes in and what X can draw. A guide is a text of some ten kilobytes and
// its pictures are screenshots: the bounds leave room for far more and keep out what is not a
// guide. X draws at 16-bit coordinates and refuses a request past its length, so a word, a
// list's depth and a picture's height are bounded too.
constexpr std::size_t kGuideLimit = std::size_t{1} << 20;     // bytes of the guide read
constexpr std::size_t kPictureLimit = std::size_t{32} << 20;  // bytes of a picture file
constexpr long long kMostPixels = 4096LL * 4096;              // pixels of a picture
constexpr long long kAllPixels = 2 * kMostPixels;             // pixels of all pictures held
constexpr std::size_t kLongestWord = 1000;                    // bytes of one word or code line
constexpr int kDeepest = 10;                                  // depth of a list item shown
constexpr int kTallest = 4000;                                // pixels of a picture shown

struct Face {
  const char* tag;
  const char* font;
  const char* style;
  int size;
};
constexpr Face kFaces[] = {
    {"body", "DejaVu Sans", "Book", 10},     {"strong", "DejaVu Sans", "Bold", 10},
    {"code", "DejaVu Sans Mono", "Book", 9}, {"h1", "DejaVu Sans", "Bold", 17},
    {"h2", "DejaVu Sans", "Bold", 14},       {"h3", "DejaVu Sans", "Bold", 11},
};

/// The guide's faces, made once for the process and kept: a table that the toolkit releases
/// leaves its renditions' handles behind.
XmRenderTable fontsFor(Widget w) {
  static XmRenderTable kept = nullptr;
  if (kept) return kept;
  std::vector<XmRendition> renditions;
  for (const Face& f : kFaces) {
    Arg args[4];
    XtSetArg(args[0], XmNfontType, XmFONT_IS_XFT);
    XtSetArg(args[1], XmNfontName, const_cast<char*>(f.font));
    XtSetArg(args[2], XmNfontStyle, const_cast<char*>(f.style));
    XtSetArg(args[3], XmNfontSize, f.size);
    renditions.push_back(XmRenditionCreate(w, const_cast<char*>(f.tag), args, 4));
  }
  kept = XmRenderTableAddRenditions(nullptr, renditions.data(),
                                    static_cast<Cardinal>(renditions.size()), XmMERGE_REPLACE);
  for (XmRendition r : renditions) XmRenditionFree(r);
  return kept;
}

XmString make(const std::string& text, const char* tag) {
  return XmStringGenerate(const_cast<char*>(text.c_str()),
                          const_cast<char*>(XmFONTLIST_DEFAULT_TAG), XmCHARSET_TEXT,
                          const_cast<char*>(tag));
}

Pixel colour(Widget w, const char* name) {
  XColor c, exact;
  if (XAllocNamedColor(XtDisplay(w), DefaultColormapOfScreen(XtScreen(w)), name, &c, &exact))
    return c.pixel;
  return BlackPixelOfScreen(XtScreen(w));
}

/// The picture as 8-bit RGB, whatever its type and colour model.
base::Result<qw::RgbImage> toRgb(const pictora::Image& in) {
  const pictora::Image* img = &in;
  pictora::Image converted;
  using pictora::ColorModel;
  const ColorModel m = in.info.model;
  if (m != ColorModel::Luminance && m != ColorModel::LuminanceAlpha && m != ColorModel::Rgb &&
      m != ColorModel::Rgba) {
    auto c = pictora::convertModel(in, ColorModel::Rgb, 1);
    if (!c) return c.error();
    converted = std::move(*c);
    img = &converted;
  }
  const pictora::Dims& s = img->info.size;
  const bool colourful = img->info.model == ColorModel::Rgb || img->info.model == ColorModel::Rgba;
  double lo = img->info.scaleMin, hi = img->info.scaleMax;
  if (hi <= lo) hi = lo + 1;
  qw::RgbImage out{s.x, s.y, {}};
  out.rgb.resize(std::size_t(s.x) * std::size_t(s.y) * 3);
  std::size_t k = 0;
  for (int y = 0; y < s.y; ++y)
    for (int x = 0; x < s.x; ++x) {
      const std::size_t at = img->offset(x, y, 0, 0);
      for (int c = 0; c < 3; ++c) {
        const double v = img->get(colourful ? at + std::size_t(c) : at);
        out.rgb[k++] = std::uint8_t(std::clamp((v - lo) * 255.0 / (hi - lo), 0.0, 255.0) + 0.5);
      }
    }
  return out;
}

/// `in` shrunk to `width` x `height` by averaging the pixels that each new pixel covers.
qw::RgbImage shrink(const qw::RgbImage& in, int width, int height) {
  if (width >= in.width && height >= in.height) return in;
  qw::RgbImage out{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  const auto scaled = [](int at, int from, int to) { return int(std::int64_t(at) * from / to); };
  for (int y = 0; y < height; ++y) {
    const int y0 = scaled(y, in.height, height);
    const int y1 = std::max(y0 + 1, scaled(y + 1, in.height, height));
    for (int x = 0; x < width; ++x) {
      const int x0 = scaled(x, in.width, width);
      const int x1 = std::max(x0 + 1, scaled(x + 1, in.width, width));
      std::uint64_t sum[3] = {0, 0, 0};
      for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx)
          for (int c = 0; c < 3; ++c) sum[c] += in.pixel(xx, yy)[c];
      const std::uint64_t n = std::uint64_t(y1 - y0) * std::uint64_t(x1 - x0);
      for (int c = 0; c < 3; ++c)
        out.rgb[(std::size_t(y) * width + x) * 3 + c] = std::uint8_t(sum[c] / n);
    }
  }
  return out;
}

/// Why a file could not be opened, in the words the reader uses.
std::string reasonOf(const base::Error& error) {
  if (error.code == EISDIR) return "it is a folder";
  if (error.code == 0) return "it is not a file";
  return base::errnoText(error.code);
}

/// At most `most` bytes of the regular file `fd` (one more tells whether there is more).
base::Result<std::string> readSome(int fd, std::size_t most) {
  std::string data;
  char chunk[1 << 16];
  while (data.size() <= most) {
    const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, most + 1 - data.size()));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return base::failCode(errno, base::errnoText());
    }
    data.append(chunk, std::size_t(n));
  }
  return data;
}

/// The number with a comma between each three digits.
std::string grouped(unsigned long long n) {
  std::string digits = std::to_string(n);
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), ",");
  return digits;
}

/// `text` cut to at most `most` bytes (at a character's start), with what was left out said.
std::string cutToLongest(std::string_view text, std::size_t most = kLongestWord) {
  if (text.size() <= most) return std::string(text);
  std::size_t end = most;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  std::size_t left = 0;
  for (std::size_t i = end; i < text.size(); ++i)
    left += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
  return std::string(text.substr(0, end)) + "... (" + grouped(left) + " more characters left out)";
}

/// `text` with each word of more than kLongestWord bytes cut there, and what was left out said.
std::string cutLongWords(const std::string& text) {
  if (text.size() <= kLongestWord) return text;
  std::string out;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = std::min(text.find(' ', at), text.size());
    out += cutToLongest(std::string_view(text).substr(at, end - at));
    if (end < text.size()) out += ' ';
    at = end + 1;
  }
  return out;
}

/// A code block's `text` with each line of more than kLongestWord bytes cut there; `cut` tells
/// whether one was.
std::string cutLongLines(const std::string& text, bool& cut) {
  if (text.size() <= kLongestWord) return text;
  std::string out;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    std::size_t keep = end - at;
    if (keep > kLongestWord) {
      keep = kLongestWord;
      while (keep > 0 && (static_cast<unsigned char>(text[at + keep]) & 0xC0) == 0x80) --keep;
      cut = true;
    }
    out.append(text, at, keep);
    if (keep < end - at) out += "...";
    if (end < text.size()) out += '\n';
    at = end + 1;
  }
  return out;
}

/// The size a picture is shown at: no wider than `width`, no taller than kTallest, its sides
/// in proportion, each at least one pixel.
std::pair<int, int> shownSize(const qw::RgbImage& image, int width) {
  if (image.width <= 0 || image.height <= 0) return {1, 1};
  double scale = std::min(1.0, double(std::max(1, width)) / image.width);
  scale = std::min(scale, double(kTallest) / image.height);
  return {std::max(1, int(image.width * scale)), std::max(1, int(image.height * scale))};
}

/// The file of the picture `name` of the guide in `folder`, its links followed; only a file
/// inside that folder is a picture of the guide.
base::Result<std::filesystem::path> picturePath(const std::filesystem::path& folder,
                                                const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path base = fs::weakly_canonical(folder.empty() ? fs::path(".") : folder, error);
  const fs::path path = error ? fs::path() : fs::weakly_canonical(base / name, error);
  const auto [inBase, inPath] = std::mismatch(base.begin(), base.end(), path.begin(), path.end());
  if (error || name.empty() || inBase != base.end() || inPath == path.end())
    return base::fail("it is not a file beside the guide");
  return path;
}

/// The picture in `path`: a regular file of at most kPictureLimit bytes and kMostPixels pixels,
/// and of no more than the `left` pixels that the pictures read before leave, which it takes.
base::Result<qw::RgbImage> readPicture(const std::filesystem::path& path, long long& left) {
  base::Result<base::UniqueFd> fd = base::openRegularFile(path.string());
  if (!fd) return base::fail(reasonOf(fd.error()));
  base::Result<std::string> bytes = readSome(fd->get(), kPictureLimit);
  if (!bytes) return base::fail(bytes.message());
  if (bytes->size() > kPictureLimit)
    return base::fail("its file holds more than ", grouped(kPictureLimit >> 20), " MB");
  auto opened = pictora::ImageFile::fromBytes(std::move(*bytes));
  if (!opened) return opened.error();
  const pictora::Dims& size = opened->info().size;
  const long long pixels = (long long)size.x * size.y * std::max(1, size.z);
  if (pixels > kMostPixels)
    return base::fail("at ", grouped(unsigned(size.x)), " x ", grouped(unsigned(size.y)),
                      " pixels it is larger than the reader shows (",
                      grouped(static_cast<unsigned long long>(kMostPixels)), " pixels)");
  if (pixels > left)
    return base::fail("the guide's pictures before it take the ",
                      grouped(static_cast<unsigned long long>(kAllPixels)),
                      " pixels that the reader holds");
  auto image = opened->read();
  if (!image) return image.error();
  left -= pixels;
  return toRgb(*image);
}

int shiftOf(unsigned long mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

}  // namespace

GuideWindow::GuideWindow(const std::string& file) : QwSimpleWindow("veldrunGuide") {
  // Only a regular file is read, opened without waiting (a FIFO, a device), and only its first
  // kGuideLimit bytes.
  std::string reason, text;
  bool read = false;
  if (base::Result<base::UniqueFd> fd = base::openRegularFile(file); !fd) {
    reason = reasonOf(fd.error());
  } else if (base::Result<std::string> some = readSome(fd->get(), kGuideLimit); !some) {
    reason = some.message();
  } else {
    text = std::move(*some);
    read = true;
    if (text.size() > kGuideLimit) {
      struct stat st {};
      const unsigned long long size = ::fstat(fd->get(), &st) == 0 ? st.st_size : text.size();
      text.resize(kGuideLimit);
      if (std::size_t end = text.rfind('\n'); end != std::string::npos) text.resize(end + 1);
      notes_.push_back("Only the first " + grouped(kGuideLimit >> 20) +
                       " MB of the guide is shown: its file holds " + grouped(size) + " bytes.");
    }
    // A text is drawn up to its first NUL, which would hide the rest of its line, the note of
    // a cut word among it.
    std::replace(text.begin(), text.end(), '\0', ' ');
  }
  if (!read) {
    problem_ = "The user guide \"" + file + "\" cannot be read: " + reason + ".";
    blocks_ = {{BlockKind::heading, 1, {}, {{"User Guide", Style::plain}}, {}, {}},
               {BlockKind::paragraph, 0, {}, {{*problem_, Style::plain}}, {}, {}}};
  } else {
    blocks_ = parseGuide(text);
  }
  bool deep = false;
  for (Block& b : blocks_)
    if (b.kind == BlockKind::item && b.level >= kDeepest) b.level = kDeepest - 1, deep = true;
  bool longCode = false;
  for (Block& b : blocks_)
    if (b.kind == BlockKind::code) b.text = cutLongLines(b.text, longCode);
  if (longCode)
    notes_.push_back("Code lines longer than " + grouped(kLongestWord) +
                     " characters are cut there.");
  if (deep)
    notes_.push_back("List items nested deeper than " + std::to_string(kDeepest) +
                     " levels are shown at the " + std::to_string(kDeepest) + "th.");
  // What was left out is said at the top of the page, under the guide's title.
  const std::size_t noteAt = !blocks_.empty() && blocks_[0].kind == BlockKind::heading ? 1 : 0;
  for (std::size_t n = 0; n < notes_.size(); ++n)
    blocks_.insert(blocks_.begin() + std::ptrdiff_t(noteAt + n),
                   Block{BlockKind::paragraph, 0, {}, {{notes_[n], Style::bold}}, {}, {}});

  // Each file is read once, however often the guide shows it, and all the pictures together
  // hold at most kAllPixels: a guide of a megabyte can name a picture some fifty thousand times.
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::map<std::filesystem::path, std::shared_ptr<Picture>> byFile;
  long long pixelsLeft = kAllPixels;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].kind != BlockKind::picture) continue;
    const std::string& name = blocks_[i].file;
    base::Result<std::filesystem::path> path = picturePath(folder, name);
    std::shared_ptr<Picture>& p = path ? byFile[*path] : pictures_[i];
    if (!p) {
      p = std::make_shared<Picture>();
      base::Result<qw::RgbImage> rgb =
          path ? readPicture(*path, pixelsLeft) : base::Result<qw::RgbImage>(path.error());
      if (rgb)
        p->image = std::move(*rgb);
      else
        p->problem = rgb.message();
    }
    pictures_[i] = p;
  }

  form_ = qw::make(xmFormWidgetClass, "guideForm", workArea(), {}, false);
  contents_ = qw::make(XmCreateScrolledList, "contents", form_,
                       {{XmNselectionPolicy, XmBROWSE_SELECT}, {XmNvisibleItemCount, 20}});
  qw::set(XtParent(contents_), {{XmNtopAttachment, XmATTACH_FORM},
                                {XmNbottomAttachment, XmATTACH_FORM},
                                {XmNleftAttachment, XmATTACH_FORM},
                                {XmNwidth, Dimension(kContentsWidth)}});
  bar_ = qw::make(xmScrollBarWidgetClass, "pageScrollBar", form_,
                  {{XmNorientation, XmVERTICAL},
                   {XmNtopAttachment, XmATTACH_FORM},
                   {XmNbottomAttachment, XmATTACH_FORM},
                   {XmNrightAttachment, XmATTACH_FORM}});
  page_ = qw::make(xmDrawingAreaWidgetClass, "page", form_,
                   {{XmNtopAttachment, XmATTACH_FORM},
                    {XmNbottomAttachment, XmATTACH_FORM},
                    {XmNleftAttachment, XmATTACH_WIDGET},
                    {XmNleftWidget, XtParent(contents_)},
                    {XmNleftOffset, 4},
                    {XmNrightAttachment, XmATTACH_WIDGET},
                    {XmNrightWidget, bar_},
                    {XmNwidth, Dimension(720)},
                    {XmNheight, Dimension(660)},
                    {XmNtraversalOn, true}});
  paper_ = colour(page_, "white");
  ink_ = colour(page_, "#202020");
  shade_ = colour(page_, "#f0f0f0");
  rule_ = colour(page_, "#c4c4c4");
  qw::set(page_, {{XmNbackground, paper_}});
  fonts_ = fontsFor(page_);
  gc_ = XCreateGC(XtDisplay(page_), RootWindowOfScreen(XtScreen(page_)), 0, nullptr);

  std::string title = "User Guide";
  for (const Block& b : blocks_) {
    if (b.kind != BlockKind::heading) continue;
    const std::string heading = cutToLongest(plainText(b.spans), 200);
    if (title == "User Guide" && b.level == 1) title = heading;
    XmString item = make(std::string(std::size_t(std::max(0, b.level - 1)) * 3, ' ') + heading,
                         b.level == 1 ? "bold" : "ui");
    XmListAddItemUnselected(contents_, item, 0);
    XmStringFree(item);
  }
  setTitle(title);

  auto picked = [this](XtPointer data) {
    const auto* cb = static_cast<XmListCallbackStruct*>(data);
    if (cb->item_position > 0) showHeading(std::size_t(cb->item_position - 1));
  };
  qw::on(contents_, XmNbrowseSelectionCallback, picked);
  qw::on(contents_, XmNdefaultActionCallback, picked);
  qw::on(page_, XmNexposeCallback, [this](XtPointer) { paint(); });
  qw::on(page_, XmNresizeCallback, [this](XtPointer) {
    layout(qw::get<Dimension>(page_, XmNwidth));
    scrollTo(top_);
  });
  qw::on(page_, XmNinputCallback, [this](XtPointer data) {
    const XEvent* e = static_cast<XmDrawingAreaCallbackStruct*>(data)->event;
    const int view = qw::get<Dimension>(page_, XmNheight);
    if (e->type == ButtonPress) {
      XmProcessTraversal(page_, XmTRAVERSE_CURRENT);
      if (e->xbutton.button == Button4) scrollTo(top_ - kWheelStep);
      if (e->xbutton.button == Button5) scrollTo(top_ + kWheelStep);
    } else if (e->type == KeyPress) {
      KeySym key = XLookupKeysym(const_cast<XKeyEvent*>(&e->xkey), 0);
      if (key == XK_Up) scrollTo(top_ - kWheelStep);
      if (key == XK_Down) scrollTo(top_ + kWheelStep);
      if (key == XK_Prior) scrollTo(top_ - view + kWheelStep);
      if (key == XK_Next || key == XK_space) scrollTo(top_ + view - kWheelStep);
      if (key == XK_Home) scrollTo(0);
      if (key == XK_End) scrollTo(height_);
    }
  });
  auto moved = [this](XtPointer data) {
    top_ = static_cast<XmScrollBarCallbackStruct*>(data)->value;
    paint();
  };
  qw::on(bar_, XmNvalueChangedCallback, moved);
  qw::on(bar_, XmNdragCallback, moved);
  XtManageChild(contents_);
  addView(form_);
  qw::set(shell(), {{XmNwidth, Dimension(980)},
                    {XmNheight, Dimension(700)},
                    {XmNminWidth, 640},
                    {XmNminHeight, 360}});
  layout(qw::get<Dimension>(page_, XmNwidth));
  updateScrollBar();
}

GuideWindow::~GuideWindow() {
  if (page_) {
    Display* d = XtDisplay(page_);
    for (auto& [index, p] : pictures_)
      if (p->pixmap) XFreePixmap(d, std::exchange(p->pixmap, 0));
    if (gc_) XFreeGC(d, gc_);
  }
}

const char* GuideWindow::tagOf(Style style, int level) const {
  if (level == 1) return "h1";
  if (level == 2) return "h2";
  if (level >= 3) return "h3";
  return style == Style::bold ? "strong" : style == Style::code ? "code" : "body";
}

int GuideWindow::textWidth(const std::string& text, Style style, int level) {
  const char* tag = tagOf(style, level);
  auto [at, fresh] = widths_.try_emplace({tag, text}, 0);
  if (fresh) {
    XmString s = make(text, tag);
    at->second = XmStringWidth(fonts_, s);
    XmStringFree(s);
  }
  return at->second;
}

std::size_t GuideWindow::widestFit(const std::string& word, Style style, int level, int width) {
  // The longest beginning, cut where a character starts, no wider than `width`; at least one
  // character.
  auto start = [&](std::size_t n) {
    while (n > 0 && n < word.size() && (static_cast<unsigned char>(word[n]) & 0xC0) == 0x80) --n;
    return n;
  };
  std::size_t lo = 1, hi = word.size();
  while (lo < word.size() && (static_cast<unsigned char>(word[lo]) & 0xC0) == 0x80) ++lo;
  while (lo < hi) {
    const std::size_t mid = start(lo + (hi - lo + 1) / 2);
    if (mid <= lo) break;
    if (textWidth(word.substr(0, mid), style, level) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return lo;
}

int GuideWindow::lineHeight(Style style, int level) {
  const char* tag = tagOf(style, level);
  auto [at, fresh] = heights_.try_emplace(tag, 0);
  if (fresh) {
    XmString s = make("Ag", tag);
    at->second = XmStringHeight(fonts_, s);
    XmStringFree(s);
  }
  return at->second;
}

void GuideWindow::wrap(const std::vector<Span>& spans, int level, int left, int right, int& y) {
  // Words keep the spaces that follow them; a line breaks before a word that would pass `right`.
  int x = left;
  int height = 0;
  for (const Span& s : spans) height = std::max(height, lineHeight(s.style, level));
  bool lineStarted = false;
  for (const Span& span : spans) {
    // Each face has its own space: code is drawn with the wider one of its fixed font.
    const int space = textWidth(" ", span.style, level);
    std::size_t at = 0;
    const std::string t = cutLongWords(span.text);
    while (at < t.size()) {
      const bool blank = t[at] == ' ';
      std::size_t end = at;
      while (end < t.size() && (t[end] == ' ') == blank) ++end;
      if (blank) {
        if (lineStarted) x += space * int(end - at);
        at = end;
        continue;
      }
      std::string word = t.substr(at, end - at);
      int w = textWidth(word, span.style, level);
      if (lineStarted && x + w > right) {
        y += height + 2;
        x = left;
      }
      // A word wider than the line is broken where the line ends, the rest on the lines after.
      while (w > right - left && word.size() > 1) {
        const std::size_t fit = widestFit(word, span.style, level, right - left);
        if (fit >= word.size()) break;
        runs_.push_back({x, y, word.substr(0, fit), span.style, level});
        word.erase(0, fit);
        w = textWidth(word, span.style, level);
        y += height + 2;
        x = left;
      }
      // A run continues the previous one when they share a style and a line.
      if (!runs_.empty() && lineStarted && runs_.back().y == y &&
          runs_.back().style == span.style && runs_.back().level == level &&
          x == runs_.back().x + textWidth(runs_.back().text, span.style, level) + space)
        runs_.back().text += " " + word;
      else
        runs_.push_back({x, y, word, span.style, level});
      x += w;
      lineStarted = true;
      at = end;
    }
  }
  if (lineStarted) y += height + 2;
}

void GuideWindow::layout(int width) {
  if (width == laidOutWidth_) return;
  laidOutWidth_ = width;
  runs_.clear();
  boxes_.clear();
  placed_.clear();
  headingTops_.clear();
  const int left = kMargin, right = std::max(left + 120, width - kMargin);
  const int body = lineHeight(Style::plain, 0);
  int y = kMargin;
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    const Block& b = blocks_[i];
    switch (b.kind) {
      case BlockKind::heading: {
        if (i > 0) y += b.level == 1 ? 22 : b.level == 2 ? 16 : 10;
        headingTops_.push_back(i == 0 ? 0 : y - 8);
        wrap(b.spans, std::min(b.level, 3), left, right, y);
        if (b.level <= 2) {
          boxes_.push_back({left, y + 1, right - left, -1});  // a rule under the heading
          y += 4;
        }
        y += 4;
        break;
      }
      case BlockKind::paragraph:
        wrap(b.spans, 0, left, right, y);
        y += body / 2;
        break;
      case BlockKind::item: {
        const int indent = left + kIndent * (b.level + 1);
        const std::string marker = cutToLongest(b.marker, 12);
        runs_.push_back(
            {indent - textWidth(marker + " ", Style::plain, 0), y, marker, Style::plain, 0});
        wrap(b.spans, 0, indent, right, y);
        y += 2;
        if (i + 1 >= blocks_.size() || blocks_[i + 1].kind != BlockKind::item) y += body / 2;
        break;
      }
      case BlockKind::code: {
        const int line = lineHeight(Style::code, 0);
        int lines = 1;
        for (char c : b.text) lines += c == '\n';
        boxes_.push_back({left, y, right - left, lines * line + 2 * kCodePad});
        int at = y + kCodePad;
        std::size_t from = 0;
        while (from <= b.text.size()) {
          std::size_t end = b.text.find('\n', from);
          if (end == std::string::npos) end = b.text.size();
          if (end > from)
            runs_.push_back({left + kCodePad, at, b.text.substr(from, end - from), Style::code, 0});
          at += line;
          from = end + 1;
        }
        y += lines * line + 2 * kCodePad + body / 2;
        break;
      }
      case BlockKind::picture: {
        const Picture& p = *pictures_[i];
        if (p.problem) {
          wrap({{"The picture \"" + b.file + "\" cannot be shown: " + *p.problem + ".",
                 Style::plain}},
               0, left, right, y);
          y += body / 2;
          break;
        }
        const auto [w, h] = shownSize(p.image, right - left - 2);
        // Shrunk to the page's width a picture shows what it holds; shrunk further to the
        // height the reader draws, it may not, which is said above it.
        if (double(p.image.height) * std::min(1.0, double(right - left - 2) / p.image.width) >
            kTallest) {
          wrap({{"The picture \"" + b.file + "\" is shown shrunk to " + grouped(unsigned(w)) +
                     " x " + grouped(unsigned(h)) + " pixels: at " +
                     grouped(unsigned(p.image.width)) + " x " + grouped(unsigned(p.image.height)) +
                     " it is taller than the reader shows (" + grouped(kTallest) + " pixels).",
                 Style::plain}},
               0, left, right, y);
          y += 4;
        }
        placed_.push_back({i, left + 1, y + 1, w, h});
        y += h + 2;
        y += body;
        break;
      }
    }
  }
  height_ = y + kMargin;
  updateScrollBar();
}

Pixmap GuideWindow::pixmapOf(Picture& p, int width, int height) {
  if (p.pixmap && p.shownWidth == width) return p.pixmap;
  Display* d = XtDisplay(page_);
  if (p.pixmap) XFreePixmap(d, p.pixmap);
  const qw::RgbImage shown = shrink(p.image, width, height);
  Visual* visual = DefaultVisualOfScreen(XtScreen(page_));
  const int depth = DefaultDepthOfScreen(XtScreen(page_));
  XImage* xi = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(shown.width),
                            unsigned(shown.height), 32, 0);
  std::vector<char> data(std::size_t(xi->bytes_per_line) * std::size_t(shown.height));
  xi->data = data.data();
  const int rs = shiftOf(visual->red_mask), gs = shiftOf(visual->green_mask),
            bs = shiftOf(visual->blue_mask);
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      const std::uint8_t* px = shown.pixel(x, y);
      XPutPixel(xi, x, y,
                (static_cast<unsigned long>(px[0]) << rs) |
                    (static_cast<unsigned long>(px[1]) << gs) |
                    (static_cast<unsigned long>(px[2]) << bs));
    }
  p.pixmap = XCreatePixmap(d, RootWindowOfScreen(XtScreen(page_)), unsigned(shown.width),
                           unsigned(shown.height), unsigned(depth));
  XPutImage(d, p.pixmap, gc_, xi, 0, 0, 0, 0, unsigned(shown.width), unsigned(shown.height));
  xi->data = nullptr;  // the vector owns the pixels
  XDestroyImage(xi);
  p.shownWidth = width;
  return p.pixmap;
}

void GuideWindow::paint() {
  if (!XtIsRealized(page_)) return;
  Display* d = XtDisplay(page_);
  const int w = qw::get<Dimension>(page_, XmNwidth), h = qw::get<Dimension>(page_, XmNheight);
  if (w <= 0 || h <= 0) return;
  // Drawn off the screen first, so scrolling does not flicker.
  Pixmap back = XCreatePixmap(d, XtWindow(page_), unsigned(w), unsigned(h),
                              unsigned(DefaultDepthOfScreen(XtScreen(page_))));
  XSetForeground(d, gc_, paper_);
  XFillRectangle(d, back, gc_, 0, 0, unsigned(w), unsigned(h));
  for (const Box& b : boxes_) {
    if (b.y + std::max(b.height, 1) < top_ || b.y > top_ + h) continue;
    if (b.height < 0) {
      XSetForeground(d, gc_, rule_);
      XDrawLine(d, back, gc_, b.x, b.y - top_, b.x + b.width, b.y - top_);
      continue;
    }
    // Only the part in view is drawn: a code block may be taller than X's coordinates reach.
    const int from = std::max(b.y, top_ - 1) - top_, to = std::min(b.y + b.height, top_ + h) - top_;
    XSetForeground(d, gc_, shade_);
    XFillRectangle(d, back, gc_, b.x, from, unsigned(b.width), unsigned(to - from));
    XSetForeground(d, gc_, rule_);
    XDrawLine(d, back, gc_, b.x, from, b.x, to);
    XDrawLine(d, back, gc_, b.x + b.width, from, b.x + b.width, to);
    if (b.y >= top_ - 1) XDrawLine(d, back, gc_, b.x, b.y - top_, b.x + b.width, b.y - top_);
    if (b.y + b.height <= top_ + h)
      XDrawLine(d, back, gc_, b.x, b.y + b.height - top_, b.x + b.width, b.y + b.height - top_);
  }
  for (const Placed& p : placed_) {
    if (p.y + p.height < top_ || p.y > top_ + h) continue;
    Pixmap picture = pixmapOf(*pictures_[p.block], p.width, p.height);
    XCopyArea(d, picture, back, gc_, 0, 0, unsigned(p.width), unsigned(p.height), p.x, p.y - top_);
    XSetForeground(d, gc_, rule_);
    XDrawRectangle(d, back, gc_, p.x - 1, p.y - 1 - top_, unsigned(p.width + 1),
                   unsigned(p.height + 1));
  }
  XSetForeground(d, gc_, ink_);
  XSetBackground(d, gc_, paper_);
  for (const Run& r : runs_) {
    if (r.y + 40 < top_ || r.y > top_ + h) continue;
    XmString s = make(r.text, tagOf(r.style, r.level));
    XmStringDraw(d, back, fonts_, s, gc_, Position(r.x), Position(r.y - top_),
                 Dimension(std::max(1, w - r.x)), XmALIGNMENT_BEGINNING, XmSTRING_DIRECTION_L_TO_R,
                 nullptr);
    XmStringFree(s);
  }
  XCopyArea(d, back, XtWindow(page_), gc_, 0, 0, unsigned(w), unsigned(h), 0, 0);
  XFreePixmap(d, back);
}

void GuideWindow::updateScrollBar() {
  if (!bar_) return;
  const int view = std::max(1, int(qw::get<Dimension>(page_, XmNheight)));
  const int total = std::max(height_, view);
  top_ = std::clamp(top_, 0, total - view);
  qw::set(bar_, {{XmNminimum, 0},
                 {XmNmaximum, total},
                 {XmNsliderSize, view},
                 {XmNvalue, top_},
                 {XmNincrement, kWheelStep},
                 {XmNpageIncrement, std::max(1, view - kWheelStep)}});
}

void GuideWindow::scrollTo(int top) {
  top_ = top;
  updateScrollBar();
  paint();
}

void GuideWindow::showHeading(std::size_t index) {
  if (index < headingTops_.size()) scrollTo(headingTops_[index]);
}

}  // namespace guide
