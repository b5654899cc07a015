#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "client/VdNetConn.h"
#include "support/TestSupport.h"

namespace {

using namespace client;

/// A directory holding a `ferrant` script, named by FERRANT_PATH while the object lives.
class FakeFerrant {
 public:
  explicit FakeFerrant(const std::string& body) {
    std::string path =
        dir_.write("ferrant", "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/args\"\n" + body);
    ::chmod(path.c_str(), 0755);
    ::setenv("FERRANT_PATH", dir_.path().c_str(), 1);
  }
  ~FakeFerrant() { ::unsetenv("FERRANT_PATH"); }
  [[nodiscard]] std::string args() const { return testing_support::slurp(dir_.file("args")); }

 private:
  testing_support::Scratch dir_;
};

TEST(Connect, StartsTheServerAsAChildAndSkipsABannerBeforeASplitGreeting) {
  FakeFerrant ferrant("printf 'Welcome\\n+G'; sleep 0.1; printf 'o\\r\\n'; exec cat\n");
  NetConn conn("localhost", "", "", "");
  ASSERT_EQ(conn.get_status(), kMsgOk);
  EXPECT_EQ(ferrant.args(), "-s -remoteuser UNKNOWN\n");
  // The script echoes frames back: a whole greeting was consumed, so the frame reads cleanly.
  ASSERT_EQ(conn.send_message(makeTextMessage(kDatabaseSelect, {}, "db")), kMsgOk);
  std::optional<Message> m;
  ASSERT_EQ(conn.receive_message_wait(m), kMsgOk);
  EXPECT_EQ(m->tag, kDatabaseSelect);
  EXPECT_EQ(m->text(), "db");
  EXPECT_EQ(conn.ReopenConnection(), 1);
}

TEST(Connect, StartFailuresGiveTheirStatus) {
  struct Case {
    const char* what;
    const char* script;
    std::int32_t status;
    std::optional<std::string> response;
  };
  const Case cases[] = {
      {"refusal", "printf -- '-No Service\\r\\n'\n", kMsgNoService, std::nullopt},
      {"refusal without a line end", "printf -- '-No'; exec sleep 20\n", kMsgNoService,
       std::nullopt},
      {"no greeting", "echo hello; echo boom >&2\n", kMsgUnknownResponse, "boom\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFerrant ferrant(c.script);
    NetConn conn("localhost", "", "", "bob");
    EXPECT_EQ(conn.get_status(), c.status);
    EXPECT_EQ(conn.unknownResponse(), c.response);
    EXPECT_EQ(ferrant.args(), "-s -remoteuser bob\n");
    EXPECT_EQ(conn.ReopenConnection(), 0);  // a failed start forgets the last one
  }
  ::setenv("FERRANT_PATH", "/nonexistent", 1);
  EXPECT_EQ(NetConn("localhost", "", "", "").get_status(), kMsgNoSocket);
  ::unsetenv("FERRANT_PATH");
  EXPECT_EQ(NetConn("no-such-host.invalid", "u", "p", "").get_status(), kMsgNoSocket);
}

}  // namespace
