#pragma once
// BinningDescript: how one column is binned: which column, the binned column's name, whether it
// replaces its source, and how the thresholds are found (none, automatic binning on the server,
// a list the user typed, or evenly spaced bins) with the settings of each method. A plain value.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace history {

using Text = std::optional<std::string>;

struct BinningDescript {
  Text old_col_name;
  Text new_col_name;
  std::uint8_t delete_original = 1;
  std::int32_t method = 0;     // 0 none, 1 automatic, 2 custom thresholds, 3 evenly spaced
  std::int32_t disc_type = 0;  // 0 entropy, 1 uniform range, 2 uniform weight
  std::int32_t num_bins = 2;   // 0: chosen automatically
  std::int32_t auto_disc_min_split = 1;
  double disc_min_split = 5.0;
  std::vector<std::string> bin_labels;
  Text label;
  Text auto_thresholds;
  double disc_trim_fraction = 0.05;
  std::int32_t use_weight = 0;
  Text weight_label;
  std::int32_t weight_is_attribute = 1;
  std::int32_t disc_train_only = 0;
  double holdout_percent = 0.6666667;
  std::int32_t random_seed = 7258789;
  std::int32_t date_unit = 0;  // 0 none, 1 years ... 7 seconds
  Text custom_thresholds;
  Text range_start;
  Text range_end;
  Text bin_size;

  /// Every field but the labels back to its default.
  void init();
  /// Stores the labels that are present, in order.
  void set_bin_labels(const std::vector<Text>& labels);
  void set_bin_labels(std::vector<std::string> labels) { bin_labels = std::move(labels); }

  /// Automatic binning that found no cut point: its thresholds are missing or blank, and no job
  /// can bin by them. Such a column is to be left unbinned.
  [[nodiscard]] bool foundNoCutPoint() const;

  /// The thresholds are defined alike: same method and, by method, the same threshold texts.
  /// Column names, settings and labels take no part; an unknown method equals nothing.
  bool operator==(const BinningDescript& other) const;
};

}  // namespace history
