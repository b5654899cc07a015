// What veldrun holds for one statistics window: the window on the summary of SCHEMA's table,
// fetched from our own server, and veldrun's memory before it opens, while it shows and after
// it has closed:
//
//   tallyview_memory SCHEMA
//
// prints "RSS_BEFORE RSS_OPEN RSS_CLOSED HEAP_BEFORE HEAP_OPEN HEAP_CLOSED" in bytes, where RSS
// is the resident set and HEAP the bytes that the allocator has handed out and not had back
// (what is really held, whatever it keeps for later). Needs a display and ferrant on
// $FERRANT_PATH.

// clang-format off
#include "destinations/TallyviewWin.h"  // Motif before the others
// clang-format on

#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/Messages.h"
#include "platform/qwframe/App.h"
#include "widgets/FormHost.h"

namespace {

struct Host : vd::FormHost {
  client::VdConnection conn;
  history::manipulation_history h;
  tooloptions::ClassifyOptions classify;
  tooloptions::AssocOptions assoc;
  tooloptions::AntecedoOptions antecedo;

  const client::VdTable& currentTable() const override { return h.current_table; }
  const history::manipulation_history& history() const override { return h; }
  int historyPosition() const override { return static_cast<int>(h.ops.size()) + 1; }
  client::VdConnection& connection() override { return conn; }
  bool includeNulls() const override { return false; }
  bool useBinaryFiles() const override { return false; }
  bool sourceAsIs() const override { return true; }
  tooloptions::ClassifyOptions& classifyOptions() override { return classify; }
  tooloptions::AssocOptions& assocOptions() override { return assoc; }
  tooloptions::AntecedoOptions& antecedoOptions() override { return antecedo; }
  jobs::VdDataDest getDestInfo() override {
    return {jobs::dest_kind::STATS_DEST, nullptr, std::nullopt};
  }
  void disableWhileBusy() override {}
  void enableWhenNoLongerBusy() override {}
  void sessionChanged() override {}
  std::optional<client::VdTableInfo> chooseDataSource(vd::SourceDialog) override { return {}; }
  Widget dialogParent() const override { return theApplication->topShell(); }
};

long residentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6) * 1024L;
  return 0;
}

long heapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<long>(m.uordblks + m.hblkhd);
}

/// Handles what the event loop has for `span`.
void settle(std::chrono::milliseconds span) {
  const auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) {
    while (XtAppPending(theApplication->context()) != 0)
      XtAppProcessEvent(theApplication->context(), XtIMAll);
    usleep(10000);
  }
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "tallyview_memory: %s\n", why.c_str());
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: tallyview_memory SCHEMA\n", stderr);
    return 2;
  }
  const std::string schema = std::filesystem::absolute(argv[1]).string();
  QwApp app("Veldrun");
  int xargc = 1;
  if (base::Result<void> opened = app.open(xargc, argv); !opened) fail(opened.message());

  Host host;
  host.conn.errorHook = reportError;
  host.conn.warningHook = reportWarning;
  host.conn.setFileReceiptDirectory(std::filesystem::path(schema).parent_path().string());
  if (host.conn.ConnectToServer("localhost", "", "") != 1) fail("no server");
  client::VdTableInfo info = host.conn.GetClientFileInfo(schema);
  if (!info.schema) fail("cannot read " + schema);
  (void)host.h.set_data_source(&info, {}, false);
  settle(std::chrono::milliseconds(200));

  malloc_trim(0);
  const long rssBefore = residentBytes(), heapBefore = heapBytes();
  TallyviewWin* window = TallyviewWin::showCurrent(host, "sales");
  if (!window) fail("the statistics window did not open");
  settle(std::chrono::milliseconds(500));
  const long rssOpen = residentBytes(), heapOpen = heapBytes();
  window->close();
  settle(std::chrono::milliseconds(500));
  if (!TallyviewWin::openWindows().empty()) fail("the window did not close");
  malloc_trim(0);
  const long rssClosed = residentBytes(), heapClosed = heapBytes();
  std::printf("%ld %ld %ld %ld %ld %ld\n", rssBefore, rssOpen, rssClosed, heapBefore, heapOpen,
              heapClosed);
  return 0;
}
