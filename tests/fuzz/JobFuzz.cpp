// Parses arbitrary text as a job. Checks what the server relies on: the parse ends with a job or
// a message, and an accepted job never names a statement outside what it runs.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "companions/ferrant/Job.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto job = ferrant::parseJob(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!job && job.message().empty()) std::abort();
  if (job)
    for (const ferrant::Statement& s : job->statements)
      if (auto* sample = std::get_if<ferrant::RandomSelect>(&s);
          sample && (sample->amount < 0 || (sample->percent && sample->amount > 100)))
        std::abort();
  return 0;
}
