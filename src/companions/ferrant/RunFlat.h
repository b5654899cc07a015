#pragma once
// run_flat: the rows of a job as a transaction file and an item name file for the association
// rules, made by the suite's own txbasket from a delimited copy of the rows. Every row is one
// transaction; item n of columns a, b is "n=" and the values of a and b, a bin by its label.
// Both files are made in the scratch area and moved into the server directory only when
// txbasket has succeeded.

#include <string>

#include "base/Result.h"
#include "companions/ferrant/Job.h"
#include "companions/ferrant/Output.h"

namespace ferrant {

/// The output stage that makes the two files of `flat` from its rows.
[[nodiscard]] std::unique_ptr<OutputStage> makeRunFlatOutput(const RunFlat& flat,
                                                             std::string scratch, std::string home);

/// Runs the rule search of `assoc` over kept files of `home`; the path of the rule file made in
/// `scratch`.
[[nodiscard]] base::Result<std::string> runAssoc(const RunAssoc& assoc, const std::string& scratch,
                                                 const std::string& home);

}  // namespace ferrant
