#pragma once
// The viewer's window: the picture of one scene (or its table), a slider per index
// enumeration, the selection, and the two ways back to `veldrun`: "Drill through" (load the
// chosen rows as a filtered session) and "Show original data" (open the rows they came from in
// the record viewer). The scene and the request are plain code (Scene.h, Request.h); this
// window paints and passes clicks on (ViewerWindow.cpp builds and sends, ViewerPaint.cpp
// paints and finds what a point on the picture shows).

#include <X11/Intrinsic.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companions/viewers/Scene.h"
#include "platform/qwframe/Form.h"
#include "platform/qwframe/Window.h"

namespace viewers {

class ViewerWindow : public QwSimpleWindow {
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
  /// Left edge and width of each bar heading as last painted (the rule table's).
  [[nodiscard]] const std::vector<std::pair<int, int>>& headingBoxes() const {
    return headingBoxes_;
  }
  /// Sends the chosen items back; `dataOnly` asks for the original data.
  void drill(bool dataOnly);
  void setSlider(std::size_t slider, int position);
  bool okToQuit() override;

 private:
  void rebuild();
  void redraw();
  void paint();
  void clicked(int x, int y, bool add);
  void status(const std::string& text);
  [[nodiscard]] std::optional<std::size_t> itemAt(int x, int y) const;
  void toScreen(double x, double y, int& sx, int& sy) const;
  /// A hierarchy node's bar in the picture: left, top, width and height; it stands on the node.
  [[nodiscard]] std::array<int, 4> nodeBar(const Item& it) const;
  /// A corner of a map outline in the picture's unit square, for a picture of `w` by `h`.
  [[nodiscard]] static std::pair<double, double> outlinePoint(double px, double py, int w, int h);
  unsigned long shadePixel(double shade);

  static constexpr int kMargin = 48;     // around the picture's frame
  static constexpr int kRowHeight = 16;  // a table's rows

  Tool tool_;
  std::optional<Inputs> inputs_;
  std::string self_;
  Scene scene_;
  std::vector<int> sliders_;
  std::vector<std::size_t> chosen_;
  std::vector<std::pair<int, int>> headingBoxes_;
  std::unique_ptr<qw::form::Form> form_;
  Widget area_ = nullptr;
  Widget scroll_ = nullptr;
  std::vector<Widget> scales_;
  GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  std::vector<unsigned long> ramp_;
  unsigned long grey_ = 0;
  int firstRow_ = 0;
  int width_ = 0, height_ = 0;
};

}  // namespace viewers
