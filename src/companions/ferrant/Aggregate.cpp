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

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "companions/ferrant/Statements.h"
#include "datalib/core/DvError.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvVectorTypes.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

struct Cell {
  double sum = 0, min = 0, max = 0;
  std::int64_t count = 0;
};

/// The bytes that identify a key value: a null marker, or the value's text or raw bytes.
void appendKey(std::string& key, const DvDataType& type, bool text, const void* value) {
  if (type.isNull(value)) {
    key.push_back('\0');
    return;
  }
  key.push_back('\1');
  if (text) {
    const char* t = DvStringType::textOf(value);
    key.append(t, std::strlen(t) + 1);
  } else {
    key.append(static_cast<const char*>(value), type.size());
  }
}

/// Group numbers by the bytes of their keys: open addressing over one array of slots, the keys
/// kept one after another in one text, so a look-up compares a stored hash before any byte.
class GroupIndex {
 public:
  /// The hash that find() takes, never 0.
  static std::uint64_t hashOf(std::string_view key) {
    return std::hash<std::string_view>()(key) | 1;
  }
  /// The group of `key` (whose hashOf is `hash`), or `next` after adding it as that group.
  std::uint32_t find(std::string_view key, std::uint64_t hash, std::uint32_t next, bool& added) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[i];
      if (slot.hash == 0) {
        slot = {hash, keys_.size(), static_cast<std::uint32_t>(key.size()), next};
        keys_.append(key);
        ++count_;
        added = true;
        return next;
      }
      if (slot.hash == hash && slot.length == key.size() &&
          std::string_view(keys_).substr(slot.offset, slot.length) == key) {
        added = false;
        return slot.group;
      }
    }
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;  // 0: empty
    std::size_t offset = 0;
    std::uint32_t length = 0, group = 0;
  };
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& s : old) {
      if (s.hash == 0) continue;
      std::size_t i = s.hash & (slots_.size() - 1);
      while (slots_[i].hash != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = s;
    }
  }
  std::vector<Slot> slots_;
  std::string keys_;
  std::size_t count_ = 0;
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
  std::vector<std::int64_t> slots;  // the cell within an output's cells, or -1 for none
  struct Fresh {
    std::uint32_t row;
    std::uint64_t hash;
    std::size_t offset, length;  // in `keys`
  };
  std::vector<Fresh> fresh;
  std::string keys;
  std::vector<std::vector<double>> values;
};

class AggregateStage : public Stage {
 public:
  explicit AggregateStage(const Aggregate& aggregate) : statement_(aggregate) {}
  std::unique_ptr<Stage> ahead(unsigned worker) const override;

  /// The bytes of the key of row `r`.
  void keyOf(const RowSet& block, std::uint32_t r, std::string& key) const {
    key.clear();
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      const RowColumn& c = block.columns[static_cast<std::size_t>(keys_[k])];
      appendKey(key, *c.type, texts_[k], c.at(r));
    }
  }
  /// The cell of row `r` within an output's cells, or -1 when the row fills none.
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
  /// The block's numbers of every source.
  void numbers(const RowSet& block, std::vector<std::vector<double>>& values) const {
    values.resize(sources_.size());
    for (std::size_t o = 0; o < sources_.size(); ++o)
      numbersOf(block.columns[static_cast<std::size_t>(sources_[o])], block.rows, values[o]);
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
      sources_.push_back(at);
    }
    values_.resize(sources_.size());
    if (auto s = spreads(header); !s) return s;
    // Each output has names.size() columns of `cells_` cells.
    std::size_t at = 0;
    for (const Aggregate::Output& o : statement_.outputs) {
      offsets_.push_back(at);
      at += o.names.size() * static_cast<std::size_t>(cells_);
    }
    width_ = at;
    for (int k : keys_) {
      const RowColumn& c = header.columns[static_cast<std::size_t>(k)];
      DvPtr<DvDataType> own = c.type->isStringArray() ? c.type->cloneType() : c.type;
      if (own.get() == c.type.get() && c.type->isExactly<DvStringType>())
        own = dvMake<DvStringType>();
      groupKeys_.push_back({c.name, own, dvMake<DvDataColumnStorage>(own.get(), 64), c.labels});
    }
    for (std::size_t o = 0; o < statement_.outputs.size(); ++o) {
      const Aggregate::Output& out = statement_.outputs[o];
      const RowColumn& source = header.columns[static_cast<std::size_t>(sources_[o])];
      DvPtr<DvDataType> element =
          out.kind == Aggregate::Kind::count ? typeOfWord("int") : source.type->cloneType();
      elements_.push_back(element);
      DvPtr<DvDataType> type = element;
      if (!index_.empty()) type = dvMake<DvFixedVectorType>(element.get(), cells_);
      types_.push_back(type);
    }
    RowSet described = outputBlock(0);
    return next_->start(described);
  }

  base::Status push(RowSet& block) override {
    if (const auto* note = dynamic_cast<const GroupNote*>(block.note.get());
        note && note->owner == this && note->ids.size() == block.rows) {
      merge(block, *note);
      return {};
    }
    numbers(block, values_);
    std::string key;
    for (std::uint32_t r = 0; r < block.rows; ++r) {
      keyOf(block, r, key);
      std::uint32_t group = groupOf(key, GroupIndex::hashOf(key), block, r);
      if (std::int64_t slot = slotOf(block, r); slot >= 0) add(group, slot, values_, r);
    }
    return {};
  }

  base::Status finish() override {
    // Without keys there is one group, even over no rows.
    if (keys_.empty() && groups_ == 0) {
      groups_ = 1;
      cells_of_.resize(width_);
    }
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

  /// The values of a source column as numbers, a NaN for each null (text data files and
  /// expressions refuse a NaN of their own; one from a binary file counts as missing). Texts,
  /// which are only counted, give 0.
  static void numbersOf(const RowColumn& c, std::uint32_t rows, std::vector<double>& out) {
    out.resize(rows);
    const DvDataType& type = *c.type;
    const void* base = c.values->base();
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    if (type.isExactly<DvDoubleType>()) {
      const auto* v = static_cast<const double*>(base);
      for (std::uint32_t r = 0; r < rows; ++r) out[r] = type.isNull(&v[r]) ? kNone : v[r];
    } else if (type.isExactly<DvIntType>()) {
      const auto* v = static_cast<const std::int32_t*>(base);
      for (std::uint32_t r = 0; r < rows; ++r)
        out[r] = v[r] == DvIntType::kNull ? kNone : static_cast<double>(v[r]);
    } else {
      bool numeric = type.supportsDoubleValue() != 0;
      for (std::uint32_t r = 0; r < rows; ++r) {
        const void* v = type.index(base, r);
        out[r] = type.isNull(v) ? kNone : numeric ? type.doubleValue(v) : 0.0;
      }
    }
  }

  /// Adds the values of row `r` to the cell `slot` of each output of `group`.
  void add(std::uint32_t group, std::int64_t slot, const std::vector<std::vector<double>>& values,
           std::uint32_t r) {
    Cell* cells = &cells_of_[group * width_];
    for (std::size_t o = 0; o < sources_.size(); ++o) {
      double d = values[o][r];
      if (std::isnan(d)) continue;
      Cell& into = cells[offsets_[o] + static_cast<std::size_t>(slot)];
      if (into.count == 0) into.min = into.max = d;
      into.sum += d;
      into.min = std::min(into.min, d);
      into.max = std::max(into.max, d);
      ++into.count;
    }
  }

  /// A block whose groups were looked up ahead: the keys new to its worker are found here in
  /// the order of their rows (which, the blocks coming in order, is the order in which they
  /// first appear in the stream), and then each row goes to its group as it would above.
  void merge(const RowSet& block, const GroupNote& note) {
    if (toGroup_.size() <= note.worker) toGroup_.resize(note.worker + 1);
    std::vector<std::uint32_t>& toGroup = toGroup_[note.worker];
    for (const GroupNote::Fresh& f : note.fresh)
      toGroup.push_back(
          groupOf(std::string_view(note.keys).substr(f.offset, f.length), f.hash, block, f.row));
    for (std::uint32_t r = 0; r < block.rows; ++r)
      if (note.slots[r] >= 0) add(toGroup[note.ids[r]], note.slots[r], note.values, r);
  }

  std::uint32_t groupOf(std::string_view key, std::uint64_t hash, const RowSet& block,
                        std::uint32_t r) {
    bool added = false;
    std::uint32_t group = groups.find(key, hash, groups_, added);
    if (!added) return group;
    ++groups_;
    for (std::size_t k = 0; k < keys_.size(); ++k) {
      const RowColumn& from = block.columns[static_cast<std::size_t>(keys_[k])];
      RowColumn& to = groupKeys_[k];
      copyKept(*from.type, from.at(r), *to.type, to.at(group));
    }
    cells_of_.resize(cells_of_.size() + width_);
    return group;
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
      for (std::size_t name = 0; name < output.names.size(); ++name, ++column) {
        RowColumn& out = block.columns[column];
        for (std::uint32_t g = 0; g < block.rows; ++g) {
          void* value = out.type->index(out.values->base(), g);
          for (std::int64_t k = 0; k < cells_; ++k) {
            const Cell& cell =
                cells_of_[(first + g) * width_ + offsets_[o] +
                          name * static_cast<std::size_t>(cells_) + static_cast<std::size_t>(k)];
            void* v = element.index(value, static_cast<std::size_t>(k));
            if (auto s = store(output, element, integral, cell, v); !s) return s;
          }
        }
      }
    }
    return {};
  }

  static base::Status store(const Aggregate::Output& output, const DvDataType& type, bool integral,
                            const Cell& cell, void* v) {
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
               : output.kind == Aggregate::Kind::min ? cell.min
                                                     : cell.max;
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
  std::vector<int> keys_, sources_;
  Place columns_;
  std::vector<Place> index_;
  std::int64_t cells_ = 1;  // cells of one output column: 1 unless it is an array
  std::vector<std::size_t> offsets_;
  std::size_t width_ = 0;  // cells of one group
  std::vector<RowColumn> groupKeys_;
  std::vector<DvPtr<DvDataType>> elements_, types_;
  std::vector<bool> texts_;                  // per key: its values are texts
  std::vector<std::vector<double>> values_;  // per source: the block's values
  GroupIndex groups;
  std::uint32_t groups_ = 0;
  std::vector<std::vector<std::uint32_t>> toGroup_;  // per worker: its key numbers' groups
  std::vector<Cell> cells_of_;                       // group-major
};

/// The group look-up of an aggregate on the blocks of one worker, ahead of the aggregate.
class AggregateKeys : public Stage {
 public:
  AggregateKeys(const AggregateStage& owner, unsigned worker) : owner_(owner), worker_(worker) {}
  base::Status push(RowSet& block) override {
    auto note = std::make_shared<GroupNote>();
    note->owner = &owner_;
    note->worker = worker_;
    owner_.numbers(block, note->values);
    note->ids.resize(block.rows);
    note->slots.resize(block.rows);
    std::string key;
    for (std::uint32_t r = 0; r < block.rows; ++r) {
      owner_.keyOf(block, r, key);
      std::uint64_t hash = GroupIndex::hashOf(key);
      bool added = false;
      note->ids[r] = known_.find(key, hash, count_, added);
      if (added) {
        ++count_;
        note->fresh.push_back({r, hash, note->keys.size(), key.size()});
        note->keys.append(key);
      }
      note->slots[r] = owner_.slotOf(block, r);
    }
    block.note = std::move(note);
    return pass(block);
  }

 private:
  const AggregateStage& owner_;
  const unsigned worker_;
  GroupIndex known_;  // the keys this worker has met, numbered in that order
  std::uint32_t count_ = 0;
};

std::unique_ptr<Stage> AggregateStage::ahead(unsigned worker) const {
  return std::make_unique<AggregateKeys>(*this, worker);
}

}  // namespace

std::unique_ptr<Stage> makeAggregateStage(const Aggregate& aggregate) {
  return std::make_unique<AggregateStage>(aggregate);
}

}  // namespace ferrant
