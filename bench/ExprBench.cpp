// Times a row filter over a table of generated sales rows: the expression tree evaluated in
// blocks, the same tree evaluated row by row, and a hand-written loop over the same arrays.
//
//   expr_bench ROWS   prints "blocks SECONDS", "rows SECONDS", "hand SECONDS" and the counts

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "datalib/expr/DvArithExp.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvLogicExp.h"
#include "datalib/expr/DvUnaryExp.h"
#include "datalib/tables/DvTable.h"
#include "datalib/types/DvNumberTypes.h"

namespace {

// Fills two column arrays from a seeded generator, wraps them in a table, and counts the rows that
// one filter accepts in three separate passes. Both tree passes share a single evaluation state
// and expression tree, while the last pass reads the column arrays directly. Each pass is timed
// from its own start by the steady clock, and its count is kept so that the results can be
// compared.
double seconds(auto start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// `hold` keeps the new type referenced while the name node is built around it.
DvExp* ref(const char* name, DvDataType* type) {
  DvPtr<DvDataType> hold(type);
  return new DvColumnNameExp(DvName(name), type);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned rows = argc > 1 ? static_cast<unsigned>(std::atol(argv[1])) : 5000000;
  auto* qtyType = new DvIntType;
  auto* priceType = new DvDoubleType;
  auto* qty = new DvDataColumnStorage(qtyType, rows + 1);
  auto* price = new DvDataColumnStorage(priceType, rows + 1);
  // The fixed seed gives the same table on every run with the same ROWS.
  std::mt19937 random(1);
  for (unsigned r = 0; r < rows; ++r) {
    // About one row in fifty is null and the others get 0 to 8. A null row skips the second draw,
    // so the order of draws is part of what makes the table repeatable.
    std::int32_t q =
        random() % 50 == 0 ? DvIntType::kNull : static_cast<std::int32_t>(random() % 9);
    double p = (random() % 10000) / 100.0;
    std::memcpy(qty->datap(r), &q, 4);
    std::memcpy(price->datap(r), &p, 8);
  }
  DvPtr<DvTable> table(new DvTable);
  table->addColumn(new DvColumn(DvName("qty"), qty));
  table->addColumn(new DvColumn(DvName("price"), price));

  // (qty > 2 && qty * price < 300.0) || isNull(qty)
  DvPtr<DvExp> filter(new DvOrExp(
      new DvAndExp(
          new DvGtExp(ref("qty", new DvIntType), new DvConstantExp(2)),
          new DvLtExp(new DvMultiplyExp(ref("qty", new DvIntType), ref("price", new DvDoubleType)),
                      new DvConstantExp(300.0))),
      new DvIsNullExp(ref("qty", new DvIntType))));

  DvEvalState state;
  state.table = table.get();
  auto start = std::chrono::steady_clock::now();
  unsigned blockCount = 0;
  // The last block is shorter unless ROWS is a multiple of 1024: 5000000 rows make 4882 full
  // blocks and one of 832.
  for (unsigned first = 0; first < rows; first += 1024) {
    unsigned n = std::min(1024u, rows - first);
    DvBlock b = filter->evaluateBlock(state, first, n);
    for (unsigned i = 0; i < n; ++i) blockCount += *static_cast<const std::int32_t*>(b.at(i)) == 1;
  }
  double blocks = seconds(start);

  start = std::chrono::steady_clock::now();
  unsigned rowCount = 0;
  for (unsigned r = 0; r < rows; ++r) {
    // The tree finds its row through the state, so this must be set before each evaluation.
    state.row = r;
    rowCount += *static_cast<const std::int32_t*>(filter->evaluate(&state)) == 1;
  }
  double perRow = seconds(start);

  start = std::chrono::steady_clock::now();
  const auto* q = static_cast<const std::int32_t*>(qty->base());
  const auto* p = static_cast<const double*>(price->base());
  unsigned handCount = 0;
  for (unsigned r = 0; r < rows; ++r) {
    // A null is stored as an ordinary int value, so it has to be tested before the comparisons.
    // For the other rows, 3 * 99.99 = 299.97 passes, while 4 * 75.00 = 300.00 does not.
    bool null = q[r] == DvIntType::kNull;
    handCount += null || (q[r] > 2 && q[r] * p[r] < 300.0);
  }
  double hand = seconds(start);

  std::printf("blocks %.4f %u\nrows %.4f %u\nhand %.4f %u\n", blocks, blockCount, perRow, rowCount,
              hand, handCount);
  return blockCount == rowCount && rowCount == handCount ? 0 : 1;
}
