#pragma once
// FeatureSelectDialog: the advanced way to find important columns, a modal dialog whose one
// button is Close. The user picks a label and perhaps a weight, splits the other columns into
// candidates and columns held fixed, and computes (FeatureSelectModel says what each run shows).
// The dialog keeps its own classifier record; nothing of the central form changes but the
// mode of its record, which asking for the destination sets.

#include <Xm/Xm.h>  // first: its Status macro must meet base/Result.h after it

#include <memory>
#include <optional>
#include <string>

#include "destinations/FeatureSelectModel.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Form.h"
#include "widgets/FormHost.h"

class QwRadioGroup;
class VdwCascadeMenu;

namespace destinations {

class FeatureSelectDialog : public QwGenericDialog {
 public:
  FeatureSelectDialog();
  ~FeatureSelectDialog() override;

  /// Posts the dialog over `table` (copied) for `form`, preselecting `deck_label`; returns
  /// when it was closed.
  void post(vd::FormHost& form, const client::VdTable& table,
            const std::optional<std::string>& deck_label);

  void compute_importances_callback();
  void move_left_to_right();
  void move_right_to_left();
  void change_label_callback();

  FeatureSelectModel model;
  [[nodiscard]] tooloptions::ClassifyOptions& record() { return record_; }
  [[nodiscard]] qw::form::Form& form() const { return *form_; }
  [[nodiscard]] VdwCascadeMenu& labelMenu() const { return *labels_; }
  [[nodiscard]] VdwCascadeMenu& weightMenu() const { return *weights_; }
  [[nodiscard]] QwRadioGroup& kind() const { return *kind_; }

 private:
  Widget createDialog(Widget parent) override;
  void show();
  void set_sensitivity(bool on);
  void run(bool advanced);

  vd::FormHost* host_ = nullptr;
  tooloptions::ClassifyOptions record_;
  std::unique_ptr<qw::form::Form> form_;
  std::unique_ptr<VdwCascadeMenu> labels_;
  std::unique_ptr<VdwCascadeMenu> weights_;
  std::unique_ptr<QwRadioGroup> kind_;
};

/// The process-wide dialog, made on first use.
[[nodiscard]] FeatureSelectDialog& getTheFeatureSelectDialog();

}  // namespace destinations
