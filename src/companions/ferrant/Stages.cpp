// The stage of each statement: the row-by-row statements applied to the header and then to
// every block; the others have stages of their own.

#include <type_traits>

#include "companions/ferrant/Home.h"
#include "companions/ferrant/Statements.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

// Serves the statements that need only the current rows: the type S selects the applyStatement
// overload, which edits the header or block in place before it goes on.
template <class S>
class StatementStage : public Stage {
 public:
  explicit StatementStage(const S& statement) : statement_(statement) {}
  // The replica gets the statement but no next stage; it must be linked before use.
  std::unique_ptr<Stage> replicate() const override {
    return std::make_unique<StatementStage<S>>(statement_);
  }
  base::Status start(RowSet& header) override {
    // The header is changed before the next stage sees it, so later statements are checked against
    // the columns this one leaves. On failure nothing is passed on.
    if (auto s = applyStatement(statement_, header); !s) return s;
    return next_->start(header);
  }
  base::Status push(RowSet& block) override {
    if (auto s = applyStatement(statement_, block); !s) return s;
    return pass(block);
  }

 private:
  // A const copy, so the stage does not depend on the job's statement staying alive.
  const S statement_;
};

}  // namespace

void placeColumn(RowSet& rows, RowColumn column) {
  // A replaced column keeps its position, so the order of the others does not change.
  if (int at = rows.find(column.name.view()); at >= 0)
    rows.columns[static_cast<std::size_t>(at)] = std::move(column);
  else
    rows.columns.push_back(std::move(column));
}

base::Result<std::unique_ptr<Stage>> makeStage(const Statement& statement,
                                               const std::string& home) {
  return std::visit(
      [&](const auto& s) -> base::Result<std::unique_ptr<Stage>> {
        using S = std::decay_t<decltype(s)>;
        // Only the branch matching S is compiled. A new statement type without a branch falls to
        // the last one and needs an applyStatement overload to build.
        if constexpr (std::is_same_v<S, ApplyClassifier>) {
          auto name = confinedName(s.file);
          if (!name)
            return base::fail(fmt::format("\"{}\" is not a file name of this server.", s.file));
          return makeClassifierStage(s, home + "/" + *name);  // classifiers are kept
        } else if constexpr (std::is_same_v<S, Aggregate>) {
          return makeAggregateStage(s);
        } else if constexpr (std::is_same_v<S, RandomSelect>) {
          return makeSampleStage(s);
        } else if constexpr (std::is_same_v<S, SelectIf>) {
          return makeSelectStage(s);
        } else if constexpr (std::is_same_v<S, EvalColumn>) {
          return makeEvalStage(s);
        } else {
          return std::unique_ptr<Stage>(std::make_unique<StatementStage<S>>(s));
        }
      },
      statement);
}

}  // namespace ferrant
