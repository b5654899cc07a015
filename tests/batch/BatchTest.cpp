// veldrun_batch end to end against our server: a replayed session gives the right rows, every
// failure gives a message and status 1, and no password is ever in the argument list, the
// environment of the running program or a message.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "platform/host/Process.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProgramRun;

const char* kSchema =
    "Veldrun 2.0\ninput {\n  file \"sales.data\";\n  string region;\n  int units;\n"
    "  double price;\n};\n";
const char* kData =
    "north\t3\t10.5\nsouth\t5\t20\nnorth\t1\t99\nsouth\t?\t7.25\nnorth\t4\t12.5\n"
    "south\t2\t30\n";

class Batch : public ::testing::Test {
 protected:
  testing_support::Scratch home, work;

  void SetUp() override {
    work.write("sales.schema", kSchema);
    work.write("sales.data", kData);
  }
  std::vector<std::string> environment() const {
    return {"FERRANT_PATH=" + fs::path(testing_support::program("ferrant")).parent_path().string(),
            "FERRANT_HOME=" + home.path()};
  }
  /// The session body for the sales file: the steps and the destination given.
  std::string session(const std::string& steps, const std::string& destination) const {
    return "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
           "datafile {\n\tserver { \"localhost\" \"\" }\n\t\"" +
           work.file("sales.schema") + "\"\n}\ntransformations {\n" + steps + "}\n" + destination;
  }
  ProgramRun batch(std::vector<std::string> arguments, const std::string& input = {}) const {
    std::vector<std::string> argv = {"/usr/bin/env", "-C", work.path(),
                                     testing_support::program("veldrun_batch")};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return testing_support::runProgram(argv, input, environment());
  }
};

const std::string kTotals =
    "  select { \"units >= 2\" { \"units\" } };\n"
    "  aggregate {\n    \"region\" key { none } none none none,\n"
    "    \"units\" make_array { sum } none none none,\n"
    "    \"price\" make_array { avg } none none none\n  };\n";

TEST_F(Batch, ReplaysASessionIntoItsDestination) {
  std::string out = work.file("totals");
  work.write("totals.veldrun", session(kTotals, "datafile client \"" + out + "\"\n"));
  ProgramRun run = batch({"-s", "", "totals.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(testing_support::slurp(out + ".data"), "north\t7\t11.5\nsouth\t7\t25\n");
  EXPECT_NE(run.out.find("Created files:"), std::string::npos) << run.out;
  // The source is only read.
  EXPECT_EQ(testing_support::slurp(work.file("sales.data")), kData);

  // A viewer's files take the session file's name without ".veldrun".
  work.write("report.veldrun",
             session("  remove_col { \"price\" };\n", "viz_tool rowscope \"\"\n"));
  run = batch({"-s", "", "report.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Created files: report.schema and report.data"), std::string::npos)
      << run.out;
  EXPECT_EQ(testing_support::slurp(work.file("report.data")).substr(0, 8), "north\t3\n");
}

// A data file is sent whole before the server reads it: one whose first line never ends (a
// sparse file of gigabytes) is refused on the client, before any of it goes to the server.
TEST_F(Batch, ADataFileWhoseFirstLineNeverEndsIsNotSent) {
  ASSERT_EQ(::truncate(work.write("sales.data", "").c_str(), off_t{3} << 30), 0);
  work.write("totals.veldrun", session(kTotals, "datafile client \"" + work.file("out") + "\"\n"));
  ProgramRun run = batch({"-s", "", "totals.veldrun"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("sales.data: line 1 Out of memory: the line is too long"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("Sending client data file"), std::string::npos) << run.out;
}

// An automatic binning that found no cut point was once saved without thresholds, and every
// later run of the session failed on it: the column is now left unbinned, with a warning.
TEST_F(Batch, AnAutomaticBinningWithoutCutPointsReplaysWithTheColumnUnbinned) {
  const std::string out = work.file("out");
  work.write(
      "nocut.veldrun",
      session("  bin_col { bin automatic \"price\" \"price_bin\" delete_original entropy \"\" "
              "0 0 0.666667 7258789 1 5.0 0.05 \"region\" 1 \"\", bin none };\n"
              "  remove_col { \"units\" };\n",
              "datafile client \"" + out + "\"\n"));
  ProgramRun run = batch({"-s", "", "nocut.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.err.find("\"price\" automatically into \"price_bin\" without any cut point, so "
                         "the column is left unbinned."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  const std::string schema = testing_support::slurp(out + ".schema");
  EXPECT_NE(schema.find("double`price`;"), std::string::npos) << schema;
  EXPECT_EQ(schema.find("price_bin"), std::string::npos) << schema;
  EXPECT_EQ(testing_support::slurp(out + ".data").substr(0, 11), "north\t10.5\n");

  // The binned column removed later: the removal takes what the binned column stood for, the
  // price where it was to replace it and nothing where the price stayed beside it, where the
  // removal no longer fitted and the run failed.
  for (const bool replaced : {true, false}) {
    SCOPED_TRACE(replaced);
    work.write("removed.veldrun",
               session(std::string("  bin_col { bin automatic \"price\" \"price_bin\" ") +
                           (replaced ? "delete_original " : "") +
                           "entropy \"\" 0 0 0.666667 7258789 1 5.0 0.05 \"region\" 1 \"\", "
                           "bin none };\n  remove_col { \"price_bin\", \"units\" };\n",
                       "datafile client \"" + out + "\"\n"));
    run = batch({"-s", "", "removed.veldrun"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(run.err.find("invalid"), std::string::npos) << run.err;
    const std::string data = testing_support::slurp(out + ".data");
    EXPECT_EQ(data.substr(0, data.find('\n') + 1), replaced ? "north\n" : "north\t10.5\n");
  }
}

TEST_F(Batch, RunsWithAStandardStreamClosed) {
  // Closed, a standard descriptor would be taken by the socket to the server: the status lines
  // would go into the connection, or the answer to a question be read from it.
  std::string out = work.file("totals");
  work.write("totals.veldrun", session(kTotals, "datafile client \"" + out + "\"\n"));
  for (const char* closing : {">&-", "<&-", "2>&-"}) {
    SCOPED_TRACE(closing);
    fs::remove(out + ".data");
    std::vector<std::string> argv = {
        "/usr/bin/timeout",
        "-s",
        "KILL",
        "60",
        "/bin/sh",
        "-c",
        std::string("cd \"$0\" && exec \"$1\" -s '' totals.veldrun ") + closing,
        work.path(),
        testing_support::program("veldrun_batch")};
    ProgramRun run = testing_support::runProgram(argv, {}, environment());
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(testing_support::slurp(out + ".data"), "north\t7\t11.5\nsouth\t7\t25\n");
  }
}

TEST_F(Batch, EveryFailureGivesAMessageAndStatusOne) {
  std::string dest = "datafile client \"" + work.file("out") + "\"\n";
  std::string full = session(kTotals, dest);
  work.write("cut.veldrun", full.substr(0, full.find("make_array { avg }") + 7));
  work.write("unknown.veldrun", session("  select { \"colour == 1\" { } };\n", dest));
  work.write("empty.veldrun", "Veldrun 2.0\nserver { \"localhost\" \"\" }\n");
  work.write("nodest.veldrun", session("", ""));
  work.write("statistics.veldrun", session("", "viz_tool tallyview \"\"\n"));
  std::string missing = session("", dest);
  missing.replace(missing.find(work.file("sales.schema")), work.file("sales.schema").size(),
                  work.file("gone.schema"));
  work.write("gone.schema", "Veldrun 2.0\ninput { file \"gone.data\"; int units; };\n");
  work.write("missing.veldrun", missing);
  std::string bad = session("", dest);
  bad.replace(bad.find(work.file("sales.schema")), work.file("sales.schema").size(),
              work.file("bad.schema"));
  work.write("bad.schema",
             "Veldrun 2.0\ninput { file \"bad.data\"; string region; int units; };\n");
  work.write("bad.data", "north\t3\nsouth\tmany\n");
  work.write("bad.veldrun", bad);
  fs::create_directory(work.file("folder.veldrun"));
  fs::create_directory(work.file("folder.schema"));
  std::string folder = session("", dest);
  folder.replace(folder.find(work.file("sales.schema")), work.file("sales.schema").size(),
                 work.file("folder.schema"));
  work.write("folder-source.veldrun", folder);
  std::string longLine = session("", dest);
  longLine.replace(longLine.find(work.file("sales.schema")), work.file("sales.schema").size(),
                   work.file("long.schema"));
  work.write("long.schema",
             "Veldrun 2.0\ninput { file \"long.data\"; string region; int units; };\n");
  work.write("long.data", "north\t3\n" + std::string(1 << 20, 's') + "\t4\n");
  work.write("long.veldrun", longLine);
  std::string broken = session("", dest);
  broken.replace(broken.find(work.file("sales.schema")), work.file("sales.schema").size(),
                 work.file("broken.schema"));
  work.write("broken.schema", "Veldrun 2.0\ninput { file \"broken.data\"; int units }\n");
  work.write("broken.veldrun", broken);
  const std::pair<const char*, const char*> cases[] = {
      {"cut.veldrun", "Error parsing history file"},
      {"unknown.veldrun", "Error executing history"},
      // A dropped step is named, with the reason.
      {"unknown.veldrun",
       "have been removed.\nStep 1, select { \"colour == 1\" { } };\n  In string"},
      {"unknown.veldrun", "Column name \"colour\" is not valid for expression."},
      {"folder.veldrun", "folder.veldrun: Is a directory"},
      {"folder-source.veldrun", "was not a regular file.\nit is a directory\n"},
      {"missing.veldrun", "was not a regular file.\nNo such file or directory\n"},
      {"long.veldrun",
       "long.data: line 2 Out of memory: the line is too long; a line may hold at most 1048576 "
       "bytes"},
      {"empty.veldrun", "no specified data source"},
      // A source that is named but does not open fails the replay.
      {"broken.veldrun", "\nError executing history\n"},
      {"missing.veldrun", "\nError executing history\n"},
      {"folder-source.veldrun", "\nError executing history\n"},
      {"nodest.veldrun", "no specified destination"},
      {"statistics.veldrun", "the statistics window, which only veldrun can show."},
      {"missing.veldrun", "\"gone.data\""},
      {"bad.veldrun", "History execution failed."},
      {"absent.veldrun", "Error parsing history file"},
  };
  for (const auto& [file, message] : cases) {
    ProgramRun run = batch({"-s", "", file});
    EXPECT_EQ(run.status, 1) << file << "\n" << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << file << "\n" << run.err;
    // Every message ends its line before the next begins.
    EXPECT_EQ(run.err.find(".Error"), std::string::npos) << file << "\n" << run.err;
    if (std::string_view(file) != "empty.veldrun") {
      EXPECT_EQ(run.err.find("no specified data source"), std::string::npos) << file;
    }
  }
  EXPECT_FALSE(fs::exists(work.file("out.data")));

  for (std::vector<std::string> argv : {std::vector<std::string>{},
                                        {"a.veldrun", "b.veldrun"},
                                        {"-x", "a.veldrun"},
                                        {"a.veldrun", "-s"}}) {
    ProgramRun run = batch(argv);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Error: usage "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" [-s serverPassword] [-d databasePassword] <file-name>.veldrun\n"),
              std::string::npos);
  }
}

/// Files a run must not leave in `dir`: hidden parts and moved-aside results.
std::vector<std::string> hiddenFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string()[0] == '.') names.push_back(entry.path().filename());
  return names;
}

/// Lowers the file-size limit of this process and the programs it starts, for one scope; the
/// hard limit stays, so a program may raise it again.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &low);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

 private:
  rlimit saved_{};
};

TEST_F(Batch, AFailedCutOrInterruptedRunKeepsTheEarlierResult) {
  std::string rows;
  for (int i = 0; i < 300000; ++i) rows += "north\t" + std::to_string(i) + "\t1.5\n";
  work.write("big.data", rows);
  std::string schema = kSchema;
  schema.replace(schema.find("sales.data"), 10, "big.data");
  work.write("big.schema", schema);
  const std::string dest = "datafile client \"" + work.file("out") + "\"\n";
  auto from = [&](const std::string& source) {
    std::string text = session("", dest);
    text.replace(text.find(work.file("sales.schema")), work.file("sales.schema").size(),
                 work.file(source));
    return text;
  };
  work.write("big.veldrun", from("big.schema"));
  work.write("bad.schema",
             "Veldrun 2.0\ninput { file \"bad.data\"; string region; int units; };\n");
  work.write("bad.data", "north\t3\nsouth\tmany\n");
  work.write("bad.veldrun", from("bad.schema"));

  ProgramRun run = batch({"-s", "", "big.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string data = testing_support::slurp(work.file("out.data"));
  const std::string produced = testing_support::slurp(work.file("out.schema"));
  ASSERT_EQ(data, rows);
  auto expectEarlier = [&](const char* what) {
    EXPECT_EQ(testing_support::slurp(work.file("out.data")), data) << what;
    EXPECT_EQ(testing_support::slurp(work.file("out.schema")), produced) << what;
    EXPECT_EQ(hiddenFiles(work.path()), std::vector<std::string>{}) << what;
  };

  // The server refuses the data.
  run = batch({"-s", "", "bad.veldrun"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("Bad integer data format"), std::string::npos) << run.err;
  expectEarlier("refused");

  // The result coming back meets the file-size limit: a write error, not a signal. The server
  // raises the limit again for itself.
  testing_support::Scratch tools;
  tools.write("ferrant", "#!/bin/sh\nulimit -S -f unlimited\nexec '" +
                             testing_support::program("ferrant") + "' \"$@\"\n");
  ::chmod(tools.file("ferrant").c_str(), 0755);
  {
    FileSizeLimit limit(65536);
    std::vector<std::string> argv = {
        "/usr/bin/env", "-C", work.path(),  testing_support::program("veldrun_batch"),
        "-s",           "",   "big.veldrun"};
    run = testing_support::runProgram(
        argv, {}, {"FERRANT_PATH=" + tools.path(), "FERRANT_HOME=" + home.path()});
  }
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(work.file("out.data")), std::string::npos) << run.err;
  expectEarlier("limit");

  // Interrupted while the job runs: the earlier result comes back, the job file goes, and the
  // program ends by the signal.
  fs::remove(work.file("out.server-query"));
  host::SpawnOptions options;
  options.argv = {testing_support::program("veldrun_batch"), "-s", "", "big.veldrun"};
  options.environment = environment();
  options.directory = work.path();
  options.nullInput = true;
  int null = ::open("/dev/null", O_WRONLY);
  options.fds = {{null, 1}, {null, 2}};
  auto child = host::spawn(options);
  ::close(null);
  ASSERT_TRUE(child.ok()) << child.message();
  const std::string aside = work.file(".out.data.earlier");
  for (int i = 0; i < 20000 && !fs::exists(aside); ++i)
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  ::kill(child->pid(), SIGINT);
  host::ExitStatus status = child->wait();
  EXPECT_EQ(status.signal, SIGINT) << status.code;
  expectEarlier("interrupted");
  EXPECT_FALSE(fs::exists(work.file("out.server-query")));
}

TEST_F(Batch, PasswordsLeaveTheArgumentListAndNeverShow) {
  const std::string secret = "Sesame-4711";
  // The program waits reading its session file, a pipe that the test holds open and writes
  // only later, after it has restarted itself.
  std::string fifo = work.file("wait.veldrun");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  base::UniqueFd writer(::open(fifo.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(writer.valid());
  int out = ::open(work.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(out, 0);
  host::SpawnOptions options;
  options.argv = {testing_support::program("veldrun_batch"), "-s", secret, "-d", secret, fifo};
  options.environment = environment();
  options.fds = {{out, 1}, {out, 2}};
  options.nullInput = true;
  auto child = host::spawn(options);
  ASSERT_TRUE(child.ok()) << child.message();
  ::close(out);
  std::string procDir = "/proc/" + std::to_string(child->pid());
  auto read = [&](const char* what) {
    std::ifstream in(procDir + "/" + what, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Waits for the restarted argument list itself: the scratch folder's name may hold "-e" too.
  const std::string restarted = std::string("\0-e\0", 4) + fifo;
  std::string cmdline;
  // At most thirty seconds each: a sanitized build on a loaded machine restarts slowly.
  for (int i = 0; i < 1500 && cmdline.find(restarted) == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cmdline = read("cmdline");
  }
  EXPECT_NE(cmdline.find(restarted), std::string::npos) << cmdline;
  EXPECT_EQ(cmdline.find(secret), std::string::npos);
  // Before it reads its session, which it cannot while the pipe holds nothing, the restarted
  // program has overwritten the variables that brought the passwords.
  std::string environ = read("environ");
  for (int i = 0; i < 1500 && environ.find(secret) != std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    environ = read("environ");
  }
  EXPECT_EQ(environ.find(secret), std::string::npos);
  EXPECT_NE(environ.find("_VeldrunSPas="), std::string::npos);

  // A session that fails after its login: no message holds the password.
  const std::string text =
      session("  select { \"colour == 1\" { } };\n", "datafile client \"x\"\n");
  ASSERT_EQ(::write(writer.get(), text.data(), text.size()), static_cast<ssize_t>(text.size()));
  writer.reset();
  host::ExitStatus status = child->wait();
  EXPECT_EQ(status.code, 1);
  std::string messages = testing_support::slurp(work.file("out.txt"));
  EXPECT_NE(messages.find("Error executing history"), std::string::npos) << messages;
  EXPECT_EQ(messages.find(secret), std::string::npos) << messages;
}

TEST_F(Batch, AnotherServerInTheHomeIsStoppedAtTheEndOfTheInputOrTheFailureSaysWhy) {
  std::string out = work.file("totals");
  work.write("totals.veldrun", session(kTotals, "datafile client \"" + out + "\"\n"));
  // The lock of the server's home, held as a running server holds it, with the holder's id.
  base::UniqueFd lock(::open(home.file(".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(lock.valid());
  ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
  auto nameHolder = [&](pid_t holder) {
    const std::string id = std::to_string(holder) + "\n";
    return ::ftruncate(lock.get(), 0) == 0 &&
           ::pwrite(lock.get(), id.data(), id.size(), 0) == static_cast<ssize_t>(id.size());
  };
  const std::string question = "Do you wish to kill the other ferrant process? ([y]/n): ";

  // A server process: the end of the standard input answers yes, and the run goes on.
  testing_support::Scratch bin;
  fs::copy_file("/bin/sleep", bin.file("ferrant"));
  fs::permissions(bin.file("ferrant"), fs::perms::owner_all);
  host::SpawnOptions options;
  options.argv = {bin.file("ferrant"), "60"};
  options.nullInput = true;
  options.fds = {{lock.get(), 3}};  // the lock goes with the open file to the child
  auto holder = host::spawn(options);
  ASSERT_TRUE(holder.ok()) << holder.message();
  ASSERT_TRUE(nameHolder(holder->pid()));
  lock.reset();
  ProgramRun run = batch({"-s", "", "totals.veldrun"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Another server runs in " + home.path() + " (process " +
                         std::to_string(holder->pid()) + ").\n\n" + question),
            std::string::npos)
      << run.err;
  EXPECT_EQ(holder->wait().signal, SIGINT);
  EXPECT_EQ(testing_support::slurp(out + ".data"), "north\t7\t11.5\nsouth\t7\t25\n");

  // Answered no, or a holder that is not a server and so is not stopped: the run fails and
  // says why.
  lock.reset(::open(home.file(".lock").c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
  ASSERT_TRUE(nameHolder(::getpid()));
  const std::string why = "Another server runs in " + home.path() + " (process " +
                          std::to_string(::getpid()) + "); not killed.\n";
  for (const char* answer : {"n\n", ""}) {
    run = batch({"-s", "", "totals.veldrun"}, answer);
    EXPECT_EQ(run.status, 1) << answer;
    EXPECT_NE(run.err.find(why + "Error executing history"), std::string::npos) << run.err;
  }
  // With the standard input closed the answer is read from no socket: it is the end of the
  // input.
  run = testing_support::runProgram({"/usr/bin/timeout", "-s", "KILL", "60", "/bin/sh", "-c",
                                     "cd \"$0\" && exec \"$1\" -s '' totals.veldrun <&-",
                                     work.path(), testing_support::program("veldrun_batch")},
                                    {}, environment());
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(why + "Error executing history"), std::string::npos) << run.err;
}

TEST_F(Batch, AMissingServerPasswordIsAskedForOnTheStandardInput) {
  // Another login than this user's goes through the remote execution service, which needs the
  // password; here nothing serves it, so the login fails after the prompt.
  std::string text = session(kTotals, "datafile client \"x\"\n");
  const std::string here = "\"localhost\" \"\"";
  text.replace(text.find(here), here.size(), "\"localhost\" \"nobody-else\"");
  work.write("remote.veldrun", text);
  ProgramRun run = batch({"remote.veldrun"}, "typed\n");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("Enter password for server \"localhost\", login \"nobody-else\": "),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.err.find("Error executing history"), std::string::npos) << run.err;
  EXPECT_EQ((run.out + run.err).find("typed"), std::string::npos);
}

TEST_F(Batch, AFileOfManyColumnsReplays) {
  // Each column's name is matched against those before it, on the client and on the server: a
  // walk per column would take minutes here.
  constexpr int kColumns = 300000;
  std::string schema = "Veldrun 2.0\ninput {\n  file \"wide.data\";\n", row;
  for (int i = 0; i < kColumns; ++i) {
    schema += "  int c" + std::to_string(i) + ";\n";
    row += (i > 0 ? "\t" : "") + std::to_string(i % 10);
  }
  work.write("wide.schema", schema + "};\n");
  work.write("wide.data", row + "\n" + row + "\n");
  const std::string out = work.file("wide-out");
  work.write("wide.veldrun",
             "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
             "datafile {\n\tserver { \"localhost\" \"\" }\n\t\"" +
                 work.file("wide.schema") + "\"\n}\ntransformations {\n}\ndatafile client \"" +
                 out + "\"\n");
  ProgramRun run = batch({"-s", "", "wide.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err.substr(0, 2000);
  EXPECT_EQ(testing_support::slurp(out + ".data"), row + "\n" + row + "\n");
}

TEST_F(Batch, ACastToAFixedStringIsCarriedOutAndReadsBackAsADataString) {
  auto replay = [&](const std::string& name, const std::string& source, const std::string& step,
                    bool binary) {
    work.write(name + ".veldrun", "Veldrun 2.0\npreferences { dont_include_nulls" +
                                      std::string(binary ? "" : ", dont_use_binary_files") +
                                      " }\ndatafile {\n\tserver { \"localhost\" \"\" }\n\t\"" +
                                      source + "\"\n}\ntransformations {\n" + step +
                                      "}\ndatafile client \"" + work.file(name) + "\"\n");
    return batch({"-s", "", name + ".veldrun"});
  };
  // A fixed string without a width holds only its terminator: every region becomes empty.
  const std::string step =
      "  change_types { fixedString, int, double } { \"region\", \"units\", \"price\" }\n"
      "    { \"region\", \"units\", \"price\" };\n";
  for (bool binary : {false, true}) {
    const std::string name = binary ? "fixed-bin" : "fixed-text";
    ProgramRun run = replay(name, work.file("sales.schema"), step, binary);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(testing_support::slurp(work.file(name + ".schema")).find("dataString`region`;"),
              std::string::npos);
  }
  const std::string rows = "\t3\t10.5\n\t5\t20\n\t1\t99\n\t?\t7.25\n\t4\t12.5\n\t2\t30\n";
  EXPECT_EQ(testing_support::slurp(work.file("fixed-text.data")), rows);
  ProgramRun run = replay("fixed-read", work.file("fixed-bin.schema"), "", false);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(testing_support::slurp(work.file("fixed-read.data")), rows);
}

TEST_F(Batch, AScoredColumnReplaysIntoBinaryFilesInEachMode) {
  // The example's classifier, kept on the server as returns-dt.class, reads product, customer,
  // units and price.
  std::string examples = testing_support::sourceDir() + "/examples/sales";
  for (const char* file : {"sales.schema", "sales.data", "returns.veldrun"})
    fs::copy_file(examples + "/" + file, work.file(file), fs::copy_options::overwrite_existing);
  ProgramRun made = batch({"returns.veldrun"});
  ASSERT_EQ(made.status, 0) << made.err;
  auto replay = [&](const std::string& name, const std::string& source, const std::string& step,
                    bool binary) {
    work.write(name + ".veldrun", "Veldrun 2.0\npreferences { dont_include_nulls" +
                                      std::string(binary ? "" : ", dont_use_binary_files") +
                                      " }\ndatafile {\n\tserver { \"localhost\" \"\" }\n\t\"" +
                                      source + "\"\n}\ntransformations {\n" + step +
                                      "}\ndatafile client \"" + work.file(name) + "\"\n");
    return batch({"-s", "", name + ".veldrun"});
  };
  struct Mode {
    const char* name;
    const char* step;
    const char* declared;  // in the produced schema
  } modes[] = {
      {"predicted", "\tscore { dataString \"returned_1\" \"returns-dt.class\" };\n",
       "string`returned_1`;"},
      {"probability", "\tscore { double \"returned_1\" \"returns-dt.class\" \"yes\" };\n",
       "double`returned_1`;"},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    const std::string text = std::string(m.name) + "-text", binary = std::string(m.name) + "-bin";
    ProgramRun run = replay(text, work.file("sales.schema"), m.step, false);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    run = replay(binary, work.file("sales.schema"), m.step, true);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(testing_support::slurp(work.file(binary + ".data")).rfind("$Veldrun", 0), 0u);
    EXPECT_NE(testing_support::slurp(work.file(binary + ".schema")).find(m.declared),
              std::string::npos);
    // Read back against its schema (whose reader refuses a column of another type), the binary
    // file holds the rows of the text one.
    run = replay(binary + "-read", work.file(binary + ".schema"), "", false);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string rows = testing_support::slurp(work.file(text + ".data"));
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 522);
    EXPECT_EQ(testing_support::slurp(work.file(binary + "-read.data")), rows);
  }
  // Each row ends in the predicted label or in the probability of "yes".
  std::ifstream predicted(work.file("predicted-text.data")),
      probability(work.file("probability-text.data"));
  std::set<std::string> labels;
  for (std::string a, b; std::getline(predicted, a) && std::getline(probability, b);) {
    labels.insert(a.substr(a.rfind('\t') + 1));
    const double p = std::stod(b.substr(b.rfind('\t') + 1));
    EXPECT_TRUE(p >= 0 && p <= 1) << b;
  }
  EXPECT_EQ(labels, (std::set<std::string>{"no", "yes"}));
}

TEST_F(Batch, AUsersOwnDataFileReadsOrIsRefusedWithTheReasonAndTheLine) {
  // The server reads the data: Windows line ends give the rows of the file with plain ones,
  // with the text column last, where the line end would stick.
  const std::string north = "  select { \"region == \\\"north\\\"\" { \"region\" } };\n";
  std::string out = work.file("north");
  std::string last = session(north, "datafile client \"" + out + "\"\n");
  last.replace(last.find("sales.schema"), 12, "last.schema");
  work.write("last.veldrun", last);
  work.write("last.schema",
             "Veldrun 2.0\ninput {\n  file \"last.data\";\n  int units;\n  double price;\n"
             "  string region;\n};\n");
  work.write("last.data", "3\t10.5\tnorth\r\n5\t20\tsouth\r\n\r\n1\t99\tnorth\r\n");
  ProgramRun run = batch({"-s", "", "last.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_EQ(testing_support::slurp(out + ".data"), "3\t10.5\tnorth\n1\t99\tnorth\n");
  work.write("north.veldrun", session(north, "datafile client \"" + out + "\"\n"));
  std::string crlf;
  for (char c : std::string(kData)) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  // A refused file: the message shows the line with a caret under the fault and, for the usual
  // mistakes, what to change.
  struct Case {
    std::string data;
    std::string said;
  };
  const Case cases[] = {
      {"region\tunits\tprice\r\n" + crlf,
       "line 1 around character 13 Bad integer data format column units (near ^)\n"
       "region    units^    price\nLine 1 holds the column names: the data file begins with a "
       "header line."},
      {"\"north\"\t\"3\"\t10.5\n",
       "line 1 around character 12 Bad integer data format column units (near ^)\n"
       "\"north\"    \"3\"^    10.5\nQuotes are not part of the data file format"},
      {"north\t\t10.5\n",
       "line 1 around character 7 Bad integer data format column units (near ^)\n"
       "north    ^    10.5\nThe field is empty, which a number or a date cannot be"},
      {"north\t3\t10.5\nsouth\tfive\t20\n",
       "line 2 around character 11 Bad integer data format column units (near ^)\n"
       "south    five^    20"},
  };
  for (const Case& c : cases) {
    work.write("sales.data", c.data);
    run = batch({"-s", "", "north.veldrun"});
    EXPECT_EQ(run.status, 1) << c.data;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  // A date in another form than month/day/year says which form is read.
  work.write("last.schema",
             "Veldrun 2.0\ninput {\n  file \"last.data\";\n  string region;\n  date sold;\n};\n");
  work.write("last.data", "north\t03/01/2024\nsouth\t2024-03-02\n");
  run = batch({"-s", "", "last.veldrun"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("line 2 around character 17 Bad data format column sold (near ^)\n"
                         "south    2024-03-02^\nA date is written month/day/year"),
            std::string::npos)
      << run.err;
}

TEST_F(Batch, TheExampleSessionsRunAndTheReportGivesTheRowsItsCommentShows) {
  std::string examples = testing_support::sourceDir() + "/examples/sales";
  for (const char* file :
       {"sales.schema", "sales.data", "totals.veldrun", "returns.veldrun", "baskets.veldrun"})
    fs::copy_file(examples + "/" + file, work.file(file), fs::copy_options::overwrite_existing);
  std::string classifierConsole;
  for (const char* session : {"totals.veldrun", "returns.veldrun", "baskets.veldrun"}) {
    ProgramRun run = batch({session});
    EXPECT_EQ(run.status, 0) << session << "\n" << run.err;
    if (std::string(session) == "returns.veldrun") classifierConsole = run.out;
  }
  // The classifier's result lines, its error estimate among them, which the window shows in its
  // Status pane, are kept in the run's report; the console has the run's status lines only.
  std::string report = testing_support::slurp(work.file("returns-dt.out"));
  std::size_t estimate = report.find("Estimated error: ");
  ASSERT_NE(estimate, std::string::npos) << report;
  EXPECT_EQ(classifierConsole.find("Estimated error: "), std::string::npos) << classifierConsole;
  std::string expected;
  std::ifstream comment(work.file("totals.veldrun"));
  for (std::string line; std::getline(comment, line);) {
    if (line.rfind("#   ", 0) != 0) continue;
    std::istringstream words(line.substr(4));
    std::string region, units, price;
    words >> region >> units >> price;
    expected += region + "\t" + units + "\t" + price + "\n";
  }
  EXPECT_EQ(testing_support::slurp(work.file("totals.data")), expected);
  EXPECT_TRUE(fs::exists(work.file("returns-dt.out")));
  EXPECT_TRUE(fs::exists(work.file("rules.rules")));

  // With three items a basket, rules with two items on the left are found: the item sets are
  // counted as large as the rules can use, not pairs only.
  work.write("three.veldrun",
             "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
             "datafile {\n\tserver { \"localhost\" \"\" }\n\t\"sales.schema\"\n}\n"
             "transformations {\n}\nassoc\n"
             "\ttx_basket { \"three\" mappings { \"region\", \"product\", \"customer\" }\n"
             "\t\t{ \"`region`\", \"`product`\", \"`customer`\" }\n\t\t{{0},{1},{2}} }\n"
             "\trun_assoc { options_list \"bin_file_name:three\", \"output_file_name:three\",\n"
             "\t\t\"prevelance:1\", \"predictability:20\" }\n"
             "\tantecedo options { options_list \"rule_file_prefix:three\" }\n"
             "\t\tmappings { options_list \"\", \"\", \"\", \"\", \"\" }\n");
  ProgramRun three = batch({"three.veldrun"});
  ASSERT_EQ(three.status, 0) << three.err;
  std::istringstream rules(testing_support::slurp(work.file("three.rules")));
  std::map<std::string, int> sides;  // "left right" item counts and their rules
  for (std::string line; std::getline(rules, line);)
    ++sides[line.substr(0, line.find('\t', line.find('\t') + 1))];
  EXPECT_GT(sides["2\t1"], 0);
  EXPECT_GT(sides["1\t1"], 0);
  EXPECT_EQ(sides.size(), 2u);  // three items a basket: no more than two on the left
}

TEST(BatchExamples, TheDatabaseExampleGivesTheTotalsOfTheFileExampleFromAFreshHome) {
  // A copy of the examples, run with a home of its own and nothing else in the environment:
  // the server and the database driver find everything they need beside the sessions.
  testing_support::Scratch home, copy;
  const std::string work = copy.file("sales");
  fs::copy(testing_support::sourceDir() + "/examples/sales", work, fs::copy_options::recursive);
  auto batch = [&](const std::string& session) {
    return testing_support::runProgram({"/usr/bin/env", "-i", "-C", work, "HOME=" + home.path(),
                                        testing_support::program("veldrun_batch"), session});
  };
  ProgramRun run = batch("totals.veldrun");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string fromFile = testing_support::slurp(work + "/totals.data");
  fs::remove(work + "/totals.data");
  run = batch("dbms.veldrun");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing_support::slurp(work + "/totals.data"), fromFile);

  // The database holds the rows of sales.data, each value as the data file gives it.
  std::ofstream(work + "/all.veldrun")
      << "Veldrun 2.0\npreferences { include_nulls, dont_use_binary_files }\n"
         "database_table {\n\tserver { \"localhost\" \"\" }\n"
         "\tdbms { \"SQLite3\" \"sales.dsn\" \"\" \"\" }\n\ttable \"orders\"\n}\n"
         "transformations {\n}\ndatafile client \"all\"\n";
  run = batch("all.veldrun");
  ASSERT_EQ(run.status, 0) << run.err;
  std::ofstream(work + "/file.veldrun")
      << "Veldrun 2.0\npreferences { include_nulls, dont_use_binary_files }\n"
         "datafile {\n\tserver { \"localhost\" \"\" }\n\t\"sales.schema\"\n}\n"
         "transformations {\n}\ndatafile client \"file\"\n";
  run = batch("file.veldrun");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string rows = testing_support::slurp(work + "/file.data");
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 522);
  EXPECT_EQ(testing_support::slurp(work + "/all.data"), rows);

  // A session opened on a table in the window takes the table's name, and so do its results:
  // no table of the example database is named like a schema or data file beside it, which
  // those results would replace.
  ProgramRun tables =
      testing_support::runProgram({"/usr/bin/sqlite3", work + "/sales.db",
                                   "select name from sqlite_master where type = 'table'"});
  ASSERT_EQ(tables.status, 0) << tables.err;
  std::istringstream names(tables.out);
  int count = 0;
  for (std::string name; std::getline(names, name); ++count)
    for (const char* suffix : {".schema", ".data"})
      EXPECT_FALSE(fs::exists(work + "/" + name + suffix)) << name << suffix;
  EXPECT_EQ(count, 1);
}

TEST_F(Batch, AFilterOnADateKeepsTheRowsFromThatDayOn) {
  std::string examples = testing_support::sourceDir() + "/examples/sales";
  for (const char* file : {"sales.schema", "sales.data"})
    fs::copy_file(examples + "/" + file, work.file(file), fs::copy_options::overwrite_existing);
  work.write("late.veldrun",
             "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
             "datafile {\n\tserver { \"localhost\" \"\" }\n\t\"sales.schema\"\n}\n"
             "transformations {\n  select { \"sold >= (date)\\\"06/01/2024\\\"\" { \"sold\" } };\n"
             "}\ndatafile client \"late\"\n");
  ProgramRun run = batch({"late.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The rows of the source whose date (month/day/year, the sixth field) is June 1st or later.
  auto dates = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream rows(text);
    for (std::string line; std::getline(rows, line);) {
      std::istringstream fields(line);
      std::string field;
      for (int i = 0; i < 6; ++i) std::getline(fields, field, '\t');
      out.push_back(field.substr(6, 4) + field.substr(0, 5));  // year, month/day
    }
    return out;
  };
  std::vector<std::string> late;
  for (const std::string& d : dates(testing_support::slurp(work.file("sales.data"))))
    if (d >= "202406/01") late.push_back(d);
  ASSERT_FALSE(late.empty());
  EXPECT_EQ(dates(testing_support::slurp(work.file("late.data"))), late);
}

TEST_F(Batch, ASchemaNamedRelativeToTheSessionIsFoundBesideItAndTheResultsComeHere) {
  fs::create_directory(work.file("sales"));
  std::string examples = testing_support::sourceDir() + "/examples/sales";
  for (const char* file : {"sales.schema", "sales.data", "totals.veldrun"})
    fs::copy_file(examples + "/" + file, work.file(std::string("sales/") + file));
  ProgramRun run = batch({"sales/totals.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testing_support::slurp(work.file("totals.data")).substr(0, 10), "north\t805\t");
  EXPECT_FALSE(fs::exists(work.file("sales/totals.data")));

  // A map written here names the outlines beside the session, where it named them as the session
  // does and the map viewer looked for them here.
  for (const char* file : {"map.veldrun", "regions.gfx"})
    fs::copy_file(examples + "/" + file, work.file(std::string("sales/") + file));
  run = batch({"sales/map.veldrun"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string map = testing_support::slurp(work.file("map.geoshade"));
  EXPECT_NE(map.find("map outlines \"" + work.file("sales/regions.gfx") + "\";"), std::string::npos)
      << map;
  // The history the results carry names the source in full, as the window's do, so that a
  // viewer's request finds it from any folder.
  const std::string schema = testing_support::slurp(work.file("totals.schema"));
  EXPECT_NE(schema.find("\"" + work.file("sales/sales.schema") + "\""), std::string::npos)
      << schema;
}

}  // namespace
