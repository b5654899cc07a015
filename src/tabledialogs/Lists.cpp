/*
 * Wraps Motif lists, option menus and text fields so that the dialogs can work with strings,
 * 0-based rows and std::function callbacks. Rows are shifted by one wherever they pass to or from
 * Motif. The selection helpers build on each other: replaceItem() saves the selection with
 * selectedRows() and puts it back with selectRows().
 */
#include "tabledialogs/Lists.h"

#include "platform/qwframe/Xt.h"

// clang-format off
#include <Xm/List.h>
#include <Xm/TextF.h>
// clang-format on

namespace tabledialogs {

void setItems(Widget list, const std::vector<std::string>& items) {
  XmListDeleteAllItems(list);
  for (const std::string& item : items) {
    qw::XmText s(item);
    // Position 0 appends at the end, so the items keep the vector's order.
    XmListAddItemUnselected(list, s, 0);
  }
}

void replaceItem(Widget list, int row, const std::string& text) {
  qw::XmText s(text);
  XmString items[] = {s};
  // Keep the selection as it was; a selected item is deselected while it is replaced, since
  // Motif loses track of a selected item that it replaces.
  std::vector<int> selected = selectedRows(list);
  XmListDeselectAllItems(list);
  // The row must exist; row 2 is Motif position 3.
  XmListReplaceItemsPosUnselected(list, items, 1, row + 1);
  selectRows(list, selected);
}

// Motif positions 1 and 4 come back as rows 0 and 3; without a selection the result is empty.
std::vector<int> selectedRows(Widget list) {
  int* positions = nullptr;
  int count = 0;
  std::vector<int> rows;
  if (XmListGetSelectedPos(list, &positions, &count)) {
    for (int i = 0; i < count; ++i) rows.push_back(positions[i] - 1);
    // On success Motif hands over an allocated array that the caller must free.
    XtFree(reinterpret_cast<char*>(positions));
  }
  return rows;
}

void selectRows(Widget list, const std::vector<int>& rows) {
  XmListDeselectAllItems(list);
  if (rows.empty()) return;
  std::vector<int> positions;
  for (const int r : rows) positions.push_back(r + 1);
  XtVaSetValues(list, XmNselectedPositions, positions.data(), XmNselectedPositionCount,
                static_cast<int>(positions.size()), nullptr);
}

// The list's selection policy decides which of the four callbacks Motif calls, so all are
// connected. They share one function object, so any state it holds is common to them.
void onSelection(Widget list, std::function<void()> fn) {
  auto shared = std::make_shared<std::function<void()>>(std::move(fn));
  for (const char* reason : {XmNextendedSelectionCallback, XmNbrowseSelectionCallback,
                             XmNmultipleSelectionCallback, XmNsingleSelectionCallback})
    qw::on(list, reason, [shared](XtPointer) { (*shared)(); });
}

void onActivate(Widget list, std::function<void()> fn) {
  qw::on(list, XmNdefaultActionCallback, [fn = std::move(fn)](XtPointer) { fn(); });
}

qw::form::Node optionMenu(std::string name, std::string label,
                          const std::vector<std::string>& items, std::unique_ptr<QwOptionMenu>& out,
                          std::function<void(int)> chosen) {
  // `out` is captured by reference and filled when the node is built, so the pointer must still
  // exist then; the other arguments are copied.
  return qw::form::custom(name, [&out, items, label, chosen](Widget parent, const char* n) {
    out = std::make_unique<QwOptionMenu>(n, parent, label);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int index = static_cast<int>(i);
      out->addAction("item" + std::to_string(i), items[i], [chosen, index] {
        if (chosen) chosen(index);
      });
    }
    return out->baseWidget();
  });
}

void filterTyping(
    Widget field,
    std::function<std::optional<std::string>(const std::string&, const std::string&)> filter) {
  qw::on(field, XmNmodifyVerifyCallback, [field, filter](XtPointer data) {
    auto* cb = static_cast<XmTextVerifyCallbackStruct*>(data);
    if (!cb->text || cb->text->length == 0) return;  // deletions pass
    // The callback runs before the field changes, so this is the text without the insertion. Motif
    // returns an allocated copy, freed once it is in the string.
    char* current = XmTextFieldGetString(field);
    std::string now = current ? current : "";
    XtFree(current);
    std::optional<std::string> keep =
        filter(now, std::string(cb->text->ptr, static_cast<std::size_t>(cb->text->length)));
    // No result and an empty one both refuse the whole insertion.
    if (!keep || keep->empty()) {
      cb->doit = False;
      return;
    }
    // If "12a" is inserted and the filter keeps "12", the buffer is overwritten and its length
    // goes from 3 to 2.
    if (static_cast<int>(keep->size()) != cb->text->length) {
      // The text to insert shrank; Motif owns ptr, so reuse its buffer.
      std::copy(keep->begin(), keep->end(), cb->text->ptr);
      cb->text->length = static_cast<int>(keep->size());
    }
  });
}

void onFocusLost(Widget field, std::function<void()> fn) {
  qw::on(field, XmNlosingFocusCallback, [fn = std::move(fn)](XtPointer) { fn(); });
}

void setSensitive(const qw::form::Form& form, std::initializer_list<const char*> names, bool on) {
  for (const char* n : names) XtSetSensitive(form[n], on);
}

}  // namespace tabledialogs
