/*
 * Turns XPM text into pixmaps that a Motif button shows in its normal, insensitive and, for push
 * buttons, armed states. parseXpm checks the text fully and gives a picture whose pixels are
 * indices into its colour list. QwSetHighlightingPixmap then builds one table of X pixel values
 * per state, parallel to that list, and render draws the same indices through each table. The X
 * resources gathered on the way sit in a Held, which a destroy callback on the button frees.
 */
#include "platform/qwframe/Xpm.h"

#include <Xm/PushB.h>

#include <charconv>
#include <map>
#include <memory>
#include <sstream>

#include "platform/qwframe/Xt.h"

namespace qw {
namespace {

constexpr int kMaxSide = 1024;
constexpr int kMaxColors = 1024;

// The whole word must be a number: "16" passes, while "16px", "+16" and a value too large for int
// fail.
bool number(std::istringstream& in, int& out) {
  std::string word;
  if (!(in >> word)) return false;
  auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), out);
  return error == std::errc() && end == word.data() + word.size();
}

}  // namespace

// The symbolic name wins over a colour, so "s background c #c0c0c0" is background. A line with
// only another symbolic name counts too, because its color stays empty.
bool XpmColor::isBackground() const {
  return symbolic == "background" || color.empty() || color == "None" || color == "none";
}

base::Result<XpmPicture> parseXpm(std::span<const char* const> lines) {
  if (lines.empty() || !lines[0]) return base::fail("The picture has no header.");
  std::istringstream header(lines[0]);
  XpmPicture picture;
  int count = 0, cpp = 0;
  if (!number(header, picture.width) || !number(header, picture.height) || !number(header, count) ||
      !number(header, cpp))
    return base::fail("The picture's header is not four numbers: \"", lines[0], "\".");
  // These limits come before any arithmetic on the sizes: the largest picture has 1024 * 1024
  // pixels, so the int products below cannot overflow.
  if (picture.width < 1 || picture.height < 1 || picture.width > kMaxSide ||
      picture.height > kMaxSide || count < 1 || count > kMaxColors || cpp < 1 || cpp > 2)
    return base::fail("The picture's size or colours are out of range: \"", lines[0], "\".");
  if (lines.size() < static_cast<std::size_t>(1 + count + picture.height))
    return base::fail("The picture has fewer lines than its header says.");
  std::map<std::string, int> index;
  for (int i = 0; i < count; ++i) {
    const char* line = lines[static_cast<std::size_t>(1 + i)];
    std::string text = line ? line : "";
    if (text.size() < static_cast<std::size_t>(cpp))
      return base::fail("Colour line ", std::to_string(i + 1), " of the picture is too short.");
    XpmColor color;
    // The characters are cut by position, not read as a word, since a space may be one of them:
    // with cpp 1, "  c None" defines the colour " ".
    color.chars = text.substr(0, static_cast<std::size_t>(cpp));
    std::istringstream rest(text.substr(static_cast<std::size_t>(cpp)));
    std::string key, value;
    bool any = false;
    // The rest is read as key and value pairs. Pairs with other keys are skipped, and a repeated
    // key keeps its last value.
    while (rest >> key >> value) {
      if (key == "c") color.color = value;
      if (key == "s") color.symbolic = value;
      any = any || key == "c" || key == "s";
    }
    if (!any)
      return base::fail("Colour line ", std::to_string(i + 1), " of the picture has no colour.");
    // Each pass adds exactly one colour, so i is also its position in picture.colors. This must
    // stay ahead of the push_back, which moves color.chars away.
    if (!index.emplace(color.chars, i).second)
      return base::fail("The picture names the colour \"", color.chars, "\" twice.");
    picture.colors.push_back(std::move(color));
  }
  picture.pixels.reserve(static_cast<std::size_t>(picture.width * picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const char* row = lines[static_cast<std::size_t>(1 + count + y)];
    std::string_view text = row ? row : "";
    // A null row reads as empty and fails here, as the width is at least 1. With cpp 2, a row 16
    // pixels wide needs 32 characters.
    if (text.size() != static_cast<std::size_t>(picture.width * cpp))
      return base::fail("Row ", std::to_string(y + 1), " of the picture is not ",
                        std::to_string(picture.width), " pixels wide.");
    for (int x = 0; x < picture.width; ++x) {
      auto it = index.find(std::string(
          text.substr(static_cast<std::size_t>(x * cpp), static_cast<std::size_t>(cpp))));
      if (it == index.end())
        return base::fail("Row ", std::to_string(y + 1),
                          " of the picture uses a colour that it "
                          "does not define.");
      picture.pixels.push_back(it->second);
    }
  }
  return picture;
}

}  // namespace qw

namespace {

// What the button holds until it is destroyed.
struct Held {
  Display* display = nullptr;
  Colormap colormap = 0;
  std::vector<Pixmap> pixmaps;
  // One entry per successful allocation, repeats included: X counts allocations of a shared cell,
  // so two lines of the same colour must free it twice.
  std::vector<unsigned long> colors;
};

// Entry k of `pixels` is the X pixel value for colour k of the picture, so it needs an entry for
// every colour. The caller owns the returned pixmap.
Pixmap render(Widget w, const qw::XpmPicture& picture, const std::vector<Pixel>& pixels) {
  Display* display = XtDisplay(w);
  Screen* screen = XtScreen(w);
  int depth = DefaultDepthOfScreen(screen);
  Pixmap pixmap =
      XCreatePixmap(display, RootWindowOfScreen(screen), static_cast<unsigned>(picture.width),
                    static_cast<unsigned>(picture.height), static_cast<unsigned>(depth));
  // Created without data so that Xlib works out bytes_per_line first; the buffer is sized from it.
  // Rows are padded to 32 bits: 5 pixels at 8 bits each take 8 bytes, not 5.
  XImage* image = XCreateImage(display, DefaultVisualOfScreen(screen), static_cast<unsigned>(depth),
                               ZPixmap, 0, nullptr, static_cast<unsigned>(picture.width),
                               static_cast<unsigned>(picture.height), 32, 0);
  std::vector<char> data(static_cast<std::size_t>(image->bytes_per_line) *
                         static_cast<std::size_t>(picture.height));
  image->data = data.data();
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      XPutPixel(image, x, y,
                pixels[static_cast<std::size_t>(
                    picture.pixels[static_cast<std::size_t>(y * picture.width + x)])]);
  GC gc = XCreateGC(display, pixmap, 0, nullptr);
  XPutImage(display, pixmap, gc, image, 0, 0, 0, 0, static_cast<unsigned>(picture.width),
            static_cast<unsigned>(picture.height));
  XFreeGC(display, gc);
  image->data = nullptr;  // ours, not Xlib's
  XDestroyImage(image);
  return pixmap;
}

}  // namespace

// Every failure returns before the first resource is set, so the button then keeps its label.
base::Result<void> QwSetHighlightingPixmap(Widget button, std::span<const char* const> xpm) {
  if (!button) return base::fail("There is no button for the picture.");
  auto picture = qw::parseXpm(xpm);
  if (!picture) return picture.error();
  auto held = std::make_unique<Held>();
  held->display = XtDisplay(button);
  held->colormap = qw::get<Colormap>(button, XmNcolormap);
  Pixel background = qw::get<Pixel>(button, XmNbackground);
  Pixel armed = XtIsSubclass(button, xmPushButtonWidgetClass) ? qw::get<Pixel>(button, XmNarmColor)
                                                              : background;
  Pixel grey = qw::get<Pixel>(button, XmNbottomShadowColor);
  // Each colour adds one entry to all three tables, keeping them aligned. For the colours None and
  // red: plain is {background, red}, pressed {armed, red}, greyed {background, grey}.
  std::vector<Pixel> plain, pressed, greyed;
  for (const qw::XpmColor& c : picture->colors) {
    if (c.isBackground()) {
      plain.push_back(background);
      pressed.push_back(armed);
      greyed.push_back(background);
      continue;
    }
    XColor exact, screen;
    if (!XAllocNamedColor(held->display, held->colormap, c.color.c_str(), &screen, &exact)) {
      // Held has no destructor that frees X resources, so the colours allocated so far are given
      // back by hand.
      if (!held->colors.empty())
        XFreeColors(held->display, held->colormap, held->colors.data(),
                    static_cast<int>(held->colors.size()), 0);
      return base::fail("The picture's colour \"", c.color, "\" is unknown or cannot be shown.");
    }
    held->colors.push_back(screen.pixel);
    plain.push_back(screen.pixel);
    pressed.push_back(screen.pixel);
    greyed.push_back(grey);
  }
  Pixmap normal = render(button, *picture, plain);
  Pixmap insensitive = render(button, *picture, greyed);
  held->pixmaps = {normal, insensitive};
  qw::set(button, {{XmNlabelType, static_cast<unsigned char>(XmPIXMAP)},
                   {XmNlabelPixmap, normal},
                   {XmNlabelInsensitivePixmap, insensitive}});
  if (XtIsSubclass(button, xmPushButtonWidgetClass)) {
    Pixmap down = render(button, *picture, pressed);
    held->pixmaps.push_back(down);
    qw::set(button, {{XmNarmPixmap, down}});
  }
  // Ownership passes to the callback through release(); the unique_ptr inside takes it back and
  // deletes the Held after its pixmaps and colours are freed.
  XtAddCallback(
      button, XmNdestroyCallback,
      [](Widget, XtPointer client, XtPointer) {
        std::unique_ptr<Held> gone(static_cast<Held*>(client));
        for (Pixmap p : gone->pixmaps) XFreePixmap(gone->display, p);
        if (!gone->colors.empty())
          XFreeColors(gone->display, gone->colormap, gone->colors.data(),
                      static_cast<int>(gone->colors.size()), 0);
      },
      held.release());
  return {};
}
