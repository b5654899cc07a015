#pragma once
// The classifier utility's run on the server (`run_delvix`) for a TOOL_DEST whose record is a
// `ClassifyOptions`: one job sends the manipulated table and starts the utility, whose option
// file (and loss matrix, when used) is sent ahead; the wait shows the utility's console output
// as it arrives, keeps it in a dribble file for the classifying modes and fails the run when
// the utility reports that it exited with an error.
//
// Files, with p the run's name, o the job's output name and d the receipt directory: the job
// d/p.server-query and the option file d/o.classify-opt, both removed after success and kept
// after a failure; the result files named by the mode in d (old ones removed first); the
// dribble file d/p.out; the loss matrix <classifier name>.loss-matrix.out in the current
// directory. Names that hold "/" are refused, so that no run reaches outside those places.

#include <optional>
#include <string>

#include "client/VdConnection.h"
#include "history/ManipulationHistory.h"
#include "jobs/Runs.h"
#include "jobs/VdDataDest.h"
#include "tooloptions/ClassifyOptions.h"

namespace jobs {

/// Runs the utility as `dest`'s `ClassifyOptions` says, under `name` (none or empty: the
/// default name of `compute_prefix`). The record keeps the names the run gives it (classifier,
/// confusion-matrix and lift-curve files, loss-matrix file) and its line width follows
/// `status_area`, which shows the output. False after reporting why, or after a cancel.
[[nodiscard]] bool run_delvix(const std::optional<std::string>& name,
                              client::VdConnection& connection,
                              const history::manipulation_history& history, const VdDataDest& dest,
                              StatusArea* status_area, bool use_binary_files, bool include_nulls);

/// The name p of the classifier run that run_history makes under `stem`: the stem, "-" and the
/// inducer's word ("dt", "odt", "evi"), numbered from 2 past a classifier that `history`
/// applies under that name.
[[nodiscard]] std::string classifierRunName(const history::manipulation_history& history,
                                            const tooloptions::ClassifyOptions& options,
                                            const std::string& stem);

/// Removes the schema that a classifier run under `stem` wrote in the receipt directory for the
/// data it sent, and any data file beside it, for a run whose files are its own and not the
/// user's (the important columns). Called when the run has ended: a run that succeeded keeps
/// them, one that failed or was cancelled has put back what it moved aside; what the run keeps
/// after a failure stays.
void removeClassifierScratch(const client::VdConnection& connection,
                             const history::manipulation_history& history,
                             const tooloptions::ClassifyOptions& options, const std::string& stem);

}  // namespace jobs
