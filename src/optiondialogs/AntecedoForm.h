#pragma once
// The rule visualiser's options form: the bars' and disks' heights, colours, colour mappings
// and legends, the item markers, the grid, the bar labels and a message. The record's rule-file
// prefix, `labels_on` and its mappings are not edited here. One number field serves both bar
// heights: it shows the one the height menu chooses, and OK stores it into both.

#include "optiondialogs/FieldValues.h"
#include "optiondialogs/OptionFrame.h"
#include "tooloptions/AntecedoOptions.h"

namespace optiondialogs {

/// Shows the record's options in the form's widgets.
void fillAntecedo(FieldValues& fields, const tooloptions::AntecedoOptions& record);
/// Stores the widgets into the record.
void storeAntecedo(const FieldValues& fields, tooloptions::AntecedoOptions& record);

class AntecedoOptions_form : public OptionForm {
 public:
  using Record = tooloptions::AntecedoOptions;
  AntecedoOptions_form(const char* name, Widget parent);
  const char* className() const override { return "AntecedoOptions_form"; }

  /// What Help shows.
  [[nodiscard]] static const char* helpText();
  /// The form's heading, which also titles its dialog.
  [[nodiscard]] static const char* heading() { return "Antecedo Options"; }

  /// Remembers the record and fills the widgets; a null record is only remembered.
  void set_options(Record* record);
  void apply() override;
  void ok() override;

 private:
  Record* options_ = nullptr;
};

using AntecedoOptionsDialog = OptionDialog<AntecedoOptions_form>;
AntecedoOptionsDialog& getTheAntecedoOptionsDialog();

}  // namespace optiondialogs
