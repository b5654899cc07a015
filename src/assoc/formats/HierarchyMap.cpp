// Hierarchy map reader: see HierarchyMap.h.

#include "assoc/formats/HierarchyMap.h"

#include <sys/stat.h>

#include <string>

#include "assoc/formats/Cli.h"
#include "base/Files.h"

namespace assoc {

// Turns a headerless table of fixed-size records into one array of ancestor ids per level.
// readHierarchyMap gathers the bytes from a descriptor under a size bound and passes them to
// decodeHierarchyMap. That one has checkFieldSizes vet the sizes first, because their sum is the
// record length that the byte count is divided by.
base::Status checkFieldSizes(std::span<const int> sizes) {
  if (sizes.empty()) return base::fail(">>! A hierarchy needs at least 2 levels\n");
  for (int s : sizes)
    if (s < 1 || s > 4)
      return base::fail(">>! Hierarchy field size ", std::to_string(s), " not in [1, 4]\n");
  return {};
}

base::Result<HierarchyMap> decodeHierarchyMap(std::span<const std::uint8_t> bytes,
                                              std::span<const int> sizes) {
  if (auto s = checkFieldSizes(sizes); !s) return s.error();
  std::size_t record = 0;
  for (int s : sizes) record += static_cast<std::size_t>(s);
  // With sizes {2, 1} a record is 3 bytes, so 10 bytes make 3 records and the last byte is left
  // over.
  const std::size_t n = bytes.size() / record;
  HierarchyMap map;
  map.levels.assign(sizes.size(), std::vector<std::uint32_t>(n));
  std::size_t offset = 0;
  for (std::size_t j = 0; j < sizes.size(); ++j) {
    const std::size_t size = static_cast<std::size_t>(sizes[j]);
    std::uint32_t* out = map.levels[j].data();
    // Starts at field j of the first record and then steps by whole records. For sizes {2, 1} the
    // bytes 01 02 05 give levels[0][0] = 258 and levels[1][0] = 5.
    const std::uint8_t* p = bytes.data() + offset;
    for (std::size_t i = 0; i < n; ++i, p += record) {
      std::uint32_t v = 0;
      for (std::size_t b = 0; b < size; ++b) v = (v << 8) | p[b];
      out[i] = v;
    }
    offset += size;
  }
  return map;
}

base::Result<HierarchyMap> readHierarchyMap(int fd, std::string_view name,
                                            std::span<const int> sizes) {
  // The map is read whole and decoded into one array per level, so a file past the bound (a
  // sparse file of gigabytes) is refused by its size before anything is read.
  const std::size_t limit = base::kTextLimit;
  auto tooLarge = [&] {
    return base::fail(std::string(name), ": it holds more than ", std::to_string(limit),
                      " bytes\n");
  };
  struct stat st {};
  // Only a regular file has a size to test up front; a pipe is held by the check inside the loop.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uintmax_t>(st.st_size) > limit)
    return tooLarge();
  std::vector<std::uint8_t> bytes;
  constexpr std::size_t kChunk = 1 << 20;
  for (;;) {
    if (bytes.size() > limit) return tooLarge();
    std::size_t at = bytes.size(), got = 0;
    bytes.resize(at + kChunk);
    if (auto s = readFull(fd, bytes.data() + at, kChunk, got, name); !s) return s.error();
    bytes.resize(at + got);
    // A short chunk is taken as the end of the input, so a file of exactly one chunk takes a
    // second pass that gets 0 bytes.
    if (got < kChunk) break;
  }
  return decodeHierarchyMap(bytes, sizes);
}

}  // namespace assoc
