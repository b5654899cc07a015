#pragma once
// DvQuarkTable interns texts: each distinct text is stored once and keeps its address for the
// life of the table, so interned texts compare by address.
//
// Every stored byte also has a quark number, its offset in the table's quark space (the used
// parts of all pools, concatenated in creation order). Quark numbers are file format: binary data
// files hold interned texts as quark numbers and carry the table as a section (save / load).
// Quark 0 is null; the space starts with the marker bytes 45 64 4B 00, whose NUL is the empty
// text (quark 3); a new table holds "?" as its first entry (text at quark 8).
//
// An entry is a 32-bit link word (the quark number of the next entry of its hash chain, 0 at the
// end), the text, its NUL and padding to a multiple of 4. Texts are packed into pools that start
// at 256 bytes and double up to 16 MiB, so interning allocates rarely.
//
// Beside the chains, which the file format fixes, an open-addressed index of the texts by hash,
// length and address serves the look-ups: it costs 16 bytes a slot, at most 3/4 of them used.
// A table that has been given a few dozen short texts (repeats counted) also keeps the short
// texts it met lately, by their bytes, in two-way slots, at least two for each text it holds and
// at most 64 KiB of them, so that the texts of a column are mostly found there (with one slot for
// each text, the texts of a slot that three or more share keep pushing one another out, to be
// looked up the long way).
//
// Costs: add and find are one hash, a probe or two of the index and one comparison of a text
// found (an add of a short text met lately, one read of its slot), but after a load without
// chains find walks the entries until an add builds them;
// string2quark and isValidString a binary search over the pools (one pool after a load).

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class DvQuarkTable {
 public:
  enum SaveFormat : int { HashChains = 1, RawPools = 2, TextsOnly = 3 };

  DvQuarkTable();
  DvQuarkTable(const DvQuarkTable&) = delete;
  DvQuarkTable& operator=(const DvQuarkTable&) = delete;

  /// The stored copy of `text`, storing it first when it is new. The empty text is quark 3.
  const char* add(std::string_view text) {
    if (text.size() - 1 < kShort && !recent_.empty()) {
      const std::uint64_t key = shortKey(text);
      const Recent* pair = &recent_[recentPair(key)];
      // The way is chosen by masks, not branches: which of the two holds a text varies from
      // text to text, and a branch on it would be mispredicted for a good share of the rows.
      auto hit = [&](int way) { return -static_cast<std::uintptr_t>(pair[way].key == key); };
      auto address = [&](int way) { return reinterpret_cast<std::uintptr_t>(pair[way].text); };
      const std::uintptr_t first = hit(0);
      const std::uintptr_t found = (address(0) & first) | (address(1) & hit(1) & ~first);
      if (found != 0) return reinterpret_cast<const char*>(found);
    }
    return store(text);
  }
  /// The stored copy of `text`, or null when it is not in the table.
  [[nodiscard]] const char* find(std::string_view text) const;

  /// Quark number of an address inside the pools; 0 for null or an address outside them.
  [[nodiscard]] std::uint32_t string2quark(const char* address) const;
  /// The address of a quark number; null for 0 or a number beyond the quark space.
  [[nodiscard]] const char* quark2string(std::uint32_t quark) const;
  /// True when `quark` is 3 (the empty text) or the start of a stored text. Readers of outside
  /// quark numbers check with this before quark2string.
  [[nodiscard]] bool isTextQuark(std::uint32_t quark) const;
  /// True when the address lies inside the used part of a pool of this table.
  [[nodiscard]] bool isValidString(const char* address) const;

  /// Names this table's texts as they stand: no other table, nor this one after a load, has had
  /// the same serial, so a memo of texts by address that is kept with it stays true.
  [[nodiscard]] std::uint64_t serial() const { return serial_; }

  [[nodiscard]] int numEntries() const { return entries_; }
  [[nodiscard]] int bucketCount() const { return bucketCount_; }
  /// All texts: chain by chain in bucket order when the buckets exist, else in storage order.
  [[nodiscard]] std::vector<const char*> listEntries() const;
  /// Length of the quark space in bytes.
  [[nodiscard]] std::uint32_t spaceLength() const;

  /// Appends one section (big-endian words) to `out`; returns its length in bytes.
  std::uint32_t save(std::string& out, SaveFormat format);
  /// Reads one section into a table that holds nothing but "?"; texts it handed out before stay
  /// readable but are no longer its own (string2quark gives 0). Returns 0; -4 when the table
  /// already holds more; -35 when the section is inconsistent or shorter than it claims.
  /// `sectionLength`, when given, receives the section's length word.
  [[nodiscard]] int load(std::span<const std::uint8_t> section, bool withHashTable,
                         std::uint32_t* sectionLength = nullptr);

  /// The hash of the file format (bucket = hash mod bucket count).
  [[nodiscard]] static std::uint32_t hash(std::string_view text);

 private:
  struct Pool {
    std::uint32_t used = 0;
    std::uint32_t capacity = 0;
    std::uint32_t base = 0;
    std::unique_ptr<char[]> data;
  };

  /// One text of the index; a null text marks a free slot.
  struct Indexed {
    const char* text = nullptr;
    std::uint32_t hash = 0;
    std::uint32_t length = 0;
  };

  /// A short text met lately and its stored copy, in slots of two ways, the later first; a key of
  /// 0 marks an empty way. Made once kRecentAfter short texts (repeats counted) were stored the
  /// long way, so that a table that serves a column of many rows finds most texts with one read
  /// of a cache line, and grown with the texts: a slot is 32 bytes, 16 at first, then at least
  /// two for each text held and, past the first 16, fewer than four, 2^11 (64 KiB) at most. So
  /// a table of a few texts keeps its first 16, 512 bytes, however few the texts are.
  struct Recent {
    std::uint64_t key = 0;
    const char* text = nullptr;
  };
  static constexpr std::size_t kShort = 7;    // the longest text kept there
  static constexpr int kRecentFirstBits = 4;  // 2^4 slots of two ways at first
  static constexpr int kRecentBits = 11;      // 2^11 at most
  static constexpr int kRecentAfter = 64;     // short texts stored the long way before it is made

  /// The bytes of a text of 1 to kShort bytes and its length in the top byte, as one word.
  static std::uint64_t shortKey(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::uint64_t bytes;
    if (n < 4) {
      bytes = p[0] | std::uint64_t{p[n / 2]} << 8 | std::uint64_t{p[n - 1]} << 16;
    } else {
      std::uint32_t head, tail;  // they overlap, on equal bytes
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      bytes = head | std::uint64_t{tail} << (8 * (n - 4));
    }
    return bytes | std::uint64_t{n} << 56;
  }
  [[nodiscard]] std::size_t recentPair(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> recentShift_) << 1;
  }
  /// add() past the recent texts: finds or stores `text`, and keeps a short one as recent.
  const char* store(std::string_view text);
  /// Makes the recent texts' slots, or more of them, keeping those met.
  void sizeRecent();
  const char* storeText(std::string_view text);
  [[nodiscard]] const char* lookup(std::string_view text, std::uint32_t hash) const;
  const char* insert(std::string_view text, std::uint32_t hash);
  void index(const char* text, std::uint32_t hash, std::uint32_t length);
  void reindex();
  char* newEntry(std::size_t length);
  void addPool(std::uint32_t capacity);
  void redouble();
  void constructTable();
  void link(char* entry, std::uint32_t entryQuark, std::uint32_t hash);
  [[nodiscard]] const Pool* poolOfQuark(std::uint32_t quark) const;
  [[nodiscard]] const Pool* poolOfAddress(const char* address) const;
  void markText(std::uint32_t textQuark);
  template <class Visit>
  void forEachEntry(Visit visit) const;

  std::uint64_t serial_;
  std::vector<Recent> recent_;          // empty until kRecentAfter short texts were given
  int recentShift_ = 64;                // 64 less the exponent of recent_'s slots
  int stored_ = 0;                      // short texts stored the long way, until recent_ is made
  std::vector<std::uint32_t> buckets_;  // quark number of each chain's first entry; may be empty
  int sizeIndex_ = 0;
  int bucketCount_ = 5;
  int entries_ = 0;
  int poolShift_ = 8;
  std::vector<Pool> pools_;                       // creation order, ascending bases
  std::vector<std::uint32_t> order_;              // pool indices by ascending address
  std::vector<std::uint8_t> textStarts_;          // one bit per quark: a stored text starts here
  std::vector<std::unique_ptr<char[]>> retired_;  // pools replaced by a load, kept for their texts
  // Every stored text by hash (of equal texts, which only a load brings, the last stored, as the
  // chains have it); a power of two in size, and `indexShift_` is 32 less its exponent.
  std::vector<Indexed> index_;
  std::size_t indexed_ = 0;
  int indexShift_ = 32;
};
