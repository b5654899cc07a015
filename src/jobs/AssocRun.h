#pragma once
// The association-rule run (`run_assoc`) for an ASSOC_DEST, in up to four stages: a conversion
// job turns the manipulated table into a binary transaction file and its name file on the
// server; a rule job searches them and the server sends the rule file back; a rules schema that
// describes that file is written; the rule visualiser's options file is written beside it. Each
// stage reports a status line through `reportStatusToWindow`; `convert_only` and `rules_only`
// end the run early with success.
//
// Files, with b the transaction file's base name, r the rule file's and d the receipt
// directory: the job file d/b.server-query (the conversion's, then the rule job's in
// its place; kept), d/r.rules, d/r.antecedo-schema and d/r.antecedo. Files of
// earlier stages stay when a later one fails. Names that hold "/" are refused.

#include "client/VdConnection.h"
#include "history/ManipulationHistory.h"
#include "jobs/VdDataDest.h"

namespace jobs {

/// Runs the association search into `dest`. A destination naming an existing rule file only
/// warns and succeeds. False after reporting why, after a cancel, or silently when the rule job
/// finds the connection down.
[[nodiscard]] bool run_assoc(const history::manipulation_history& history, const VdDataDest& dest,
                             client::VdConnection& connection);

}  // namespace jobs
