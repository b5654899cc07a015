// select if EXPR;  Keeps the rows on which the expression is true, in their order; a null
// result drops the row.

#include "companions/ferrant/Statements.h"

namespace ferrant {

base::Status applyStatement(const SelectIf& select, RowSet& rows) {
  auto tree = parseExpression(rows, select.expression);
  if (!tree) return base::fail(tree.message());
  DvDataType* type = (*tree)->resultType();
  std::vector<bool> keep(rows.rows, false);
  auto done =
      evaluateRows(rows, **tree, [&](std::uint32_t first, const DvBlock& block, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
          const void* v = block.at(i);
          keep[first + i] = !type->isNull(v) && type->isntZero(v);
        }
        return base::Status();
      });
  if (!done) return base::fail("select if: " + done.message());
  keepRows(rows, keep);
  return {};
}

}  // namespace ferrant
