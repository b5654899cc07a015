#pragma once
// The viewer window's tool windows and printing: the detail window (the processed values
// around the pointer), the information window (the attributes of the selected picture's file),
// the histogram window (of the part of the selected picture that its view shows) and Print
// (the selected picture, or the whole window, as PostScript to the spool command).
//
// The windows are made on first use and kept; closing one hides it. They follow the viewer
// window's selection, and they go with the viewer window.

#include <memory>
#include <string>
#include <vector>

// clang-format off
#include "imagetools/lumen/ImageView.h"  // before X
#include "platform/pictora/Statistics.h"
#include "platform/qwframe/Form.h"
// clang-format on
#include "platform/qwframe/Window.h"

class QwPrintDialog;

namespace lumen {

class LumenWindow;

/// A picture as PostScript: one page, the picture scaled to fit the printable area, its values
/// through the display range as the screen shows them.
[[nodiscard]] base::Result<std::string> postScript(const pictora::Image& image);

class ViewerTools {
 public:
  explicit ViewerTools(LumenWindow& window);
  ViewerTools(const ViewerTools&) = delete;
  ViewerTools& operator=(const ViewerTools&) = delete;
  ~ViewerTools();

  /// Follows the view's pointer and paints.
  void attach(ImageView& view);

  void print();
  void showDetail();
  void showInfo();
  void showHistogram();

  // What the windows show, for the tests.
  [[nodiscard]] QwSimpleWindow* detailWindow() const { return detail_.get(); }
  [[nodiscard]] QwSimpleWindow* infoWindow() const { return info_.get(); }
  [[nodiscard]] QwSimpleWindow* histogramWindow() const { return histogram_.get(); }
  [[nodiscard]] std::string detailText() const;
  [[nodiscard]] const std::vector<pictora::ChannelStats>& histogram() const { return stats_; }

 private:
  ImageView* selected() const;
  void pointerAt(ImageView& view, int x, int y);
  void updateHistogram();
  void drawHistogram();

  LumenWindow& window_;
  std::unique_ptr<QwSimpleWindow> detail_;
  std::unique_ptr<qw::form::Form> detailForm_;
  std::unique_ptr<QwSimpleWindow> info_;
  std::unique_ptr<QwSimpleWindow> histogram_;
  Widget histogramArea_ = nullptr;
  Widget histogramLabel_ = nullptr;
  GC gc_ = nullptr;
  std::vector<pictora::ChannelStats> stats_;
  std::unique_ptr<QwPrintDialog> printDialog_;
};

}  // namespace lumen
