#include "companions/ferrant/GroupKeys.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "datalib/types/DvStringTypes.h"

namespace ferrant {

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

// ---- GroupIndex

std::uint64_t GroupIndex::hashOf(std::string_view key) {
  // The top bit keeps it from 0; the low bits, which place a key, stay as they are.
  return std::hash<std::string_view>()(key) | (std::uint64_t{1} << 63);
}

std::uint32_t GroupIndex::find(std::string_view key, std::uint64_t hash, std::uint32_t next,
                               bool& added) {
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

void GroupIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
  for (const Slot& s : old) {
    if (s.hash == 0) continue;
    std::size_t i = s.hash & (slots_.size() - 1);
    while (slots_[i].hash != 0) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = s;
  }
}

// ---- KeyNumbers

namespace {

constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ull;

/// The first slot of an open-addressed table of 2^(64 - shift) slots for `hash`.
std::size_t home(std::uint64_t hash, int shift) { return static_cast<std::size_t>(hash >> shift); }

}  // namespace

void KeyNumbers::AddressMemo::clear() {
  count_ = 0;
  if (++round_ == 0) {  // the rounds went round: no stale slot may look current
    for (Slot& s : slots_) s.round = 0;
    round_ = 1;
  }
}

std::uint32_t* KeyNumbers::AddressMemo::find(const char* text, bool& found) {
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(reinterpret_cast<std::uintptr_t>(text) * kMix, shift_);;
       i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.round != round_) {
      s = {text, 0, round_};
      ++count_;
      found = false;
      return &s.code;
    }
    if (s.text == text) {
      found = true;
      return &s.code;
    }
  }
}

[[gnu::always_inline]] inline const std::uint32_t* KeyNumbers::AddressMemo::seek(
    const char* text) const {
  if (slots_.empty()) return nullptr;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = home(reinterpret_cast<std::uintptr_t>(text) * kMix, shift_);;
       i = (i + 1) & mask) {
    const Slot& s = slots_[i];
    if (s.round != round_) return nullptr;
    if (s.text == text) return &s.code;
  }
}

void KeyNumbers::AddressMemo::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 512 : old.size() * 2, Slot{nullptr, 0, 0});
  shift_ = 64 - std::countr_zero(slots_.size());
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& s : old) {
    if (s.round != round_) continue;
    std::size_t i = home(reinterpret_cast<std::uintptr_t>(s.text) * kMix, shift_);
    while (slots_[i].round == round_) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

KeyNumbers::KeyNumbers(const RowSet& header, const std::vector<int>& columns,
                       const std::vector<bool>& texts) {
  std::size_t bytes = 0;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    Column& c = columns_.emplace_back();
    c.at = columns[k];
    c.text = texts[k];
    c.offset = bytes;
    c.width = c.text ? sizeof(std::uint32_t)
                     : header.columns[static_cast<std::size_t>(c.at)].type->size();
    bytes += c.width;
  }
  words_ = (bytes + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);
}

void KeyNumbers::keyOf(const RowSet& block, std::uint32_t r, std::string& key) const {
  key.clear();
  for (const Column& c : columns_) {
    const RowColumn& column = block.columns[static_cast<std::size_t>(c.at)];
    appendKey(key, *column.type, c.text, column.at(r));
  }
}

std::uint32_t KeyNumbers::textCode(Column& column, const DvDataType& type, const void* value) {
  if (type.isNull(value)) {
    if (!column.null) column.null = column.texts++;
    return *column.null;
  }
  const char* t = DvStringType::textOf(value);
  std::string_view text(t, std::strlen(t));
  bool added = false;
  std::uint32_t code = column.dictionary.find(text, GroupIndex::hashOf(text), column.texts, added);
  if (added) ++column.texts;
  return code;
}

template <std::size_t kWords>
std::uint64_t KeyNumbers::hashOfCodes(const std::uint64_t* codes) const {
  const std::size_t words = kWords ? kWords : words_;
  std::uint64_t h = kMix;
  for (std::size_t w = 0; w < words; ++w) {
    h = (h ^ codes[w]) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  return h * kMix;
}

template <std::size_t kWords>
bool KeyNumbers::sameCodes(const std::uint64_t* a, const std::uint64_t* b) const {
  const std::size_t words = kWords ? kWords : words_;
  std::uint64_t differ = 0;  // a row's codes are a word or two: no call to memcmp
  for (std::size_t w = 0; w < words; ++w) differ |= a[w] ^ b[w];
  return differ == 0;
}

template <std::size_t kWords>
[[gnu::always_inline]] inline std::uint32_t KeyNumbers::numberOf(const std::uint64_t* codes,
                                                                 std::uint64_t hash, bool& added) {
  const std::size_t words = kWords ? kWords : words_;
  if (count_ >= growAt_) grow();
  const std::size_t mask = slots_.size() - 1;
  const auto check = static_cast<std::uint32_t>(hash);
  for (std::size_t i = home(hash, shift_);; i = (i + 1) & mask) {
    Slot& s = slots_[i];
    if (s.number == 0) {
      s = {check, count_ + 1};
      known_.insert(known_.end(), codes, codes + words);
      added = true;
      return count_++;
    }
    if (s.check == check &&
        sameCodes<kWords>(codes, known_.data() + std::size_t{s.number - 1} * words)) {
      added = false;
      return s.number - 1;
    }
  }
}

void KeyNumbers::grow() {
  slots_.assign(slots_.empty() ? 1024 : slots_.size() * 2, Slot{});
  shift_ = 64 - std::countr_zero(slots_.size());
  // While the slots fit in a core's cache, at most a quarter of them are used: a key is then
  // mostly in its home slot, so the branches of the probe are seldom mispredicted. Beyond that a
  // probe waits on memory whatever the load, and slots twice as many cost time as well as room
  // (at most a half used, a key takes 16 to 32 bytes of slots on each worker that meets it).
  constexpr std::size_t kSparseSlots = std::size_t{1} << 16;
  growAt_ = slots_.size() / (slots_.size() <= kSparseSlots ? 4 : 2);
  const std::size_t mask = slots_.size() - 1;
  for (std::uint32_t n = 0; n < count_; ++n) {
    std::uint64_t hash = hashOfCodes(known_.data() + std::size_t{n} * words_);
    std::size_t i = home(hash, shift_);
    while (slots_[i].number != 0) i = (i + 1) & mask;
    slots_[i] = {static_cast<std::uint32_t>(hash), n + 1};
  }
}

KeyNumbers::AddressMemo& KeyNumbers::memoOf(Column& column, std::uint64_t serial) {
  // Past this many texts a memo is begun again, which bounds its slots at a block's worth.
  constexpr std::uint32_t kMemoTexts = 4096;
  // The table's own memo, else the one longest unused.
  AddressMemo* found = &column.memos[0];
  for (AddressMemo& m : column.memos) {
    if (m.serial == serial) {
      found = &m;
      break;
    }
    if (m.used < found->used) found = &m;
  }
  AddressMemo& memo = *found;
  if (memo.serial != serial || memo.size() > kMemoTexts) {
    memo.clear();
    memo.serial = serial;
  }
  memo.used = blocks_;
  return memo;
}

void KeyNumbers::number(const RowSet& block, std::vector<std::uint32_t>& ids,
                        std::vector<Fresh>& fresh, std::string& bytes) {
  const std::uint32_t rows = block.rows;
  ++blocks_;
  codes_.assign(std::size_t{rows} * words_, 0);
  auto* codes = reinterpret_cast<unsigned char*>(codes_.data());
  const std::size_t stride = words_ * sizeof(std::uint64_t);
  for (Column& c : columns_) {
    const RowColumn& column = block.columns[static_cast<std::size_t>(c.at)];
    const DvDataType& type = *column.type;
    const auto* values = static_cast<const unsigned char*>(column.values->base());
    const std::size_t size = type.size();
    unsigned char* out = codes + c.offset;
    if (!c.text) {
      for (std::uint32_t r = 0; r < rows; ++r)
        std::memcpy(out + r * stride, values + r * size, c.width);
      continue;
    }
    if (!type.is<DvUniqueStringType>()) {
      for (std::uint32_t r = 0; r < rows; ++r) {
        std::uint32_t code = textCode(c, type, values + r * size);
        std::memcpy(out + r * stride, &code, sizeof code);
      }
      continue;
    }
    const DvQuarkTable& table = static_cast<const DvUniqueStringType&>(type).table();
    AddressMemo& kept = memoOf(c, table.serial());
    c.memo.clear();
    for (std::uint32_t r = 0; r < rows; ++r) {
      const void* value = values + r * size;
      const char* text = DvStringType::textOf(value);
      const std::uint32_t* code = kept.seek(text);
      if (!code) {
        bool found = false;
        std::uint32_t* slot = (table.isValidString(text) ? kept : c.memo).find(text, found);
        if (!found) *slot = textCode(c, type, value);
        code = slot;
      }
      std::memcpy(out + r * stride, code, sizeof *code);
    }
  }
  ids.resize(rows);
  std::string key;
  auto met = [&](std::uint32_t r) {
    keyOf(block, r, key);
    fresh.push_back({r, GroupIndex::hashOf(key), bytes.size(), key.size()});
    bytes.append(key);
  };
  if (columns_.size() == 1 && columns_[0].text) {
    // The codes of one text column number its keys as they are first met: a code new in this
    // block is the next number at the first row that has it.
    for (std::uint32_t r = 0; r < rows; ++r) {
      std::memcpy(&ids[r], codes + r * stride, sizeof ids[r]);
      if (ids[r] != count_) continue;
      ++count_;
      met(r);
    }
    return;
  }
  if (words_ == 1) {
    numberRows<1>(rows, ids, met);
  } else {
    numberRows<0>(rows, ids, met);
  }
}

template <std::size_t kWords, class Met>
void KeyNumbers::numberRows(std::uint32_t rows, std::vector<std::uint32_t>& ids, Met met) {
  const std::size_t words = kWords ? kWords : words_;
  // The slots of rows a little ahead are fetched while a row waits for its own.
  hashes_.resize(rows);
  for (std::uint32_t r = 0; r < rows; ++r)
    hashes_[r] = hashOfCodes<kWords>(codes_.data() + std::size_t{r} * words);
  constexpr std::uint32_t kAhead = 8;
  for (std::uint32_t r = 0; r < rows; ++r) {
    if (r + kAhead < rows && !slots_.empty())
      __builtin_prefetch(&slots_[home(hashes_[r + kAhead], shift_)]);
    const std::uint64_t* row = codes_.data() + std::size_t{r} * words;
    bool added = false;
    ids[r] = numberOf<kWords>(row, hashes_[r], added);
    if (added) met(r);
  }
}

}  // namespace ferrant
