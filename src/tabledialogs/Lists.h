#pragma once
// Small helpers over Motif lists and option menus for the table dialogs: rows are 0-based
// here, Motif's are 1-based.

#include <X11/Intrinsic.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qwframe/Form.h"
#include "platform/qwframe/Menus.h"

namespace tabledialogs {

void setItems(Widget list, const std::vector<std::string>& items);
void replaceItem(Widget list, int row, const std::string& text);
[[nodiscard]] std::vector<int> selectedRows(Widget list);
/// Selects exactly `rows`, without calling the selection callbacks.
void selectRows(Widget list, const std::vector<int>& rows);
/// Calls `fn` on every selection change and on a double click (`activate`, when given).
void onSelection(Widget list, std::function<void()> fn);
void onActivate(Widget list, std::function<void()> fn);

/// A form node holding an option menu of `items`; the menu is kept in `out`. `chosen` runs
/// with the item's index when the user picks one.
[[nodiscard]] qw::form::Node optionMenu(std::string name, std::string label,
                                        const std::vector<std::string>& items,
                                        std::unique_ptr<QwOptionMenu>& out,
                                        std::function<void(int)> chosen = {});
/// Grows `field` (a text field) by typing through `filter`: the text to insert, or none.
void filterTyping(Widget field,
                  std::function<std::optional<std::string>(const std::string& current,
                                                           const std::string& inserted)>
                      filter);
/// Runs `fn` when `field` loses the keyboard focus.
void onFocusLost(Widget field, std::function<void()> fn);
void setSensitive(const qw::form::Form& form, std::initializer_list<const char*> names, bool on);

}  // namespace tabledialogs
