#pragma once
// What the program plugs into the central form: the destination deck, the operation dialogs
// and the open-data dialogs, each made by a factory that the program sets before the window
// exists. A part without a factory is missing: the deck's place stays an empty frame, the
// operation buttons and the open items stay insensitive.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <functional>
#include <memory>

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
};

}  // namespace mainwin
