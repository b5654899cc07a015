// The real server against the real client session: started as a child over socket pairs, in a
// server directory of the test's own.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/VdConnection.h"
#include "platform/host/RemoteExec.h"
#include "support/TestSupport.h"

namespace {

using namespace client;
namespace fs = std::filesystem;

std::vector<std::string> errors, warnings;
bool answerYes = true;
void onError(std::string_view t) { errors.emplace_back(t); }
void onWarning(std::string_view t) { warnings.emplace_back(t); }
bool onQuestion(std::string_view) { return answerYes; }

void hook(VdConnection& conn, const std::string& receipt) {
  conn.errorHook = onError;
  conn.warningHook = onWarning;
  conn.questionHook = onQuestion;
  conn.setFileReceiptDirectory(receipt);
}

class Ferrant : public ::testing::Test {
 protected:
  testing_support::Scratch home, receipt, local;
  VdConnection conn;

  void SetUp() override {
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    ::unsetenv("FERRANT_ABORT_CHAR");
    errors.clear();
    warnings.clear();
    answerYes = true;
    hook(conn, receipt.path());
  }
  void TearDown() override {
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }
  /// The server's own entries of its directory (lock, scratch areas).
  std::vector<std::string> hidden() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(home.path()))
      if (e.path().filename().string().starts_with(".scratch")) out.push_back(e.path().string());
    return out;
  }
  static bool eventually(const std::function<bool()>& test) {
    for (int i = 0; i < 200; ++i) {
      if (test()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
};

TEST_F(Ferrant, ConnectsListsFilesAndAnswersSchemasWhileBadRequestsLeaveItUp) {
  home.write("shop.schema",
             "Veldrun 2.0\ninput { file \"shop.data\"; int units; string region; };\n");
  home.write("broken.schema", "Veldrun 2.0\ninclude \"/etc/passwd\";\n");
  home.write("a.bin", "");
  home.write("z.bin", "");
  home.write("tree.class", "");
  home.write(".hidden.bin", "");
  home.write("other.txt", "");
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1) << (errors.empty() ? "" : errors[0]);
  ASSERT_FALSE(conn.GetDBMSList().empty());
  EXPECT_EQ(conn.GetDBMSList()[0].name, "local");
  EXPECT_EQ(conn.GetServerFileList(), (std::vector<std::string>{"broken.schema", "shop.schema"}));
  EXPECT_EQ(conn.get_assoc_bin_files_on_server(), (std::vector<std::string>{"a", "z"}));
  EXPECT_EQ(conn.GetServerClassifierList(), std::vector<std::string>{"tree.class"});

  VdTableInfo info = conn.GetServerFileInfo("shop.schema");
  ASSERT_TRUE(info.schema) << (errors.empty() ? "" : errors[0]);
  ASSERT_EQ(info.schema->columns.size(), 2u);
  EXPECT_EQ(info.schema->columns[0].name, "units");
  EXPECT_EQ(info.data_file_name, "shop.data");

  // Each of these fails alone; the server answers the next request as before.
  for (const char* name : {"broken.schema", "../shop.schema", "/etc/passwd", "missing", ".lock"}) {
    errors.clear();
    EXPECT_FALSE(conn.GetServerFileInfo(name).schema) << name;
    ASSERT_EQ(errors.size(), 1u) << name;
    EXPECT_NE(errors[0].find("Fatal error"), std::string::npos) << errors[0];
  }
  errors.clear();
  EXPECT_EQ(conn.LogInToDBMS({"pg", "postgres"}, "me", "secret"), 0);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_EQ(conn.GetServerClassifierList(), std::vector<std::string>{"tree.class"});
}

TEST_F(Ferrant, DataFilesStayInTheConnectionsScratchAreaAndAJobFailsAlone) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  home.write("shop.data", "kept\n");
  std::string upload = local.write("shop.data", "1\teast\n");
  EXPECT_EQ(conn.send_data_file_to_server(upload, "dir/shop.data"), 1);
  // The kept table of that name is untouched; the upload sits in the scratch area.
  EXPECT_EQ(testing_support::slurp(home.file("shop.data")), "kept\n");
  auto areas = hidden();
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(testing_support::slurp(areas[0] + "/shop.data"), "1\teast\n");

  errors.clear();
  std::string job = local.write("run.server-query", "Veldrun 2.0\n");
  EXPECT_EQ(conn.send_config_file_to_server(job), 0);
  EXPECT_EQ(errors.size(), 1u);
  EXPECT_FALSE(fs::exists(areas[0] + "/run.server-query"));
  EXPECT_EQ(conn.GetServerClassifierList(), std::vector<std::string>{});

  // The end of the connection takes its scratch area with it, a large file too (which the
  // server hands to a process of its own to free), and leaves the lock to the next session at
  // once: that process holds nothing of the server's but the removed file.
  int big = ::open((areas[0] + "/big.data").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(big, 0);
  ASSERT_EQ(::ftruncate(big, 64 << 20), 0);
  ::close(big);
  conn.netConn.reset();
  EXPECT_TRUE(eventually([&] { return hidden().empty(); }));
  answerYes = false;
  errors.clear();
  testing_support::Scratch receipt2;
  VdConnection next;
  hook(next, receipt2.path());
  EXPECT_EQ(next.ConnectToServer("localhost", "", ""), 1) << (errors.empty() ? "" : errors[0]);
}

TEST_F(Ferrant, TheLockIsHeldOnceAndASecondSessionMayStopTheHolder) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  testing_support::Scratch receipt2;
  VdConnection second;
  hook(second, receipt2.path());
  answerYes = false;
  EXPECT_EQ(second.ConnectToServer("localhost", "", ""), 0);
  EXPECT_EQ(conn.GetServerClassifierList(), std::vector<std::string>{});
  second.netConn.reset();
  EXPECT_TRUE(eventually([&] { return hidden().size() == 1; }));

  answerYes = true;
  errors.clear();
  ASSERT_EQ(second.ConnectToServer("localhost", "", ""), 1) << (errors.empty() ? "" : errors[0]);
  // The first server was stopped and cleaned up after itself.
  EXPECT_TRUE(eventually([&] { return hidden().size() == 1; }));
  errors.clear();
  EXPECT_TRUE(conn.GetServerClassifierList().empty());
  EXPECT_EQ(errors.size(), 1u);
}

// A holder that ends a moment after the new server asks (one still on its way out after an
// abort) leaves the lock to it without a question to the user.
TEST_F(Ferrant, TheLockOfAHolderOnItsWayOutIsGranted) {
  int fd = ::open(home.file(".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  std::thread ending([fd] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::close(fd);
  });
  answerYes = false;
  EXPECT_EQ(conn.ConnectToServer("localhost", "", ""), 1) << (errors.empty() ? "" : errors[0]);
  ending.join();
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_EQ(conn.GetServerClassifierList(), std::vector<std::string>{});
}

TEST_F(Ferrant, AnAbortByByteOrSignalEndsTheServerAndTheRestartHoldsTheLock) {
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  EXPECT_EQ(conn.Abort(), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(eventually([&] { return hidden().size() == 1; }));
  EXPECT_EQ(conn.GetServerClassifierList(), std::vector<std::string>{});

  // A server started by hand, stopped by the interrupt signal.
  auto child = host::startEmbedded({testing_support::program("ferrant"), "-s", "-remoteuser", "x"});
  ASSERT_TRUE(child);
  char greeting[5];
  ASSERT_EQ(::read(child->dataFd(), greeting, 5), 5);
  EXPECT_EQ(hidden().size(), 2u);
  std::string pids = testing_support::slurp(home.file(".lock"));
  int holder = std::atoi(pids.c_str());
  ASSERT_GT(holder, 0);
  ::kill(holder, SIGINT);
  EXPECT_TRUE(eventually([&] { return ::kill(holder, 0) != 0 || hidden().size() == 1; }));
}

// A "file received" message names a file the client sent: a plain name of the connection's
// scratch area. Sent straight from a client with any other name, it is refused, the file it
// names stays as it was, and no diagnostic runs into the frames that follow.
TEST_F(Ferrant, AFileReceivedMessageNamesOnlyAFileOfTheScratchArea) {
  testing_support::Scratch outside;
  outside.write("victim.txt", "Veldrun 2.0\nkeep me\n");
  home.write("shop.schema", "Veldrun 2.0\ninput { file \"shop.data\"; int units; };\n");
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1);
  const std::string up = "/../../../../../../../../../..";
  for (const std::string& name :
       {up + outside.file("victim.txt"), std::string("/../.lock"), std::string("/../shop.schema"),
        up + "/dev/zero", std::string("../shop.schema"), std::string("/."), std::string("")}) {
    ASSERT_EQ(conn.netConn->send_message(makeFileReceived(name, FileTransmitType::job)), kMsgOk);
    std::optional<Message> reply;
    ASSERT_EQ(conn.netConn->receive_message_wait(reply), kMsgOk) << name;
    ASSERT_TRUE(reply) << name;
    EXPECT_EQ(reply->tag, kErrorMsg) << name;
    EXPECT_EQ(reply->field(16), 1) << name;
    EXPECT_EQ(std::string(reply->text()).find("keep me"), std::string::npos) << reply->text();
  }
  EXPECT_EQ(testing_support::slurp(outside.file("victim.txt")), "Veldrun 2.0\nkeep me\n");
  EXPECT_TRUE(fs::exists(home.file(".lock")));
  EXPECT_TRUE(fs::exists(home.file("shop.schema")));
  errors.clear();
  EXPECT_EQ(conn.GetServerFileList(), std::vector<std::string>{"shop.schema"});
  EXPECT_TRUE(errors.empty()) << errors[0];
}

// A child the server runs (here a stand-in for itemtally that waits) dies with the server, even
// when the server is killed outright.
TEST_F(Ferrant, AChildDiesWithTheServerKilledOutright) {
  testing_support::Scratch bin;
  fs::copy_file(testing_support::program("ferrant"), bin.file("ferrant"));
  fs::permissions(bin.file("ferrant"), fs::perms::owner_all);
  bin.write("itemtally", "#!/bin/sh\necho $$ > \"$FERRANT_TEST_PID\"\nexec sleep 60\n");
  fs::permissions(bin.file("itemtally"), fs::perms::owner_all);
  ::setenv("FERRANT_PATH", bin.path().c_str(), 1);
  ::setenv("FERRANT_TEST_PID", local.file("child.pid").c_str(), 1);
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1) << (errors.empty() ? "" : errors[0]);
  home.write("b.bin", "");
  home.write("b.names", "");
  std::string job =
      local.write("a.server-query",
                  "Veldrun 2.0\nrun_assoc { input_binary = \"b.bin\"; input_names = \"b.names\"; "
                  "prevalence = 1; predictability = 50; output_rule_file = \"r.rules\"; }\n");
  ASSERT_EQ(conn.runConfigFileNonBlocking(job), kPollRunning);
  ASSERT_TRUE(eventually([&] { return fs::exists(local.file("child.pid")); }));
  int child = 0;
  ASSERT_TRUE(eventually([&] {
    child = std::atoi(testing_support::slurp(local.file("child.pid")).c_str());
    return child > 0;
  }));
  int server = std::atoi(testing_support::slurp(home.file(".lock")).c_str());
  ASSERT_GT(server, 0);
  ASSERT_EQ(::kill(server, SIGKILL), 0);
  auto gone = [](int pid) {
    // A killed child whose parent is gone may linger unreaped: a zombie counts as gone.
    std::string stat;
    if (::kill(pid, 0) != 0) return true;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::getline(in, stat);
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
  };
  EXPECT_TRUE(eventually([&] { return gone(child); }));
  if (!gone(child)) ::kill(child, SIGKILL);
  ::unsetenv("FERRANT_TEST_PID");
  conn.netConn.reset();
}

// The server makes nothing in the user's home: without the user's .odbc.ini (and ODBCINI) the
// ODBC library, which would make that file, reads a file of the server's own.
TEST_F(Ferrant, StartingTheServerMakesNoOdbcFileInTheHome) {
  const passwd* user = ::getpwuid(::getuid());
  ASSERT_TRUE(user && user->pw_dir);
  const std::string ini = std::string(user->pw_dir) + "/.odbc.ini";
  const bool had = fs::exists(ini);
  ::unsetenv("ODBCINI");
  ASSERT_EQ(conn.ConnectToServer("localhost", "", ""), 1) << (errors.empty() ? "" : errors[0]);
  EXPECT_EQ(conn.GetDBMSList().at(0).name, "local");
  conn.netConn.reset();
  // Made by the ODBC library there, in place of the user's home.
  EXPECT_EQ(fs::exists(home.file(".odbc.ini")), !had);
  if (!had) {
    EXPECT_FALSE(fs::exists(ini));
  }
}

TEST(FerrantStart, RefusesAWrongCommandLineWithALineBeginningWithADash) {
  testing_support::Scratch home;
  auto run = testing_support::runProgram({testing_support::program("ferrant"), "-x"}, "",
                                         {"FERRANT_HOME=" + home.path()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.out.starts_with("-Usage")) << run.out;
}

}  // namespace
