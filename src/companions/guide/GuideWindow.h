#pragma once
// The reader's window: the contents (every heading) on the left, the guide on the right,
// laid out to the page's width and scrolled by its bar, the wheel or the keys. Pictures are
// read when the guide opens, only from beside the guide, each file once, and shrunk to fit the
// page; one that cannot be read, or that would pass what the pictures together may hold, says
// so in its place. What X cannot draw is cut or shrunk, and said. The layout is
// kept as plain runs of text, boxes and pictures, so a test can ask where a heading or a picture
// went.

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "companions/guide/GuideText.h"
#include "platform/qwframe/Capture.h"
#include "platform/qwframe/Window.h"

namespace guide {

class GuideWindow : public QwSimpleWindow {
 public:
  /// Opens the guide in `file`; a guide that cannot be read shows why (see `problem`).
  explicit GuideWindow(const std::string& file);
  ~GuideWindow() override;
  const char* className() const override { return "GuideWindow"; }

  [[nodiscard]] const std::optional<std::string>& problem() const { return problem_; }
  /// What of the guide is not shown (a guide past the size read, lists nested too deep), as
  /// the top of the page says it. A cut word or a picture that is not shown says so in its place.
  [[nodiscard]] const std::vector<std::string>& notes() const { return notes_; }
  [[nodiscard]] const std::vector<Block>& blocks() const { return blocks_; }
  [[nodiscard]] Widget contents() const { return contents_; }
  [[nodiscard]] Widget page() const { return page_; }

  /// Where a picture went on the page (page coordinates, before scrolling).
  struct Placed {
    std::size_t block;
    int x, y, width, height;
  };
  [[nodiscard]] const std::vector<Placed>& pictures() const { return placed_; }
  /// The page position of each heading, in the order of the contents list.
  [[nodiscard]] const std::vector<int>& headingTops() const { return headingTops_; }
  /// The page position shown at the top of the view.
  [[nodiscard]] int top() const { return top_; }
  [[nodiscard]] int pageHeight() const { return height_; }
  /// Scrolls so that heading `index` (of the contents list) is at the top.
  void showHeading(std::size_t index);
  void scrollTo(int top);

  /// A piece of text on one line in one face (page coordinates, before scrolling).
  struct Run {
    int x, y;  // y: the top of the line
    std::string text;
    Style style;
    int level;  // a heading's level, else 0
  };
  [[nodiscard]] const std::vector<Run>& runs() const { return runs_; }

 private:
  struct Box {
    int x, y, width, height;
  };
  struct Picture {
    qw::RgbImage image;
    std::optional<std::string> problem;
    int shownWidth = 0;
    Pixmap pixmap = 0;
  };

  void layout(int width);
  void paint();
  void updateScrollBar();
  int lineHeight(Style style, int level);
  int textWidth(const std::string& text, Style style, int level);
  std::size_t widestFit(const std::string& word, Style style, int level, int width);
  void wrap(const std::vector<Span>& spans, int level, int left, int right, int& y);
  Pixmap pixmapOf(Picture& picture, int width, int height);
  [[nodiscard]] const char* tagOf(Style style, int level) const;

  std::optional<std::string> problem_;
  std::vector<std::string> notes_;
  std::vector<Block> blocks_;
  /// By block; blocks that show one file share its picture, and so its pixmap.
  std::map<std::size_t, std::shared_ptr<Picture>> pictures_;
  Widget form_ = nullptr, contents_ = nullptr, page_ = nullptr, bar_ = nullptr;
  XmRenderTable fonts_ = nullptr;
  GC gc_ = nullptr;
  Pixel ink_ = 0, paper_ = 0, shade_ = 0, rule_ = 0;
  std::map<std::pair<std::string, std::string>, int> widths_;
  std::map<std::string, int> heights_;
  std::vector<Run> runs_;
  std::vector<Box> boxes_;
  std::vector<Placed> placed_;
  std::vector<int> headingTops_;
  int laidOutWidth_ = -1;
  int height_ = 0;
  int top_ = 0;
};

}  // namespace guide
