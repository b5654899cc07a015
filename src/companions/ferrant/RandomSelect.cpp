// random select N [seed S];  random select percent P [seed S];
// A percentage keeps each row with that probability, so the count is approximate. A count is
// exact: N rows drawn without replacement, by a reservoir of N rows that keeps each row's
// place in the stream, so the sample leaves in the rows' order once the last row has come.
// Memory grows with N. The same seed gives the same rows; without one the draw differs each run.

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>

#include "companions/ferrant/Statements.h"

namespace ferrant {

namespace {

/// Moves the values of the rows `kept` (ascending) of one column of `size`-byte values (`width`
/// when 0) to the front. A value never moves back past one still to be read.
template <std::size_t size>
void gather(char* base, std::size_t width, const std::uint32_t* kept, std::uint32_t n) {
  const std::size_t step = size ? size : width;
  for (std::uint32_t i = 0; i < n; ++i) {
    if constexpr (size != 0) {
      std::array<char, size> value;
      std::memcpy(value.data(), base + std::size_t{kept[i]} * step, size);
      std::memcpy(base + std::size_t{i} * step, value.data(), size);
    } else {
      std::memmove(base + std::size_t{i} * step, base + std::size_t{kept[i]} * step, step);
    }
  }
}

}  // namespace

void keepRows(RowSet& rows, const std::vector<std::uint8_t>& keep) {
  // Within a block every value of a column belongs to one type object: moving its bytes moves
  // the value. The kept rows are listed once for all columns, without a branch per row.
  std::vector<std::uint32_t> kept(rows.rows);
  std::uint32_t n = 0;
  for (std::uint32_t r = 0; r < rows.rows; ++r) {
    kept[n] = r;
    n += keep[r] != 0 ? 1 : 0;
  }
  for (RowColumn& column : rows.columns) {
    auto* base = static_cast<char*>(column.values->base());
    std::size_t width = column.type->size();
    if (n == rows.rows) {
      // nothing moves
    } else if (width == 4) {
      gather<4>(base, width, kept.data(), n);
    } else if (width == 8) {
      gather<8>(base, width, kept.data(), n);
    } else {
      gather<0>(base, width, kept.data(), n);
    }
    column.values->setCount(n);
  }
  rows.rows = n;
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
    keep_.resize(block.rows);
    for (std::uint32_t r = 0; r < block.rows; ++r) keep_[r] = unit_(random_) * 100.0 < percent_;
    keepRows(block, keep_);
    return pass(block);
  }

 private:
  double percent_;
  std::mt19937_64 random_;
  std::uniform_real_distribution<double> unit_{0.0, 1.0};
  std::vector<std::uint8_t> keep_;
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
