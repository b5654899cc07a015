/*
 * Shows two thresholds and a four-by-four grid of sort toggles, and writes them back to an
 * AssocOptions record once the thresholds pass their range checks. A grid row is a sort key and a
 * column is a position. Each click runs `sortGridChanged`, which restores the one-to-one
 * assignment that `storeAssoc` relies on. `ok` posts any refusals and withdraws its acceptance.
 */
#include "optiondialogs/AssocForm.h"

#include <fmt/format.h>

#include <cstdlib>

#include "platform/qwframe/Dialogs.h"
#include "widgets/DialogHelp.h"

namespace optiondialogs {

namespace {

using R = tooloptions::AssocOptions;

// The key index runs through `kKeys`, `kKeyLabels`, `kOrders` and the constructor's `keyNames`;
// all four must keep the same order, or a row would edit another key's member.
constexpr const char* kKeys[4] = {"rHS", "pred", "prev", "lHS"};
constexpr const char* kKeyLabels[4] = {"RHS", "Pred", "Prev", "LHS"};
constexpr const char* kPositions[4] = {"1st", "2nd", "3rd", "4th"};
constexpr std::int32_t R::*kOrders[4] = {&R::RHS_sort_order, &R::Pred_sort_order,
                                         &R::Prev_sort_order, &R::LHS_sort_order};
constexpr const char* kPrevalence = "to_prevelence_textfield";
constexpr const char* kPredictability = "to_predictability_textfield";

}  // namespace

// Key 1 at position 2 gives `to_pred_3rd_toggle`. Both indexes must be 0 to 3, as neither is
// checked.
std::string sortToggle(int key, int position) {
  return fmt::format("to_{}_{}_toggle", kKeys[key], kPositions[position]);
}

// The record counts positions from 1 and the grid from 0, so an order of 3 sets column 2. An order
// outside 1 to 4 leaves the row clear.
void fillAssoc(FieldValues& fields, const R& record) {
  fields.setText(kPrevalence, showReal(record.prevelance, Shown::real2));
  fields.setText(kPredictability, showReal(record.predictability, Shown::real2));
  for (int key = 0; key < 4; ++key) {
    const std::int32_t order = record.*kOrders[key];
    for (int p = 0; p < 4; ++p) fields.setState(sortToggle(key, p), order == p + 1);
  }
}

// Works from a snapshot: `n` counts the toggles on in column `k`, and `c` those in each row.
// Suppose Pred is in column 0 and LHS in column 2. Clicking Pred in column 2 makes `n` 2 and
// Pred's count 2, so Pred leaves column 0 and LHS moves there.
void sortGridChanged(FieldValues& fields, int k) {
  bool on[4][4];
  int n = 0;
  int c[4] = {};
  for (int key = 0; key < 4; ++key)
    for (int p = 0; p < 4; ++p) {
      on[key][p] = fields.state(sortToggle(key, p));
      if (on[key][p]) ++c[key];
      if (on[key][p] && p == k) ++n;
    }
  // The chosen toggle was clicked off; the key left without a position gets it back.
  if (n == 0) {
    for (int key = 0; key < 4; ++key)
      if (c[key] == 0) fields.setState(sortToggle(key, k), true);
    return;
  }
  if (n != 2) return;
  // Holds the column the clicked key has just left, for the displaced key to take.
  std::optional<int> vacated;
  for (int key = 0; key < 4; ++key) {
    if (c[key] != 2) continue;
    for (int p = 0; p < 4; ++p) {
      if (p == k) continue;
      if (on[key][p]) vacated = p;
      fields.setState(sortToggle(key, p), false);
    }
  }
  // The counts predate the changes above, so the clicked key still has 2 and is skipped; only the
  // former holder of the column moves.
  for (int key = 0; key < 4; ++key) {
    if (c[key] != 1 || !on[key][k]) continue;
    fields.setState(sortToggle(key, k), false);
    if (vacated) fields.setState(sortToggle(key, *vacated), true);
  }
}

// Checks both thresholds before writing, so both messages can be reported together and a refusal
// leaves the record untouched. Text that is not a number reads as 0 and is refused.
std::vector<std::string> storeAssoc(const FieldValues& fields, R& record) {
  const auto prevalence = static_cast<float>(std::atof(fields.text(kPrevalence).c_str()));
  const auto predictability = static_cast<float>(std::atof(fields.text(kPredictability).c_str()));
  std::vector<std::string> refused;
  // The float nearest 0.01 is slightly below it, about 0.0099999998, so the limit is set a little
  // lower to let an entered 0.01 pass.
  if (static_cast<double>(prevalence) < 0.009999 || prevalence > 100)
    refused.emplace_back("Prevalence must be in the range [0.01,100]");
  if (predictability < 1 || predictability > 100)
    refused.emplace_back("Predictability must be in the range [1,100]");
  if (!refused.empty()) return refused;
  record.prevelance = prevalence;
  record.predictability = predictability;
  // Stores positions counted from 1. A key with no toggle set keeps its earlier order.
  for (int p = 0; p < 4; ++p)
    for (int key = 0; key < 4; ++key)
      if (fields.state(sortToggle(key, p))) record.*kOrders[key] = p + 1;
  return refused;
}

AssocOptions_form::AssocOptions_form(const char* name, Widget parent) : OptionForm(name) {
  using namespace qw::form;
  std::vector<Node> grid;
  std::vector<Node> heads{label("to_gridCorner", "").min(110, 0)};
  const char* headNames[4] = {"to_label56", "to_label57", "to_label58", "to_label59"};
  for (int p = 0; p < 4; ++p) heads.push_back(label(headNames[p], kPositions[p]).min(40, 0));
  grid.push_back(row("to_gridHeads", std::move(heads)));
  const char* keyNames[4] = {"to_label52", "to_label54", "to_label55", "to_label53"};
  for (int key = 0; key < 4; ++key) {
    std::vector<Node> cells{label(keyNames[key], kKeyLabels[key]).min(110, 0)};
    for (int p = 0; p < 4; ++p) cells.push_back(toggle(sortToggle(key, p), "").min(40, 0));
    grid.push_back(row(std::string("to_gridRow") + kKeys[key], std::move(cells)));
  }
  build(
      parent,
      column(name, {label("to_label25", heading()),
                    row("to_prevalenceRow",
                        {label("to_label46", "Prevalence").min(110, 0), field(kPrevalence, 8)}),
                    row("to_predictabilityRow", {label("to_label47", "Predictability").min(110, 0),
                                                 field(kPredictability, 8)}),
                    frame("to_sortFrame", "Sort Output By:", column("to_grid", std::move(grid)),
                          "to_label48")}));
  // Only the column is passed on, since `sortGridChanged` finds the clicked key from the row
  // counts.
  for (int key = 0; key < 4; ++key)
    for (int p = 0; p < 4; ++p)
      onToggle(sortToggle(key, p), [this, p] { sortGridChanged(fields(), p); });
}

const char* AssocOptions_form::helpText() {
  return vd::dialogHelpText(vd::HelpTopic::associationOptions).c_str();
}

void AssocOptions_form::update_bin_entry(bool flag, std::vector<std::string> names) {
  binEntryFlag = flag;
  binFileNames = std::move(names);
}

void AssocOptions_form::set_options(Record* record) {
  options_ = record;
  if (record) fillAssoc(fields(), *record);
}

// Calls `Init` on the record at once and refills the widgets, dropping edits in progress.
void AssocOptions_form::apply() {
  if (!options_) return;
  options_->Init();
  set_options(options_);
}

// Starts as accepted, and each refused threshold takes that back after its message is posted.
// Without a record there is nothing to check, so it stays accepted.
void AssocOptions_form::ok() {
  accepted = true;
  if (!options_) return;
  for (const std::string& message : storeAssoc(fields(), *options_)) {
    getTheErrorDialog()->post(message);
    accepted = false;
  }
}

AssocOptionsDialog& getTheAssocOptionsDialog() {
  static AssocOptionsDialog dialog("AssocOptionsDialog", "assocOptions_form", 380, 300, false);
  return dialog;
}

}  // namespace optiondialogs
