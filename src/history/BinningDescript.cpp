/*
 * Resets, fills and compares a binning description, with the method deciding which texts count.
 */
#include "history/BinningDescript.h"

namespace history {

void BinningDescript::init() {
  // Taken out first because the assignment below resets every member, the labels included.
  std::vector<std::string> labels = std::move(bin_labels);
  *this = BinningDescript{};
  bin_labels = std::move(labels);
}

void BinningDescript::set_bin_labels(const std::vector<Text>& labels) {
  bin_labels.clear();
  for (const Text& label : labels)
    if (label) bin_labels.push_back(*label);
}

bool BinningDescript::foundNoCutPoint() const {
  // Blank thresholds count like absent ones; BuildBinColumnNames gives either a single bin for the
  // non-null values.
  return method == 1 &&
         (!auto_thresholds || auto_thresholds->find_first_not_of(" \t\r\n") == std::string::npos);
}

bool BinningDescript::operator==(const BinningDescript& other) const {
  if (method != other.method) return false;
  switch (method) {
    case 0:
      return true;
    case 1:
      return auto_thresholds == other.auto_thresholds;
    case 2:
      return custom_thresholds == other.custom_thresholds;
    case 3:
      return range_start == other.range_start && range_end == other.range_end &&
             bin_size == other.bin_size;
    default:
      return false;
  }
}

}  // namespace history
