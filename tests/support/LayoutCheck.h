#pragma once
// Checks a laid-out window as a person would look at it: every text whole and nothing drawn
// over anything else.

#include <X11/Intrinsic.h>

#include <array>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

/// The screen that a window at its default size must fit, decorations left out.
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 740;

/// What is wrong with the layout under `root`, one line each, naming the widgets: a label,
/// toggle or button narrower or lower than its text needs, two managed siblings that overlap, a
/// child cut by its parent, or a child over the shadow that its parent draws round its edge.
/// Empty when nothing is.
[[nodiscard]] std::vector<std::string> layoutFaults(Widget root);

/// The lists under `root` that cut their items: narrower than their widest item, with no
/// sideways scroll bar to reach the rest. One line each, naming the list.
[[nodiscard]] std::vector<std::string> cutListItems(Widget root);

/// The labels, toggles and buttons under `root` whose words `help` does not name: the words
/// without a note in brackets or a closing ":", "?", "." or "...", compared without case and with
/// "colour" read as the labels write it. Left out are the buttons of a message box, colour
/// lists, the values that menus show, and the widgets named in `showsAValue`, labels that show a
/// value rather than name a control. One entry each, the words as compared.
[[nodiscard]] std::vector<std::string> namesLeftOutOf(
    std::string_view help, Widget root, std::span<const std::string_view> showsAValue = {});

/// Where each shown widget under `root` lies in its parent, by its path, to be compared later.
struct Placement {
  Widget root = nullptr;
  std::map<std::string, std::array<int, 4>> boxes;
};
[[nodiscard]] Placement placementOf(Widget root);
/// The widgets of `before` that are still shown but lie elsewhere or have another size, one line
/// each naming the widget with both boxes: a window given back its size should look as it did.
[[nodiscard]] std::vector<std::string> movedSince(const Placement& before);

/// The position of `w` on the screen: its left, top, width and height.
struct ScreenBox {
  int x = 0, y = 0, width = 0, height = 0;
};
[[nodiscard]] ScreenBox screenBox(Widget w);
/// The place on the screen of the window manager's frame around the shell `w` (the shell's own
/// box when no window manager frames it): what a window takes of the screen.
[[nodiscard]] ScreenBox frameBox(Widget shell);

}  // namespace testing_support
