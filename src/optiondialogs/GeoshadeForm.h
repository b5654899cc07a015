#pragma once
// The geo-shade options form: the map's geometry files, heights, colours, the slider group
// (shared with the point-field form) and the execute, title and message texts. One mapping
// field serves both colour mappings: OK stores its text into each.

#include <optional>
#include <string>

#include "optiondialogs/OptionFrame.h"
#include "optiondialogs/SliderGroup.h"
#include "tooloptions/GeoshadeOptions.h"

namespace optiondialogs {

extern const SliderWidgets kGeoshadeSliders;

void fillGeoshade(FieldValues& fields, tooloptions::GeoshadeOptions& record,
                  const std::vector<std::string>* indexNames);
void storeGeoshade(const FieldValues& fields, tooloptions::GeoshadeOptions& record,
                   const std::vector<std::string>* indexNames);
/// Where a Find File dialog starts: the directory of the field's path ("." for a bare name),
/// else the resource's directory, else none (the dialog keeps its own).
[[nodiscard]] std::optional<std::string> findFileDirectory(const std::string& field,
                                                           const std::string& resource);

class GeoshadeOptions_form : public OptionForm {
 public:
  /// What Help shows.
  [[nodiscard]] static const char* helpText();
  /// The form's heading, which also titles its dialog.
  [[nodiscard]] static const char* heading() { return "Geoshade Options"; }

  using Record = tooloptions::GeoshadeOptions;
  GeoshadeOptions_form(const char* name, Widget parent);
  const char* className() const override { return "GeoshadeOptions_form"; }

  void set_options(Record* record);
  void apply() override;
  void ok() override;
  void find_entities_file_callback();
  void find_outlines_file_callback();

 private:
  void findFile(const char* field, std::unique_ptr<QwFileSelectionDialog>& dialog);
  Record* options_ = nullptr;
  std::unique_ptr<QwFileSelectionDialog> entitiesDialog_, outlinesDialog_;
};

using GeoshadeOptionsDialog = OptionDialog<GeoshadeOptions_form>;
GeoshadeOptionsDialog& getTheGeoshadeOptionsDialog();

}  // namespace optiondialogs
