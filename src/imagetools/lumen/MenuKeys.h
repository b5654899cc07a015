#pragma once
// The menus of the viewer's windows in tables: each entry's label, mnemonic and accelerator with
// the text that shows it. A window builds its menus by widget name and takes the labels from its
// table; `applyMenuKeys` then gives every entry its keys. Users may override the keys through
// resources of the same names, which win over the table.

#include <X11/Intrinsic.h>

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

}  // namespace lumen
