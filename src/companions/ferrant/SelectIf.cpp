// select if EXPR;  Keeps the rows on which the expression is true, in their order; a null
// result drops the row. The expression is read once, against the header.

#include <cstring>

#include "companions/ferrant/Statements.h"
#include "datalib/types/DvNumberTypes.h"

namespace ferrant {

namespace {

class SelectStage : public Stage {
 public:
  explicit SelectStage(const SelectIf& select) : text_(select.expression) {}
  std::unique_ptr<Stage> replicate() const override {
    return std::make_unique<SelectStage>(SelectIf{text_});
  }
  base::Status start(RowSet& header) override {
    auto tree = parseExpression(header, text_);
    if (!tree) return base::fail(tree.message());
    tree_ = *tree;
    return next_->start(header);
  }
  base::Status push(RowSet& block) override {
    keep_.resize(block.rows);
    auto done =
        evaluateRows(block, *tree_, [&](std::uint32_t first, const DvBlock& values, unsigned n) {
          // The tree's type is read after each evaluation: a column reference takes on the type
          // object of the column it reads, letting go of the one it had.
          const DvDataType* type = tree_->resultType();
          std::uint8_t* keep = keep_.data() + first;
          // What comparisons and logic give: their values are integers, read here in place.
          if (type->isExactly<DvBooleanType>() || type->isExactly<DvIntType>()) {
            for (unsigned i = 0; i < n; ++i) {
              std::int32_t v = 0;
              std::memcpy(&v, values.at(i), sizeof v);
              keep[i] = v != DvIntType::kNull && v != 0;
            }
            return base::Status();
          }
          for (unsigned i = 0; i < n; ++i) {
            const void* v = values.at(i);
            keep[i] = !type->isNull(v) && type->isntZero(v);
          }
          return base::Status();
        });
    if (!done) return base::fail("select if: " + done.message());
    keepRows(block, keep_);
    return pass(block);
  }

 private:
  std::string text_;
  DvPtr<DvExp> tree_;
  std::vector<std::uint8_t> keep_;
};

}  // namespace

std::unique_ptr<Stage> makeSelectStage(const SelectIf& select) {
  return std::make_unique<SelectStage>(select);
}

}  // namespace ferrant
