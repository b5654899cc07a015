/*
 * Interns texts in memory pools and numbers them by quark, the byte offset counted through the
 * used bytes of the pools. An entry is a 4-byte link, the text and its NUL, padded to a multiple
 * of 4. Entries hang in bucket chains linked by quarks, which a HashChains file also holds, and in
 * an open-addressing index, which lookups use. A new text passes through store, storeText and
 * insert, which updates both. save writes the pools as one run of bytes; load checks such a run
 * completely before it replaces the table's contents.
 */
#include "datalib/core/DvQuarkTable.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <functional>

#include "base/BigEndian.h"
#include "datalib/core/DvError.h"

namespace {

// Bucket counts, each larger than the one before; sizeIndex_ walks this list and index 28 is the
// last.
constexpr std::array<std::uint32_t, 29> kSizes = {
    5,         13,        31,        53,         97,        193,      389,      769,
    1543,      3079,      8117,      16249,      32503,     65011,    130027,   260081,
    520193,    1040387,   2080777,   4161557,    8323151,   16646317, 33292687, 66585377,
    133170769, 266341583, 532683227, 1065366479, 2130732959};

// Opens the first pool. Its last byte is 0, so offset 3 doubles as the empty text, and no entry
// can start at quark 0, which leaves 0 free to end a chain.
constexpr char kMarker[4] = {0x45, 0x64, 0x4B, 0x00};

// Maps a byte to the same bits in opposite order, for example 0x61 to 0x86.
constexpr std::array<std::uint8_t, 256> makeReverse() {
  std::array<std::uint8_t, 256> r{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned v = 0;
    for (int i = 0; i < 8; ++i)
      if (b & (1u << i)) v |= 0x80u >> i;
    r[b] = static_cast<std::uint8_t>(v);
  }
  return r;
}
constexpr std::array<std::uint8_t, 256> kReverse = makeReverse();

std::uint64_t nextSerial() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Link, text and NUL rounded up to 4: a length of 3 needs 8 bytes, a length of 4 needs 12.
// Insertion, walking and loading must agree on this, as entries carry no length.
std::uint32_t entrySize(std::size_t length) {
  return static_cast<std::uint32_t>((length + 8) & ~std::size_t{3});
}

/// True when the stored text equals `text`. Reads the stored text only up to its end, which
/// may come, with its pool, before `text.size()` bytes.
bool sameText(const char* stored, std::string_view text) {
  return ::strnlen(stored, text.size() + 1) == text.size() &&
         std::memcmp(stored, text.data(), text.size()) == 0;
}

}  // namespace

// XORs the text together in 4-byte words read as big-endian, so the result doesn't depend on the
// host. The second word of each 8 bytes is bit-reversed as a whole; otherwise "abcdabcd" would
// cancel itself to 0. In a tail of 2 or 3 bytes all but the last are reversed: "ab" gives 0x8662.
std::uint32_t DvQuarkTable::hash(std::string_view text) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(text.data());
  std::size_t n = text.size();
  auto word = [](const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
  };
  auto R = [](std::uint8_t v) { return std::uint32_t{kReverse[v]}; };
  std::uint32_t h = 0;
  while (n >= 8) {
    h ^= word(b);
    h ^= R(b[7]) << 24 | R(b[6]) << 16 | R(b[5]) << 8 | R(b[4]);
    b += 8;
    n -= 8;
  }
  if (n >= 4) {
    h ^= word(b);
    b += 4;
    n -= 4;
  }
  if (n == 3) h ^= R(b[0]) << 16 | R(b[1]) << 8 | b[2];
  if (n == 2) h ^= R(b[0]) << 8 | b[1];
  if (n == 1) h ^= b[0];
  return h;
}

DvQuarkTable::DvQuarkTable() : serial_(nextSerial()) {
  buckets_.assign(kSizes[0], 0);
  addPool((1u << poolShift_) - 16);
  std::memcpy(pools_[0].data.get(), kMarker, 4);
  pools_[0].used = 4;
  add("?");
}

// Adds an empty pool whose quarks start where the used part of the last one ends. Quarks therefore
// run on without gaps, but an older pool must never grow again, or its quarks would overlap the
// next pool's. order_ keeps the pool numbers sorted by address for poolOfAddress.
void DvQuarkTable::addPool(std::uint32_t capacity) {
  Pool pool;
  pool.capacity = capacity;
  if (!pools_.empty()) pool.base = pools_.back().base + pools_.back().used;
  pool.data = std::make_unique_for_overwrite<char[]>(std::max<std::uint32_t>(capacity, 1));
  pools_.push_back(std::move(pool));
  auto index = static_cast<std::uint32_t>(pools_.size() - 1);
  auto at = std::lower_bound(order_.begin(), order_.end(), index, [&](std::uint32_t a, auto b) {
    // std::less gives a total order for pointers into separate blocks, which a plain < doesn't
    // promise.
    return std::less<const char*>()(pools_[a].data.get(), pools_[b].data.get());
  });
  order_.insert(at, index);
}

// Takes room from the last pool only; what is left in an earlier one stays unused. The caller must
// fill in the whole entry, because the memory comes uninitialised.
char* DvQuarkTable::newEntry(std::size_t length) {
  std::uint32_t need = entrySize(length);
  Pool* last = &pools_.back();
  // Added in 64 bits so that the sum can't wrap around.
  if (last->used + std::uint64_t{need} > last->capacity) {
    int shift = poolShift_ < 24 ? poolShift_ + 1 : poolShift_;
    std::uint32_t capacity = (1u << shift) - 16;
    if (capacity < need) {
      capacity = need;  // a pool of its own; the shift stays
    } else {
      poolShift_ = shift;
    }
    addPool(capacity);
    // addPool may have moved the Pool objects, so the old pointer is stale. The text memory itself
    // stays put.
    last = &pools_.back();
  }
  char* entry = last->data.get() + last->used;
  last->used += need;
  return entry;
}

std::uint32_t DvQuarkTable::spaceLength() const { return pools_.back().base + pools_.back().used; }

void DvQuarkTable::markText(std::uint32_t textQuark) {
  std::size_t byte = textQuark / 8;
  // One bit per quark: quark 20 is bit 4 of byte 2. At least doubling keeps repeated growth cheap.
  if (textStarts_.size() <= byte) textStarts_.resize(std::max(byte + 1, textStarts_.size() * 2));
  textStarts_[byte] |= static_cast<std::uint8_t>(1u << (textQuark % 8));
}

bool DvQuarkTable::isTextQuark(std::uint32_t quark) const {
  // The empty text inside the marker has no bit in the map.
  if (quark == 3) return true;
  std::size_t byte = quark / 8;
  return byte < textStarts_.size() && (textStarts_[byte] >> (quark % 8) & 1u);
}

// Puts the entry at the front of its chain: its link takes the old head, and the bucket then
// points to it. buckets_ must already have bucketCount_ elements.
void DvQuarkTable::link(char* entry, std::uint32_t entryQuark, std::uint32_t hash) {
  std::uint32_t& head = buckets_[hash % static_cast<std::uint32_t>(bucketCount_)];
  std::memcpy(entry, &head, 4);
  head = entryQuark;
}

namespace {
/// memcmp of n bytes for equality, done in place for short texts: two words that may overlap.
bool sameBytes(const char* a, const char* b, std::size_t n) {
  // Compares the first and the last word, which together cover the text: for 11 bytes, 0 to 7 and
  // 3 to 10. This needs n between one and two word sizes.
  auto two = [&](auto word) {
    using W = decltype(word);
    W a0, a1, b0, b1;
    std::memcpy(&a0, a, sizeof(W));
    std::memcpy(&b0, b, sizeof(W));
    std::memcpy(&a1, a + n - sizeof(W), sizeof(W));
    std::memcpy(&b1, b + n - sizeof(W), sizeof(W));
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  };
  if (n >= 8) return n <= 16 ? two(std::uint64_t{}) : std::memcmp(a, b, n) == 0;
  if (n >= 4) return two(std::uint32_t{});
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}
}  // namespace

// Probes slot by slot until it meets the text or an empty slot. The loop ends because index()
// keeps at least a quarter of the slots empty.
const char* DvQuarkTable::lookup(std::string_view text, std::uint32_t hash) const {
  if (index_.empty()) return nullptr;
  std::size_t mask = index_.size() - 1;
  // The multiplication spreads the hash into its upper bits, and the shift keeps as many of them
  // as the slot number needs: 4 for 16 slots.
  for (std::size_t i = (hash * 0x9E3779B1u) >> indexShift_;; i = (i + 1) & mask) {
    const Indexed& e = index_[i];
    if (!e.text) return nullptr;
    if (e.hash == hash && e.length == text.size() && sameBytes(e.text, text.data(), text.size()))
      return e.text;
  }
}

void DvQuarkTable::index(const char* text, std::uint32_t hash, std::uint32_t length) {
  // Grows before more than three quarters are taken: 16 slots hold 12 texts and the 13th doubles
  // them. An empty index also grows here, before its shift of 32 could be used. The size stays a
  // power of two, as the mask requires.
  if ((indexed_ + 1) * 4 > index_.size() * 3) {
    std::vector<Indexed> old = std::move(index_);
    index_.assign(std::max<std::size_t>(old.size() * 2, 16), Indexed{});
    indexShift_ = 32 - std::countr_zero(index_.size());
    indexed_ = 0;
    for (const Indexed& e : old)
      if (e.text) index(e.text, e.hash, e.length);
  }
  std::size_t mask = index_.size() - 1;
  for (std::size_t i = (hash * 0x9E3779B1u) >> indexShift_;; i = (i + 1) & mask) {
    Indexed& e = index_[i];
    if (!e.text) {
      e = {text, hash, length};
      ++indexed_;
      return;
    }
    if (e.hash == hash && e.length == length && sameBytes(e.text, text, length)) {
      e.text = text;  // the later of two equal texts, as a chain finds it first
      return;
    }
  }
}

void DvQuarkTable::reindex() {
  index_.clear();
  indexed_ = 0;
  // Not a usable shift; the first call of index() replaces it.
  indexShift_ = 32;
  forEachEntry([&](std::uint32_t, const char* t, std::size_t n) {
    index(t, hash({t, n}), static_cast<std::uint32_t>(n));
  });
}

namespace {
/// Stored texts are C texts: one with a NUL inside is the part before it.
std::string_view cText(std::string_view text) {
  std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}
}  // namespace

const char* DvQuarkTable::find(std::string_view text) const {
  text = cText(text);
  if (text.empty()) return pools_[0].data.get() + 3;
  // No buckets exist after a load without the hash table. This const method doesn't build them but
  // scans the entries, and the first equal one wins.
  if (buckets_.empty()) {
    const char* found = nullptr;
    forEachEntry([&](std::uint32_t, const char* stored, std::size_t) {
      if (!found && sameText(stored, text)) found = stored;
    });
    return found;
  }
  return lookup(text, hash(text));
}

const char* DvQuarkTable::store(std::string_view text) {
  const char* stored = storeText(text);
  // For an empty text the subtraction wraps to a huge number, so one comparison rules out both
  // empty and long texts. A differing length means the text was cut at a NUL; its full form must
  // not become a key.
  if (text.size() - 1 >= kShort || std::strlen(stored) != text.size()) return stored;
  if (recent_.empty() && ++stored_ < kRecentAfter) return stored;
  // Grows while there are fewer than two pairs per entry: 1024 pairs are 2048 elements, so the
  // 513th entry triggers it. The shift test stops this at the largest size.
  if (recent_.empty() ||
      (recent_.size() / 4 < static_cast<std::size_t>(entries_) && recentShift_ > 64 - kRecentBits))
    sizeRecent();
  const std::uint64_t key = shortKey(text);
  Recent* pair = &recent_[recentPair(key)];
  // The newer text moves to the second place and pushes out the older one, so this must come
  // before the new pair is written.
  pair[1] = pair[0];
  pair[0] = {key, stored};
  return stored;
}

void DvQuarkTable::sizeRecent() {
  int bits = recent_.empty() ? kRecentFirstBits : 64 - recentShift_;
  while (bits < kRecentBits && (std::size_t{1} << bits) < 2 * static_cast<std::size_t>(entries_))
    ++bits;
  std::vector<Recent> old = std::move(recent_);
  recent_.assign(std::size_t{2} << bits, Recent{});
  recentShift_ = 64 - bits;
  // The earlier way first, so that each pair keeps the later of two texts first.
  for (std::size_t way : {1, 0}) {
    for (std::size_t at = way; at < old.size(); at += 2) {
      // Key 0 marks a place never filled.
      if (old[at].key == 0) continue;
      Recent* pair = &recent_[recentPair(old[at].key)];
      pair[1] = pair[0];
      pair[0] = old[at];
    }
  }
}

// Tries the text as it stands first, and cuts it at a NUL only when that fails. The hash is then
// computed anew, since the first one covered the uncut text.
const char* DvQuarkTable::storeText(std::string_view text) {
  if (text.empty()) return pools_[0].data.get() + 3;
  if (!buckets_.empty()) {
    // A stored text holds no NUL, so a text found as it stands needs no cutting.
    std::uint32_t h = hash(text);
    if (const char* stored = lookup(text, h)) return stored;
    if (text.find('\0') == std::string_view::npos) return insert(text, h);
  }
  text = cText(text);
  if (text.empty()) return pools_[0].data.get() + 3;
  // insert links into a bucket, so the buckets must exist before it runs.
  if (buckets_.empty()) constructTable();
  if (const char* stored = find(text)) return stored;
  return insert(text, hash(text));
}

const char* DvQuarkTable::insert(std::string_view text, std::uint32_t hash) {
  char* entry = newEntry(text.size());
  // Writes the NUL and the padding, 1 to 4 zero bytes. Pool memory starts uninitialised, and save
  // copies it out as it is.
  std::memset(entry + 4 + text.size(), 0, entrySize(text.size()) - 4 - text.size());
  std::memcpy(entry + 4, text.data(), text.size());
  const Pool& pool = pools_.back();
  std::uint32_t quark = pool.base + static_cast<std::uint32_t>(entry - pool.data.get());
  link(entry, quark, hash);
  markText(quark + 4);
  ++entries_;
  index(entry + 4, hash, static_cast<std::uint32_t>(text.size()));
  // Keeps the average chain at one entry or less until the list of sizes is used up. The entry is
  // complete by now, as the rebuild walks over it.
  if (static_cast<double>(bucketCount_) < entries_) redouble();
  return entry + 4;
}

// Steps from entry to entry by the length of the text, so it relies on used covering only finished
// entries. It passes the entry's quark, which is 4 below the text's. The first pool starts at 4 to
// skip the marker.
template <class Visit>
void DvQuarkTable::forEachEntry(Visit visit) const {
  for (std::size_t p = 0; p < pools_.size(); ++p) {
    const Pool& pool = pools_[p];
    std::uint32_t at = p == 0 ? 4 : 0;
    while (at < pool.used) {
      const char* text = pool.data.get() + at + 4;
      std::size_t length = std::strlen(text);
      visit(pool.base + at, text, length);
      at += entrySize(length);
    }
  }
}

// Rebuilds the chains from the stored texts. Old links need no clearing, because link overwrites
// them.
void DvQuarkTable::constructTable() {
  buckets_.assign(static_cast<std::size_t>(bucketCount_), 0);
  forEachEntry([&](std::uint32_t q, const char* t, std::size_t n) {
    link(const_cast<char*>(t) - 4, q, hash({t, n}));
  });
}

void DvQuarkTable::redouble() {
  // At the largest size the buckets stay and the chains just get longer.
  if (sizeIndex_ == 28) return;
  ++sizeIndex_;
  bucketCount_ = static_cast<int>(kSizes[static_cast<std::size_t>(sizeIndex_)]);
  constructTable();
}

// Finds the last pool whose base is not above the quark. The quark may still lie past its used
// part, which quark2string checks.
const DvQuarkTable::Pool* DvQuarkTable::poolOfQuark(std::uint32_t quark) const {
  if (pools_.size() == 1) return &pools_[0];
  auto it = std::upper_bound(pools_.begin(), pools_.end(), quark,
                             [](std::uint32_t q, const Pool& p) { return q < p.base; });
  return it == pools_.begin() ? nullptr : &*(it - 1);
}

const DvQuarkTable::Pool* DvQuarkTable::poolOfAddress(const char* address) const {
  std::less<const char*> before;
  auto it = std::upper_bound(order_.begin(), order_.end(), address, [&](const char* a, auto i) {
    return before(a, pools_[i].data.get());
  });
  if (it == order_.begin()) return nullptr;
  const Pool& pool = pools_[*(it - 1)];
  // The address may fall into the unused end of the pool or the gap before the next one.
  if (!before(address, pool.data.get() + pool.used)) return nullptr;
  return &pool;
}

// Gives the offset of any address in the used part, even in the middle of a text; isTextQuark
// tells whether a text starts there. Null and outside addresses give 0, as do texts from before a
// load, whose memory is no longer in a pool.
std::uint32_t DvQuarkTable::string2quark(const char* address) const {
  if (!address) return 0;
  const Pool* pool = poolOfAddress(address);
  return pool ? pool->base + static_cast<std::uint32_t>(address - pool->data.get()) : 0;
}

const char* DvQuarkTable::quark2string(std::uint32_t quark) const {
  if (quark == 0) return nullptr;
  const Pool* pool = poolOfQuark(quark);
  if (!pool || quark - pool->base >= pool->used) return nullptr;
  return pool->data.get() + (quark - pool->base);
}

bool DvQuarkTable::isValidString(const char* address) const {
  return address && poolOfAddress(address) != nullptr;
}

// The order depends on the state: storage order without buckets, otherwise bucket by bucket with
// the latest linked entry first.
std::vector<const char*> DvQuarkTable::listEntries() const {
  std::vector<const char*> out;
  out.reserve(static_cast<std::size_t>(entries_));
  if (buckets_.empty()) {
    forEachEntry([&](std::uint32_t, const char* t, std::size_t) { out.push_back(t); });
    return out;
  }
  for (std::uint32_t head : buckets_) {
    for (std::uint32_t e = head; e != 0;) {
      const char* entry = quark2string(e);
      out.push_back(entry + 4);
      std::memcpy(&e, entry, 4);
    }
  }
  return out;
}

// Writes the total length, format, bucket count, entry count, the chain heads for HashChains, the
// space length and then the content. The length is known only at the end, so a 0 holds its place.
std::uint32_t DvQuarkTable::save(std::string& out, SaveFormat format) {
  base::BeWriter w;
  w.u32(0);
  w.u32(static_cast<std::uint32_t>(format));
  w.u32(static_cast<std::uint32_t>(bucketCount_));
  w.u32(static_cast<std::uint32_t>(entries_));
  if (format == HashChains) {
    if (buckets_.empty()) constructTable();
    for (std::uint32_t head : buckets_) w.u32(head);
  }
  w.u32(spaceLength());
  if (format == TextsOnly) {
    forEachEntry(
        [&](std::uint32_t, const char* t, std::size_t n) { w.text(std::string_view(t, n + 1)); });
  } else {
    // Link words are kept in host order in memory; the file holds them big-endian.
    std::size_t at = w.size();
    for (const Pool& pool : pools_) w.text(std::string_view(pool.data.get(), pool.used));
    std::vector<std::uint8_t> bytes = w.take();
    // The pools were written back to back, so a quark is also the offset from `at`. Formats
    // without chains get 0 as link.
    forEachEntry([&](std::uint32_t q, const char*, std::size_t) {
      std::uint32_t next;
      std::memcpy(&next, bytes.data() + at + q, 4);
      base::storeBig(bytes.data() + at + q, format == HashChains ? next : 0u);
    });
    w.bytes(bytes);
  }
  w.patchU32(0, static_cast<std::uint32_t>(w.size()));
  out.append(w.view());
  return static_cast<std::uint32_t>(w.size());
}

int DvQuarkTable::load(std::span<const std::uint8_t> section, bool withHashTable,
                       std::uint32_t* sectionLength) {
  // A fresh table already holds "?", so one entry is accepted.
  if (entries_ > 1) return DV_TOO_MUCH_DATA;
  base::BeReader head(section);
  std::uint32_t length = head.u32();
  // Set before the checks, so it can carry a wrong length when the load fails.
  if (sectionLength) *sectionLength = length;
  // 20 bytes are the five header words: length, format, buckets, count and space.
  if (!head.ok() || length < 20 || length > section.size()) return DV_CORRUPT_BINARY;
  base::BeReader r(section.first(length));
  r.skip(4);
  std::uint32_t format = r.u32();
  std::uint32_t buckets = r.u32();
  std::uint32_t count = r.u32();
  if (format < 1 || format > 3 || buckets == 0 || count == 0) return DV_CORRUPT_BINARY;
  // The stored heads are passed over, since the chains are rebuilt from the texts.
  if (format == HashChains && r.has(buckets, 4)) r.skip(std::uint64_t{buckets} * 4);
  std::uint32_t space = r.u32();
  if (!r.ok() || space < 4) return DV_CORRUPT_BINARY;

  std::vector<char> bytes;
  if (format == TextsOnly) {
    // Recreates the pool layout from bare texts, with zero links and padding. A table of only "?"
    // comes to 4 + 8 = 12 bytes, which must match the stored space.
    bytes.assign(kMarker, kMarker + 4);
    for (std::uint32_t i = 0; i < count; ++i) {
      std::span<const std::uint8_t> rest = section.first(length).subspan(r.position());
      const void* nul = std::memchr(rest.data(), 0, rest.size());
      if (!nul) return DV_CORRUPT_BINARY;
      std::size_t n = static_cast<const std::uint8_t*>(nul) - rest.data();
      std::size_t at = bytes.size();
      bytes.resize(at + entrySize(n), '\0');
      std::memcpy(bytes.data() + at + 4, rest.data(), n);
      r.skip(n + 1);
      if (bytes.size() > space) return DV_CORRUPT_BINARY;
    }
    if (bytes.size() != space) return DV_CORRUPT_BINARY;
  } else {
    std::string_view raw = r.text(space);
    if (!r.ok() || std::memcmp(raw.data(), kMarker, 4) != 0) return DV_CORRUPT_BINARY;
    bytes.assign(raw.begin(), raw.end());
  }

  // Walk the entries: each must end inside the space, and they must fill it exactly.
  std::vector<std::uint8_t> starts((space + 7) / 8 + 1, 0);
  std::uint32_t at = 4;
  std::uint32_t found = 0;
  while (at < space) {
    // The smallest entry needs its link and at least a NUL.
    if (space - at < 5) return DV_CORRUPT_BINARY;
    const void* nul = std::memchr(bytes.data() + at + 4, 0, space - at - 4);
    if (!nul) return DV_CORRUPT_BINARY;
    std::size_t n = static_cast<const char*>(nul) - (bytes.data() + at + 4);
    std::uint32_t size = entrySize(n);
    if (size > space - at) return DV_CORRUPT_BINARY;
    std::memset(bytes.data() + at, 0, 4);  // links are rebuilt below
    starts[(at + 4) / 8] |= static_cast<std::uint8_t>(1u << ((at + 4) % 8));
    at += size;
    ++found;
  }
  // Up to here only local data has changed, so a failed load leaves the table as it was.
  if (found != count) return DV_CORRUPT_BINARY;

  // Texts handed out before the load ("?", the empty text) stay valid: callers hold them.
  serial_ = nextSerial();
  // The remembered pairs point to texts of the old pools and would hand out addresses outside the
  // new one.
  recent_.clear();
  recentShift_ = 64;
  stored_ = 0;
  for (Pool& old : pools_) retired_.push_back(std::move(old.data));
  pools_.clear();
  order_.clear();
  Pool pool;
  // The pool counts as full, so the next new text opens another one.
  pool.capacity = pool.used = space;
  pool.data = std::make_unique_for_overwrite<char[]>(space);
  std::memcpy(pool.data.get(), bytes.data(), space);
  pools_.push_back(std::move(pool));
  order_.push_back(0);
  textStarts_ = std::move(starts);
  // Later pools grow from the loaded size: a space of 1000 gives shift 10, and the next pool
  // normally has 2048 - 16 bytes.
  poolShift_ = 1;
  while (poolShift_ < 24 && (1u << poolShift_) < space) ++poolShift_;
  // The bucket count is only a sizing hint; one far beyond the entries is not trusted.
  std::uint32_t wanted = std::min<std::uint64_t>(buckets, std::uint64_t{count} * 2 + 13);
  sizeIndex_ = 0;
  while (sizeIndex_ < 28 && kSizes[static_cast<std::size_t>(sizeIndex_)] < wanted) ++sizeIndex_;
  // A plausible count from the file is used as it is. With 10 entries the limit is 33, so 31
  // buckets stay 31, while 1000 become 53, the next size in the list.
  bucketCount_ =
      static_cast<int>(wanted == buckets ? buckets : kSizes[static_cast<std::size_t>(sizeIndex_)]);
  entries_ = static_cast<int>(count);
  // Left empty without withHashTable; the first store then builds the buckets. The index is
  // rebuilt either way.
  buckets_.clear();
  if (withHashTable) constructTable();
  reindex();
  return DV_OK;
}
