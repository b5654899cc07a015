#pragma once
// A stored classifier of delvix: a pruned decision tree or an evidence (naive Bayes) model over
// named input columns, with the label's class names and an optional loss matrix. This library
// (`delvix_model`) is what a server links to serve classify() and score(); it holds no learning.
//
// A row is one double per attribute, in the classifier's attribute order: the value of a
// numeric column, or the index of a nominal value (`valueIndex`); NaN is missing. A nominal
// value the classifier never saw is missing too. Classifying costs one walk down the tree (all
// branches below a missing value) or one sum over the evidence columns; it allocates nothing
// beyond the returned distribution. The text form is described in docs/delvix-classifier.md;
// `readClassifier` checks every count and index against the text and fails with a message.

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace delvix {

inline constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

enum class Kind { Tree = 1, Evidence = 2 };

struct Attribute {
  std::string name;
  bool numeric = true;
  std::vector<std::string> values;  // nominal: the value names, indexed by code
  std::vector<double> cuts;         // evidence, numeric: ascending upper bounds of the bins

  /// The code of a nominal value's text, or kMissing when it is unknown.
  [[nodiscard]] double valueIndex(std::string_view text) const;
  /// Evidence bins: for a numeric column cuts + 1, for a nominal one its values.
  [[nodiscard]] std::size_t binCount() const { return numeric ? cuts.size() + 1 : values.size(); }
  /// The evidence bin of a value, or -1 when it is missing. Bins include their upper bound.
  [[nodiscard]] int bin(double value) const;
};

/// A tree node: a leaf, a numeric test "value <= threshold" (children 0 and 1), a nominal test
/// with one child per value, or an option node whose children's predictions are averaged. `weights`
/// holds the training weight of each class that reached it.
struct TreeNode {
  static constexpr int kLeaf = -1, kOption = -2;
  int attribute = kLeaf;  // else the attribute tested, or kOption
  double threshold = 0;
  std::vector<int> children;
  std::vector<double> weights;
};

struct Classifier {
  Kind kind = Kind::Tree;
  std::string label;
  std::vector<std::string> classes;
  std::vector<Attribute> attributes;
  std::vector<TreeNode> nodes;  // tree: node 0 is the root; children come after their parent
  // evidence: log prior of each class, and for each attribute (empty when not used) the log
  // probability of each bin given each class, [bin][class]
  std::vector<double> logPrior;
  std::vector<std::vector<std::vector<double>>> logEvidence;
  // loss[actual][0] is the loss of no prediction, loss[actual][1 + p] that of predicting p;
  // empty when the least-error prediction is wanted
  std::vector<std::vector<double>> loss;

  /// The probability of each class for `row` (one value per attribute).
  [[nodiscard]] std::vector<double> scores(std::span<const double> row) const;
  /// The predicted class index, or -1 for no prediction (a loss matrix may prefer none).
  [[nodiscard]] int classify(std::span<const double> row) const;
  /// The prediction of least expected loss for a distribution (highest score without a loss).
  [[nodiscard]] int decide(std::span<const double> distribution) const;
  [[nodiscard]] std::size_t leafCount() const;
};

/// The text form, beginning with the version line "delvix classifier 1".
[[nodiscard]] std::string writeClassifier(const Classifier& classifier);
[[nodiscard]] base::Result<Classifier> readClassifier(std::string_view text);

}  // namespace delvix
