#pragma once
// The arbor-look options form: how bars, node bases and disks are normalised, filtered,
// aggregated and coloured, their legends, fixed rows or columns, the colours of sky, ground,
// labels and lines, the sort order and the message and execute texts. The record's column
// mappings are the visual-tool panel's; it re-checks them against the six aggregations after OK.

#include "optiondialogs/OptionFrame.h"
#include "tooloptions/ArborlookOptions.h"

namespace optiondialogs {

void fillArborlook(FieldValues& fields, const tooloptions::ArborlookOptions& record);
void storeArborlook(const FieldValues& fields, tooloptions::ArborlookOptions& record);
/// The toggle actions that keep the normalisation and fixed-row groups consistent.
void arborlookToggled(FieldValues& fields, const char* toggle);
/// The toggles that have an action.
[[nodiscard]] std::span<const char* const> arborlookToggles();

class ArborlookOptions_form : public OptionForm {
 public:
  /// What Help shows.
  [[nodiscard]] static const char* helpText();
  /// The form's heading, which also titles its dialog.
  [[nodiscard]] static const char* heading() { return "Arborlook Configuration Options"; }

  using Record = tooloptions::ArborlookOptions;
  ArborlookOptions_form(const char* name, Widget parent);
  const char* className() const override { return "ArborlookOptions_form"; }

  void set_options(Record* record);
  void apply() override;
  void ok() override;

 private:
  Record* options_ = nullptr;
};

using ArborlookOptionsDialog = OptionDialog<ArborlookOptions_form>;
ArborlookOptionsDialog& getTheArborlookOptionsDialog();

}  // namespace optiondialogs
