#pragma once
// LumenWindow: a main window of the viewer. It holds the views of one or more pictures side by
// side ("viewer"), the menus (in a menu bar, or in a popup menu on the third button), the title
// with the file name and a modified mark, Save (after the area question; beside the file, then
// renamed; marked saved only when that worked) and Save As, printing, the display modes, the
// detail, information and histogram windows, and each view's process and frame-controls
// windows, made on demand and destroyed with their view.
//
// The windows of the program are owned by one list (`all`); `close` takes a window out of it
// after the current event, and the program ends when the last one goes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

// clang-format off
#include "platform/pictora/Formats.h"  // before X
#include "imagetools/lumen/ImageView.h"
#include "imagetools/lumen/FrameControlsWindow.h"
#include "imagetools/lumen/ControlWindow.h"
// clang-format on
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Window.h"

class QwFileSelectionDialog;

namespace lumen {

/// A picture opened from the command line or the Open dialog.
struct OpenedImage {
  std::string path;
  pictora::Image image;
  pictora::ImageInfo fileInfo;  // how the file stores it: Save keeps that
  int subImage = 0, subImages = 1;
};

/// Opens `path` and decodes its current sub-image.
[[nodiscard]] base::Result<OpenedImage> openImageFile(const std::string& path);

class AreaDialog;
class AttributesDialog;
class ViewerTools;

/// How the windows of the program show their menus.
struct WindowFlags {
  bool noBorders = false;  // no window-manager decorations; implies usePopup
  bool usePopup = false;   // the menus in a popup menu instead of a menu bar
};

class LumenWindow : public QwWindow {
 public:
  explicit LumenWindow(std::vector<OpenedImage> images, WindowFlags flags = {});
  ~LumenWindow() override;
  const char* className() const override { return "LumenWindow"; }

  /// Every main window of the program, in the order made.
  static std::vector<std::unique_ptr<LumenWindow>>& all();
  /// Makes a window, shows it and adds it to `all`.
  static LumenWindow& create(std::vector<OpenedImage> images, WindowFlags flags = {});
  /// The save-area question that every window shares; made on first use.
  static AreaDialog& areaDialog();
  /// The file dialog of Save As, apart from the one that opens files, so that it carries its
  /// own title ("SaveDialog"); made on first use.
  static QwFileSelectionDialog& saveAsDialog();
  /// How Save As stores the picture, asked after the file; made on first use.
  static AttributesDialog& attributesDialog();

  /// Asks first when a picture was changed since it was opened or saved.
  bool okToQuit() override;
  /// Closed by the window manager: asked as for a quit, then closed as by File > Close.
  void handleWmDeleteMessage() override {
    if (okToQuit()) close();
  }

  // The menu actions.
  void openImage();
  void importImage();
  void saveImage();
  void saveImageAs();
  void close();
  void compare(bool aligned);
  void selectAll();
  void deleteImage();
  void showProcess();
  void showSelector();
  void printImage();
  void center();
  void raiseView();
  void lowerView();
  void resizeWindow();
  void toggleRGB(bool on);
  void toggleBuffer(bool on);
  void toggleRecenter(bool on);
  void showDetail();
  void showInfo();
  void showHist();
  void chooseBackground();
  /// The colour chooser's colour becomes the background of the viewer and its views.
  void setBackground();

  /// Adds the picture as a new view; the first one names the window and its save target.
  void addImage(OpenedImage image);
  /// Writes the chosen area (an AreaDialog::Area) to `path`, stored as `chosen` asks, or like
  /// the picture's own file when writing over it; true when the file was written.
  bool saveTo(const std::string& path, int area,
              const std::optional<pictora::FileConfig>& chosen = std::nullopt);
  /// What an area of AreaDialog holds: the selected view's picture (processed, every frame),
  /// the part of it that the view shows, or the window as the screen shows it.
  [[nodiscard]] base::Result<pictora::Image> picture(int area);
  /// A menu pane of the bar or the popup ("filePane", "comparePane", ...), or null.
  [[nodiscard]] QwMenu* pane(const std::string& name) const;
  [[nodiscard]] QwPopupMenu* popup() const { return popup_.get(); }
  [[nodiscard]] const WindowFlags& flags() const { return flags_; }
  [[nodiscard]] ViewerTools& tools() { return *tools_; }
  /// Moves a window of this one's to its right, `across` pixels further, so as not to hide it.
  void placeBeside(QwSimpleWindow& other, int across);
  [[nodiscard]] bool rgbMode() const { return rgbMode_; }
  [[nodiscard]] bool doubleBuffer() const { return doubleBuffer_; }

  [[nodiscard]] int images() const { return int(views_.size()); }
  [[nodiscard]] ImageView& view(int i) { return *views_[std::size_t(i)].view; }
  [[nodiscard]] ControlWindow* processWindow(int i) { return views_[std::size_t(i)].process.get(); }
  [[nodiscard]] FrameControlsWindow* frameWindow(int i) {
    return views_[std::size_t(i)].frames.get();
  }
  [[nodiscard]] bool isModified() const { return isModified_; }
  [[nodiscard]] const std::optional<std::string>& imageName() const { return imageName_; }
  [[nodiscard]] Widget viewer() const { return viewer_; }

 private:
  struct Entry {
    std::unique_ptr<ImageView> view;
    std::unique_ptr<ControlWindow> process;
    std::unique_ptr<FrameControlsWindow> frames;
  };
  void buildMenus(QwMenu* file, QwMenu* view, QwMenu* options);
  void addHelp(QwMenu* help);
  void setMenuActive(const char* item, bool on);
  void updateMenus();
  void updateTitle();
  void select(ImageView& view, bool extend);
  void moveSelected(bool toFront);
  void modified();
  void saved();
  [[nodiscard]] std::vector<Entry*> selection();
  void removeEntry(std::size_t index);
  /// Runs a file selection dialog; the chosen path, or nothing when cancelled.
  std::optional<std::string> choosePath(QwFileSelectionDialog& dialog, const std::string& start);

  Widget viewer_ = nullptr;
  std::vector<Entry> views_;
  std::optional<std::string> imageName_;
  pictora::ImageInfo saveConfig_;
  bool isModified_ = false;
  std::string baseTitle_ = "Lumen";
  bool closing_ = false;
  WindowFlags flags_;
  std::unique_ptr<QwPopupMenu> popup_;
  std::unique_ptr<ViewerTools> tools_;
  bool rgbMode_ = true, doubleBuffer_ = false, autoRecenter_ = false;
  Widget chooserBox_ = nullptr;  // the colour chooser's posting for the background
};

}  // namespace lumen
