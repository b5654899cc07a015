// eval TYPE c = EXPR;  Adds the column c at the end (or replaces a column of that name in
// place), converting each value of the expression to TYPE; a null stays null. The expression
// is read once, against the header.

#include <cstring>

#include "companions/ferrant/Statements.h"
#include "datalib/core/DvError.h"
#include "datalib/types/DvNumberTypes.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

/// Stores the value `in` of `from` as a value of `to`: texts are stored again in `to`, a value
/// of the same kind is copied, a number goes through the library's conversion and a text is
/// read in the new type's form (a date from its text, say). Without a way, DV_INCOMPATIBLE_TYPE.
int storeAs(const DvDataType& to, const DvDataType& from, const void* in, void* out) {
  if (to.isStringArray() && from.isStringArray()) {
    const char* text = from.stringValue(in);
    return to.setFromString(out, text ? text : "", false);
  }
  if (to.isSameType(&from)) {
    from.copyValue(in, out);
    return DV_OK;
  }
  if (DvConvertFunc convert = to.convertFunc(&from, false)) return convert(&to, in, out, &from);
  if (from.isStringArray() && to.supportsSetFromString()) {
    const char* text = from.stringValue(in);
    return to.setFromString(out, text ? text : "", false);
  }
  return DV_INCOMPATIBLE_TYPE;
}

/// Whether storeAs has a way from `from` to `to`.
bool storable(const DvDataType& to, const DvDataType& from) {
  return (to.isStringArray() && from.isStringArray()) || to.isSameType(&from) ||
         to.convertFunc(&from, false) || (from.isStringArray() && to.supportsSetFromString());
}

class EvalStage : public Stage {
 public:
  explicit EvalStage(const EvalColumn& eval) : eval_(eval) {}
  std::unique_ptr<Stage> replicate() const override { return std::make_unique<EvalStage>(eval_); }

  base::Status start(RowSet& header) override {
    to_ = typeOfWord(eval_.typeWord);
    if (!to_) return base::fail(fmt::format("eval: \"{}\" is not a column type", eval_.typeWord));
    auto tree = parseExpression(header, eval_.expression);
    if (!tree) return base::fail(tree.message());
    tree_ = *tree;
    if (!storable(*to_, *tree_->resultType()))
      return base::fail(fmt::format("eval: the value of \"{}\" cannot become {}", eval_.expression,
                                    eval_.typeWord));
    if (auto s = apply(header); !s) return s;
    return next_->start(header);
  }
  base::Status push(RowSet& block) override {
    if (auto s = apply(block); !s) return s;
    return pass(block);
  }

 private:
  base::Status apply(RowSet& rows) {
    DvPtr<DvDataType> to = blockType(to_.get());
    auto values = dvMake<DvDataColumnStorage>(to.get(), rows.rows + 1);
    values->setCount(rows.rows);
    auto done =
        evaluateRows(rows, *tree_, [&](std::uint32_t first, const DvBlock& block, unsigned n) {
          // The tree's type is read after each evaluation: a column reference takes on the type
          // object of the column it reads, whose texts its values are.
          DvDataType* from = tree_->resultType();
          const bool plain = (to->isExactly<DvDoubleType>() && from->isExactly<DvDoubleType>()) ||
                             (to->isExactly<DvIntType>() && from->isExactly<DvIntType>());
          // A number of the column's own kind is stored as it stands, its null included.
          if (plain && block.stride == to->size()) {
            std::memcpy(to->index(values->base(), first), block.data,
                        std::size_t{n} * block.stride);
            return base::Status();
          }
          for (unsigned i = 0; i < n; ++i) {
            const void* in = block.at(i);
            void* out = to->index(values->base(), first + i);
            if (from->isNull(in)) {
              to->setNull(out);
              continue;
            }
            if (int status = storeAs(*to, *from, in, out); status != 0)
              return base::Status(base::fail(
                  fmt::format("row {}: {}", rows.first + first + i + 1, dvErrorString(status))));
          }
          return base::Status();
        });
    if (!done) return base::fail(fmt::format("eval {}: {}", eval_.name, done.message()));
    placeColumn(rows, {DvName(std::string_view(eval_.name)), to, values, {}});
    return {};
  }

  const EvalColumn eval_;
  DvPtr<DvDataType> to_;
  DvPtr<DvExp> tree_;
};

}  // namespace

std::unique_ptr<Stage> makeEvalStage(const EvalColumn& eval) {
  return std::make_unique<EvalStage>(eval);
}

}  // namespace ferrant
