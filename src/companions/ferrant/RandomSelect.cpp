// random select N [seed S];  random select percent P [seed S];
// A percentage keeps each row with that probability, so the count is approximate. A count is
// exact: N rows drawn without replacement, by a reservoir of N rows that keeps each row's
// place in the stream, so the sample leaves in the rows' order once the last row has come.
// Memory grows with N. The same seed gives the same rows; without one the draw differs each run.

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

#include "companions/ferrant/Statements.h"

namespace ferrant {

namespace {

/// Moves the kept values of one column of `size`-byte values (`width` when 0) to the front.
template <std::size_t size>
std::uint32_t compact(char* base, std::size_t width, const std::vector<bool>& keep,
                      std::uint32_t rows) {
  const std::size_t step = size ? size : width;
  std::uint32_t to = 0;
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (!keep[r]) continue;
    if (to != r) std::memcpy(base + to * step, base + r * step, size ? size : width);
    ++to;
  }
  return to;
}

}  // namespace

void keepRows(RowSet& rows, const std::vector<bool>& keep) {
  // Within a block every value of a column belongs to one type object: moving its bytes moves
  // the value.
  auto kept = static_cast<std::uint32_t>(std::count(keep.begin(), keep.begin() + rows.rows, true));
  for (RowColumn& column : rows.columns) {
    auto* base = static_cast<char*>(column.values->base());
    std::size_t width = column.type->size();
    if (width == 4)
      compact<4>(base, width, keep, rows.rows);
    else if (width == 8)
      compact<8>(base, width, keep, rows.rows);
    else
      compact<0>(base, width, keep, rows.rows);
    column.values->setCount(kept);
  }
  rows.rows = kept;
}

namespace {

std::mt19937_64 generator(const RandomSelect& sample) {
  return std::mt19937_64(sample.seed ? static_cast<std::uint64_t>(*sample.seed)
                                     : std::random_device{}());
}

class PercentStage : public Stage {
 public:
  explicit PercentStage(const RandomSelect& sample)
      : percent_(sample.amount), random_(generator(sample)) {}
  base::Status push(RowSet& block) override {
    keep_.assign(block.rows, false);
    for (std::uint32_t r = 0; r < block.rows; ++r) keep_[r] = unit_(random_) * 100.0 < percent_;
    keepRows(block, keep_);
    return pass(block);
  }

 private:
  double percent_;
  std::mt19937_64 random_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
  std::vector<bool> keep_;
};

class CountStage : public Stage {
 public:
  explicit CountStage(const RandomSelect& sample)
      : wanted_(static_cast<std::uint64_t>(sample.amount)), random_(generator(sample)) {}

  base::Status start(RowSet& header) override {
    kept_ = emptyBlock(header, 64);
    for (std::size_t c = 0; c < header.columns.size(); ++c) {
      kept_.columns[c].labels = header.columns[c].labels;
      // Kept texts must outlive their blocks: every text column gets a type of its own.
      if (kept_.columns[c].type->isStringArray() &&
          kept_.columns[c].type.get() == header.columns[c].type.get())
        kept_.columns[c].type = kept_.columns[c].type->cloneType();
      kept_.columns[c].values = dvMake<DvDataColumnStorage>(kept_.columns[c].type.get(), 64);
    }
    return next_->start(header);
  }

  base::Status push(RowSet& block) override {
    for (std::uint32_t r = 0; r < block.rows; ++r, ++seen_) {
      std::uint64_t slot;
      if (seen_ < wanted_) {
        slot = seen_;
        places_.push_back(seen_);
      } else {
        slot = std::uniform_int_distribution<std::uint64_t>(0, seen_)(random_);
        if (slot >= wanted_) continue;
        places_[slot] = seen_;
      }
      for (std::size_t c = 0; c < block.columns.size(); ++c) {
        const RowColumn& from = block.columns[c];
        RowColumn& to = kept_.columns[c];
        copyKept(*from.type, from.at(r), *to.type, to.at(static_cast<std::uint32_t>(slot)));
      }
    }
    return {};
  }

  base::Status finish() override {
    std::vector<std::uint32_t> order(places_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return places_[a] < places_[b]; });
    for (std::size_t first = 0; first < order.size(); first += kBlockRows) {
      auto n = static_cast<std::uint32_t>(std::min<std::size_t>(kBlockRows, order.size() - first));
      RowSet block = emptyBlock(kept_, n + 1);
      for (std::size_t c = 0; c < block.columns.size(); ++c) {
        const RowColumn& from = kept_.columns[c];
        RowColumn& to = block.columns[c];
        to.labels = from.labels;
        for (std::uint32_t i = 0; i < n; ++i)
          copyKept(*from.type, from.at(order[first + i]), *to.type,
                   to.type->index(to.values->base(), i));
        to.values->setCount(n);
      }
      block.rows = n;
      block.first = first;
      if (auto s = pass(block); !s) return s;
    }
    return next_->finish();
  }

 private:
  std::uint64_t wanted_;
  std::mt19937_64 random_;
  RowSet kept_;
  std::vector<std::uint64_t> places_;  // the stream position of the row in each slot
  std::uint64_t seen_ = 0;
};

}  // namespace

std::unique_ptr<Stage> makeSampleStage(const RandomSelect& sample) {
  if (sample.percent) return std::make_unique<PercentStage>(sample);
  return std::make_unique<CountStage>(sample);
}

}  // namespace ferrant
