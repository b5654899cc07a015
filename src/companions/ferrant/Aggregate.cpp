// { (o1, o2) = aggregate `a`sum ... distribute [columns by [null] d,] [index by [null] i, ...] }
//   group by (k, ...) | TRUE;
// One row per group, in the order in which each group first appears: the key columns, then the
// outputs in their order. A null key value is a group of its own. Aggregates skip nulls and
// take the source column's type (so an integer average truncates); count counts the non-null
// values and is an int. A cell with no value gives null, or 0 for count.
//
// Distributed by a column d (whose values are numbers from 0, as bins are), an output has one
// column per value of d, named by its list, the null's first when asked; a row goes to the
// column of its d. Indexed by columns i (and j), each output column is an array with a cell per
// label of i (times each of j), the first index varying slowest. A row whose value has no place
// (a null without `null`, a number beyond the labels) fills no cell of that output.
//
// Memory grows with the groups, not the rows: a group's key values are copied once, when it
// first appears, into storages of the stage's own.

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "companions/ferrant/GroupKeys.h"
#include "companions/ferrant/Statements.h"
#include "datalib/core/DvError.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvVectorTypes.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

/// What the outputs of one source column add up in one cell. Every output of the column shares
/// it: the count is of the values that are not missing.
struct Totals {
  double sum = 0;
  std::int64_t count = 0;
};
struct Bounds {
  double min = 0, max = 0;
};

/// A column that outputs aggregate, and what they need of it.
struct Source {
  int column = -1;
  bool sum = false;     // a sum or an average
  bool bounds = false;  // a min or a max
};

/// Where the values of one spreading column lead.
struct Place {
  int column = -1;
  bool null = false;
  std::int64_t size = 0;  // places along this column
  /// The place of `value`, or -1 for none.
  [[nodiscard]] std::int64_t of(const DvDataType& type, const void* value) const {
    if (type.isNull(value)) return null ? 0 : -1;
    std::int64_t v = type.intValue(value) + (null ? 1 : 0);
    return v >= 0 && v < size ? v : -1;
  }
};

/// What the group look-up ahead of an aggregate found in one block, on worker `worker`: each
/// row's key as a number of that worker's own (numbered in the order the worker first met
/// them), the keys new to the worker in this block with the row each first appears in, each
/// row's cell, and the numbers of the sources.
struct GroupNote : RowNote {
  const void* owner = nullptr;
  unsigned worker = 0;
  std::vector<std::uint32_t> ids;
  std::vector<std::int64_t> slots;  // the cell within a source's cells, or -1 for none; empty
                                    // when nothing spreads the outputs (every row fills cell 0)
  std::vector<KeyNumbers::Fresh> fresh;
  std::string keys;
  std::vector<std::vector<double>> values;  // per source; empty for reals, read in the block
  std::vector<bool> missing;                // per source: some row's value is missing (NaN)
};

/// The rows of one block that add to one source's cells.
struct Additions {
  std::uint32_t rows;
  const std::uint32_t* ids;     // per row: its key's number
  const std::uint32_t* groups;  // per key number: its group
  const std::int64_t* slots;    // per row: its cell in the group's, or -1 (with kSpread)
  const double* values;         // per row
};

/// Adds each row's value to its cell, in the order of the rows. Only what the outputs need is
/// kept up: the sum (kSum), the least and greatest (kBounds); a missing value (kMissing: there
/// may be one) adds nothing; without kSpread every row has one cell in its group.
template <bool kSum, bool kBounds, bool kMissing, bool kSpread>
void addRows(const Additions& in, Totals* totals, Bounds* bounds, std::size_t cells) {
  // The cells of a row a little ahead are fetched while a row waits for its own.
  constexpr std::uint32_t kAhead = 8;
  for (std::uint32_t r = 0; r < in.rows; ++r) {
    if (r + kAhead < in.rows) {
      std::size_t ahead = std::size_t{in.groups[in.ids[r + kAhead]]} * cells;
      __builtin_prefetch(totals + ahead, 1);
      if constexpr (kBounds) __builtin_prefetch(bounds + ahead, 1);
    }
    std::size_t at = std::size_t{in.groups[in.ids[r]]} * cells;
    if constexpr (kSpread) {
      if (in.slots[r] < 0) continue;
      at += static_cast<std::size_t>(in.slots[r]);
    }
    const double d = in.values[r];
    if constexpr (kMissing) {
      if (std::isnan(d)) continue;
    }
    Totals& t = totals[at];
    if constexpr (kBounds) {
      Bounds& b = bounds[at];
      if (t.count == 0) {
        b = {d, d};
      } else {
        b.min = std::min(b.min, d);
        b.max = std::max(b.max, d);
      }
    }
    if constexpr (kSum) t.sum += d;
    ++t.count;
  }
}

using AddRows = void (*)(const Additions&, Totals*, Bounds*, std::size_t);
template <std::size_t... I>
constexpr std::array<AddRows, sizeof...(I)> adders(std::index_sequence<I...>) {
  return {&addRows<(I & 1) != 0, (I & 2) != 0, (I & 4) != 0, (I & 8) != 0>...};
}
/// addRows by its flags as bits: kSum 1, kBounds 2, kMissing 4, kSpread 8.
constexpr std::array<AddRows, 16> kAdders = adders(std::make_index_sequence<16>());

class AggregateStage : public Stage {
 public:
  explicit AggregateStage(const Aggregate& aggregate) : statement_(aggregate) {}
  std::unique_ptr<Stage> ahead(unsigned worker) const override;

  /// Fills `note` for `block`, whose keys `numbers` numbers.
  void look(const RowSet& block, KeyNumbers& numbers, GroupNote& note) const {
    note.ids.clear();
    note.fresh.clear();
    note.keys.clear();
    numbers.number(block, note.ids, note.fresh, note.keys);
    note.slots.clear();
    if (columns_.column >= 0 || !index_.empty()) {
      note.slots.resize(block.rows);
      for (std::uint32_t r = 0; r < block.rows; ++r) note.slots[r] = slotOf(block, r);
    }
    note.values.resize(sources_.size());
    note.missing.resize(sources_.size());
    for (std::size_t a = 0; a < sources_.size(); ++a)
      note.missing[a] = numbersOf(block.columns[static_cast<std::size_t>(sources_[a].column)],
                                  block.rows, note.values[a]);
  }
  /// A key numbering for the blocks of this stage's stream, once started.
  [[nodiscard]] std::unique_ptr<KeyNumbers> keyNumbers(const RowSet& header) const {
    return std::make_unique<KeyNumbers>(header, keys_, texts_);
  }

  base::Status start(RowSet& header) override {
    for (const std::string& k : statement_.keys) {
      int at = header.find(k);
      if (at < 0) return base::fail(fmt::format("aggregate: no key column \"{}\"", k));
      keys_.push_back(at);
      texts_.push_back(header.columns[static_cast<std::size_t>(at)].type->isStringArray() != 0);
    }
    for (const Aggregate::Output& o : statement_.outputs) {
      int at = header.find(o.source);
      if (at < 0) return base::fail(fmt::format("aggregate: no column \"{}\"", o.source));
      const DvDataType& type = *header.columns[static_cast<std::size_t>(at)].type;
      if (o.kind != Aggregate::Kind::count && !type.supportsDoubleValue())
        return base::fail(fmt::format("aggregate: \"{}\" is not a number", o.source));
      std::size_t a = 0;
      while (a < sources_.size() && sources_[a].column != at) ++a;
      if (a == sources_.size()) sources_.push_back({at});
      Source& source = sources_[a];
      source.sum |= o.kind == Aggregate::Kind::sum || o.kind == Aggregate::Kind::average;
      source.bounds |= o.kind == Aggregate::Kind::min || o.kind == Aggregate::Kind::max;
      of_.push_back(a);
    }
    totals_.resize(sources_.size());
    bounds_.resize(sources_.size());
    if (auto s = spreads(header); !s) return s;
    // Each source has the cells of one output: names.size() columns of `cells_` cells.
    std::size_t names = statement_.outputs.empty() ? 1 : statement_.outputs.front().names.size();
    width_ = names * static_cast<std::size_t>(cells_);
    for (int k : keys_) {
      const RowColumn& c = header.columns[static_cast<std::size_t>(k)];
      DvPtr<DvDataType> own = c.type->isStringArray() ? c.type->cloneType() : c.type;
      if (own.get() == c.type.get() && c.type->isExactly<DvStringType>())
        own = dvMake<DvStringType>();
      groupKeys_.push_back({c.name, own, dvMake<DvDataColumnStorage>(own.get(), 64), c.labels});
    }
    for (std::size_t o = 0; o < statement_.outputs.size(); ++o) {
      const Aggregate::Output& out = statement_.outputs[o];
      const RowColumn& source = header.columns[static_cast<std::size_t>(sources_[of_[o]].column)];
      DvPtr<DvDataType> element =
          out.kind == Aggregate::Kind::count ? typeOfWord("int") : source.type->cloneType();
      elements_.push_back(element);
      DvPtr<DvDataType> type = element;
      if (!index_.empty()) type = dvMake<DvFixedVectorType>(element.get(), cells_);
      types_.push_back(type);
    }
    own_ = keyNumbers(header);
    RowSet described = outputBlock(0);
    return next_->start(described);
  }

  base::Status push(RowSet& block) override {
    if (const auto* note = dynamic_cast<const GroupNote*>(block.note.get());
        note && note->owner == this && note->ids.size() == block.rows) {
      if (toGroup_.size() <= note->worker) toGroup_.resize(note->worker + 1);
      merge(block, *note, toGroup_[note->worker]);
      return {};
    }
    // A block that no worker looked at: the same look-up here, with numbers of its own.
    look(block, *own_, ownNote_);
    merge(block, ownNote_, ownToGroup_);
    return {};
  }

  base::Status finish() override {
    // Without keys there is one group, even over no rows.
    if (keys_.empty() && groups_ == 0) addGroup();
    for (std::uint32_t first = 0; first < groups_; first += kBlockRows) {
      std::uint32_t n = std::min(kBlockRows, groups_ - first);
      RowSet block = outputBlock(n);
      block.first = first;
      for (std::size_t k = 0; k < groupKeys_.size(); ++k) {
        const RowColumn& from = groupKeys_[k];
        RowColumn& to = block.columns[k];
        for (std::uint32_t g = 0; g < n; ++g)
          copyKept(*from.type, from.at(first + g), *to.type, to.type->index(to.values->base(), g));
      }
      if (auto s = fillOutputs(block, first); !s) return s;
      if (auto s = pass(block); !s) return s;
    }
    return next_->finish();
  }

 private:
  /// The cell of row `r` within a source's cells, or -1 when the row fills none.
  [[nodiscard]] std::int64_t slotOf(const RowSet& block, std::uint32_t r) const {
    std::int64_t spread = 0;
    if (columns_.column >= 0) {
      const RowColumn& d = block.columns[static_cast<std::size_t>(columns_.column)];
      spread = columns_.of(*d.type, d.at(r));
      if (spread < 0) return -1;
    }
    std::int64_t cell = 0;
    bool placed = true;
    for (const Place& p : index_) {
      const RowColumn& i = block.columns[static_cast<std::size_t>(p.column)];
      std::int64_t at = p.of(*i.type, i.at(r));
      if (at < 0) placed = false;
      cell = cell * p.size + at;
    }
    return placed ? spread * cells_ + cell : -1;
  }

  base::Status spreads(const RowSet& header) {
    auto place = [&](const Aggregate::Spread& s, bool needLabels) -> base::Result<Place> {
      int at = header.find(s.column);
      if (at < 0) return base::fail(fmt::format("aggregate: no column \"{}\"", s.column));
      const RowColumn& c = header.columns[static_cast<std::size_t>(at)];
      if (!c.type->supportsIntValue())
        return base::fail(fmt::format("aggregate: \"{}\" is not a bin column", s.column));
      if (needLabels && c.labels.empty())
        return base::fail(
            fmt::format("aggregate: \"{}\" has no labels to index an array by", s.column));
      return Place{at, s.null, static_cast<std::int64_t>(c.labels.size()) + (s.null ? 1 : 0)};
    };
    if (statement_.columnsBy) {
      auto p = place(*statement_.columnsBy, false);
      if (!p) return base::fail(p.message());
      columns_ = *p;
      std::size_t names = statement_.outputs.empty() ? 0 : statement_.outputs.front().names.size();
      for (const Aggregate::Output& o : statement_.outputs)
        if (o.names.size() != names ||
            (!header.columns[static_cast<std::size_t>(columns_.column)].labels.empty() &&
             static_cast<std::int64_t>(names) != columns_.size))
          return base::fail(
              fmt::format("aggregate: \"{}\" does not name one column for each value of \"{}\"",
                          o.source, statement_.columnsBy->column));
      columns_.size = static_cast<std::int64_t>(names);
    }
    for (const Aggregate::Spread& s : statement_.indexBy) {
      auto p = place(s, true);
      if (!p) return base::fail(p.message());
      if (p->size > 0 && cells_ > std::numeric_limits<std::int32_t>::max() / p->size)
        return base::fail("aggregate: the array has too many cells");
      cells_ *= p->size;
      index_.push_back(*p);
    }
    if (cells_ == 0) return base::fail("aggregate: the array has no cells");
    return {};
  }

  /// The values of a source column as numbers, NaN for a null (text data files and expressions
  /// refuse a NaN of their own; one from a binary file counts as missing), into `out`; the
  /// values of a column of reals are read where they are, `out` left empty. Texts, which are
  /// only counted, give 0. Returns whether some value is missing.
  static bool numbersOf(const RowColumn& c, std::uint32_t rows, std::vector<double>& out) {
    const DvDataType& type = *c.type;
    const void* base = c.values->base();
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    bool missing = false;
    if (type.isExactly<DvDoubleType>()) {
      // The null is a NaN too.
      out.clear();
      const auto* v = static_cast<const double*>(base);
      for (std::uint32_t r = 0; r < rows; ++r) missing |= std::isnan(v[r]);
      return missing;
    }
    out.resize(rows);
    if (type.isExactly<DvIntType>()) {
      const auto* v = static_cast<const std::int32_t*>(base);
      for (std::uint32_t r = 0; r < rows; ++r) {
        missing |= v[r] == DvIntType::kNull;
        out[r] = v[r] == DvIntType::kNull ? kNone : static_cast<double>(v[r]);
      }
      return missing;
    }
    bool numeric = type.supportsDoubleValue() != 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const void* v = type.index(base, r);
      out[r] = type.isNull(v) ? kNone : numeric ? type.doubleValue(v) : 0.0;
      missing |= std::isnan(out[r]);
    }
    return missing;
  }

  /// A block whose groups were looked up (ahead, on a worker, or by look() here): the keys new
  /// to its numbering are found here in the order of their rows (which, the blocks coming in
  /// order, is the order in which they first appear in the stream), and then each row adds its
  /// values to its group's cells. `toGroup` gives the group of each of the numbering's keys.
  void merge(const RowSet& block, const GroupNote& note, std::vector<std::uint32_t>& toGroup) {
    for (const KeyNumbers::Fresh& f : note.fresh)
      toGroup.push_back(
          groupOf(std::string_view(note.keys).substr(f.offset, f.length), f.hash, block, f.row));
    const bool spread = !note.slots.empty();
    for (std::size_t a = 0; a < sources_.size(); ++a) {
      const Source& source = sources_[a];
      const double* values =
          note.values[a].empty()
              ? static_cast<const double*>(
                    block.columns[static_cast<std::size_t>(source.column)].values->base())
              : note.values[a].data();
      Additions in{block.rows, note.ids.data(), toGroup.data(),
                   spread ? note.slots.data() : nullptr, values};
      std::size_t which = (source.sum ? 1 : 0) | (source.bounds ? 2 : 0) |
                          (note.missing[a] ? 4 : 0) | (spread ? 8 : 0);
      kAdders[which](in, totals_[a].data(), bounds_[a].data(), width_);
    }
  }

  std::uint32_t groupOf(std::string_view key, std::uint64_t hash, const RowSet& block,
                        std::uint32_t r) {
    bool added = false;
    std::uint32_t group = groups.find(key, hash, groups_, added);
    if (!added) return group;
    addGroup();
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      const RowColumn& from = block.columns[static_cast<std::size_t>(keys_[k])];
      RowColumn& to = groupKeys_[k];
      copyKept(*from.type, from.at(r), *to.type, to.at(group));
    }
    return group;
  }

  void addGroup() {
    ++groups_;
    for (std::size_t a = 0; a < sources_.size(); ++a) {
      totals_[a].resize(totals_[a].size() + width_);
      if (sources_[a].bounds) bounds_[a].resize(bounds_[a].size() + width_);
    }
  }

  RowSet outputBlock(std::uint32_t n) const {
    RowSet out;
    for (const RowColumn& k : groupKeys_) {
      DvPtr<DvDataType> type = blockType(k.type.get());
      out.columns.push_back(
          {k.name, type, dvMake<DvDataColumnStorage>(type.get(), n + 1), k.labels});
    }
    for (std::size_t o = 0; o < statement_.outputs.size(); ++o)
      for (const std::string& name : statement_.outputs[o].names)
        out.columns.push_back({DvName(std::string_view(name)),
                               types_[o],
                               dvMake<DvDataColumnStorage>(types_[o].get(), n + 1),
                               {}});
    for (RowColumn& c : out.columns) c.values->setCount(n);
    out.rows = n;
    return out;
  }

  base::Status fillOutputs(RowSet& block, std::uint32_t first) const {
    std::size_t column = groupKeys_.size();
    for (std::size_t o = 0; o < statement_.outputs.size(); ++o) {
      const Aggregate::Output& output = statement_.outputs[o];
      const DvDataType& element = *elements_[o];
      bool integral = element.prefersIntValue() != 0;
      const std::vector<Totals>& totals = totals_[of_[o]];
      const std::vector<Bounds>& bounds = bounds_[of_[o]];
      for (std::size_t name = 0; name < output.names.size(); ++name, ++column) {
        RowColumn& out = block.columns[column];
        for (std::uint32_t g = 0; g < block.rows; ++g) {
          void* value = out.type->index(out.values->base(), g);
          for (std::int64_t k = 0; k < cells_; ++k) {
            std::size_t at = (first + g) * width_ + name * static_cast<std::size_t>(cells_) +
                             static_cast<std::size_t>(k);
            Bounds b = bounds.empty() ? Bounds{} : bounds[at];
            void* v = element.index(value, static_cast<std::size_t>(k));
            if (auto s = store(output, element, integral, totals[at], b, v); !s) return s;
          }
        }
      }
    }
    return {};
  }

  static base::Status store(const Aggregate::Output& output, const DvDataType& type, bool integral,
                            const Totals& cell, const Bounds& bounds, void* v) {
    auto overflow = [&] {
      return base::fail(
          fmt::format("aggregate {}: {}", output.names[0], dvErrorString(DV_INTEGER_OVERFLOW)));
    };
    if (output.kind == Aggregate::Kind::count) {
      if (cell.count > std::numeric_limits<std::int32_t>::max()) return overflow();
      (void)type.setFromInt(v, static_cast<int>(cell.count));
      return {};
    }
    if (cell.count == 0) {
      type.setNull(v);
      return {};
    }
    double d = output.kind == Aggregate::Kind::sum ? cell.sum
               : output.kind == Aggregate::Kind::average
                   ? cell.sum / static_cast<double>(cell.count)
               : output.kind == Aggregate::Kind::min ? bounds.min
                                                     : bounds.max;
    if (integral) {
      d = std::trunc(d);
      if (d > std::numeric_limits<std::int32_t>::max() ||
          d <= std::numeric_limits<std::int32_t>::min())
        return overflow();
    }
    if (int s = type.setFromDouble(v, d); s != 0)
      return base::fail(fmt::format("aggregate {}: {}", output.names[0], dvErrorString(s)));
    return {};
  }

  const Aggregate statement_;
  std::vector<int> keys_;
  std::vector<bool> texts_;  // per key: its values are texts
  std::vector<Source> sources_;
  std::vector<std::size_t> of_;  // per output: its source
  Place columns_;
  std::vector<Place> index_;
  std::int64_t cells_ = 1;  // cells of one output column: 1 unless it is an array
  std::size_t width_ = 0;   // cells of one source in one group
  std::vector<RowColumn> groupKeys_;
  std::vector<DvPtr<DvDataType>> elements_, types_;
  GroupIndex groups;
  std::uint32_t groups_ = 0;
  std::vector<std::vector<std::uint32_t>> toGroup_;  // per worker: its key numbers' groups
  std::unique_ptr<KeyNumbers> own_;                  // for blocks no worker looked at
  GroupNote ownNote_;
  std::vector<std::uint32_t> ownToGroup_;
  // Per source, group-major: a group's cells of the source one after another.
  std::vector<std::vector<Totals>> totals_;
  std::vector<std::vector<Bounds>> bounds_;  // empty unless a min or a max needs them
};

/// The group look-up of an aggregate on the blocks of one worker, ahead of the aggregate.
class AggregateKeys : public Stage {
 public:
  AggregateKeys(const AggregateStage& owner, unsigned worker) : owner_(owner), worker_(worker) {}
  base::Status start(RowSet& header) override {
    numbers_ = owner_.keyNumbers(header);
    return next_->start(header);
  }
  base::Status push(RowSet& block) override {
    auto note = std::make_shared<GroupNote>();
    note->owner = &owner_;
    note->worker = worker_;
    owner_.look(block, *numbers_, *note);
    block.note = std::move(note);
    return pass(block);
  }

 private:
  const AggregateStage& owner_;
  const unsigned worker_;
  std::unique_ptr<KeyNumbers> numbers_;  // the keys this worker has met, numbered in that order
};

std::unique_ptr<Stage> AggregateStage::ahead(unsigned worker) const {
  return std::make_unique<AggregateKeys>(*this, worker);
}

}  // namespace

std::unique_ptr<Stage> makeAggregateStage(const Aggregate& aggregate) {
  return std::make_unique<AggregateStage>(aggregate);
}

}  // namespace ferrant
