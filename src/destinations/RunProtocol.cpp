/*
 * Puts the checks, the busy form and the logging around a caller's run function. runDestination()
 * passes through checkBeforeRun(), which stops at the first check that fails, so a closed
 * connection is reported before the user is asked about later operations. The functions keep no
 * state of their own; they act on the form and deck they are given.
 */
#include "destinations/RunProtocol.h"

#include <string>

#include "base/Messages.h"
#include "platform/qwframe/Dialogs.h"

namespace destinations {

bool inMiddleOfHistory(const vd::FormHost& form) {
  // With three operations, position 3 still counts as the middle and position 4 is the end.
  return form.historyPosition() <= static_cast<int>(form.history().ops.size());
}

bool askToContinue(std::string_view question) {
  QwDialogManager* dialog = getTheQuestionDialog();
  dialog->setButtonLabels(nullptr, "No");
  const bool yes = getResponseFromUser(question);
  dialog->setButtonLabels(nullptr, nullptr);
  return yes;
}

bool checkPosition(vd::FormHost& form, DeckHost& deck, std::string_view question) {
  if (!inMiddleOfHistory(form)) return true;
  if (!askToContinue(question)) return false;
  deck.clearFutureHistory();
  return true;
}

bool checkBeforeRun(vd::FormHost& form, DeckHost& deck, const RunSteps& steps) {
  const bool up = vd::serverAtHand(form);
  if (steps.connection_message && !up) {
    reportError(*steps.connection_message);
    return false;
  }
  return !steps.position_question || checkPosition(form, deck, *steps.position_question);
}

bool runDestination(vd::FormHost& form, DeckHost& deck, const RunSteps& steps,
                    const std::function<bool(jobs::VdDataDest& destination)>& run) {
  if (!checkBeforeRun(form, deck, steps)) return false;
  bool result = false;
  {
    // The block ends the busy state and the destination record before logStep() runs, so `run`
    // must not keep a reference to the record.
    vd::FormBusyScope busy(form);
    jobs::VdDataDest destination = form.getDestInfo();
    result = run(destination);
  }
  if (steps.log) logStep(&form);
  return result;
}

void logStep(vd::FormHost* form) {
  if (form) form->sessionChanged();
}

}  // namespace destinations
