#pragma once
// The dense-cloud options form: the colours and their mapping, the splat shape, the summary
// colour, the label distance and size and the grid of the density visualiser's record. The
// record's column mappings are the visual-tool panel's. OK always turns the summary legend on.

#include "optiondialogs/FieldValues.h"
#include "optiondialogs/OptionFrame.h"
#include "tooloptions/DensecloudOptions.h"

namespace optiondialogs {

/// Shows the record's options in the form's widgets.
void fillDensecloud(FieldValues& fields, const tooloptions::DensecloudOptions& record);
/// Stores the widgets into the record; the summary legend is turned on.
void storeDensecloud(const FieldValues& fields, tooloptions::DensecloudOptions& record);

class DensecloudOptions_form : public OptionForm {
 public:
  /// What Help shows.
  [[nodiscard]] static const char* helpText();
  /// The form's heading, which also titles its dialog.
  [[nodiscard]] static const char* heading() { return "Densecloud Options"; }

  using Record = tooloptions::DensecloudOptions;
  DensecloudOptions_form(const char* name, Widget parent);
  const char* className() const override { return "DensecloudOptions_form"; }

  /// Remembers the record and fills the widgets; a null record is only remembered.
  void set_options(Record* record);
  void apply() override;
  void ok() override;

 private:
  Record* options_ = nullptr;
};

using DensecloudOptionsDialog = OptionDialog<DensecloudOptions_form>;
DensecloudOptionsDialog& getTheDensecloudOptionsDialog();

}  // namespace optiondialogs
