#pragma once
// The destination deck as a part of the central form: the deck's maker, with the central form
// behind the panels' second port.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include "destinations/DestinationDeck.h"
#include "mainwin/FormParts.h"

namespace mainwin {

/// The deck's factory for FormParts. `mining` makes the mining tab's page (an empty page when
/// not set); `openStatistics`, when set, opens a statistics window on the form's current table,
/// and without it the statistics tool says that it is not available.
[[nodiscard]] decltype(FormParts::deck) destinationDeckPart(
    destinations::MiningPageFactory mining = {},
    std::function<void(TopLevelFormClass& form)> openStatistics = {});

}  // namespace mainwin
