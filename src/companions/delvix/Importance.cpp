// Column importance: the purity of the label given sets of columns, and greedy selection.

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "companions/delvix/Context.h"

namespace delvix {

namespace {

// How much of the label's entropy the joint value of `columns` (discretised codes) removes,
// in percent of the label's entropy.
double purity(const Problem& p, const std::vector<std::vector<int>>& codes,
              const std::vector<std::size_t>& columns, std::span<const std::size_t> rows) {
  // Rows that agree in all the columns form a group, and the score is the share of label entropy
  // that vanishes inside the groups. If the classes are split evenly overall, and of two equal
  // groups one is pure and the other even, the score is 50. A nominal column with a different
  // value in every row reaches 100.
  const std::size_t k = p.classCount();
  std::map<std::vector<int>, std::vector<double>> groups;
  std::vector<double> all(k, 0.0);
  double total = 0;
  std::vector<int> key(columns.size());
  for (std::size_t r : rows) {
    int c = p.classOf(r);
    // A missing value has code -1 and so forms groups of its own.
    for (std::size_t i = 0; i < columns.size(); ++i) key[i] = codes[columns[i]][r];
    auto& g = groups[key];
    g.resize(k, 0.0);
    g[c] += p.weight[r];
    all[c] += p.weight[r];
    total += p.weight[r];
  }
  double before = entropy(all);
  // With a single class there is nothing left to explain; returning here also avoids dividing by
  // zero.
  if (before <= 0 || total <= 0) return 100;
  double after = 0;
  for (auto& [_, g] : groups) {
    double w = 0;
    for (double x : g) w += x;
    after += w / total * entropy(g);
  }
  return 100 * (1 - after / before);
}

}  // namespace

// Scores the fixed columns first, as a growing set. Then it either ranks every other column by
// what it reaches together with them, or, with `select`, adds the best column step by step.
base::Status importance(Context& cx, bool select) {
  const Options& o = cx.options;
  const Problem& p = cx.problem;
  std::vector<std::size_t> rows = cx.labelledRows();
  if (rows.empty()) return base::fail("Error: no rows with a label value");
  auto minSplit = o.number("DISC_MIN_SPLIT", 0);
  if (!minSplit) return minSplit.error();
  // every column as codes: nominal values as they are, numbers by entropy bins; -1 missing
  std::vector<std::vector<int>> codes(cx.data.columns.size());
  // `codes` is indexed by the column's number in the data, not by its position among the inputs.
  for (int c : p.inputs) {
    auto& out = codes[c];
    out.resize(cx.data.rows);
    std::vector<double> cuts;
    // The cuts are learnt from the labelled rows only, while the codes below are filled in for
    // every row.
    if (cx.data.columns[c].numeric) cuts = entropyCuts(p, c, rows, 0, *minSplit);
    for (std::size_t r = 0; r < cx.data.rows; ++r) {
      double v = cx.data.values[c][r];
      // lower_bound finds the first cut not below the value, so a value equal to a cut stays in
      // the lower bin: with cuts 10 and 20, 10 gets code 0, 15 gets 1 and 25 gets 2.
      out[r] = std::isnan(v) ? -1
               : cx.data.columns[c].numeric
                   ? static_cast<int>(std::lower_bound(cuts.begin(), cuts.end(), v) - cuts.begin())
                   : static_cast<int>(v);
    }
  }
  std::vector<std::size_t> fixed;
  for (const auto& name : listed(o, false)) {
    int c = cx.data.find(name);
    if (c < 0 || c == p.label) return base::fail("Error: \"", name, "\" is not an input column");
    fixed.push_back(static_cast<std::size_t>(c));
  }
  std::vector<std::size_t> candidates;
  for (int c : p.inputs)
    if (std::find(fixed.begin(), fixed.end(), static_cast<std::size_t>(c)) == fixed.end())
      candidates.push_back(static_cast<std::size_t>(c));
  std::string text;
  // Each line goes to the screen and into the text for the output file. Cutting a long name to 240
  // characters leaves room for the separator and a number such as 100.0000 within the limit.
  auto line = [&](const std::string& name, double value) {
    std::string l = fmt::format("{}: {:.4f}", name, value);
    if (l.size() > 254) l = fmt::format("{}: {:.4f}", name.substr(0, 240), value);
    text += l + "\n";
    cx.out() << l << "\n";
  };
  std::vector<std::size_t> chosen;
  for (std::size_t f : fixed) {
    chosen.push_back(f);
    // Each value is for all the fixed columns so far, not for this one alone.
    line(cx.data.columns[f].name, purity(p, codes, chosen, rows));
  }
  if (!select) {
    std::vector<std::pair<double, std::size_t>> ranked;
    for (std::size_t c : candidates) {
      auto with = fixed;
      with.push_back(c);
      ranked.push_back({purity(p, codes, with, rows), c});
    }
    // A stable sort leaves columns of equal purity in input order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](auto& a, auto& b) { return a.first > b.first; });
    for (auto& [v, c] : ranked) line(cx.data.columns[c].name, v);
  } else {
    auto n = o.integer("SELECT_N", 3);
    if (!n) return n.error();
    // Stops early when the columns run out; a count of 0 or less adds none.
    for (long i = 0; i < *n && !candidates.empty(); ++i) {
      double best = -1;
      std::size_t which = 0;
      for (std::size_t j = 0; j < candidates.size(); ++j) {
        auto with = chosen;
        with.push_back(candidates[j]);
        double v = purity(p, codes, with, rows);
        // The margin gives near ties to the earlier column, so rounding doesn't decide the order.
        if (v > best + 1e-12) best = v, which = j;
      }
      chosen.push_back(candidates[which]);
      line(cx.data.columns[candidates[which]].name, best);
      // Erasing shifts the later entries down, so the name has to be printed before this.
      candidates.erase(candidates.begin() + static_cast<long>(which));
    }
  }
  return writeLines(o.text("OUTPUT_FILE"), text);
}

}  // namespace delvix
