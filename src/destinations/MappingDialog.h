#pragma once
// MappingDialog: the two-list mapping dialog over a MappingModel. Sources on the left (one or
// several selected), targets on the right; selecting a target gives it the selected sources.
// Map All, Clear and Clear All act on the model; OK is offered once something is mapped. The
// caller reads `model().state().mappings` after `run()` returned true.

#include <Xm/Xm.h>  // first: its Status macro must meet base/Result.h after it

#include "destinations/MappingModel.h"
#include "widgets/ParamDialog.h"

namespace destinations {

class MappingDialog : public vd::ParamDialog {
 public:
  MappingDialog(const char* name, MappingSetup setup);
  /// A dialog serves one use: its widgets go with it.
  ~MappingDialog() override;
  [[nodiscard]] const MappingModel& model() const { return model_; }

  /// The user selected target `index` (0-based) with the sources selected now.
  void targetSelected(int index);
  void mapAll();
  void clearSelected();
  void clearAll();

 protected:
  qw::form::Node layout() override;
  void filled() override;

 private:
  void showTargets();
  MappingModel model_;
  Widget sources_ = nullptr;
  Widget targets_ = nullptr;
};

}  // namespace destinations
