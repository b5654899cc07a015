#pragma once
// The Help texts of veldrun's dialogs, one entry per dialog, all in one table. Each text says
// what every field and button of its dialog does, gives an example where a value has a syntax,
// and ends by naming the section of the user guide (docs/user-guide.md) that walks through the
// dialog; a dialog with a Help button takes its text from here and from nowhere else.

#include <span>
#include <string>

namespace vd {

enum class HelpTopic {
  filterRows,
  addColumn,
  removeColumns,
  changeTypes,
  sampleRows,
  binColumns,
  aggregate,
  historyEditor,
  applyClassifier,
  itemMapping,
  ruleViewerMapping,
  associationOptions,
  classifierOptions,
  pointfieldOptions,
  geoshadeOptions,
  densecloudOptions,
  arborlookOptions,
  antecedoOptions,
  colorChooser,
  login,
};

struct DialogHelp {
  HelpTopic topic;
  /// The resource name the text is kept under, which the Help button shows.
  const char* key;
  /// The heading of the guide's section on the dialog, as the guide writes it.
  const char* section;
  /// The text without its closing line on the guide.
  const char* body;
};

/// Every entry, one per topic, in the order of HelpTopic.
[[nodiscard]] std::span<const DialogHelp> dialogHelps();
[[nodiscard]] const DialogHelp& dialogHelp(HelpTopic topic);
/// The whole text: the body, then the line that names the guide's section.
[[nodiscard]] const std::string& dialogHelpText(HelpTopic topic);

}  // namespace vd
