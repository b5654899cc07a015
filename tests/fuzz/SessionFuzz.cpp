// Parses arbitrary text as a session. A refused text has exactly one message; an accepted one,
// written back with its operations and destination, reads again to as many operations and the
// same kind of destination.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Messages.h"
#include "session/HistoryParse.h"
#include "session/SessionWriter.h"

namespace {

class Quiet : public ConsoleFrontend {
 public:
  int errors = 0;
  void showError(const std::string&) override { ++errors; }
  void showWarning(const std::string&) override {}
  void showStatus(const std::string&) override {}
  void busy(const std::string&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Quiet quiet;
  setFrontend(&quiet);
  quiet.errors = 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  session::HistoryParse p;
  if (!p.parseString(text)) {
    if (quiet.errors != 1) std::abort();
    return 0;
  }
  if (quiet.errors != 0) std::abort();

  history::manipulation_history h;
  client::VdTable table({client::VdTable_column("a", client::ColumnType::intType, {})}, "t");
  client::VdTableInfo source(client::TableType::clientFile, table, "t.schema");
  h.set_data_source(&source, {}, false);
  h.ops = p.parsed_ops;
  std::string written = "Veldrun 2.0\n";
  const jobs::VdDataDest* dest = p.destination ? &*p.destination : nullptr;
  if (!session::write_session_to_file(written, p.include_nulls, p.use_binary_files, &h, nullptr,
                                      dest, true))
    std::abort();
  session::HistoryParse again;
  if (!again.parseString(written)) std::abort();
  if (again.parsed_ops.size() != p.parsed_ops.size()) std::abort();
  // Some destinations are not saved: a tool without a session form (the rule visualiser).
  if (again.destination.has_value() && !p.destination.has_value()) std::abort();
  if (again.destination && again.destination->kind != p.destination->kind) std::abort();
  return 0;
}
