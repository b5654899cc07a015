#pragma once
// The destination record of what the deck shows: the one place where the selected tabs, the
// selected tool and the panels' texts become a VdDataDest. It checks nothing; the run that takes
// the record reports what is missing. Two branches change the form's option records, and runs
// and session files rely on that: the important-columns tab sets the classifier's mode to
// auto-select, and the associations tab puts the rule name into the association search's bin and
// output names and the rule visualiser's file prefix. Plain logic: no widget is read here.

#include "destinations/DeckPort.h"
#include "jobs/VdDataDest.h"
#include "widgets/FormHost.h"

namespace destinations {

/// The record for `reading`, with the option records of `form`. No tab selected, or no mining
/// tab: a client data file with an empty name. The session text is left to the caller.
[[nodiscard]] jobs::VdDataDest destinationOf(const DeckReading& reading, vd::FormHost& form);

}  // namespace destinations
