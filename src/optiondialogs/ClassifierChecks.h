#pragma once
// ClassifierChecks: the guards of the classifier settings form, as plain code over its fields.
// Key filters decide what a typed or pasted text may insert; the group checks run when a field
// of the group loses the focus (and again at OK): each field is tested, a bad value is corrected
// in the record and in the field with a warning, and the group goes on. Only the learning-curve
// consistency check refuses OK.
//
// A paste that fails its filter loses its first character and the rest is filtered again, so
// "x5" inserts 5 but "25x" inserts nothing. The decrease of root options is checked against the
// maximum as its field shows it, so a lowered maximum cannot leave a pair that the check forbids.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "optiondialogs/FieldValues.h"
#include "tooloptions/ClassifyOptions.h"

namespace optiondialogs {

/// Receives each warning text.
using Warn = std::function<void(const std::string&)>;

/// The text an integer field may insert: `inserted`, its tail without the first character, or
/// nullopt to refuse. An empty insertion (a deletion) passes.
[[nodiscard]] std::optional<std::string> check_for_digits(std::string_view inserted);
/// The same for a real field whose text is `current`: digits and at most one "." in the field.
[[nodiscard]] std::optional<std::string> check_for_real(std::string_view current,
                                                        std::string_view inserted);

/// The text field names of each check group, in checking order.
inline constexpr const char* kDecisionTreeFields[] = {"to_decision_tree_num_levels_textfield",
                                                      "to_split_low_bound_textfield",
                                                      "to_pruning_textfield"};
inline constexpr const char* kOptionTreeFields[] = {"opt_tree_num_levels_textfield",
                                                    "opt_tree_split_low_bound_textfield",
                                                    "opt_tree_pruning_textfield",
                                                    "odt_multi_split_max_size_text_field",
                                                    "odt_multi_split_width_change_text_field",
                                                    "fitnessRatioTextfield1"};
inline constexpr const char* kEvidenceFields[] = {"laplace_factor_textfield",
                                                  "disc_min_split_textfield"};
inline constexpr const char* kHoldoutFields[] = {"to_holdout_percent_textfield",
                                                 "to_holdout_seed_textfield"};
inline constexpr const char* kCrossValidationFields[] = {
    "to_cv_folds_textfield", "to_cv_times_textfield", "error_est_seed_textfield"};
inline constexpr const char* kLearningCurveFields[] = {
    "lc_runs_per_point_textfield", "lc_num_points_textfield", "lc_min_records_textfield",
    "lc_max_records_textfield"};

void checkDecisionTree(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn);
void checkOptionTree(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn);
/// Also switches the automatic Laplace factor and the automatic weight per bin on (disabling
/// their fields) when the typed value is nil.
void checkEvidence(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn);
void checkHoldout(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn);
void checkCrossValidation(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn);
void checkLearningCurve(FieldValues& f, tooloptions::ClassifyOptions& o, const Warn& warn);
/// Whether the learning-curve start, end and number of points can give the points; false after
/// warning (the caller then puts the focus on the end field and keeps the dialog up).
[[nodiscard]] bool check_lc_values(const FieldValues& f, const Warn& warn);

/// A real as the form shows it: six decimals, trailing zeros and point removed, any magnitude.
[[nodiscard]] std::string showClassifierReal(double value);

}  // namespace optiondialogs
