#pragma once
// The destination deck as a part of the central form: the deck's maker, with the central form
// behind the panels' second port.

#include "mainwin/FormParts.h"

namespace mainwin {

/// The deck's factory for FormParts. `openStatistics`, when set, opens a statistics window on
/// the form's current table; without it the statistics tool says that it is not available.
[[nodiscard]] decltype(FormParts::deck) destinationDeckPart(
    std::function<void(TopLevelFormClass& form)> openStatistics = {});

}  // namespace mainwin
