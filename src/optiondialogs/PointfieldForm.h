#pragma once
// The point-field options form: entities (shape, label, colours, size), the slider group, the
// three axes and the other options of the point-field visualiser's record. The record's summary
// aggregation and column mappings are not shown here.
//
// The size and axis fields show the maximum or the scale as their menu says; picking a menu
// item shows the value remembered at the last filling, not what was typed.

#include "optiondialogs/OptionFrame.h"
#include "optiondialogs/SliderGroup.h"
#include "tooloptions/PointfieldOptions.h"

namespace optiondialogs {

extern const SliderWidgets kPointfieldSliders;

/// The values remembered when the form was last filled: entity, axis 1, 2 and 3.
struct PointfieldMemory {
  float max[4] = {};
  float scale[4] = {};
};

/// Fills the form from the record (the slider group against `indexNames`).
void fillPointfield(FieldValues& fields, tooloptions::PointfieldOptions& record,
                    const std::vector<std::string>* indexNames, PointfieldMemory& memory);
void storePointfield(const FieldValues& fields, tooloptions::PointfieldOptions& record,
                     const std::vector<std::string>* indexNames);
/// An item of a size or axis menu was picked: `which` 0 for the entity size, 1 to 3 for an axis.
void pointfieldMenuChosen(FieldValues& fields, const PointfieldMemory& memory, int which, int item);

class MDOptions_form : public OptionForm {
 public:
  /// What Help shows.
  [[nodiscard]] static const char* helpText();
  /// The form's heading, which also titles its dialog.
  [[nodiscard]] static const char* heading() { return "Pointfield Options"; }

  using Record = tooloptions::PointfieldOptions;
  MDOptions_form(const char* name, Widget parent);
  const char* className() const override { return "MDOptions_form"; }

  void set_options(Record* record);
  void apply() override;
  void ok() override;

 private:
  Record* options_ = nullptr;
  PointfieldMemory memory_;
};

using MDTrailOptionsDialog = OptionDialog<MDOptions_form>;
MDTrailOptionsDialog& getTheMDTrailOptionsDialog();

}  // namespace optiondialogs
