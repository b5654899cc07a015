#pragma once
// Where a viewer started by veldrun opens: beside the main window rather than over its menus.
// veldrun puts the place in the viewer's environment as "+X+Y"; the viewer sets its window's
// first position from it and ignores a value that is not of that form.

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

/// The place of a viewer of `width` x `height` beside `main` (its frame, on a screen of
/// `screenWidth` x `screenHeight`): to its right, else below it, else to its left, whichever
/// first fits on the screen; when none does, at the screen's right edge. Always on the screen.
[[nodiscard]] Point viewerPlace(const Box& main, int width, int height, int screenWidth,
                                int screenHeight);

/// "+X+Y".
[[nodiscard]] std::string formatPlace(Point place);
/// The place that `text` gives, when it is exactly "+X+Y" with X and Y from 0 to 32767.
[[nodiscard]] std::optional<Point> parsePlace(std::string_view text);

/// The place the program's main window gives its viewers, asked each time one starts; none set
/// (or none given) leaves them to the window manager.
void setViewerPlacement(std::function<std::optional<Point>()> where);
/// The environment entries ("NAME=value") that place a viewer started now.
[[nodiscard]] std::vector<std::string> viewerPlaceEnvironment();

}  // namespace host
