#pragma once
// LumenWindow: a main window of the viewer. It holds the views of one or more pictures side by
// side ("viewer"), the menus, the title with the file name and a modified mark, Save (beside the
// file, then renamed; marked saved only when that worked) and Save As, and each view's process
// and frame-controls windows, made on demand and destroyed with their view.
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
#include "imagetools/lumen/FrameWindow.h"
#include "imagetools/lumen/ProcessWindow.h"
// clang-format on
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Window.h"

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

class LumenWindow : public QwWindow {
 public:
  explicit LumenWindow(std::vector<OpenedImage> images);
  ~LumenWindow() override;
  const char* className() const override { return "LumenWindow"; }

  /// Every main window of the program, in the order made.
  static std::vector<std::unique_ptr<LumenWindow>>& all();
  /// Makes a window, shows it and adds it to `all`.
  static LumenWindow& create(std::vector<OpenedImage> images);

  bool okToQuit() override;
  void handleWmDeleteMessage() override { close(); }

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

  /// Adds the picture as a new view; the first one names the window and its save target.
  void addImage(OpenedImage image);
  /// Writes the selected view's processed picture to `path`; true when the file was written.
  bool saveTo(const std::string& path);

  [[nodiscard]] int images() const { return int(views_.size()); }
  [[nodiscard]] ImageView& view(int i) { return *views_[std::size_t(i)].view; }
  [[nodiscard]] ProcessWindow* processWindow(int i) { return views_[std::size_t(i)].process.get(); }
  [[nodiscard]] FrameWindow* frameWindow(int i) { return views_[std::size_t(i)].frames.get(); }
  [[nodiscard]] bool isModified() const { return isModified_; }
  [[nodiscard]] const std::optional<std::string>& imageName() const { return imageName_; }
  [[nodiscard]] Widget viewer() const { return viewer_; }

 private:
  struct Entry {
    std::unique_ptr<ImageView> view;
    std::unique_ptr<ProcessWindow> process;
    std::unique_ptr<FrameWindow> frames;
  };
  void buildMenus();
  void updateMenus();
  void updateTitle();
  void select(ImageView& view, bool extend);
  void modified();
  void saved();
  [[nodiscard]] std::vector<Entry*> selection();
  void removeEntry(std::size_t index);
  void placeBeside(QwSimpleWindow& control, int across);
  /// Runs the file selection dialog; the chosen path, or nothing when cancelled.
  std::optional<std::string> choosePath(const std::string& start);

  Widget viewer_ = nullptr;
  std::vector<Entry> views_;
  std::optional<std::string> imageName_;
  pictora::ImageInfo saveConfig_;
  bool isModified_ = false;
  std::string baseTitle_ = "Lumen";
  bool closing_ = false;
};

}  // namespace lumen
