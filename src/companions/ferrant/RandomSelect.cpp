// random select N [seed S];  random select percent P [seed S];
// A count is exact: N rows drawn without replacement by selection sampling, which keeps the
// rows in order. A percentage keeps each row with that probability, so the count is
// approximate. The same seed gives the same rows; without one the draw differs each run.

#include <random>

#include "companions/ferrant/Statements.h"

namespace ferrant {

void keepRows(RowSet& rows, const std::vector<bool>& keep) {
  std::uint32_t kept = 0;
  for (bool k : keep) kept += k ? 1 : 0;
  for (RowColumn& column : rows.columns) {
    auto values = dvMake<DvDataColumnStorage>(column.type.get(), kept + 1);
    values->setCount(kept);
    std::uint32_t to = 0;
    for (std::uint32_t r = 0; r < rows.rows; ++r)
      if (keep[r]) column.type->copyValue(column.at(r), column.type->index(values->base(), to++));
    column.values = values;
  }
  rows.rows = kept;
}

base::Status applyStatement(const RandomSelect& sample, RowSet& rows) {
  std::mt19937_64 random(sample.seed ? static_cast<std::uint64_t>(*sample.seed)
                                     : std::random_device{}());
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<bool> keep(rows.rows, false);
  if (sample.percent) {
    for (std::uint32_t r = 0; r < rows.rows; ++r) keep[r] = unit(random) * 100.0 < sample.amount;
  } else {
    double wanted = sample.amount;
    for (std::uint32_t r = 0; r < rows.rows && wanted > 0; ++r) {
      double left = rows.rows - r;
      if (unit(random) * left < wanted) {
        keep[r] = true;
        wanted -= 1;
      }
    }
  }
  keepRows(rows, keep);
  return {};
}

}  // namespace ferrant
