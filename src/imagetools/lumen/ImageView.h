#pragma once
// ImageView: one picture of the viewer window on the screen. It owns the decoded sub-image (all
// frames), the frame that the panel processes, and the panel itself, and it is the panel's
// PaintHost: paints run on the X thread as a work procedure that renders the visible part of the
// picture in slices of rows, so that a newer change can abort a paint between two slices. Only
// the part of the processed picture that the widget shows is computed.
//
// What the panel's widgets show goes to the process window while one is attached
// (`attachDisplay`); without one it is dropped. Destroying the view removes its pending
// timeouts and its work procedure before anything else goes.

#include <functional>
#include <memory>
#include <set>
#include <string>

// clang-format off
#include "imagetools/lumen/ControlPanel.h"  // the image layer before X, whose None macro
#include "platform/pictora/Formats.h"       // breaks its enumerations
#include "platform/pictora/Image.h"
#include <X11/Intrinsic.h>
// clang-format on

namespace lumen {

/// The window whose callbacks the shared colour chooser calls now (a viewer window choosing the
/// background, or a process window the fill colour); it takes the chooser down when it goes.
inline const void* colorChooserOwner = nullptr;

class ImageView : public PaintHost, private PanelView {
 public:
  /// A view of `image` (decoded from `path`, sub-image `subImage` of `subImages`) under
  /// `parent`.
  ImageView(Widget parent, std::string path, pictora::Image image, int subImage, int subImages);
  ImageView(const ImageView&) = delete;
  ImageView& operator=(const ImageView&) = delete;
  ~ImageView() override;

  [[nodiscard]] Widget widget() const { return area_; }
  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] const pictora::Image& image() const { return full_; }
  [[nodiscard]] ControlPanel& panel() { return *panel_; }
  [[nodiscard]] int frame() const { return z_; }
  [[nodiscard]] int subImage() const { return subImage_; }
  [[nodiscard]] int subImages() const { return subImages_; }

  /// Where the panel's widget updates go; null detaches.
  void attachDisplay(PanelView* display) { display_ = display; }
  /// Called with the view when it is clicked.
  std::function<void(ImageView&, bool extend)> onClick;
  /// Called when a paint applied a change to the picture.
  std::function<void()> onModified;
  /// Called with the pointer's place in the processed picture while it moves over the view.
  std::function<void(ImageView&, int x, int y)> onPointer;
  /// Called when a paint has finished.
  std::function<void(ImageView&)> onPainted;

  void setSelected(bool on);
  [[nodiscard]] bool selected() const { return selected_; }

  // Frames and channels, for the frame controls.
  void setZ(int frame);
  void showChannel(int channel);
  /// Replaces the picture by another sub-image of the same file; frame and channel start at 0.
  void replaceImage(pictora::Image image, int subImage);

  // Display modes, set by the viewer window.
  /// Off shows each channel through six levels, as a display with a colour palette would.
  void setRgbMode(bool on);
  /// On: a paint is drawn off the screen and shown whole when it ends.
  void setDoubleBuffer(bool on) { doubleBuffer_ = on; }
  /// On: a change of the picture's size brings its centre back into the middle of the view.
  void setAutoRecenter(bool on) { autoRecenter_ = on; }
  /// Moves the part shown so that the picture's centre is in the middle of the view.
  void center();
  /// Moves the part shown by (dx, dy) pixels of the processed picture, within the picture.
  void pan(int dx, int dy);
  [[nodiscard]] pictora::Point panOffset() const { return {panX_, panY_}; }
  /// Sizes the widget to the processed picture, within what fits a screen.
  void fitToPicture();
  /// The colour around the picture.
  void setBackground(Pixel pixel);
  /// The processed samples of the rectangle, clipped to the picture, with its place.
  [[nodiscard]] base::Result<pictora::Image> processedPart(pictora::Rect area) const;
  /// The processed picture's size.
  [[nodiscard]] pictora::Point processedSize() const;

  /// The whole processed picture, every frame: what Save writes.
  [[nodiscard]] base::Result<pictora::Image> processedImage();
  /// The part of the processed picture that the widget shows, in the picture's coordinates.
  [[nodiscard]] pictora::Rect visibleArea() const;
  /// True while a paint is queued or running, or a timeout waits.
  [[nodiscard]] bool paintPending() const { return workProc_ != 0 || !timeouts_.empty(); }
  [[nodiscard]] int paintsFinished() const { return paintsFinished_; }
  [[nodiscard]] int slicesPainted() const { return slicesPainted_; }

  // PaintHost
  double now() override;
  void addTimeout(int milliseconds) override;
  void abortPaint() override { abort_ = true; }
  void queuePaint(bool cleanup) override;
  void modified() override {
    if (onModified) onModified();
  }

 private:
  // PanelView, forwarded to the attached display.
  void showText(std::string_view f, const std::string& t) override;
  void showValue(std::string_view w, int v) override;
  void showToggle(std::string_view w, bool on) override;
  void showChoice(std::string_view m, std::string_view i) override;
  void setItemActive(std::string_view i, bool a) override;
  void setSensitive(std::string_view w, bool s) override;

  void loadFrame();
  static Boolean paintSlice(XtPointer self);
  bool paintStep();
  void finishPaint();
  void blit(const pictora::Image& rendered, int atX, int atY, int skipRows, int rows);
  void clearOutside();
  /// Where paints draw: the window, or the off-screen buffer in double-buffer mode.
  [[nodiscard]] Drawable target();
  /// The top left corner of the shown part in the widget.
  [[nodiscard]] pictora::Point placement() const;

  std::string path_;
  pictora::Image full_;
  pictora::Image frame_;  // the frame (and channel) that the panel processes; borrowed by it
  int z_ = 0, channel_ = -1, subImage_ = 0, subImages_ = 1;
  std::unique_ptr<ControlPanel> panel_;
  PanelView* display_ = nullptr;
  Widget area_ = nullptr;
  GC gc_ = nullptr;
  bool selected_ = false;
  bool rgbMode_ = true, doubleBuffer_ = false, autoRecenter_ = false;
  int panX_ = 0, panY_ = 0;
  pictora::Point lastSize_{0, 0};
  int pressX_ = 0, pressY_ = 0;
  Pixmap buffer_ = 0;
  int bufferW_ = 0, bufferH_ = 0;

  // The running paint.
  XtWorkProcId workProc_ = 0;
  std::set<XtIntervalId> timeouts_;
  bool abort_ = false, started_ = false, again_ = false;
  pictora::Rect paintArea_{0, 0, 0, 0};
  int nextRow_ = 0;
  int paintsFinished_ = 0, slicesPainted_ = 0;
};

}  // namespace lumen
