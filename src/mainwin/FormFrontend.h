#pragma once
// The message layer of veldrun: the dialog frontend, except that progress texts of server runs
// go into the central form's status area instead of one dialog per line.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <Xm/Xm.h>
// clang-format on

#include <string>

#include "widgets/DialogFrontend.h"

namespace mainwin {

class TopLevelFormClassUI;

class FormFrontend : public DialogFrontend {
 public:
  /// Installs the process's frontend (idempotent).
  static void install();
  /// The status area that progress texts go to; null sends them to a dialog again.
  static void setStatusArea(TopLevelFormClassUI* area);

  void statusToWindow(const std::string& text) override;
};

}  // namespace mainwin
