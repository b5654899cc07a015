#pragma once
// The column-importance dialog without widgets: a label column, an optional weight column,
// the other columns split into candidates and columns held fixed, and what the two runs show.
//
// The advanced run computes an importance for every column, the fixed ones passed to the
// utility: each fixed column shows its importance, each candidate with a positive importance
// what it adds to the best fixed one. The easy run lets the utility pick more columns: they
// move, in ascending order of value, to the end of the fixed list, and every fixed column shows
// its value. Any move clears what the lists show.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "client/VdTableDescript.h"
#include "tooloptions/ClassifyOptions.h"

namespace destinations {

inline constexpr const char* kLabelFixed =
    "Error: label column may not be in list of fixed columns.";

class FeatureSelectModel {
 public:
  /// A posting over `table` (a copy the dialog keeps), preselecting the deck's label.
  void init(client::VdTable table, const std::optional<std::string>& deck_label);

  /// The user chose label `index` (none when out of range): the lists are arranged for it.
  void chooseLabel(std::optional<std::size_t> index);
  void chooseWeight(std::optional<std::size_t> index) { weight_ = index; }
  void setUseWeight(bool on) { use_weight_ = on && !weights_.empty(); }
  void setWeightIsColumn(bool on) { weight_is_column_ = on; }
  /// Moves the candidates (or fixed columns) at 0-based `positions` to the other list's end.
  void moveToFixed(std::vector<std::size_t> positions);
  void moveToCandidates(std::vector<std::size_t> positions);

  /// Sets the record for a run (label, weight, fixed columns, file names) and returns the
  /// messages for fixed columns that were the label (they leave the fixed list).
  [[nodiscard]] std::vector<std::string> prepareRun(tooloptions::ClassifyOptions& record,
                                                    bool advanced, int count);
  /// The advanced run's importances, one per table column (-1: none).
  void showAdvanced(const std::vector<float>& values);
  /// The easy run's values: the chosen columns join the fixed list and all fixed show theirs.
  void showEasy(const std::vector<float>& values);
  /// Both lists show plain names again and no importance is known.
  void clearShown();

  [[nodiscard]] const client::VdTable& table() const { return table_; }
  [[nodiscard]] const std::vector<std::string>& labels() const { return labels_; }
  [[nodiscard]] std::optional<std::size_t> label() const { return label_; }
  [[nodiscard]] const std::vector<std::string>& weights() const { return weights_; }
  [[nodiscard]] std::optional<std::size_t> weight() const { return weight_; }
  [[nodiscard]] bool useWeight() const { return use_weight_; }
  [[nodiscard]] bool weightIsColumn() const { return weight_is_column_; }
  [[nodiscard]] const std::vector<std::string>& candidates() const { return candidates_; }
  [[nodiscard]] const std::vector<std::string>& fixed() const { return fixed_; }
  /// The texts the two lists show, entry by entry.
  [[nodiscard]] std::vector<std::string> candidateTexts() const;
  [[nodiscard]] std::vector<std::string> fixedTexts() const;
  [[nodiscard]] const std::vector<float>& importances() const { return importances_; }

 private:
  void setupWeighting();
  [[nodiscard]] std::optional<float> valueOf(const std::string& name,
                                             const std::vector<float>& values) const;

  client::VdTable table_;
  bool deck_has_label_ = false;
  std::vector<std::string> labels_;
  std::optional<std::size_t> label_;
  std::optional<std::size_t> last_label_;
  std::vector<std::string> weights_;
  std::optional<std::size_t> weight_;
  bool use_weight_ = false;
  bool weight_is_column_ = true;
  std::vector<std::string> candidates_, fixed_;
  std::vector<std::optional<std::string>> candidate_shown_, fixed_shown_;
  std::vector<float> importances_;
};

}  // namespace destinations
