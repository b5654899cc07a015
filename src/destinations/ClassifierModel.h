#pragma once
// The classifier panel without widgets: the label and weight candidates of the current table,
// the chosen label, inducer and mode, and what each choice writes into the central form's
// classifier record (shared with the mining deck's runs and saved with the session). Methods
// that switch something off return the warning to show; the panel shows it and logs.
//
// Two choices are kept where an older reading would lose them: selecting the classifier tab
// keeps the record's weight (so a weighted run stays weighted), and after a new table the
// record holds the label that the menu shows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client/VdTableDescript.h"
#include "history/ManipulationHistory.h"
#include "tooloptions/ClassifyOptions.h"

namespace destinations {

/// The viewer programs that a finished classifier run starts, each with its arguments.
struct ViewerStart {
  std::string program;
  std::vector<std::string> arguments;
  bool operator==(const ViewerStart&) const = default;
};

/// The viewers for a run of `record` whose output name is `output` in `receipt`: the learning
/// curve in mode 3, otherwise the tree (inducers 0 and 1) or the evidence board (2) and, in
/// mode 0, the confusion matrix and lift curve asked for.
[[nodiscard]] std::vector<ViewerStart> classifierViewers(const tooloptions::ClassifyOptions& record,
                                                         const std::string& receipt,
                                                         const std::string& output);

class ClassifierModel {
 public:
  explicit ClassifierModel(tooloptions::ClassifyOptions& record) : record_(record) {}

  /// After the current table changed; the warning when weighting had to go.
  [[nodiscard]] std::optional<std::string> update(const client::VdTable& table);
  /// Refills the weight candidates; true when the chosen weight was not kept.
  bool setupWeighting(const client::VdTable& table);
  /// The user picked label `index`; the warning when settings tied to the old label went.
  [[nodiscard]] std::optional<std::string> chooseLabel(const client::VdTable& table,
                                                       std::size_t index);
  void chooseAlgorithm(int index);
  void chooseMode(int index);
  /// The classifier tab was selected: the menus' choices go into the record.
  void tabSelected();
  /// The options dialog is about to be posted under `history`.
  void optionsEdited(const history::manipulation_history& history);
  /// The run's warning before a run: loss matrix or lift curve chosen under another history.
  [[nodiscard]] std::optional<std::string> staleOptionsWarning(
      const history::manipulation_history& history) const;
  /// The question before an evidence run over number columns that are not binned: the inducer
  /// cuts each where the label changes, and one in which it finds no cut keeps all its values
  /// in one bin and carries no evidence. None for the other inducers, or when every input is
  /// categorical.
  [[nodiscard]] std::optional<std::string> unbinnedNumbersQuestion(
      const client::VdTable& table) const;

  [[nodiscard]] const std::vector<std::string>& labels() const { return labels_; }
  [[nodiscard]] const std::vector<std::string>& weights() const { return weights_; }
  [[nodiscard]] std::optional<std::size_t> selectedLabel() const { return label_; }
  [[nodiscard]] std::size_t weightIndex() const { return weight_index_; }
  [[nodiscard]] int algorithm() const { return algorithm_; }
  [[nodiscard]] int mode() const { return mode_; }
  /// After a loaded session's record was copied in: shows its label when `table` offers it,
  /// refills the weight candidates for that label and the record's weight, and shows its mode
  /// (0 to 3) and inducer (0 to 2) without writing them. The warning when the saved weight is
  /// not offered while weighting is on, which is then turned off rather than run with another
  /// column.
  [[nodiscard]] std::optional<std::string> restore(const client::VdTable& table);
  [[nodiscard]] tooloptions::ClassifyOptions& record() { return record_; }

 private:
  [[nodiscard]] bool labelChanged() const;
  [[nodiscard]] std::string shownLabel() const;

  tooloptions::ClassifyOptions& record_;
  std::optional<std::string> table_name_;
  bool seen_table_ = false;
  std::vector<std::string> labels_;
  std::vector<std::string> weights_;
  std::optional<std::size_t> label_;
  std::size_t weight_index_ = 0;
  int algorithm_ = 0;
  int mode_ = 0;
  std::optional<history::manipulation_history> options_history_;
};

}  // namespace destinations
