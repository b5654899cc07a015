#pragma once
// The learners of delvix, from the textbook: a weighted decision tree grown by information
// gain (mutual information, the same normalised by the log of the branch count, or gain ratio)
// with numeric thresholds, one branch per nominal value and fractional rows for missing values,
// pruned by a pessimistic error bound whose width in standard deviations is the pruning factor,
// optionally with option nodes that average alternative splits;
// naive Bayes over entropy-discretised columns with optional Laplace or m-estimate correction
// and greedy forward or backward column selection by inner cross-validation; and the three
// discretisers. Every learner sees only the rows it is given, so estimates stay honest.

#include <span>
#include <vector>

#include "companions/delvix/Classifier.h"
#include "companions/delvix/Dataset.h"

namespace delvix {

/// What is learnt from: the label column, the input columns, one weight per row.
struct Problem {
  const Dataset* data = nullptr;
  int label = -1;
  std::vector<int> inputs;
  std::vector<double> weight;
  // When rows are read against a stored classifier: the classifier's code of each nominal
  // value code of the data (kMissing when it does not know it), per input, and for the label.
  std::vector<std::vector<double>> recode;
  std::vector<double> labelRecode;

  [[nodiscard]] std::size_t classCount() const { return data->columns[label].values.size(); }
  [[nodiscard]] int classOf(std::size_t row) const;  // -1 when the label is missing
  /// The row as a classifier built on this problem reads it.
  void encode(std::size_t row, std::vector<double>& out) const;
  /// A classifier with the label, classes and input attributes filled in.
  [[nodiscard]] Classifier shell(Kind kind) const;
};

enum class Criterion { MutualInfo = 0, NormalizedMutualInfo = 1, GainRatio = 2 };

struct TreeParams {
  Criterion criterion = Criterion::NormalizedMutualInfo;
  double lowerBoundMinSplit = 2;
  double pruningFactor = 0.7;
  int maxLevel = 0;  // 0: no limit
  // Option nodes: where other splits score at least `optionRatio` of the best one, up to
  // `optionWidth` of them (changing by `optionWidthChange` each level) are grown side by side
  // and their predictions averaged. A width below 2 grows a plain tree.
  int optionWidth = 1;
  int optionWidthChange = 0;
  double optionRatio = 1;
};

struct EvidenceParams {
  bool featureSelection = false;
  bool backwards = false;
  bool laplace = false;
  double mEstimate = 0;  // 0: plain Laplace correction
  double minSplit = 0;   // of the discretisation; 0 chooses
};

[[nodiscard]] Classifier learnTree(const Problem& p, std::span<const std::size_t> rows,
                                   const TreeParams& params);
[[nodiscard]] Classifier learnEvidence(const Problem& p, std::span<const std::size_t> rows,
                                       const EvidenceParams& params);

/// Entropy discretisation of one numeric column: ascending upper bounds of the bins. With
/// `bins` > 0 the best cuts are taken until there are that many bins; else the minimum
/// description length rule decides. Each bin holds at least `minSplit` weight (0 chooses).
[[nodiscard]] std::vector<double> entropyCuts(const Problem& p, int column,
                                              std::span<const std::size_t> rows, int bins,
                                              double minSplit);
/// Equal-width (`byWeight` false) or equal-weight bins over the range left after trimming
/// `trim` of the weight at each end. `bins` 0 chooses.
[[nodiscard]] std::vector<double> uniformCuts(const Problem& p, int column,
                                              std::span<const std::size_t> rows, int bins,
                                              double trim, bool byWeight);

/// Re-estimates the class weights of a tree or the probabilities of an evidence model on new
/// rows, keeping its structure (fit-data).
void refit(Classifier& c, const Problem& p, std::span<const std::size_t> rows);

[[nodiscard]] double entropy(std::span<const double> weights);

}  // namespace delvix
