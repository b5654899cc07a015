#pragma once
// The viewer's window: the picture of one scene (or its table), a slider per index
// enumeration, the selection, and the two ways back to `veldrun`: "Drill through" (load the
// chosen rows as a filtered session) and "Show original data" (open the rows they came from in
// the record viewer). File > Open shows another file of the tool in the same window. The scene,
// its layout and the request are plain code (Scene.h, Picture.h, Request.h); this window paints
// and passes clicks on (ViewerWindow.cpp builds and sends, ViewerPaint.cpp paints and finds
// what a point on the picture shows).

#include <X11/Intrinsic.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Ink.h"
#include "companions/viewers/Picture.h"
#include "companions/viewers/Scene.h"
#include "platform/qwframe/Form.h"
#include "platform/qwframe/Window.h"

namespace viewers {

using base::contrast;
using base::kReadable;
using base::luminance;
using base::readableOn;
using base::Rgb;

/// The ground of a chosen row of a table.
inline constexpr Rgb kChosenRow{0xcf / 255.0, 0xe2 / 255.0, 0xf8 / 255.0};

/// What the window says while no file is open.
inline constexpr const char* kNothingOpen = "No file is open: choose File > Open to view one.";

class ViewerWindow : public QwWindow {
 public:
  /// `inputs` is empty for a window started without a file; `self` is the program's path.
  ViewerWindow(Tool tool, std::optional<Inputs> inputs, std::string self,
               std::optional<std::string> problem);
  ~ViewerWindow() override;
  const char* className() const override { return "ViewerWindow"; }

  /// Chooses items as a click would (tests and the keyboard).
  void choose(std::vector<std::size_t> items) {
    chosen_ = std::move(items);
    redraw();
  }
  [[nodiscard]] const Scene& scene() const { return scene_; }
  [[nodiscard]] const std::vector<std::size_t>& chosen() const { return chosen_; }
  /// Where item `i` is drawn in the picture, for a click on it.
  [[nodiscard]] std::pair<int, int> itemCentre(std::size_t i) const;
  [[nodiscard]] Widget picture() const { return area_; }
  /// Where everything was last painted, the texts with their boxes.
  [[nodiscard]] const Picture& drawn() const { return picture_; }
  /// How many times the picture has been painted.
  [[nodiscard]] int paints() const { return paints_; }
  /// Shows `file` in place of what is shown; false (and the reason in the status line and a
  /// message) when it cannot be read, and what was shown stays.
  bool openFile(const std::string& file);
  /// Asks for a file of the tool's own kind and shows it.
  void chooseFile();
  /// Sends the chosen items back; `dataOnly` asks for the original data.
  void drill(bool dataOnly);
  void setSlider(std::size_t slider, int position);
  bool okToQuit() override;

 private:
  void build(std::optional<std::string> problem);
  void rebuild();
  void redraw();
  void paint();
  /// Paints the points of a point field, with their summaries and the chosen ones' rings.
  void paintPoints();
  void clicked(int x, int y, bool add);
  /// Shows the first line of `text` in the status line, cut to fit its width.
  void status(const std::string& text);
  void fitStatus();
  /// Says in the status line what the scene leaves out; false when it leaves out nothing.
  bool showNotes();
  /// Shows the label at the slider's position in its room, cut to fit.
  void showSliderValue(std::size_t slider);
  /// What the status line says while nothing is open: why the last file could not be read,
  /// until one is opened.
  [[nodiscard]] std::string nothingOpen() const { return problem_.value_or(kNothingOpen); }
  [[nodiscard]] std::optional<std::size_t> itemAt(int x, int y) const;
  void hovered(int x, int y);
  void layout();
  /// Sizes the picture to the part of the window that shows it, or larger where the scene
  /// needs more room (pictureSize); true when its size changed.
  bool fitPicture();
  /// Scrolls a tree taller than the window so that its root shows.
  void showRoot();
  /// Scrolls the picture by `lines` lines of text, across when `across`.
  void wheel(int lines, bool across);
  [[nodiscard]] TextMetrics metrics(XFontStruct* font) const;
  /// The item's colour: from the file's colour list, else the ramp, lightened by its opacity.
  unsigned long shadePixel(double shade, double opacity = 1);
  /// The pixel of a colour the file names ("red", "#a5a5ff"); `otherwise` for none or a bad one.
  unsigned long namedPixel(const std::string& name, unsigned long otherwise);
  /// The same for a text drawn on `ground`: darker (or lighter) where it would not read (Ink.h).
  unsigned long textPixel(const std::string& name, Rgb ground, unsigned long otherwise);
  unsigned long rgbPixel(unsigned short r, unsigned short g, unsigned short b);
  /// The fixed font nearest `factor` times the window's own, loaded once.
  XFontStruct* fontOf(double factor);

  Tool tool_;
  std::optional<Inputs> inputs_;
  std::optional<std::string> problem_;
  std::string self_;
  std::string statusText_;  // what the status line says, in full
  Scene scene_;
  std::vector<int> sliders_;
  std::vector<std::size_t> chosen_;
  Picture picture_;
  std::unique_ptr<qw::form::Form> form_;
  Widget area_ = nullptr;
  Widget scrolled_ = nullptr;  // the scrolled window that holds the picture
  bool fitting_ = false;
  int shownTo_ = -1;
  bool showRoot_ = false;  // a file just opened: the first picture brings a tree's root in sight //
                           // the descriptor on which a window of a run says that it shows
  Widget scroll_ = nullptr;
  std::vector<Widget> scales_;
  GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  std::vector<unsigned long> ramp_;
  std::vector<XColor> rampColours_;
  std::map<std::string, XColor, std::less<>> named_;
  std::map<unsigned long, unsigned long> blended_;
  std::map<int, XFontStruct*> fonts_;
  unsigned long grey_ = 0;
  int firstRow_ = 0;
  int paints_ = 0;
};

}  // namespace viewers
