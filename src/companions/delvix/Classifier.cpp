// Classifying rows with a stored classifier, and its text form.

#include "companions/delvix/Classifier.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

namespace delvix {

double Attribute::valueIndex(std::string_view text) const {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] == text) return static_cast<double>(i);
  return kMissing;
}

int Attribute::bin(double value) const {
  // NaN must be caught first: it would pass the range test below, and its conversion to int is
  // undefined.
  if (std::isnan(value)) return -1;
  if (!numeric) {
    if (value < 0 || value >= static_cast<double>(values.size())) return -1;
    return static_cast<int>(value);
  }
  // lower_bound finds the first cut not below the value, so a cut belongs to the bin it closes.
  // With cuts 1 and 5, the values 1, 3, 5 and 9 give bins 0, 1, 1 and 2.
  return static_cast<int>(std::lower_bound(cuts.begin(), cuts.end(), value) - cuts.begin());
}

namespace {

void normalise(std::vector<double>& d) {
  double sum = 0;
  for (double v : d) sum += v;
  // A distribution of zeros cannot be scaled and becomes uniform, say 0.25 for each of four
  // classes.
  if (sum > 0)
    for (double& v : d) v /= sum;
  else
    std::fill(d.begin(), d.end(), 1.0 / static_cast<double>(d.size()));
}

// Adds the class distribution of the subtree at `start`, scaled by `share`, walking all branches
// below a missing value in proportion to their training weight. Iterative: a stored tree may be
// deep.
void treeScores(const Classifier& c, std::span<const double> row, std::vector<double>& out) {
  // A subtree still to visit and the fraction of the row that falls into it.
  struct Step {
    int node;
    double share;
  };
  std::vector<Step> todo{{0, 1.0}};
  auto total = [&](int n) {
    double s = 0;
    for (double w : c.nodes[n].weights) s += w;
    return s;
  };
  while (!todo.empty()) {
    auto [n, share] = todo.back();
    todo.pop_back();
    const TreeNode& node = c.nodes[n];
    if (node.attribute == TreeNode::kOption) {
      for (int child : node.children) todo.push_back({child, share / node.children.size()});
      continue;
    }
    // kOption is negative too, so the option test has to come before this one. A leaf with weights
    // 3 and 1 and share 0.5 adds 0.375 and 0.125; a leaf without weight spreads its share evenly.
    if (node.attribute < 0) {
      double sum = total(n);
      for (std::size_t k = 0; k < out.size(); ++k)
        out[k] += sum > 0 ? share * node.weights[k] / sum : share / out.size();
      continue;
    }
    double v = row[node.attribute];
    int branch = -1;
    if (!std::isnan(v)) {
      if (c.attributes[node.attribute].numeric)
        branch = v <= node.threshold ? 0 : 1;
      else if (v >= 0 && v < static_cast<double>(node.children.size()))
        branch = static_cast<int>(v);
    }
    // A known value whose branch holds no training weight is handled like a missing one.
    if (branch >= 0 && total(node.children[branch]) > 0) {
      todo.push_back({node.children[branch], share});
      continue;
    }
    // Child weights 6 and 2 divide the share 0.75 to 0.25. If no child has weight, they get equal
    // parts.
    double all = 0;
    for (int child : node.children) all += total(child);
    for (int child : node.children) {
      double w = all > 0 ? total(child) / all : 1.0 / node.children.size();
      if (w > 0) todo.push_back({child, share * w});
    }
  }
}

}  // namespace

std::vector<double> Classifier::scores(std::span<const double> row) const {
  std::vector<double> out(classes.size(), 0.0);
  if (classes.empty()) return out;
  if (kind == Kind::Tree) {
    if (!nodes.empty()) treeScores(*this, row, out);
    normalise(out);
    return out;
  }
  // The evidence model adds logs instead of multiplying probabilities. An attribute that is
  // unused, missing or out of range adds nothing, which leaves the balance between the classes as
  // it was.
  std::vector<double> logs = logPrior;
  for (std::size_t a = 0; a < attributes.size() && a < row.size(); ++a) {
    if (logEvidence[a].empty()) continue;
    int b = attributes[a].bin(row[a]);
    if (b < 0 || b >= static_cast<int>(logEvidence[a].size())) continue;
    for (std::size_t k = 0; k < logs.size(); ++k) logs[k] += logEvidence[a][b][k];
  }
  // Taking off the largest log keeps at least one term at exp(0) = 1, so the terms cannot all
  // underflow to zero. Logs of -1000 and -1001 become 1 and 0.368, then about 0.73 and 0.27.
  double top = *std::max_element(logs.begin(), logs.end());
  for (std::size_t k = 0; k < logs.size(); ++k) out[k] = std::exp(logs[k] - top);
  normalise(out);
  return out;
}

int Classifier::decide(std::span<const double> d) const {
  if (d.empty()) return -1;
  if (loss.empty()) return static_cast<int>(std::max_element(d.begin(), d.end()) - d.begin());
  // -2 means nothing chosen yet, because -1 (no prediction) is itself a candidate.
  int best = -2;
  double bestLoss = 0;
  for (int p = -1; p < static_cast<int>(d.size()); ++p) {
    double expected = 0;
    // With d = {0.7, 0.3} and loss rows {1, 0, 5} and {1, 10, 0}, no prediction costs 1, class 0
    // costs 3 and class 1 costs 3.5, so the result is -1.
    for (std::size_t a = 0; a < d.size(); ++a) expected += d[a] * loss[a][p + 1];
    // The margin lets the earlier candidate keep a tie despite rounding: no prediction first, then
    // the lower class index.
    if (best == -2 || expected < bestLoss - 1e-12) best = p, bestLoss = expected;
  }
  return best;
}

int Classifier::classify(std::span<const double> row) const { return decide(scores(row)); }

std::size_t Classifier::leafCount() const {
  return static_cast<std::size_t>(std::count_if(nodes.begin(), nodes.end(), [](const TreeNode& n) {
    return n.attribute == TreeNode::kLeaf;
  }));
}

// ---- text form: one record a line, tokens separated by blanks, texts escaped ----

namespace {

// Keeps a text one token on a line that is split at blanks. An empty text needs a mark of its own
// or its token would vanish, and doubling the backslash keeps a literal one apart from the marks.
std::string escape(std::string_view text) {
  if (text.empty()) return "\\e";
  std::string out;
  for (char c : text) {
    switch (c) {
      case ' ':
        out += "\\s";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string number(double v) { return std::isnan(v) ? "nan" : fmt::format("{}", v); }

void appendNumbers(std::string& out, const std::vector<double>& values) {
  for (double v : values) out += ' ' + number(v);
}

}  // namespace

std::string writeClassifier(const Classifier& c) {
  std::string out = "delvix classifier 1\n";
  out += fmt::format("kind {}\n", c.kind == Kind::Tree ? "tree" : "evidence");
  out += "label " + escape(c.label) + "\n";
  out += fmt::format("classes {}", c.classes.size());
  for (const auto& name : c.classes) out += ' ' + escape(name);
  out += fmt::format("\nattributes {}\n", c.attributes.size());
  for (const Attribute& a : c.attributes) {
    if (a.numeric) {
      out += "numeric " + escape(a.name) + fmt::format(" {}", a.cuts.size());
      appendNumbers(out, a.cuts);
    } else {
      out += "nominal " + escape(a.name) + fmt::format(" {}", a.values.size());
      for (const auto& v : a.values) out += ' ' + escape(v);
    }
    out += '\n';
  }
  if (c.kind == Kind::Tree) {
    out += fmt::format("nodes {}\n", c.nodes.size());
    // Child indices are not written. Reader::tree deals them out in the order the parents come, so
    // the nodes must be stored in that order to read back as the same tree.
    for (const TreeNode& n : c.nodes) {
      if (n.attribute == TreeNode::kOption)
        out += fmt::format("option {}", n.children.size());
      else if (n.attribute < 0)
        out += "leaf";
      else if (c.attributes[n.attribute].numeric)
        out += fmt::format("split {} {}", n.attribute, number(n.threshold));
      else
        out += fmt::format("split {}", n.attribute);
      appendNumbers(out, n.weights);
      out += '\n';
    }
  } else {
    out += "prior";
    appendNumbers(out, c.logPrior);
    out += '\n';
    for (std::size_t a = 0; a < c.logEvidence.size(); ++a) {
      if (c.logEvidence[a].empty()) continue;
      out += fmt::format("evidence {}\n", a);
      for (const auto& bin : c.logEvidence[a]) {
        out += "bin";
        appendNumbers(out, bin);
        out += '\n';
      }
    }
  }
  if (!c.loss.empty()) {
    out += "loss\n";
    for (const auto& row : c.loss) {
      out += "row";
      appendNumbers(out, row);
      out += '\n';
    }
  }
  out += "end\n";
  return out;
}
}  // namespace delvix
