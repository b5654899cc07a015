#pragma once
// The menus of the viewer's windows in tables: each entry's label, mnemonic and accelerator with
// the text that shows it. A window builds its menus by widget name and takes the labels from its
// table; `applyMenuKeys` then gives every entry its keys. Users may override the keys through
// resources of the same names, which win over the table.

#include <X11/Intrinsic.h>

class QwMenu;
class QwSimpleWindow;

#include <span>
#include <string>
#include <string_view>

namespace lumen {

struct MenuKey {
  std::string_view widget;
  std::string_view label;
  char mnemonic;                     // 0 for none
  std::string_view accelerator;      // an Xt translation, empty for none
  std::string_view acceleratorText;  // how the menu shows it
};

/// The label of `widget` in `table`; the widget name itself when the table lacks it.
[[nodiscard]] std::string menuLabel(std::span<const MenuKey> table, std::string_view widget);

/// Sets the mnemonic, accelerator and accelerator text of each entry of `table` that names a
/// widget under `root` (a shell), unless a resource already gives one.
void applyMenuKeys(Widget root, std::span<const MenuKey> table);

/// A text listing the accelerators of `table`, one "label<tab>keys" line each.
[[nodiscard]] std::string describeKeys(std::span<const MenuKey> table);

/// What a part of a window is for, by widget name.
struct HelpText {
  std::string_view widget;
  std::string_view text;
};

/// Adds the Help entries (Click For Help, Overview, Index, Keys and Shortcuts, Product
/// Information) to `pane`; their widget names end in `suffix`, and `keys` holds their labels.
/// Click For Help lets the user point at a part of `window` and tells what it is for, from
/// `parts`; Overview shows `overview`, Index the entries of `keys`.
void addHelpEntries(QwMenu* pane, const std::string& suffix, std::span<const MenuKey> keys,
                    std::span<const HelpText> parts, std::string overview, QwSimpleWindow& window);

}  // namespace lumen
