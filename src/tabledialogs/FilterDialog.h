#pragma once
// The filter panel in a dialog of its own: the condition rows and value lists of VdwFilterPanel
// in a frame. Nothing in veldrun posts it yet, and it commits nothing: OK and Cancel end the
// posting, the panel's Close does what Cancel does, and the frame's own OK, Cancel and Apply
// only note on the error stream that they do nothing yet. A caller that wants the conditions
// fills the panel (`panel()->setTable`) once the dialog is built and listens to its
// "filterCallback".

#include <memory>

#include "widgets/ParamDialog.h"

class VdwFilterPanel;

namespace tabledialogs {

class FilterDialog : public vd::ParamDialog {
 public:
  explicit FilterDialog(const char* name = "FilterPanelDialog");
  ~FilterDialog() override;
  /// The panel; null before the first posting.
  [[nodiscard]] VdwFilterPanel* panel() const { return panel_.get(); }

  void cancel() override;
  void apply() override;

 private:
  qw::form::Node layout() override;
  bool accept() override;
  std::unique_ptr<VdwFilterPanel> panel_;
};

}  // namespace tabledialogs
