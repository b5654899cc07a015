#pragma once
// The one run protocol of the destination panels: the connection check, the question before
// erasing later operations, the form disabled for the whole run, the destination record, the
// run itself, and the logging step. Every panel's run goes through `runDestination`, so no run
// leaves the form live while it waits on the server.

#include <functional>
#include <optional>
#include <string_view>

#include "destinations/DeckHost.h"
#include "jobs/VdDataDest.h"
#include "widgets/FormHost.h"

namespace destinations {

struct RunSteps {
  /// Step 1: the error shown when the form's connection is not open; none skips the check.
  std::optional<std::string_view> connection_message;
  /// Step 2: the question asked when operations follow the current position.
  std::optional<std::string_view> position_question;
  /// Step 8: the logging step after the run.
  bool log = false;
};

/// True when the form's history holds operations after its current position.
[[nodiscard]] bool inMiddleOfHistory(const vd::FormHost& form);

/// Asks `question` with the question dialog's Cancel reading "No" for this question only;
/// true for OK.
[[nodiscard]] bool askToContinue(std::string_view question);

/// Step 2 alone: asks when operations follow the current position and, after OK, erases them.
/// False when the user declined.
[[nodiscard]] bool checkPosition(vd::FormHost& form, DeckHost& deck, std::string_view question);

/// Steps 1 and 2 alone, for the runs that do more of their own between the checks and the run:
/// false when a check stopped it (after its message, or silently after No).
[[nodiscard]] bool checkBeforeRun(vd::FormHost& form, DeckHost& deck, const RunSteps& steps);

/// Runs `run` with the destination record between the steps. False when a check stopped it
/// (after its message, or silently after No); otherwise the result of `run`.
bool runDestination(vd::FormHost& form, DeckHost& deck, const RunSteps& steps,
                    const std::function<bool(jobs::VdDataDest& destination)>& run);

/// The logging step: the session counts as changed and the auto-saved session is rewritten.
void logStep(vd::FormHost* form);

}  // namespace destinations
