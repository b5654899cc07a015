/*
 * Keeps the label, weight, mode and algorithm menus in step with a record that the model holds by
 * reference and changes directly. update must come first, since it fills labels_, which restore
 * and chooseLabel search. The weight candidates depend on the chosen label, so label_ is set
 * before setupWeighting runs. setupWeighting also compares the table with table_name_, which
 * update therefore stores only at its end. The two checks before a run, staleOptionsWarning and
 * unbinnedNumbersQuestion, only read this state.
 */
#include "destinations/ClassifierModel.h"

#include <fmt/format.h>

#include <algorithm>

#include "destinations/UnbinnedNumbers.h"

namespace destinations {

namespace {

using client::ColumnType;

bool labelType(ColumnType t) {
  return t == ColumnType::intType || t == ColumnType::dataString || t == ColumnType::string ||
         t == ColumnType::fixedString || t == ColumnType::bin;
}

// intType passes both this test and labelType, so one column can be a candidate for both menus;
// setupWeighting leaves out the one chosen as label.
bool weightType(ColumnType t) {
  return t == ColumnType::intType || t == ColumnType::floatType || t == ColumnType::doubleType;
}

/// The subject of the label warning, by what was reset.
const char* resetSubject(bool lift, bool loss, bool weight) {
  // The fullest combinations are tested first, so each later line can assume that they failed. The
  // last line is also reached with no flag set, so the caller must have at least one.
  if (lift && loss && weight) return "Lift curve, loss matrix, and weighting were";
  if (lift && loss) return "Lift curve and loss matrix were";
  if (lift && weight) return "Lift curve and weighting were";
  if (lift) return "Lift curve was";
  if (loss && weight) return "Loss matrix and weighting were";
  if (loss) return "Loss matrix was";
  return "Weighting was";
}

std::string weightLost(const std::string& weight) {
  return weight.empty() ? std::string(
                              "Weighting turned off:  \nChange in history made selected weight "
                              "unavailable.")
                        : fmt::format(
                              "Weighting turned off:  \nChange in history made selected weight "
                              "'{}' unavailable.",
                              weight);
}

}  // namespace

std::vector<ViewerStart> classifierViewers(const tooloptions::ClassifyOptions& c,
                                           const std::string& receipt, const std::string& output) {
  std::vector<ViewerStart> starts;
  auto start = [&](const char* program, const std::string& file) {
    starts.push_back({program, {receipt + "/" + file, "-quiet"}});
  };
  // The learning curve's file name comes from the record, and `output` is not used.
  if (c.mode == 3) {
    start("pointfield", c.learn_curve_pointfield_name);
    return starts;
  }
  if (c.algorithm == 0 || c.algorithm == 1)
    start("arborlook", output + ".arborlook");
  else if (c.algorithm == 2)
    start("oddsboard", output + ".oddsboard");
  // The display flags count only in mode 0. With algorithm 2, output "cars" and only the lift
  // curve asked for, the list is oddsboard on cars.oddsboard, then pointfield on
  // cars.lift_curve.pointfield.
  if (c.mode == 0) {
    if (c.disp_confusion_mat) start("pointfield", output + ".conf_matrix.pointfield");
    if (c.disp_lift_curve) start("pointfield", output + ".lift_curve.pointfield");
  }
  return starts;
}

std::string ClassifierModel::shownLabel() const { return label_ ? labels_[*label_] : ""; }

// Having no label in the menu, or none in the record, also counts as a change; only a non-empty
// match does not.
bool ClassifierModel::labelChanged() const {
  return !(label_ && !record_.label.empty() && record_.label == labels_[*label_]);
}

std::optional<std::string> ClassifierModel::update(const client::VdTable& table) {
  labels_.clear();
  for (const auto& c : table.columns)
    if (labelType(c.type)) labels_.push_back(c.name.value_or(""));
  label_.reset();
  // The last candidate is the default, used unless the record's label is found below.
  if (!labels_.empty()) label_ = labels_.size() - 1;
  std::optional<std::string> warning;
  // Two unnamed tables compare equal, so seen_table_ is needed to tell the first table from a
  // repeated one.
  if (seen_table_ && table_name_ == table.name) {
    auto kept = std::find(labels_.begin(), labels_.end(), record_.label);
    if (!record_.label.empty() && kept != labels_.end())
      label_ = static_cast<std::size_t>(kept - labels_.begin());
    // Copied before the calls below, because setupWeighting overwrites record_.weight with its
    // fallback and may clear use_weight.
    const std::string weight = record_.weight;
    const bool weighted = record_.use_weight != 0;
    if (labelChanged()) {
      // With no label to show, the index passed is one past the end, which chooseLabel takes as
      // clearing the label.
      warning = chooseLabel(table, label_.value_or(labels_.size()));
    } else if (setupWeighting(table) && weighted) {
      record_.use_weight = 0;
      warning = weightLost(weight);
    }
  } else {
    // On a different table these settings go without a warning.
    record_.disp_lift_curve = 0;
    record_.use_loss_matrix = 0;
    if (setupWeighting(table)) record_.use_weight = 0;
    // The record names the label that the menu now shows, as a saved session will.
    record_.label = shownLabel();
  }
  // Stored after the weights are set up: done earlier, every table would look like the previous
  // one to setupWeighting.
  table_name_ = table.name;
  seen_table_ = true;
  if (!weights_.empty()) record_.weight = weights_[weight_index_];
  return warning;
}

std::optional<std::string> ClassifierModel::restore(const client::VdTable& table) {
  // The saved label is shown as chosen, so it is the record's own: the label change has
  // nothing to reset, and only the weights follow it.
  auto at = std::find(labels_.begin(), labels_.end(), record_.label);
  if (!record_.label.empty() && at != labels_.end())
    label_ = static_cast<std::size_t>(at - labels_.begin());
  // Saved for the message, since setupWeighting replaces it.
  const std::string weight = record_.weight;
  std::optional<std::string> warning;
  if (setupWeighting(table) && record_.use_weight) {
    record_.use_weight = 0;
    warning = weightLost(weight);
  }
  // Assigned directly instead of through chooseMode, which would overwrite the loaded
  // accuracy_estimator. A value out of range leaves the menu as it was.
  if (record_.mode >= 0 && record_.mode <= 3) mode_ = record_.mode;
  if (record_.algorithm >= 0 && record_.algorithm <= 2) algorithm_ = record_.algorithm;
  return warning;
}

// Returns true as well when there are no candidates or the table is a different one. When a weight
// is lost on the same table but others remain, use_weight is left as it was, and turning it off is
// up to the caller.
bool ClassifierModel::setupWeighting(const client::VdTable& table) {
  weights_.clear();
  const std::string label = shownLabel();
  for (const auto& c : table.columns)
    if (weightType(c.type) && !(label_ && c.name.value_or("") == label))
      weights_.push_back(c.name.value_or(""));
  if (weights_.empty()) {
    record_.use_weight = 0;
    return true;
  }
  // The last candidate is the fallback. With "age" and "count" offered, a record naming "age"
  // moves the index to 0 and keeps the weight; one naming "gone" stays at 1 and reports a loss.
  weight_index_ = weights_.size() - 1;
  bool lost = true;
  if (seen_table_ && table_name_ == table.name && !record_.weight.empty()) {
    auto at = std::find(weights_.begin(), weights_.end(), record_.weight);
    if (at != weights_.end()) {
      weight_index_ = static_cast<std::size_t>(at - weights_.begin());
      lost = false;
    }
  } else {
    record_.use_weight = 0;
  }
  record_.weight = weights_[weight_index_];
  return lost;
}

std::optional<std::string> ClassifierModel::chooseLabel(const client::VdTable& table,
                                                        std::size_t index) {
  label_.reset();
  if (index < labels_.size()) label_ = index;
  // Picking the label that the record already holds resets nothing.
  if (!labelChanged()) return std::nullopt;
  // The old label and the weighting flag are read before the record is changed; the message and
  // the test for a lost weight need the earlier values.
  const std::string old = record_.label;
  const bool weighted = record_.use_weight != 0;
  bool lost = false;
  if (label_) {
    // label_ has already moved, so a column picked as label drops out of the weights here. If it
    // was the active weight, weighting is turned off below.
    lost = setupWeighting(table);
    record_.label = labels_[*label_];
  } else {
    record_.label.clear();
  }
  const bool lift = record_.disp_lift_curve != 0;
  const bool loss = record_.use_loss_matrix != 0;
  // A weight still offered under the new label survives, unlike the lift curve and loss matrix,
  // which are reset for any new label.
  const bool weight = weighted && lost;
  record_.disp_lift_curve = 0;
  record_.use_loss_matrix = 0;
  if (weight) record_.use_weight = 0;
  if (!lift && !loss && !weight) return std::nullopt;
  const char* subject = resetSubject(lift, loss, weight);
  if (old.empty())
    return fmt::format(
        "Warning.  {} set specific to a different label.\nPlease set again for the new label.",
        subject);
  return fmt::format("Warning.  {} set specific to '{}'.\nPlease set again for the new label.",
                     subject, old);
}

void ClassifierModel::chooseAlgorithm(int index) {
  algorithm_ = std::clamp(index, 0, 2);
  record_.algorithm = algorithm_;
}

void ClassifierModel::chooseMode(int index) {
  // Indexed by mode: 0 and 1 swap, 2 and 3 keep their number. The clamp below also keeps the index
  // inside this table.
  static constexpr std::int32_t kEstimator[4] = {1, 0, 2, 3};
  mode_ = std::clamp(index, 0, 3);
  record_.mode = mode_;
  record_.accuracy_estimator = kEstimator[mode_];
}

// Mode goes through chooseMode so that the estimator derived from it is written too.
void ClassifierModel::tabSelected() {
  record_.label = shownLabel();
  // The weight stays: clearing it while weighting is on would make runs silently unweighted.
  chooseMode(mode_);
  record_.algorithm = algorithm_;
}

void ClassifierModel::optionsEdited(const history::manipulation_history& history) {
  if (!(options_history_ && *options_history_ == history && history.data_source_specified()))
    options_history_ = history;
}

std::optional<std::string> ClassifierModel::staleOptionsWarning(
    const history::manipulation_history& history) const {
  const bool loss = record_.use_loss_matrix != 0, lift = record_.disp_lift_curve != 0;
  // If the options were never edited there is no history to compare with, so a set flag alone
  // brings the warning.
  if (!(loss || lift) || (options_history_ && *options_history_ == history)) return std::nullopt;
  return fmt::format(
      "Warning.  The history has changed since the {}last set.\nThe discrete values used may be "
      "invalid.",
      loss && lift ? "loss matrix and lift curve were "
      : loss       ? "loss matrix was "
                   : "lift curve was ");
}

std::optional<std::string> ClassifierModel::unbinnedNumbersQuestion(
    const client::VdTable& table) const {
  if (record_.algorithm != 2) return std::nullopt;
  std::vector<std::string> numbers;
  for (const client::VdTable_column& c : table.columns) {
    const std::string name = c.name.value_or("");
    // The label and an active weight are not inputs to the classifier. A weight column counts as
    // an input while weighting is off.
    if (name == record_.label || (record_.use_weight && name == record_.weight)) continue;
    if (isUnbinnedNumber(c.type)) numbers.push_back(name);
  }
  if (numbers.empty()) return std::nullopt;
  // A wide table names a few and counts the rest.
  constexpr std::size_t kNamed = 5;
  std::string named;
  for (std::size_t i = 0; i < numbers.size() && i < kNamed; ++i)
    named += (i > 0 ? ", " : "") + numbers[i];
  // Seven columns give five names and " and 2 more"; exactly five give no tail.
  if (numbers.size() > kNamed) named += fmt::format(" and {} more", numbers.size() - kNamed);
  return fmt::format(
      "You are running the evidence classifier on unbinned number columns ({}).\nIt cuts each "
      "of them at the values that best tell the labels apart; a column in\nwhich it finds no "
      "cut keeps all its values in one bin and carries no evidence.\nBinning them first is "
      "recommended.  Go ahead anyway?",
      named);
}

}  // namespace destinations
