#pragma once
// Starting a viewer of the suite: placed beside the main window (ViewerPlace.h) and, within a
// run, once the window before it shows, so that the run's windows lie over one another in the
// order they were started.

#include <functional>

#include "base/Result.h"
#include "platform/host/Process.h"
#include "platform/host/ViewerPlace.h"

namespace host {

/// How long a run waits for each of its viewers to show before it starts the next all the same.
inline constexpr int kViewerShownWaitMs = 5000;

/// Starts a viewer in the background, placed as viewerPlaceEnvironment says. Within a run it
/// then waits, at most `waitMs`, until the viewer says that its window shows (or ends), so that
/// each next window of the run comes up after the one before and lies over it: started all at
/// once, a later window could come up first and lie under an earlier one, its title hidden.
[[nodiscard]] base::Status startViewer(SpawnOptions options, int waitMs = kViewerShownWaitMs);

/// What a run does every few hundredths of a second while it waits for a viewer: the window
/// that started the run repaints there, so that a dialog that went just before leaves no hole.
/// None set (or an empty one) waits without it.
void setViewerWaitHook(std::function<void()> hook);

}  // namespace host
