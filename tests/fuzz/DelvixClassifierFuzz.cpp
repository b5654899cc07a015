// The stored-classifier reader on arbitrary text: it must refuse or read, never crash or size
// anything by a count the text cannot back; what it reads classifies a row of missing values
// and writes back to a text that reads to the same text again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "companions/delvix/Classifier.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  auto c = delvix::readClassifier(text);
  if (!c) return 0;
  std::vector<double> row(c->attributes.size(), delvix::kMissing);
  (void)c->classify(row);
  std::string again = delvix::writeClassifier(*c);
  auto back = delvix::readClassifier(again);
  if (!back || delvix::writeClassifier(*back) != again) std::abort();
  return 0;
}
