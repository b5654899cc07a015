#pragma once
// What the parts of a run share: the options, the data, the problem built from LABEL and
// WEIGHT, the report stream, and the writers of result files. Internal to delvix.

#include <functional>
#include <ostream>
#include <random>

#include "base/Result.h"
#include "companions/delvix/Learn.h"
#include "companions/delvix/Options.h"

namespace delvix {

struct Context {
  Options options;
  Dataset data;
  Problem problem;
  std::ostream* report = nullptr;
  std::vector<std::vector<double>> loss;
  std::string classifierPath;
  std::size_t lineWidth = 80;

  std::ostream& out() { return *report; }
  [[nodiscard]] std::vector<std::size_t> labelledRows() const;
};

/// Learns the classifier that ALGORITHM and its keys ask for.
using Learner = std::function<Classifier(std::span<const std::size_t> rows)>;
[[nodiscard]] base::Result<Learner> makeLearner(Context& cx);

/// The weighted result of applying a classifier to rows.
struct Tally {
  double wrong = 0, all = 0, loss = 0;
  std::vector<std::vector<double>> confusion;  // [actual][predicted + 1]
  struct Scored {
    double score;
    bool target;
    double w;
  };
  std::vector<Scored> lift;  // for the lift curve's label value
};
[[nodiscard]] Tally apply(const Classifier& c, const Problem& p, std::span<const std::size_t> rows,
                          int liftClass);

/// Prints the confusion matrix (rows actual, columns predicted, "?" none) within LINE_WIDTH.
void printConfusion(Context& cx, const Classifier& c, const Tally& t);

void shuffle(std::vector<std::size_t>& rows, std::uint32_t seed);

/// The files a run reads (option, schema, data, loss and classifier files): no result may
/// replace one of them.
void guardInputs(std::vector<std::string> inputs);
/// Replaces `path` with `text`; refused, naming both, when `path` is one of the guarded inputs.
[[nodiscard]] base::Status replaceResult(const std::string& path, std::string_view text);

// Result files. Each is replaced whole; a failure is returned.
[[nodiscard]] base::Status writeView(const Classifier& c, const std::string& name);
[[nodiscard]] base::Status writeConfusion(const Classifier& c, const Tally& t,
                                          const std::string& name);
[[nodiscard]] base::Status writeLift(const Tally& t, const std::string& name);
[[nodiscard]] base::Status writePointfield(const std::string& name, const std::string& title,
                                           const std::vector<std::string>& columns,
                                           const std::vector<std::vector<double>>& rows);
[[nodiscard]] std::string quoteName(std::string_view name);

/// The columns ATTR_0, ATTR_1, ... (escaped in mode 4, as they stand in modes 5 and 6).
[[nodiscard]] std::vector<std::string> listed(const Options& o, bool escaped);
/// Replaces OUTPUT_FILE's file with `text`.
[[nodiscard]] base::Status writeLines(const std::string& path, const std::string& text);

[[nodiscard]] base::Status classifierModes(Context& cx, int mode);  // 0 to 3
[[nodiscard]] base::Status discretise(Context& cx);                 // 4
[[nodiscard]] base::Status importance(Context& cx, bool select);    // 5, 6
[[nodiscard]] base::Status testOrFit(Context& cx, bool fit);        // 7, 8

}  // namespace delvix
