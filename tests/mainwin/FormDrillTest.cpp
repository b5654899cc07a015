// Drill-through requests in the central form: which files are taken, deleted or left, the
// question before a load, the selection pushed towards the source, and the original data shown
// in the record viewer, over the real server.

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "FormFixture.h"
#include "datalib/io/DvBinaryFile.h"
#include "jobs/Runs.h"

namespace mainwin_test {
namespace {

namespace fs = std::filesystem;
using mainwin::SaveAnswer;
using testing_support::slurp;

constexpr const char* kRemovePrice = "  remove_col { \"price\" };\n";
constexpr const char* kFilterUnits = "  select { \"units >= 2\" { \"units\" } };\n";

/// Counts how often the form made its panels insensitive.
class CountingScreen : public FakeScreen {
 public:
  int disabled = 0;
  void setSensitivity(bool p, bool m) override {
    if (!p && panels) ++disabled;
    FakeScreen::setSensitivity(p, m);
  }
};

class FormDrill : public FormTest {
 protected:
  /// A request over the shop session with `ops`, selecting `filter`.
  std::string request(const std::string& name, const std::string& ops, const std::string& filter,
                      bool dataOnly) {
    std::string body = session(ops);
    body.erase(0, body.find('\n') + 1);  // the version line
    return work.write(name, "history {\n" + body + "\n} drillThru " +
                                (dataOnly ? "dataOnly " : "") + "\"" + filter + "\"\n");
  }
  void loadShop() {
    ASSERT_TRUE(form->LoadHistoryFromFile(work.write("now.veldrun", session(kRemovePrice)), false))
        << recorder.all();
  }
};

TEST_F(FormDrill, FilesThatAreNoRequestOfTheUsersAreLeftAlone) {
  loadShop();
  const history::manipulation_history before = form->history();
  const std::string good = request("good.veldrun", "", "region == \\\"east\\\"", false);
  fs::create_symlink(good, work.file("link.veldrun"));
  fs::create_directory(work.file("dir.veldrun"));
  struct Case {
    const char* what;
    std::string path;
    const char* error;
    std::string where;  // what the message says of the place; the path by default
  };
  const std::string notARequest = "is not a drill-through request, so it is left as it is";
  // A session is kept, and the message says so.
  const char* aSession = "is a session file,\nnot a drill-through request, so it is left as it is.";
  const Case cases[] = {
      {"a plain session", work.write("plain.veldrun", session(kFilterUnits)), aSession, ""},
      {"a text that does not parse", work.write("bad.veldrun", "history { nonsense"),
       notARequest.c_str(), work.file("bad.veldrun") + ": line 1 (near ^):\n\n    history { ^"},
      {"a text that ends early",
       work.write("short.veldrun", "history {\npreferences { include_nulls }\n"),
       notARequest.c_str(), work.file("short.veldrun") + ": at its end, after line 2:"},
      // Texts that merely name the keyword are no requests either.
      {"a note on requests", work.write("notes.md", "# Viewers\n\nA drillThru request...\n"),
       notARequest.c_str(), work.file("notes.md") + ": line 3 (near ^)"},
      {"a session that names the keyword in a comment",
       work.write("commented.veldrun", session(kFilterUnits) + "# not a drillThru request\n"),
       aSession, ""},
      {"a link to a request", work.file("link.veldrun"), "not a regular file of yours", ""},
      {"a directory", work.file("dir.veldrun"), "not a regular file of yours", ""},
      {"a missing file", work.file("gone.veldrun"), "not a regular file of yours", ""},
  };
  for (const Case& c : cases) {
    for (bool atStart : {false, true}) {
      recorder.errors.clear();
      if (atStart)
        form->serveDrillFile(c.path);
      else
        EXPECT_FALSE(form->drillThruCB(c.path)) << c.what;
      ASSERT_FALSE(recorder.errors.empty()) << c.what;
      const std::string& error = recorder.errors.back();
      EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << recorder.all();
      EXPECT_NE(error.find(c.where.empty() ? "\"" + c.path + "\"" : c.where), std::string::npos)
          << c.what << ": " << error;
      EXPECT_EQ(fs::exists(fs::symlink_status(c.path)), std::string(c.what) != "a missing file")
          << c.what;
      EXPECT_EQ(form->history(), before) << c.what;
    }
  }
  EXPECT_TRUE(fs::exists(good));
  EXPECT_EQ(screen.saveQuestions, 0);
}

TEST_F(FormDrill, ALoadAsksFirstAndGoesOnOnlyOnceTheSessionIsSafe) {
  loadShop();
  const history::manipulation_history before = form->history();
  struct Case {
    const char* what;
    SaveAnswer answer;
    bool loads;
  };
  // The session's file is a directory, so Save fails and asks for another file, and the test
  // gives none.
  ASSERT_TRUE(form->session_name);
  fs::create_directory(work.file(*form->session_name + ".veldrun"));
  int raised = 0;
  form->showWindows = [&] { ++raised; };
  const Case cases[] = {{"cancel", SaveAnswer::cancel, false},
                        {"a save that fails", SaveAnswer::save, false},
                        {"don't save", SaveAnswer::dontSave, true}};
  for (const Case& c : cases) {
    CountingScreen counting;
    counting.panels = screen.panels;
    counting.saveAnswers.push_back(c.answer);
    form->setScreen(&counting);
    form->title_enabled = true;
    const std::string path =
        request("load.veldrun", kRemovePrice, "(`region`==\\\"east\\\")", false);
    EXPECT_TRUE(form->drillThruCB(path)) << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
    EXPECT_EQ(counting.saveQuestions, 1) << c.what;
    // Only the failed save went on to ask for another file.
    EXPECT_EQ(counting.fileMessages.size(), c.answer == SaveAnswer::save ? 1U : 0U) << c.what;
    form->setScreen(&screen);
    EXPECT_EQ(raised, c.loads ? 1 : 0) << c.what;  // the windows come up for a load
    if (!c.loads) {
      EXPECT_EQ(counting.takenDown, 0) << c.what;
      EXPECT_EQ(form->history(), before) << c.what;
      continue;
    }
    // The dialogs of the old session went first; the new history is unsaved, and says so.
    EXPECT_EQ(counting.takenDown, 1) << c.what;
    EXPECT_NE(counting.title.find('*'), std::string::npos) << counting.title;
    screen.saveAnswers.push_back(SaveAnswer::cancel);
    EXPECT_FALSE(form->do_quit());
    EXPECT_EQ(screen.saveQuestions, 1);
    // The selection went before the removal, and the run kept the menus off while it went.
    ASSERT_EQ(form->history().ops.size(), 2U);
    EXPECT_EQ(form->history().ops[0].kind(), history::op_kind::SELECT_OP);
    EXPECT_GE(counting.disabled, 1);
    EXPECT_EQ(form->busyCount(), 0);
  }
}

/// While the question of one request is up, a second arrives (the question's own event loop
/// delivers it).
class NestingScreen : public FakeScreen {
 public:
  std::function<void()> meanwhile;
  mainwin::SaveAnswer askBeforeDrillThrough(const std::string& q) override {
    if (meanwhile) std::exchange(meanwhile, nullptr)();
    return FakeScreen::askBeforeDrillThrough(q);
  }
};

TEST_F(FormDrill, ARequestWhileAnotherOnesQuestionIsUpIsRefused) {
  loadShop();
  NestingScreen nesting;
  nesting.saveAnswers = {SaveAnswer::dontSave};
  form->setScreen(&nesting);
  const std::string first = request("first.veldrun", "", "(`units`>1)", false);
  const std::string second = request("second.veldrun", "", "(`units`>2)", false);
  bool secondDeleted = false;
  nesting.meanwhile = [&] { secondDeleted = form->drillThruCB(second); };
  EXPECT_TRUE(form->drillThruCB(first));
  form->setScreen(&screen);
  EXPECT_TRUE(secondDeleted);
  EXPECT_EQ(nesting.saveQuestions, 1);
  ASSERT_EQ(recorder.errors.size(), 1U) << recorder.all();
  EXPECT_NE(recorder.errors[0].find("waiting to process another drill-through"), std::string::npos);
  // The first request went on: its selection is the form's.
  ASSERT_EQ(form->history().ops.size(), 1U);
  EXPECT_EQ(form->history().ops[0].kind(), history::op_kind::SELECT_OP);
}

TEST_F(FormDrill, ARequestThatFailsToParseIsStillDeleted) {
  loadShop();
  const history::manipulation_history before = form->history();
  std::string filter = "(`units`==1)";
  while (filter.size() < 41000) filter += "||(`units`==1)";
  const std::string path = request("long.veldrun", "", filter, false);
  EXPECT_TRUE(form->drillThruCB(path));
  EXPECT_FALSE(fs::exists(path));
  // Said as a request of the file named, which is gone.
  EXPECT_NE(recorder.all().find("Error: the drill-through request \"" + path +
                                "\" cannot be read, so it is dropped:\n\n" + path + ": line "),
            std::string::npos)
      << recorder.all();
  EXPECT_NE(recorder.all().find("string too long for parser"), std::string::npos) << recorder.all();
  EXPECT_EQ(screen.saveQuestions, 0);
  EXPECT_EQ(form->history(), before);
}

TEST_F(FormDrill, ARequestWhileTheServerWaitsIsRefusedAndDeleted) {
  loadShop();
  const history::manipulation_history before = form->history();
  form->serverWaitShown = [] { return true; };
  const std::string path = request("busy.veldrun", "", "(`units`>1)", true);
  EXPECT_TRUE(form->drillThruCB(path));
  EXPECT_FALSE(fs::exists(path));
  ASSERT_EQ(recorder.errors.size(), 1U);
  EXPECT_NE(recorder.errors[0].find("communicating with the server"), std::string::npos);
  EXPECT_EQ(form->history(), before);
  EXPECT_FALSE(form->originalDataPath());
  // Refused, a file that is no request is still not the form's to delete.
  const std::string plain = work.write("plain.veldrun", session(kFilterUnits));
  EXPECT_FALSE(form->drillThruCB(plain));
  EXPECT_TRUE(fs::exists(plain));
  EXPECT_NE(recorder.errors.back().find("session file"), std::string::npos) << recorder.all();
}

TEST_F(FormDrill, OriginalDataOpensInTheRecordViewer) {
  loadShop();
  const history::manipulation_history before = form->history();
  testing_support::Scratch records;
  const std::string record = records.file("started");
  ::setenv("VELDRUN_VIEWER_RECORD", record.c_str(), 1);
  form->recordViewer = testing_support::program("rowscope");
  // The window's watch, by hand: what to call once the viewer has ended.
  std::vector<std::pair<int, std::function<void()>>> watches;
  form->whenReadable = [&watches](int fd, std::function<void()> ready) {
    watches.emplace_back(fd, std::move(ready));
    return [] {};
  };
  const std::string path = request("show.veldrun", std::string(kFilterUnits) + kRemovePrice,
                                   "(`region`==\\\"east\\\")", true);
  EXPECT_TRUE(form->drillThruCB(path));
  ::unsetenv("VELDRUN_VIEWER_RECORD");
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(screen.saveQuestions, 0);  // a look at the data asks nothing
  ASSERT_TRUE(recorder.errors.empty()) << recorder.all();
  // The filter before the selection is said.
  ASSERT_EQ(recorder.warnings.size(), 1U) << recorder.all();
  EXPECT_NE(recorder.warnings[0].find("original history contained other filters"),
            std::string::npos);
  EXPECT_EQ(form->history(), before);

  ASSERT_TRUE(form->originalDataPath());
  const std::string data = *form->originalDataPath();
  struct stat dir {};
  ASSERT_EQ(::stat(fs::path(data).parent_path().c_str(), &dir), 0);
  EXPECT_EQ(dir.st_mode & 0777, 0700U);
  EXPECT_EQ(dir.st_uid, ::geteuid());
  // The rows of the source that the selection picks, with the removed column still there.
  EXPECT_EQ(slurp(data + ".data"), "east\t3\t0.5\neast\t2\t1.5\n");
  for (int i = 0; i < 400 && !fs::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(slurp(record).substr(0, slurp(record).find("env ")),
            "arg rowscope\narg " + data + ".schema\n");
  // The private directory lasts as long as its viewer, not longer.
  ASSERT_EQ(watches.size(), 1U);
  pollfd ended{watches[0].first, POLLIN, 0};
  ASSERT_EQ(::poll(&ended, 1, 10000), 1) << "the viewer has not ended";
  EXPECT_TRUE(fs::exists(data + ".schema"));
  watches[0].second();
  EXPECT_FALSE(fs::exists(fs::path(data).parent_path()));
}

// The form logged in to a DBMS while its table is a data file: a look at the data of that file
// asks nothing and leaves the form as it was, where it asked to erase the session, cleared the
// form's data source and showed nothing.
TEST_F(FormDrill, OriginalDataOfAFileAsksNothingWhateverDbmsTheFormIsLoggedInTo) {
  loadShop();
  ASSERT_EQ(form->connection().LogInToDBMS({"local", "sqlite"}, "", ""), 1) << recorder.all();
  const history::manipulation_history before = form->history();
  form->recordViewer = work.file("no-such-viewer");  // the run is what is looked at here
  EXPECT_TRUE(form->drillThruCB(request("show.veldrun", "", "(`units`>1)", true)));
  EXPECT_EQ(screen.saveQuestions, 0);
  EXPECT_EQ(form->history(), before);
  EXPECT_TRUE(form->history().source);
  ASSERT_TRUE(form->originalDataPath()) << recorder.all();
  EXPECT_EQ(slurp(*form->originalDataPath() + ".data"), "east\t3\t0.5\neast\t2\t1.5\n");
}

// A look at a table of another DBMS on the form's own server logs the form's connection in to
// that DBMS, so it asks first: cancelled, nothing changes; agreed to, the form's data source goes.
TEST_F(FormDrill, OriginalDataOfAnotherDbmsOnTheFormsServerAsksFirst) {
  struct Case {
    SaveAnswer answer;
    bool cleared;
  };
  for (const Case& c : {Case{SaveAnswer::cancel, false}, Case{SaveAnswer::dontSave, true}}) {
    loadShop();
    ASSERT_EQ(form->connection().LogInToDBMS({"local", "sqlite"}, "", ""), 1) << recorder.all();
    const history::manipulation_history before = form->history();
    form->recordViewer = work.file("no-such-viewer");
    FakeScreen asked;
    asked.panels = screen.panels;
    asked.saveAnswers.push_back(c.answer);
    form->setScreen(&asked);
    const std::string path = work.write(
        "other.veldrun",
        "history {\npreferences { dont_include_nulls, dont_use_binary_files }\n"
        "database_table { server { \"localhost\" \"\" } dbms { \"sqlite\" \"local\" \"someone\" "
        "\"\" } db { \"shop.db\" } table \"sales\" }\ntransformations {\n}\ndatafile client "
        "\"out\"\n} drillThru dataOnly \"(`units`>1)\"\n");
    EXPECT_TRUE(form->drillThruCB(path));
    form->setScreen(&screen);
    EXPECT_EQ(asked.saveQuestions, 1) << recorder.all();
    EXPECT_EQ(static_cast<bool>(form->history().source), !c.cleared) << recorder.all();
    if (!c.cleared) {
      EXPECT_EQ(form->history(), before);
    }
  }
}

// A point of summed values: the run sums again, perhaps in another order, and the last digit of
// the value the viewer was shown need not come back. The rows of that group are found all the
// same, by the values it is grouped by, where the exact test of the sum found none; and a
// choice that finds no group says so and starts no viewer.
TEST_F(FormDrill, OriginalDataOfAnAggregatedPointFindsItsRowsOrSaysThereAreNone) {
  const std::string revenue =
      "  add_col { double \"revenue\" = \"`price` * `units`\" { \"price\", \"units\" } };\n";
  const std::string ops = revenue +
                          "  aggregate { \"region\" key { none } none none none, \"units\" "
                          "remove { none } none none none, \"price\" remove { none } none none "
                          "none, \"revenue\" make_array { sum avg } none none none };\n";
  ASSERT_TRUE(form->LoadHistoryFromFile(work.write("now.veldrun", session(ops)), false))
      << recorder.all();
  const history::manipulation_history before = form->history();
  form->recordViewer = work.file("no-such-viewer");
  // east sums 1.5 and 3.0 to 4.5; the viewer was shown the next double above it.
  EXPECT_TRUE(form->drillThruCB(request(
      "sum.veldrun", ops, "((`sum_revenue`==4.500000000000001)&&(`avg_revenue`==2.25))", true)));
  ASSERT_TRUE(form->originalDataPath()) << recorder.all();
  EXPECT_EQ(slurp(*form->originalDataPath() + ".data"), "east\t3\t0.5\neast\t2\t1.5\n");
  EXPECT_TRUE(recorder.warnings.empty()) << recorder.all();  // the source rows themselves
  const fs::path shownIn = fs::path(*form->originalDataPath()).parent_path();
  EXPECT_EQ(std::distance(fs::directory_iterator(shownIn), fs::directory_iterator()), 2);
  EXPECT_EQ(form->history(), before);

  // Both groups: the two regions' rows.
  EXPECT_TRUE(form->drillThruCB(request("both.veldrun", ops, "(`avg_revenue`>0.0)", true)));
  ASSERT_TRUE(form->originalDataPath()) << recorder.all();
  EXPECT_EQ(slurp(*form->originalDataPath() + ".data"),
            "east\t3\t0.5\nwest\t1\t2.5\neast\t2\t1.5\n");

  recorder.errors.clear();
  const std::optional<std::string> shown = form->originalDataPath();
  EXPECT_TRUE(form->drillThruCB(request("none.veldrun", ops, "(`sum_revenue`==99.0)", true)));
  EXPECT_NE(recorder.all().find("The chosen rows are not in the data that the session makes now"),
            std::string::npos)
      << recorder.all();
  EXPECT_EQ(form->originalDataPath(), shown);  // nothing new is shown
  EXPECT_EQ(form->history(), before);
  EXPECT_EQ(screen.saveQuestions, 0);

  // A filter that cannot pass a step: the note names what our viewers offer.
  recorder.warnings.clear();
  EXPECT_TRUE(form->drillThruCB(request("late.veldrun", revenue, "(`revenue`==1.5)", true)));
  ASSERT_EQ(recorder.warnings.size(), 1U) << recorder.all();
  EXPECT_NE(recorder.warnings[0].find("try \"Drill through\"\nfollowed by \"Edit History...\""),
            std::string::npos)
      << recorder.warnings[0];
}

// The rows of a look at the data arrive in a directory of its own, which goes with its viewer:
// the form's own runs afterwards receive their files where they did before, where they went on
// arriving in that directory and every run failed once it was gone.
TEST_F(FormDrill, AfterOriginalDataTheFormsRunsReceiveTheirFilesWhereTheyDidBefore) {
  const std::string aggregated =
      "  aggregate { \"region\" key { none } none none none, \"units\" make_array { sum } none "
      "none none, \"price\" remove { none } none none none };\n";
  struct Case {
    const char* what;
    std::string ops, filter;
  };
  for (const Case& c : {Case{"a filter", kRemovePrice, "(`units`>1)"},
                        Case{"a point of groups", aggregated, "(`sum_units`==5)"}}) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(form->LoadHistoryFromFile(work.write("now.veldrun", session(c.ops)), false))
        << recorder.all();
    form->recordViewer = work.file("no-such-viewer");
    EXPECT_TRUE(form->drillThruCB(request("show.veldrun", c.ops, c.filter, true)));
    ASSERT_TRUE(form->originalDataPath()) << recorder.all();
    fs::remove_all(fs::path(*form->originalDataPath()).parent_path());  // as its viewer ends

    fs::remove(work.file("after.data"));
    jobs::VdDataDest dest(jobs::dest_kind::CLIENT_FILE_DEST, nullptr, "after");
    std::optional<std::string> status, output;
    recorder.errors.clear();
    EXPECT_EQ(jobs::run_history(form->history(), dest, form->connection(), status, output,
                                std::string("after"), false, false, nullptr),
              1)
        << recorder.all();
    EXPECT_TRUE(recorder.errors.empty()) << recorder.all();
    EXPECT_TRUE(fs::exists(work.file("after.data")));
  }
}

// The original data come in the form the request's session asks for, as a load takes the
// request's preference into the form; a binary run without rows still shows nothing.
TEST_F(FormDrill, OriginalDataComeInTheFormOfTheRequestsSession) {
  loadShop();
  form->recordViewer = work.file("no-such-viewer");
  auto binary = [&](const std::string& name, const std::string& filter, bool dataOnly) {
    std::string text = slurp(request(name, kRemovePrice, filter, dataOnly));
    const std::string off = "dont_use_binary_files";
    text.replace(text.find(off), off.size(), "use_binary_files");
    return work.write(name, text);
  };
  EXPECT_TRUE(form->drillThruCB(binary("show.veldrun", "(`region`==\\\"east\\\")", true)));
  ASSERT_TRUE(form->originalDataPath()) << recorder.all();
  const std::string data = *form->originalDataPath() + ".data";
  EXPECT_TRUE(slurp(data).starts_with("$Veldrun Binary Data")) << slurp(data);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(data.c_str(), "rb"), std::fclose);
  ASSERT_TRUE(file);
  std::uint32_t rows = 0;
  EXPECT_EQ(dvBinaryRowCount(file.get(), rows), 0);
  EXPECT_EQ(rows, 2U);

  recorder.errors.clear();
  EXPECT_TRUE(form->drillThruCB(binary("none.veldrun", "(`units`>99)", true)));
  EXPECT_NE(recorder.all().find("The chosen rows are not in the data that the session makes now"),
            std::string::npos)
      << recorder.all();
  EXPECT_EQ(form->originalDataPath(), std::optional<std::string>(data.substr(0, data.size() - 5)));

  ASSERT_FALSE(form->useBinaryFiles());
  screen.saveAnswers.push_back(SaveAnswer::dontSave);
  EXPECT_TRUE(form->drillThruCB(binary("load.veldrun", "(`units`>1)", false)));
  EXPECT_TRUE(form->useBinaryFiles()) << recorder.all();
}

// Another program in the same server folder stops the form's server, and the form meets the
// loss: a look at the data of the form's server starts it again and runs there, where it ran on
// a server of its own and the form stayed without one.
TEST_F(FormDrill, OriginalDataAfterTheFormsServerWentAwayStartsItAgain) {
  loadShop();
  {
    client::VdConnection other;
    other.questionHook = [](std::string_view) { return true; };  // stop the form's server
    ASSERT_EQ(other.ConnectToServer("localhost", "", ""), 1);
  }
  (void)form->connection().GetServerFileList();
  ASSERT_FALSE(form->connection().stateBits & client::kConnected) << recorder.all();
  form->recordViewer = work.file("no-such-viewer");
  recorder.errors.clear();
  EXPECT_TRUE(form->drillThruCB(request("show.veldrun", "", "(`units`>1)", true)));
  ASSERT_TRUE(form->originalDataPath()) << recorder.all();
  EXPECT_EQ(slurp(*form->originalDataPath() + ".data"), "east\t3\t0.5\neast\t2\t1.5\n");
  EXPECT_TRUE(form->connection().stateBits & client::kConnected);
  EXPECT_EQ(form->connection().host, "localhost");
}

TEST_F(FormDrill, OriginalDataOfARequestThatNamesNoServer) {
  auto unnamed = [&](const std::string& name) {
    std::string text = slurp(request(name, "", "(`units`>1)", true));
    text.erase(text.find(" server { \"localhost\" \"\" }\n"), 28);
    return work.write(name, text);
  };
  form->recordViewer = work.file("no-such-viewer");  // the run is what is looked at here
  // With no server of its own either, the form asks for one; giving up drops the request.
  recorder.declineLogin = true;
  EXPECT_TRUE(form->drillThruCB(unnamed("ask.veldrun")));
  EXPECT_TRUE(recorder.errors.empty()) << recorder.all();
  EXPECT_FALSE(form->originalDataPath());
  // Logged in, the form's own connection serves it without a question.
  loadShop();
  recorder.declineLogin = false;
  EXPECT_TRUE(form->drillThruCB(unnamed("own.veldrun")));
  ASSERT_TRUE(form->originalDataPath()) << recorder.all();
  EXPECT_EQ(slurp(*form->originalDataPath() + ".data"), "east\t3\t0.5\neast\t2\t1.5\n");
  // With no viewer to watch, the directory goes with the form.
  const fs::path directory = fs::path(*form->originalDataPath()).parent_path();
  makeForm();
  EXPECT_FALSE(fs::exists(directory));
}

TEST_F(FormDrill, AFailedStartOfTheRecordViewerIsReported) {
  loadShop();
  // A path that is no program, and a name found nowhere.
  for (const std::string& viewer : {work.file("no-such-viewer"), std::string("no-such-viewer")}) {
    recorder.errors.clear();
    form->recordViewer = viewer;
    const std::string path = request("show.veldrun", "", "(`units`>1)", true);
    EXPECT_TRUE(form->drillThruCB(path));
    ASSERT_EQ(recorder.errors.size(), 1U) << recorder.all();
    EXPECT_EQ(recorder.errors[0].rfind("Error spawning rowscope", 0), 0U) << recorder.errors[0];
    ASSERT_TRUE(form->originalDataPath());
    EXPECT_TRUE(fs::exists(*form->originalDataPath() + ".schema"));  // the data stays
    fs::remove_all(fs::path(*form->originalDataPath()).parent_path());
  }
}

TEST_F(FormDrill, AtStartUpTheRequestLoadsAndNothingIsAutoSaved) {
  const std::string path = request("start.veldrun", kRemovePrice, "(`units`==3)", false);
  form->serveDrillRequest = [this](const std::string& p) { return form->serveDrillFile(p); };
  // A plain session named with -drill is served as nothing and stays.
  const std::string plain = work.write("plain.veldrun", session(kFilterUnits));
  form->init_session_file(std::nullopt, plain);
  EXPECT_TRUE(fs::exists(plain));
  ASSERT_EQ(recorder.errors.size(), 1U) << recorder.all();
  EXPECT_FALSE(form->history().source);
  recorder.errors.clear();
  makeForm();
  form->serveDrillRequest = [this](const std::string& p) { return form->serveDrillFile(p); };
  form->init_session_file(std::nullopt, path);
  ASSERT_TRUE(recorder.errors.empty()) << recorder.all();
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(screen.saveQuestions, 0);
  ASSERT_EQ(form->history().ops.size(), 2U);
  EXPECT_EQ(form->history().ops[0].kind(), history::op_kind::SELECT_OP);
  EXPECT_FALSE(fs::exists(autoSave()));
}

}  // namespace
}  // namespace mainwin_test
