#pragma once
// AssocOptions: the options of the association-rule search: a transaction file name, the two
// thresholds a rule must pass, the rules file name and the sort order of the rules. It writes
// no input file of its own; the rule-search job reads the members.

#include "tooloptions/ToolOptions.h"

namespace tooloptions {

/// The single input of the rule search.
extern const requirement AssocRequirements[1];

/// The option values with their defaults.
struct AssocValues {
  std::string bin_file_name;
  float prevelance = 1.0F;
  float predictability = 50.0F;
  std::string output_file_name = "rules";
  std::int32_t RHS_sort_order = 1;
  std::int32_t Pred_sort_order = 2;
  std::int32_t Prev_sort_order = 3;
  std::int32_t LHS_sort_order = 4;
};

class AssocOptions : public ToolOptions, public AssocValues {
 public:
  void Init() override;
  [[nodiscard]] std::string GetOptions(char separator) const override;
  void SetOptions(std::string_view options, char separator) override;
  [[nodiscard]] const char* GetToolName() const override { return "assoc"; }
};

}  // namespace tooloptions
