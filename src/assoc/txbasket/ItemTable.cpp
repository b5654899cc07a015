// Item table and transaction writer: see ItemTable.h.

#include "assoc/txbasket/ItemTable.h"

#include <algorithm>
#include <array>

#include "base/BigEndian.h"

namespace txbasket {

namespace {

// Gives each distinct key a number and writes one name line per item, then packs sets of those
// numbers into binary transactions. The table is a chained hash: heads_ and tails_ hold node
// indexes per bucket, nodes link by index, and the key bytes sit together in keys_. Ids come from
// count_, which also counts items without a key, so an id and a node index can differ: after three
// unkeyed items, the first keyed one is node 0 with id 3. Sizes in this list are the bucket counts
// that grow() steps through.
constexpr std::uint32_t kSizes[20] = {
    4057,     8117,      16249,     32503,     65011,      130027,     260081,
    520193,   1040387,   2080777,   4161557,   8323151,    16646317,   33292687,
    66585377, 133170769, 266341583, 532683227, 1065366479, 2130732959,
};
constexpr std::size_t kFirstSize = 5;        // 130,027 buckets
constexpr std::uint32_t kNodeBlock = 65011;  // nodes come in blocks of this many
// 20 * 65,011 = 1,300,220 items; create() compares it with count_, so unkeyed items use up the
// allowance too.
constexpr std::uint32_t kMaxNodes = 20 * kNodeBlock;

// Table of bytes with their bit order mirrored: 0x01 becomes 0x80 and 0x06 becomes 0x60.
constexpr std::array<std::uint8_t, 256> reversedBytes() {
  std::array<std::uint8_t, 256> t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned r = 0;
    for (unsigned i = 0; i < 8; ++i)
      if (b & (1u << i)) r |= 0x80u >> i;
    t[b] = static_cast<std::uint8_t>(r);
  }
  return t;
}
constexpr auto kReverse = reversedBytes();

/// Name lines hold one item each, so a line end inside a value becomes a blank.
void writeLineText(base::FileWriter& out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      out.write(text.substr(from, i - from));
      out.put(' ');
      from = i + 1;
    }
  }
  out.write(text.substr(from));
}

}  // namespace

std::uint32_t ItemTable::hash(std::string_view key) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(key.data());
  std::size_t n = key.size();
  std::uint32_t h = 0;
  auto R = [](std::uint8_t v) -> std::uint32_t { return kReverse[v]; };
  // Each 8-byte block is folded to 32 bits with its second half bit-reversed. A plain XOR of the
  // halves would give 0 for any block whose halves are equal, such as "abcdabcd". The remaining 0
  // to 7 bytes are handled below, and an empty key hashes to 0.
  for (; n >= 8; n -= 8, b += 8) {
    h ^= (std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3]) ^
         (R(b[7]) << 24 | R(b[6]) << 16 | R(b[5]) << 8 | R(b[4]));
  }
  if (n >= 4) {
    h ^= R(b[0]) << 24 | R(b[1]) << 16 | R(b[2]) << 8 | R(b[3]);
    b += 4;
    n -= 4;
  }
  if (n == 3) h ^= R(b[0]) << 16 | R(b[1]) << 8 | b[2];
  if (n == 2) h ^= R(b[0]) << 8 | b[1];
  if (n == 1) h ^= b[0];
  return h;
}

ItemTable::ItemTable(base::FileWriter& names, float fillFraction)
    : names_(names), fill_(fillFraction), sizeIndex_(kFirstSize) {
  // -1 marks an empty chain, which is why node indexes are signed.
  heads_.assign(kSizes[sizeIndex_], -1);
  tails_.assign(kSizes[sizeIndex_], -1);
  nodes_.reserve(kNodeBlock);
}

base::Status ItemTable::create(std::string_view name, bool withDescription,
                               std::string_view description) {
  // Checked before anything is written, so a refused item leaves no name line. create() does not
  // advance count_; its callers do that after it succeeds, which keeps name lines and ids in the
  // same order.
  if (count_ >= kMaxNodes) return base::fail("Too many nodes in hash table!  Goodbye!\n");
  writeLineText(names_, name);
  if (withDescription) {
    names_.put(':');
    writeLineText(names_, description);
  }
  names_.put('\n');
  if (nodes_.size() == nodes_.capacity()) nodes_.reserve(nodes_.size() + kNodeBlock);
  return {};
}

// Makes a new item on every call, even for a repeated name. It has no node, so insert() cannot
// find it.
base::Result<std::uint32_t> ItemTable::addUnkeyed(std::string_view name) {
  if (auto s = create(name, false, {}); !s) return s.error();
  return count_++;
}

base::Result<std::uint32_t> ItemTable::insert(std::string_view key, std::string_view name,
                                              bool withDescription, std::string_view description) {
  const std::size_t bucket = hash(key) % heads_.size();
  for (std::int32_t i = heads_[bucket]; i >= 0; i = nodes_[static_cast<std::size_t>(i)].next) {
    const Node& n = nodes_[static_cast<std::size_t>(i)];
    // Different keys can share a bucket, so the bytes decide. On a match the stored item is
    // returned and the name and description passed in are ignored; the first ones stay.
    if (n.keyLength == key.size() && std::string_view(keys_).substr(n.keyAt, n.keyLength) == key)
      return n.id;
  }
  if (auto s = create(name.empty() ? key : name, withDescription, description); !s)
    return s.error();
  const auto at = static_cast<std::int32_t>(nodes_.size());
  // Records where the key will begin, so it must come before the append. An offset stays valid
  // when keys_ reallocates, where a pointer would not.
  nodes_.push_back({static_cast<std::uint32_t>(keys_.size()),
                    static_cast<std::uint32_t>(key.size()), count_, -1});
  keys_.append(key);
  if (tails_[bucket] >= 0)
    nodes_[static_cast<std::size_t>(tails_[bucket])].next = at;
  else
    heads_[bucket] = at;
  tails_[bucket] = at;
  const std::uint32_t id = count_++;
  // Runs after the new node is linked, so grow() moves it as well. With a fill fraction of 0.5,
  // 130,027 buckets grow when the count reaches 65,014. At the largest size the chains simply get
  // longer.
  if (static_cast<float>(count_) >= fill_ * static_cast<float>(heads_.size()) &&
      sizeIndex_ + 1 < std::size(kSizes))
    grow();
  return id;
}

void ItemTable::grow() {
  // Every node moves to the end of its new chain, walking the old buckets in order; ids stay.
  ++sizeIndex_;
  std::vector<std::int32_t> oldHeads = std::move(heads_);
  heads_.assign(kSizes[sizeIndex_], -1);
  tails_.assign(kSizes[sizeIndex_], -1);
  for (std::int32_t head : oldHeads) {
    for (std::int32_t i = head; i >= 0;) {
      Node& n = nodes_[static_cast<std::size_t>(i)];
      // Saved before the link is cleared, or the rest of the old chain would be lost.
      const std::int32_t next = n.next;
      n.next = -1;
      const std::size_t b =
          hash(std::string_view(keys_).substr(n.keyAt, n.keyLength)) % heads_.size();
      if (tails_[b] >= 0)
        nodes_[static_cast<std::size_t>(tails_[b])].next = i;
      else
        heads_[b] = i;
      tails_[b] = i;
      i = next;
    }
  }
}

// Writes the pending ids as one record, the count followed by the ids in ascending order without
// duplicates. Pending 7, 3, 7 at width 2 become 2, 3, 7 in six bytes. With nothing pending, no
// record is written or counted.
base::Status TransactionWriter::flush() {
  if (ids_.empty()) return {};
  std::sort(ids_.begin(), ids_.end());
  ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
  const std::size_t n = ids_.size();
  if (width_ == 2) {
    if (n > 0xFFFF)
      return base::fail("A transaction of ", std::to_string(n),
                        " items does not fit item size 2; use -isize 4\n");
    // After the sort the last id is the largest, so one test covers them all.
    if (ids_.back() > 0xFFFF)
      return base::fail("More than 65,536 items do not fit item size 2; use -isize 4\n");
  }
  record_.resize((n + 1) * static_cast<std::size_t>(width_));
  auto* p = reinterpret_cast<std::uint8_t*>(record_.data());
  if (width_ == 2) {
    base::storeBig(p, static_cast<std::uint16_t>(n));
    for (std::size_t i = 0; i < n; ++i)
      base::storeBig(p + 2 * (i + 1), static_cast<std::uint16_t>(ids_[i]));
  } else {
    base::storeBig(p, static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) base::storeBig(p + 4 * (i + 1), ids_[i]);
  }
  out_.write(record_);
  ids_.clear();
  ++records_;
  return {};
}

}  // namespace txbasket
