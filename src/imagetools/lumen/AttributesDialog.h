#pragma once
// AttributesDialog: how Save As stores the picture, asked after the file is chosen: data type,
// dimension order, orientation and compression, each "As the picture" or one of the image
// layer's own. The file's suffix gives the format; what it cannot hold is replaced by what it
// can, as recast does. The choices stay from one Save As to the next.

// clang-format off
#include "platform/pictora/Formats.h"  // the image layer before X, whose None macro breaks it
#include <X11/Intrinsic.h>
// clang-format on

#include <array>
#include <memory>

#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Menus.h"

namespace lumen {

class AttributesDialog : public QwDialogManager {
 public:
  AttributesDialog();
  [[nodiscard]] const char* className() const { return "AttributesDialog"; }
  Widget createDialog(Widget parent) override;

  /// What the menus show; `None` where they show "As the picture".
  [[nodiscard]] pictora::FileConfig config() const;
  /// Shows `c` on the menus (once the dialog exists); for the tests.
  void choose(const pictora::FileConfig& c);

 private:
  // Data type, order, orientation, compression: each entry's code, 0 for "As the picture".
  std::array<std::unique_ptr<QwOptionMenu>, 4> menus_;
  std::array<int, 4> chosen_ = {};
};

}  // namespace lumen
