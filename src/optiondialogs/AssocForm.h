#pragma once
// The association-rule options form: the prevalence and predictability thresholds of the rule
// search (percentages) and the order of the four keys that sort its output (right-hand side,
// predictability, prevalence, left-hand side), chosen in a grid of toggles that stays a
// one-to-one assignment of keys to positions. OK refuses a threshold out of range and keeps
// the dialog up.

#include <optional>
#include <string>
#include <vector>

#include "optiondialogs/FieldValues.h"
#include "optiondialogs/OptionFrame.h"
#include "tooloptions/AssocOptions.h"

namespace optiondialogs {

/// The toggle of `key` (0 RHS, 1 Pred, 2 Prev, 3 LHS) at `position` (0 to 3).
[[nodiscard]] std::string sortToggle(int key, int position);
void fillAssoc(FieldValues& fields, const tooloptions::AssocOptions& record);
/// After a toggle of `position` changed: keeps the grid one-to-one (a click on the chosen
/// toggle keeps it; a second key at a position swaps places with the one that held it).
void sortGridChanged(FieldValues& fields, int position);
/// The messages for thresholds out of range; none stores the widgets into the record.
[[nodiscard]] std::vector<std::string> storeAssoc(const FieldValues& fields,
                                                  tooloptions::AssocOptions& record);

class AssocOptions_form : public OptionForm {
 public:
  using Record = tooloptions::AssocOptions;
  AssocOptions_form(const char* name, Widget parent);
  const char* className() const override { return "AssocOptions_form"; }

  /// What Help shows.
  [[nodiscard]] static const char* helpText();
  /// The form's heading, which also titles its dialog.
  [[nodiscard]] static const char* heading() { return "Association Rule Generation Options"; }

  /// Takes the flag and the names of existing binary transaction files that the poster hands
  /// over; no widget shows them.
  void update_bin_entry(bool flag, std::vector<std::string> names);
  void set_options(Record* record);
  void apply() override;
  void ok() override;

  bool binEntryFlag = false;
  std::vector<std::string> binFileNames;

 private:
  Record* options_ = nullptr;
};

/// The dialog hands its form the binary-file entry before the record, on every post.
class AssocOptionsDialog : public OptionDialog<AssocOptions_form> {
 public:
  using OptionDialog::OptionDialog;
  bool binEntryFlag = false;
  std::vector<std::string> binFileNames;

 protected:
  void fill() override {
    form()->update_bin_entry(binEntryFlag, binFileNames);
    OptionDialog::fill();
  }
};

/// OK keeps the dialog up while a threshold is refused.
AssocOptionsDialog& getTheAssocOptionsDialog();

}  // namespace optiondialogs
