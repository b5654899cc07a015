#pragma once
// What re-basing a history asks of a live server session, and the warning shown when a change
// to a history removed later steps. Every place that edits a history (the central form, the
// history editor, a session's replay) takes these from here.

#include <string>

#include "client/VdConnection.h"
#include "history/TableOp.h"

namespace history {

/// The input schema of a stored classifier, asked of `connection` while its server session is
/// up; none (nothing is checked) when there is no connection or it is down. The query borrows
/// the connection: it is valid while the connection lives.
[[nodiscard]] ClassifierSchemaQuery classifierSchemaQuery(client::VdConnection* connection);

/// "Warning, the last change made N later operation(s) invalid.\nThose operations were removed."
[[nodiscard]] std::string droppedOperationsWarning(int count);

}  // namespace history
