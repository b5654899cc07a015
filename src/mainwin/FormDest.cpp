// getDestInfo: the destination record from what the deck shows, with the session text that the
// schema files of its runs carry.

#include "destinations/DestinationRecord.h"
#include "mainwin/TopLevelFormClass.h"
#include "session/SessionWriter.h"

namespace mainwin {

jobs::VdDataDest TopLevelFormClass::getDestInfo() {
  // Without a deck, a loaded session's destination is kept as it was read, so that saving the
  // session does not lose it.
  jobs::VdDataDest dest =
      !deck_ && kept_destination_
          ? *kept_destination_
          : destinations::destinationOf(deck_ ? deck_->read() : destinations::DeckReading{}, *this);
  dest.session_text = session::sessionText;
  return dest;
}

}  // namespace mainwin
