#pragma once
// What the program plugs into the central form: the destination deck, the operation dialogs
// and the open-data dialogs, each made by a factory that the program sets before the window
// exists, and the actions of menu items and panel widgets, by widget name. A part without a
// factory is missing: the deck's place stays an empty frame. A menu item or a button of the
// operation panel without an action stays insensitive.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "destinations/DeckPort.h"
#include "mainwin/SourcePort.h"
#include "tabledialogs/OperationPort.h"
#include "widgets/FormHost.h"

namespace mainwin {

class TopLevelFormClass;

struct FormParts {
  /// Makes the deck under `parent`; its base widget is laid out in the destination panel.
  std::function<std::unique_ptr<destinations::DestinationDeck>(Widget parent, vd::FormHost& host)>
      deck;
  std::function<std::unique_ptr<tabledialogs::OperationDialogs>(vd::FormHost& host)> operations;
  std::function<std::unique_ptr<SourceDialogs>(TopLevelFormClass& form)> sources;
  /// Actions by widget name: menu items ("exitButton16" opens a data file), the buttons and
  /// arrows of the operation panel ("add_column_button", "back_history_arrow") and the column
  /// list ("currentColumns_scrolledList", on a change of its selection). The history arrows
  /// follow the history row once "back_history_arrow" has an action, the edit-operation button
  /// once it has one itself and the operation dialogs are there.
  using Action = std::function<void(TopLevelFormClass& form)>;
  std::map<std::string, Action, std::less<>> actions;
};

}  // namespace mainwin
