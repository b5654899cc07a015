#pragma once
// Window mode of dossier: one information window per file, showing the long form of the
// attributes in a read-only text. Closing a window destroys it; closing the last one ends the
// program.

#include <memory>
#include <string>

#include "base/Result.h"

class QwSimpleWindow;

namespace dossier {

/// The information window of one file, not yet shown; the reason when the file does not open.
[[nodiscard]] base::Result<std::unique_ptr<QwSimpleWindow>> openDossierWindow(
    const std::string& name);

/// Runs window mode over the arguments left in argv; returns the exit status.
int runWindows(int argc, char** argv);

}  // namespace dossier
