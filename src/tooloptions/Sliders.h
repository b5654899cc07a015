#pragma once
// What the point-field and geo-shade records share about sliders: the settings that the run's
// automatic slider preparation reads, the check of a mapping to a slider slot, and the slider
// statements drawn from the index names of the table's array columns.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "client/VdTableDescript.h"

namespace tooloptions {

struct SliderValues {
  std::uint8_t bin_all_distinct_values_on = 0;
  std::uint8_t bin_n_distinct_values_on = 0;
  std::uint8_t bin_automatic_on = 1;
  std::int32_t bin_num_distinct_values = 2;
  std::uint8_t agg_sum_on = 0;
  std::uint8_t agg_average_on = 1;
  std::string x_slider_key;
  std::string y_slider_key;
  std::uint8_t usingAutoAgg = 0;
  std::uint8_t usingAutoBin = 0;
  std::uint8_t usingManual = 0;
};

/// The refusal of mapping `column` to `slot`, where `first` and `first + 1` are the slider
/// slots; null when the mapping is acceptable.
[[nodiscard]] const char* checkSliderMapping(const std::vector<std::optional<std::string>>& slots,
                                             int first, int slot,
                                             const client::VdTable_column& column,
                                             const client::VdTable* table);

struct ArrayIndexes {
  std::vector<std::string> names;
  bool null_index = false;
};

/// The index names that the array columns of `table` chosen by `use` share. Reports
/// "For `tool`, you cannot map two columns with different array indexes." and gives none when
/// two of them differ.
[[nodiscard]] std::optional<ArrayIndexes> sharedArrayIndexes(
    const client::VdTable* table, const std::function<bool(const client::VdTable_column&)>& use,
    const char* tool);

/// Takes the slider keys from `indexes` when it has names.
void takeSliderKeys(SliderValues& values, const ArrayIndexes& indexes);
/// One "\tslider" statement per non-empty slider key.
void writeSliderStatements(std::ostream& out, const SliderValues& values, bool nullIndex);

}  // namespace tooloptions
