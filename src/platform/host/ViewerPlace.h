#pragma once
// Where a window that veldrun opens goes: beside the main window rather than over its menus.
// One rule serves the viewers it starts and its own windows; only where no side of the main
// window has room do they differ. veldrun puts a viewer's place in its environment as "+X+Y";
// the viewer sets its window's first position from it and ignores a value of any other form.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr const char* kViewerPlaceVariable = "VELDRUN_VIEWER_PLACE";
/// The size a viewer's window opens at, without the window manager's frame: its row of buttons
/// sets the width.
inline constexpr int kViewerWidth = 704, kViewerHeight = 546;

struct Box {
  int x = 0, y = 0, width = 0, height = 0;
};

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

/// Where a window goes when no side of the main window has room for it.
enum class Crowded {
  /// At the screen's right edge, level with the main window: a viewer, which leaves the main
  /// window's left part (its table operations) in sight.
  rightEdge,
  /// Centred over the main window, yet below its top `clearTop` pixels (its title and menu bar)
  /// as far as the screen's height allows: one of veldrun's own windows.
  centred,
};

/// The place (frame's top left) of a window of `width` x `height`, frame included, beside
/// `main` (its frame, on a screen of `screenWidth` x `screenHeight`): to its right, else below
/// it, else to its left, whichever first fits on the screen; when none does, as `crowded`
/// says. Always on the screen, as far as a window larger than the screen allows.
[[nodiscard]] Point placeBeside(const Box& main, int width, int height, int screenWidth,
                                int screenHeight, Crowded crowded = Crowded::rightEdge,
                                int clearTop = 0);

/// How far each next window of a run opens from the one before, across and down: the height
/// of a title bar, so that each earlier window keeps its title and an edge in sight.
inline constexpr int kCascadeStep = 32;

/// The place of the `nth` (from 0) of the windows of `width` x `height` that a run opens at
/// `first`: each a step on from the one before, to the right where the screen has room, else to
/// the left, and down, else up; from the screen's other side again where neither way has.
/// Always on the screen, as far as a window larger than the screen allows.
[[nodiscard]] Point cascade(Point first, int nth, int width, int height, int screenWidth,
                            int screenHeight, int step = kCascadeStep);

/// While one lives, the viewers started are the windows of one run: the first at the place the
/// main window gives, each next one a step on from it (`cascade`). Runs do not nest: an inner
/// one goes on counting.
class ViewerRun {
 public:
  ViewerRun();
  ~ViewerRun();
  ViewerRun(const ViewerRun&) = delete;
  ViewerRun& operator=(const ViewerRun&) = delete;
};

/// The variable that names the descriptor on which a viewer started within a run says that its
/// window shows.
inline constexpr const char* kViewerShownVariable = "VELDRUN_VIEWER_SHOWN";
/// A viewer's side: the descriptor that its starter waits on, taken out of the environment so
/// that no program it starts finds it; -1 when the variable is unset or names no open pipe.
[[nodiscard]] int takeViewerShown();
/// Says on `fd` (from takeViewerShown) that the window shows, and closes it.
void tellViewerShown(int fd);

/// "+X+Y".
[[nodiscard]] std::string formatPlace(Point place);
/// The place that `text` gives, when it is exactly "+X+Y" with X and Y from 0 to 32767.
[[nodiscard]] std::optional<Point> parsePlace(std::string_view text);

/// The place the program's main window gives its viewers, asked each time one starts with the
/// number of the viewers started before it in the same run (0 outside a run); none set (or none
/// given) leaves them to the window manager.
void setViewerPlacement(std::function<std::optional<Point>(int nth)> where);
/// The environment entries ("NAME=value") that place a viewer started now.
[[nodiscard]] std::vector<std::string> viewerPlaceEnvironment();

}  // namespace host
