// eval TYPE c = EXPR;  Adds the column c at the end (or replaces a column of that name in
// place), converting each value of the expression to TYPE; a null stays null.

#include "companions/ferrant/Statements.h"
#include "datalib/core/DvError.h"
#include "fmt/format.h"

namespace ferrant {

base::Status applyStatement(const EvalColumn& eval, RowSet& rows) {
  DvPtr<DvDataType> to = typeOfWord(eval.typeWord);
  if (!to) return base::fail(fmt::format("eval: \"{}\" is not a column type", eval.typeWord));
  auto tree = parseExpression(rows, eval.expression);
  if (!tree) return base::fail(tree.message());
  DvDataType* from = (*tree)->resultType();
  DvConvertFunc convert = to->convertFunc(from, false);
  if (!convert)
    return base::fail(
        fmt::format("eval: the value of \"{}\" cannot become {}", eval.expression, eval.typeWord));
  auto values = dvMake<DvDataColumnStorage>(to.get(), rows.rows + 1);
  values->setCount(rows.rows);
  auto done =
      evaluateRows(rows, **tree, [&](std::uint32_t first, const DvBlock& block, unsigned n) {
        for (unsigned i = 0; i < n; ++i) {
          const void* in = block.at(i);
          void* out = to->index(values->base(), first + i);
          if (from->isNull(in)) {
            to->setNull(out);
            continue;
          }
          // A text result lives in the tree until its next block: a text type copies it into its
          // own blocks.
          int status = to->isStringArray() && from->isStringArray()
                           ? to->setFromString(out, from->stringValue(in), false)
                           : convert(to.get(), in, out, from);
          if (status != 0)
            return base::Status(
                base::fail(fmt::format("row {}: {}", first + i + 1, dvErrorString(status))));
        }
        return base::Status();
      });
  if (!done) return base::fail(fmt::format("eval {}: {}", eval.name, done.message()));
  RowColumn column{DvName(std::string_view(eval.name)), to, values};
  if (int at = rows.find(eval.name); at >= 0)
    rows.columns[static_cast<std::size_t>(at)] = column;
  else
    rows.columns.push_back(column);
  return {};
}

}  // namespace ferrant
