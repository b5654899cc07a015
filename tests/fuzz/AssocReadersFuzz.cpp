// The readers of the association-rule files on arbitrary bytes: the transaction file (through
// a descriptor, as the programs read it), the hierarchy map, the counts file and rule lines.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "assoc/formats/CountsFile.h"
#include "assoc/formats/HierarchyMap.h"
#include "assoc/formats/RulesFile.h"
#include "assoc/formats/TransactionFile.h"
#include "base/UniqueFd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    base::UniqueFd fd(::memfd_create("tx", 0));
    if (fd && ::write(fd.get(), data, size) == static_cast<ssize_t>(size) &&
        ::lseek(fd.get(), 0, SEEK_SET) == 0) {
      assoc::TxReader reader(fd.get(), "fuzz");
      if (reader.readHeader().ok()) {
        std::span<const std::uint32_t> items;
        for (int n = 0; n < 100000; ++n) {
          auto more = reader.next(items);
          if (!more || !*more) break;
        }
      }
    }
  }
  if (size > 0) {
    std::vector<int> sizes;
    for (int i = 0; i < 1 + data[0] % 4; ++i) sizes.push_back(1 + (data[0] >> (2 * i)) % 4);
    (void)assoc::decodeHierarchyMap({data + 1, size - 1}, sizes);
  }
  (void)assoc::parseCountsFile(text, 10);
  (void)assoc::parseRuleLine(text, 1);
  return 0;
}
