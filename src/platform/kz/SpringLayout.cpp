/*
 * Computes child positions from preferred sizes and springs with integer arithmetic that loses no
 * pixel to rounding. springLayout measures the row with springPreferred, then either hands the
 * spare room to gaps and stretching children or cuts lengths to cover the shortage. Both cases go
 * through share(), as does the division across the row. No state is kept between calls.
 */
#include "platform/kz/SpringLayout.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kz {
namespace {

// Shares `amount` out in proportion to `weights`, rounding on the running sum so that the
// parts add up exactly. All zero weights share nothing.
std::vector<int> share(int amount, const std::vector<int>& weights) {
  std::vector<int> parts(weights.size(), 0);
  long total = 0;
  // Negative weights count as zero, here and in the running sum. For 10 over weights 1, 1, 1 the
  // rounded sums are 3, 7 and 10, so the parts are 3, 4 and 3.
  for (int w : weights) total += std::max(0, w);
  if (total == 0) return parts;
  long running = 0;
  int given = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) {
    running += std::max(0, weights[i]);
    int upTo = static_cast<int>(std::lround(static_cast<double>(amount) * running / total));
    parts[i] = upTo - given;
    given = upTo;
  }
  return parts;
}

}  // namespace

std::pair<int, int> springPreferred(const std::vector<SpringChild>& children, int minSpacing) {
  int along = 0, across = 0;
  for (const SpringChild& c : children) {
    along += c.along;
    across = std::max(across, c.across);
  }
  // size() - 1 would wrap around for an empty row.
  if (!children.empty()) along += minSpacing * static_cast<int>(children.size() - 1);
  return {along, across};
}

std::vector<SpringPlace> springLayout(const std::vector<SpringChild>& children, int minSpacing,
                                      int along, int across) {
  std::size_t n = children.size();
  std::vector<SpringPlace> out(n);
  if (n == 0) return out;
  std::vector<int> lengths, gaps(n + 1, 0);
  for (const SpringChild& c : children) lengths.push_back(std::max(1, c.along));
  for (std::size_t i = 1; i < n; ++i) gaps[i] = minSpacing;
  int extra = along - springPreferred(children, minSpacing).first;
  if (extra >= 0) {
    // Slots in order: before 0, stretch 0, after 0 + before 1, stretch 1, ..., after n-1.
    std::vector<int> weights;
    for (std::size_t i = 0; i < n; ++i) {
      // Even slots are gaps and odd slots are stretches, 2n + 1 in all.
      weights.push_back(children[i].before + (i ? children[i - 1].after : 0));
      weights.push_back(children[i].stretch);
    }
    weights.push_back(children[n - 1].after);
    std::vector<int> parts = share(extra, weights);
    for (std::size_t i = 0; i < n; ++i) {
      gaps[i] += parts[2 * i];
      lengths[i] += parts[2 * i + 1];
    }
    gaps[n] += parts[2 * n];
  } else {
    int deficit = -extra;
    std::vector<int> stretchy;
    for (const SpringChild& c : children) stretchy.push_back(c.stretch);
    // First the stretching children give way, then all in proportion to length, but none below 1;
    // the spacing is kept. Lengths 100 (stretch 1) and 50 (stretch 0) that are 120 short become 1
    // and 50, then 1 and 29.
    for (int pass = 0; pass < 2 && deficit > 0; ++pass) {
      std::vector<int> cuts = share(deficit, pass == 0 ? stretchy : lengths);
      for (std::size_t i = 0; i < n; ++i) {
        int cut = std::min(cuts[i], lengths[i] - 1);
        lengths[i] -= cut;
        deficit -= cut;
      }
    }
  }
  int at = gaps[0];
  for (std::size_t i = 0; i < n; ++i) {
    const SpringChild& c = children[i];
    out[i].along = at;
    out[i].length = lengths[i];
    at += lengths[i] + gaps[i + 1];
    int room = across - c.across;
    // Too tall for the row: the child is cut to it and stays at position 0.
    if (room < 0) {
      out[i].thickness = std::max(1, across);
      continue;
    }
    std::vector<int> parts = share(room, {c.beforeAcross, c.stretchAcross, c.afterAcross});
    out[i].across = parts[0];
    out[i].thickness = std::max(1, c.across + parts[1]);
  }
  return out;
}

}  // namespace kz
