#pragma once
// AreaDialog: the question that Save asks before it writes over the picture's file, with the
// choice of what to write: the selected view's full processed picture, the part of it that the
// view shows (cropped), or the whole window as the screen shows it. With other than one view
// selected only the full window can be chosen, and is.

#include <X11/Intrinsic.h>

#include "platform/qwframe/Dialogs.h"

namespace lumen {

class AreaDialog : public QwDialogManager {
 public:
  enum Area { CroppedImage = 1, FullImage = 2, FullWindow = 3 };

  AreaDialog();
  [[nodiscard]] const char* className() const { return "AreaDialog"; }
  Widget createDialog(Widget parent) override;
  /// Before every posting: offers the image areas only when they are allowed.
  Widget prepost() override;

  void setAllowImageAreas(bool on) { allowImageAreas_ = on; }
  [[nodiscard]] Area area() const { return area_; }
  /// The toggle of an area, for the tests; null before the first posting.
  [[nodiscard]] Widget toggle(Area a) const;

 private:
  void setArea(Widget w, bool on);

  Area area_ = FullImage;
  bool allowImageAreas_ = true;
  Widget cropped_ = nullptr, full_ = nullptr, window_ = nullptr;
};

}  // namespace lumen
