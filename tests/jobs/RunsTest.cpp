// Runs of a history through our own server: every destination kind that run_history serves,
// both forms of the job wait, a cancel, a failing job, and sources that a run must not touch.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "base/Messages.h"
#include "config/SchemaParser.h"
#include "fmt/format.h"
#include "jobs/Runs.h"
#include "session/HistoryParse.h"
#include "session/SessionWriter.h"
#include "support/TestSupport.h"
#include "tooloptions/AntecedoOptions.h"
#include "tooloptions/AssocOptions.h"
#include "tooloptions/ClassifyOptions.h"

namespace {

namespace fs = std::filesystem;
using client::VdConnection;
using jobs::dest_kind;
using jobs::VdDataDest;
using testing_support::Scratch;
using testing_support::slurp;

const char* kSchema =
    "Veldrun 2.0\ninput { file \"sales.data\"; int units; double price; string region; };\n";
// The units are 3, 1, 7 and 5. A filter above 2 leaves three rows and one above 4 leaves the last
// two, still in file order.
const char* kRows = "3\t2.5\teast\n1\t1.25\twest\n7\t0.5\teast\n5\t9.875\tnorth\n";
// The text is unusual enough that finding it in a message or file can only mean that it leaked,
// which TearDown looks for.
const char* kPassword = "pw-Quill7";

/// Records everything the runs tell the user, and waits as a test asks: blocking (the batch
/// form), or polled with a cancel after `cancelAt` polls (never when 0).
class ScriptedFrontend : public Frontend {
 public:
  // Polled waits are the default here, so a test of the blocking form has to switch this off, and
  // again after front is reset.
  bool offerWait = true;
  int cancelAt = 0;
  int polls = 0;
  std::vector<std::string> errors, warnings, busyTexts, windowLines, waits;
  int busyDepth = 0;

  void showError(const std::string& t) override { errors.push_back(t); }
  void showWarning(const std::string& t) override { warnings.push_back(t); }
  void showStatus(const std::string&) override {}
  void showStatusNonBlocking(const std::string&) override {}
  bool askYesNo(const std::string&) override { return true; }
  void busy(const std::string& t) override {
    busyTexts.push_back(t);
    ++busyDepth;
  }
  void notBusy() override { --busyDepth; }
  bool askLogin(LoginRequest&) override { return false; }
  void statusToWindow(const std::string& t) override { windowLines.push_back(t); }
  std::unique_ptr<CancellableWait> beginWait(const std::string& text) override {
    if (!offerWait) return nullptr;
    waits.push_back(text);
    struct Wait : CancellableWait {
      ScriptedFrontend* f;
      explicit Wait(ScriptedFrontend* front) : f(front) {}
      // The count goes up first, so the poll numbered cancelAt already answers yes, and so do
      // those after it.
      bool cancelled() override { return ++f->polls >= f->cancelAt && f->cancelAt > 0; }
    };
    return std::make_unique<Wait>(this);
  }
  // The whole text must match, including the blanks at its ends, which differ between messages
  // that otherwise read alike.
  bool busyWith(const std::string& text) const {
    return std::find(busyTexts.begin(), busyTexts.end(), text) != busyTexts.end();
  }
  // This joins the recorded lists for failure output and for the password search. Status messages
  // are not recorded and so do not appear.
  std::string allMessages() const {
    std::string all;
    for (const auto* list : {&errors, &warnings, &busyTexts, &windowLines, &waits})
      for (const std::string& t : *list) all += t + "\n";
    return all;
  }
};

// Names that begin with a dot are passed over, so a test that cares about leftover hidden files
// must look for them itself. Sorting is needed because a directory is read in no fixed order.
std::vector<std::string> filesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (!e.path().filename().string().starts_with(".")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each test gets three directories: home is the server's, receipt takes the results sent to the
// client, and local holds the source files. Members are destroyed in reverse order, so the
// connection goes before the directories it works in.
class Runs : public ::testing::Test {
 public:
  Scratch home, receipt, local;
  VdConnection conn;
  ScriptedFrontend front;
  Frontend* previous = nullptr;
  history::manipulation_history h;

  void SetUp() override {
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    ::setenv("FERRANT_HOME", home.path().c_str(), 1);
    // The frontend and the connection's hooks are in place before the connection is made, so a
    // failure to connect shows in the message of the check below.
    previous = setFrontend(&front);
    conn.errorHook = reportError;
    conn.warningHook = reportWarning;
    conn.setFileReceiptDirectory(receipt.path());
    // A fatal failure here makes gtest skip the test body, so tests can take a working connection
    // for granted.
    ASSERT_EQ(conn.ConnectToServer("localhost", "", kPassword), 1) << front.allMessages();
    local.write("sales.data", kRows);
    useClientSource(local.write("sales.schema", kSchema));
  }
  void TearDown() override {
    // The former frontend returns first, so nothing reported later reaches an object that is about
    // to be destroyed.
    setFrontend(previous);
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
    // No password reaches a message or a file that a run leaves.
    EXPECT_EQ(front.allMessages().find(kPassword), std::string::npos);
    // The walk goes into subdirectories and takes hidden files too, which filesIn would pass over.
    for (const std::string* dir : {&receipt.path(), &home.path(), &local.path()})
      for (const auto& e : fs::recursive_directory_iterator(*dir))
        if (e.is_regular_file()) {
          EXPECT_EQ(slurp(e.path()).find(kPassword), std::string::npos) << e.path();
        }
  }

  // The connection must be up, since the schema is read through it. A failed ASSERT leaves this
  // helper only, and the calling test goes on with the history as it was.
  void useClientSource(const std::string& schema) {
    client::VdTableInfo info = conn.GetClientFileInfo(schema);
    ASSERT_TRUE(info.schema) << front.allMessages();
    (void)h.set_data_source(&info, {}, false);
  }
  // The step carries the names of the columns its expression reads beside the expression itself.
  // The comparison is strict: a limit of 2 drops the row with 1 and would drop one with 2.
  void filterUnitsAbove(int limit) {
    StringList used;
    used.Append("units");
    h.add_op_to_history(
        history::table_op::select(h.current_table, "units > " + std::to_string(limit), used));
  }

  // A result of 1 stands for success and 0 for a refusal, a failure or a cancel. The two texts
  // stay unset where the run has nothing to name.
  struct Outcome {
    int result = 0;
    std::optional<std::string> status, output;
  };
  // The destination is copied so that the writer can be added, but the copy still points at the
  // same tool options. What a run writes into them, such as the classifier name, is therefore
  // visible to the test afterwards.
  Outcome run(const VdDataDest& dest, std::optional<std::string> name = std::nullopt,
              jobs::StatusArea* area = nullptr) {
    Outcome o;
    // The session layer hands every destination its writer, as the session reader does.
    VdDataDest withSession = dest;
    withSession.session_text = session::sessionText;
    o.result =
        jobs::run_history(h, withSession, conn, o.status, o.output, name, false, false, area);
    // Checked after each run, failed ones included: a busy message that is not taken back would
    // leave the program looking busy.
    EXPECT_EQ(front.busyDepth, 0);
    return o;
  }
};

/// The schema file reads back and names its data file plainly; its history section, sent back
/// as a drill-through request, gives the run's source, steps and destination.
void expectProducedSchema(const std::string& path, const std::string& dataFile,
                          const history::manipulation_history& h, dest_kind kind) {
  // The history must hold at least one step and its first must be a filter, because the comparison
  // below reads its expression.
  std::string text = slurp(path);
  config::SchemaParser parser;
  std::string errors;
  ASSERT_TRUE(parser.parseString(text, [&](std::string_view e) { errors += e; })) << errors << text;
  EXPECT_EQ(parser.dataFileName, dataFile);
  ASSERT_TRUE(parser.historyText) << text;
  // The schema parser hands over the section without its leading keyword, so the keyword is put
  // back before the drill-through clause is appended.
  session::HistoryParse drill;
  ASSERT_TRUE(drill.parseString("history" + *parser.historyText + " drillThru \"units > 4\""))
      << *parser.historyText;
  ASSERT_TRUE(drill.source_info);
  EXPECT_EQ(drill.source_info->source_text, h.source->source_text);
  // The drill-through filter is appended as a step of its own, hence one more than the run had.
  ASSERT_EQ(drill.parsed_ops.size(), h.ops.size() + 1);
  EXPECT_EQ(drill.parsed_ops[0].get<history::SelectParams>()->where_expr,
            h.ops[0].get<history::SelectParams>()->where_expr);
  ASSERT_TRUE(drill.destination);
  EXPECT_EQ(drill.destination->kind, kind);
}

TEST_F(Runs, EveryDataDestinationGetsItsFilesAndStatusInBothWaits) {
  filterUnitsAbove(2);
  Scratch elsewhere;
  struct Case {
    dest_kind kind;
    std::optional<std::string> file, name;
    std::string stem, status;
    bool onServer;
  };
  // An extension in the given file name is dropped, whether .data or .schema, and the stem names
  // both results. The text viewer gets no name, so its stem comes from the source, with an ending
  // that keeps it apart from sales.schema and sales.data.
  const Case cases[] = {
      {dest_kind::CLIENT_FILE_DEST,
       elsewhere.file("report.data"),
       {},
       "report",
       "Created files: report.schema and report.data",
       false},
      {dest_kind::SERVER_FILE_DEST,
       "kept.schema",
       {},
       "kept",
       "Created server files: kept.schema and kept.data",
       true},
      {dest_kind::TEXT_VIEWER_DEST,
       {},
       {},
       "sales-out",
       "Created files: sales-out.schema and sales-out.data",
       false},
      {dest_kind::RECORD_VIEWER_DEST,
       {},
       "look",
       "look",
       "Created files: look.schema and look.data",
       false},
  };
  // Both forms of the wait must give the same files and texts. Just the way progress is reported
  // may differ.
  for (bool interactive : {true, false}) {
    front.offerWait = interactive;
    for (const Case& c : cases) {
      SCOPED_TRACE(c.stem + (interactive ? " interactive" : " batch"));
      front.busyTexts.clear();
      front.waits.clear();
      // Results of the case before are cleared away, so that the listings below show this run's
      // files alone.
      fs::remove_all(elsewhere.path());
      fs::create_directory(elsewhere.path());
      for (const std::string& f : filesIn(receipt.path())) fs::remove(receipt.file(f));

      Outcome o = run(VdDataDest(c.kind, nullptr, c.file), c.name);
      ASSERT_EQ(o.result, 1) << front.allMessages();
      EXPECT_EQ(o.status, c.status);
      const bool viewer =
          c.kind == dest_kind::TEXT_VIEWER_DEST || c.kind == dest_kind::RECORD_VIEWER_DEST;
      // A viewer has to be told what to open, so the stem is returned for the two viewer kinds and
      // for no other case here.
      EXPECT_EQ(o.output, viewer ? std::optional(c.stem) : std::nullopt);
      // The client file case writes to another directory, and the connection must still point at
      // the usual one afterwards.
      EXPECT_EQ(conn.receiptDirectory, receipt.path());
      EXPECT_TRUE(front.busyWith(" Writing query and sending it to server "));
      // The window sends with Cancel at hand; the batch form only says that it sends.
      const std::string sending = "Sending client data file to server for processing...";
      EXPECT_EQ(front.busyWith(sending), !interactive);
      EXPECT_EQ(std::find(front.waits.begin(), front.waits.end(), sending) != front.waits.end(),
                interactive);
      EXPECT_EQ(front.busyWith(" Waiting while server processes query... "), !interactive);

      // Results land in the directory of the given file, in the server's own directory or in the
      // receipt directory, depending on the kind.
      const std::string dir = c.kind == dest_kind::CLIENT_FILE_DEST ? elsewhere.path()
                              : c.onServer                          ? home.path()
                                                                    : receipt.path();
      // The job file is gone after success; a server output leaves no client file behind.
      std::vector<std::string> expected{c.stem + ".data", c.stem + ".schema"};
      // The server's directory holds more than this run's files, so each one is looked for by name
      // instead of comparing a listing.
      if (c.onServer) {
        EXPECT_TRUE(filesIn(receipt.path()).empty());
        for (const std::string& f : expected) EXPECT_TRUE(fs::exists(home.file(f))) << f;
        expectProducedSchema(home.file(c.stem + ".schema"), c.stem + ".data", h, c.kind);
        continue;
      }
      EXPECT_EQ(filesIn(dir), expected);
      // Units of 3, 7 and 5 pass the filter above 2, and the rows keep their order and their text.
      EXPECT_EQ(slurp(dir + "/" + c.stem + ".data"),
                "3\t2.5\teast\n7\t0.5\teast\n5\t9.875\tnorth\n");
      expectProducedSchema(dir + "/" + c.stem + ".schema", c.stem + ".data", h, c.kind);
    }
  }
  // The error list is not cleared in the loop, so this covers all the runs of both forms.
  EXPECT_TRUE(front.errors.empty()) << front.allMessages();
}

TEST_F(Runs, RefusedDestinationsSaySoOnlyWhereTheUserCanAct) {
  tooloptions::AntecedoOptions antecedo;
  struct Case {
    VdDataDest dest;
    int result;
    const char* error;  // null: no message
  };
  // The first two kinds give 0 without a word, while the Antecedo options succeed with nothing to
  // make. A missing and an empty file name get the same message. In the last case the job file is
  // the first thing to be opened, under the stem x, so the missing directory shows up there.
  const Case cases[] = {
      {VdDataDest(dest_kind::STATS_DEST, nullptr, std::nullopt), 0, nullptr},
      {VdDataDest(static_cast<dest_kind>(9), nullptr, std::nullopt), 0, nullptr},
      {VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, std::nullopt), 0,
       "Empty output file name specified."},
      {VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, ""), 0,
       "Empty output file name specified."},
      {VdDataDest(dest_kind::TOOL_DEST, &antecedo, std::nullopt), 1, nullptr},
      // A server file is named within the server's directory: a path is refused as it stands.
      {VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, "a/b"), 0,
       "The server file name \"a/b\" cannot be used: a name of a run's files must not be empty "
       "or hold \"/\"."},
      {VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, "../x"), 0,
       "The server file name \"../x\" cannot be used: a name of a run's files must not be empty "
       "or hold \"/\"."},
      {VdDataDest(dest_kind::SERVER_FILE_DEST, nullptr, "/tmp/x"), 0,
       "The server file name \"/tmp/x\" cannot be used: a name of a run's files must not be "
       "empty or hold \"/\"."},
      {VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, "/no/such/dir/x.data"), 0,
       "While writing server query file,\nError opening output file "
       "\"/no/such/dir/x.server-query\"\n     No such file or directory"},
  };
  for (const Case& c : cases) {
    front.errors.clear();
    Outcome o = run(c.dest);
    EXPECT_EQ(o.result, c.result) << static_cast<int>(c.dest.kind);
    // Even the case that succeeds has no status, since it made no files.
    EXPECT_FALSE(o.status);
    EXPECT_EQ(front.errors,
              c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{});
  }
  // None of the refusals may leave a job file or a partial result behind.
  EXPECT_TRUE(filesIn(receipt.path()).empty());
  EXPECT_EQ(conn.receiptDirectory, receipt.path());

  // A viewer name that would reach another directory is refused before any file is made.
  front.errors.clear();
  // Here the name of the run is what holds the path, not the file of the destination.
  EXPECT_EQ(run(VdDataDest(dest_kind::TEXT_VIEWER_DEST, nullptr, std::nullopt), "../x").result, 0);
  EXPECT_EQ(front.errors.size(), 1u);
  EXPECT_TRUE(filesIn(receipt.path()).empty());

  // Without a receipt directory the run does nothing; without a server it says so.
  conn.receiptDirectory.clear();
  EXPECT_EQ(run(VdDataDest(dest_kind::TEXT_VIEWER_DEST, nullptr, std::nullopt)).result, 0);
  conn.receiptDirectory = receipt.path();
  // The run helper is tied to the fixture's connection, so this case calls run_history itself with
  // a connection that was never opened.
  VdConnection offline;
  std::optional<std::string> status, output;
  front.errors.clear();
  EXPECT_EQ(jobs::run_history(h, VdDataDest(dest_kind::TEXT_VIEWER_DEST, nullptr, std::nullopt),
                              offline, status, output, std::nullopt, false, false, nullptr),
            0);
  EXPECT_EQ(front.errors, std::vector<std::string>{
                              "You must have a connection to a server for processing the data."});
}

TEST_F(Runs, ASourceIsNeverOverwrittenByItsOwnRun) {
  // Sources in the receipt directory itself: a schema named like the output, and a schema
  // whose data file is named like the output.
  struct Case {
    const char* schemaFile;
    const char* dataFile;
    const char* destFile;
    const char* stem;
  };
  // In the first case both source files clash with the requested stem. In the second the schema is
  // named differently and the data file alone clashes with out, which still moves the result to
  // out-out.
  const Case cases[] = {
      {"sales.schema", "sales.data", "sales.data", "sales-out"},
      {"cust.schema", "out.data", "out.schema", "out-out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.schemaFile);
    std::string schema = kSchema;
    // The 10 is the length of the name being replaced, so the rest of the schema text stays the
    // same.
    schema.replace(schema.find("sales.data"), 10, c.dataFile);
    const std::string schemaPath = receipt.write(c.schemaFile, schema);
    receipt.write(c.dataFile, kRows);
    // A fresh history keeps the source and filter of the first case out of the second.
    h = {};
    useClientSource(schemaPath);
    filterUnitsAbove(4);
    Outcome o = run(VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, receipt.file(c.destFile)));
    ASSERT_EQ(o.result, 1) << front.allMessages();
    EXPECT_EQ(o.status, fmt::format("Created files: {}.schema and {}.data", c.stem, c.stem));
    // Both source files must be the same to the byte, whichever of them had the clashing name.
    EXPECT_EQ(slurp(schemaPath), schema);
    EXPECT_EQ(slurp(receipt.file(c.dataFile)), kRows);
    EXPECT_EQ(slurp(receipt.file(std::string(c.stem) + ".data")),
              "7\t0.5\teast\n5\t9.875\tnorth\n");
  }
}

TEST_F(Runs, AResultNamedLikeADirectoryIsRefusedAndTheDirectoryStays) {
  // The stem is dir in both rounds, so a directory blocks first the data file and then the schema
  // file of the same run.
  for (const char* taken : {"dir.data", "dir.schema"}) {
    SCOPED_TRACE(taken);
    // The directory left by the first round is not empty, so it takes remove_all to clear it.
    for (const std::string& f : filesIn(receipt.path())) fs::remove_all(receipt.file(f));
    fs::create_directory(receipt.file(taken));
    // The file inside shows whether the directory was replaced or emptied.
    receipt.write(std::string(taken) + "/mine", "kept\n");
    front.errors.clear();
    Outcome o = run(VdDataDest(dest_kind::CLIENT_FILE_DEST, nullptr, receipt.file("dir.data")));
    EXPECT_EQ(o.result, 0);
    ASSERT_EQ(front.errors.size(), 1u) << front.allMessages();
    EXPECT_NE(front.errors[0].find("Is a directory"), std::string::npos) << front.errors[0];
    EXPECT_EQ(slurp(receipt.file(std::string(taken) + "/mine")), "kept\n");
    // A run that works through temporary files must clear them up on failure as well, and filesIn
    // does not list names with a leading dot.
    std::vector<std::string> hidden;
    for (const auto& e : fs::directory_iterator(receipt.path()))
      if (e.path().filename().string().starts_with(".")) hidden.push_back(e.path().filename());
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(hidden.empty()) << hidden.front();
  }
}

TEST_F(Runs, ACancelledWaitKeepsTheJobFileAndTheConnection) {
  // The database file is made in the server's own directory, where the login and the table list
  // below can find it.
  ASSERT_EQ(
      testing_support::runProgram({"/usr/bin/sqlite3", home.file("x.db")}, "CREATE TABLE z(a);\n")
          .status,
      0);
  ASSERT_EQ(conn.LogInToDBMS(conn.GetDBMSList()[0], "analyst", kPassword), 1)
      << front.allMessages();
  // Asking for the tables by database name comes before the queries, so the connection has a
  // database to be restored to after the cancel.
  ASSERT_FALSE(conn.GetDBtableList(std::string("x.db")).empty());
  // Each query starts a new history. A failed ASSERT ends the lambda and not the test.
  auto useQuery = [&](const std::string& sql) {
    client::VdTableInfo info = conn.GetTableForSQLQuery({std::string("x.db"), ""}, sql);
    ASSERT_TRUE(info.schema) << front.allMessages();
    h = {};
    (void)h.set_data_source(&info, {}, false);
  };
  // Rows for far longer than the test waits.
  useQuery(
      "WITH RECURSIVE c(units) AS (SELECT 1 UNION ALL SELECT units + 1 FROM c WHERE units < "
      "1000000000) SELECT units FROM c");
  // The poll count is not reset in this test, so cancelAt must return to 0 before the second run.
  // Left at 2, it would cancel that run at its first poll, the fourth in all.
  front.cancelAt = 2;
  EXPECT_EQ(run(VdDataDest(dest_kind::TEXT_VIEWER_DEST, nullptr, std::nullopt), "long").result, 0);
  EXPECT_EQ(front.polls, 3);  // cancelled at the second poll; events once more while aborting
  // A database source has no client file to send, so there is one wait where a file source has
  // two.
  EXPECT_EQ(front.waits, std::vector<std::string>{"Waiting while server processes query..."});
  EXPECT_TRUE(front.busyWith("Cancelling operation..."));
  // The job file stays after a cancel, and the successful run below removes its own.
  EXPECT_TRUE(fs::exists(receipt.file("long.server-query")));
  // A cancel is the user's choice and is not reported as an error.
  EXPECT_TRUE(front.errors.empty()) << front.allMessages();

  // The restarted server is still logged in to the DBMS and database.
  front.cancelAt = 0;
  useQuery("SELECT 4 AS units UNION ALL SELECT 9");
  Outcome o = run(VdDataDest(dest_kind::TEXT_VIEWER_DEST, nullptr, std::nullopt), "short");
  ASSERT_EQ(o.result, 1) << front.allMessages();
  EXPECT_EQ(slurp(receipt.file("short.data")), "4\n9\n");
  EXPECT_FALSE(fs::exists(receipt.file("short.server-query")));
}

TEST_F(Runs, AFailingJobKeepsItsJobFile) {
  // Only the data file changes. The schema was read in SetUp and declares units as an int, so the
  // x at the start of the second row cannot be read.
  local.write("sales.data", "3\t2.5\teast\nx\t1\twest\n");
  Outcome o = run(VdDataDest(dest_kind::TEXT_VIEWER_DEST, nullptr, std::nullopt), "bad");
  EXPECT_EQ(o.result, 0);
  EXPECT_FALSE(o.status);
  EXPECT_FALSE(o.output);
  ASSERT_EQ(front.errors.size(), 1u);
  // The message must lead the user to the row at fault.
  EXPECT_NE(front.errors[0].find("line 2"), std::string::npos) << front.errors[0];
  EXPECT_TRUE(fs::exists(receipt.file("bad.server-query")));

  // A source file that has gone fails before anything is sent.
  fs::remove(local.file("sales.data"));
  // The message of the first failure is cleared, so the comparison sees that of the second run
  // alone.
  front.errors.clear();
  EXPECT_EQ(run(VdDataDest(dest_kind::TEXT_VIEWER_DEST, nullptr, std::nullopt), "bad").result, 0);
  EXPECT_EQ(front.errors,
            std::vector<std::string>{"The data source .data file could not be opened, or was not a "
                                     "regular file.\n" +
                                     local.file("sales.data") + ": No such file or directory"});
}

/// The classifier panel's text area.
struct RecordingArea : jobs::StatusArea {
  std::string text;
  void append(std::string_view t) override { text += t; }
  // The width is an unusual one on purpose: it reappears as line_width in the options after a run
  // that was given this area.
  int columns() const override { return 72; }
};

class ClassifierRuns : public Runs {
 public:
  tooloptions::ClassifyOptions options;
  // The base SetUp runs first because the schema below is read through its connection. The history
  // is then emptied to replace the sales source.
  void SetUp() override {
    Runs::SetUp();
    // Two classes that the first column separates, with a noisy second column.
    std::string rows;
    // The value of x is the row number, so a single cut between 29 and 30 separates low from high.
    // The second column runs 0, 4, 8, 1 and so on, without following the class.
    for (int i = 0; i < 60; ++i)
      rows += fmt::format("{}\t{}\t{}\n", i, (i * 37) % 11, i < 30 ? "low" : "high");
    local.write("grades.data", rows);
    h = {};
    useClientSource(local.write(
        "grades.schema",
        "Veldrun 2.0\ninput { file \"grades.data\"; int x; int noise; string cls; };\n"));
    // Init comes before the label is set, so that the defaults do not overwrite it.
    options.Init();
    options.label = "cls";
  }
};

TEST_F(ClassifierRuns, AClassifierIsNamedApartFromTheOnesTheHistoryApplies) {
  RecordingArea area;
  // The destination points at the fixture's options, which is why the name and the line width can
  // be read back from them below.
  const VdDataDest dest(dest_kind::TOOL_DEST, &options, std::nullopt);
  Outcome o = run(dest, "t", &area);
  ASSERT_EQ(o.result, 1) << front.allMessages() << area.text;
  // The requested name t gets the ending -dt, and that stem is used for the results, the returned
  // output and the options alike.
  EXPECT_EQ(o.status, "Created classifier visualization: t-dt.arborlook");
  EXPECT_EQ(o.output, "t-dt");
  EXPECT_EQ(options.name, "t-dt");
  EXPECT_EQ(options.line_width, 72);
  // The source is a client file, so sending it is a wait of its own before the wait for the job.
  EXPECT_EQ(front.waits, (std::vector<std::string>{"Sending client data file to server for "
                                                   "processing...",
                                                   "Waiting while server processes query..."}));
  // The job and option files are gone; the dribble file holds what the area showed.
  EXPECT_EQ(filesIn(receipt.path()),
            (std::vector<std::string>{"t-dt.arborlook", "t-dt.arborlook.data", "t-dt.out",
                                      "t-dt.schema"}));
  EXPECT_NE(area.text.find("Estimated error"), std::string::npos) << area.text;
  // The file starts with a version line that the area does not show, and the rest is the same
  // text.
  EXPECT_EQ(slurp(receipt.file("t-dt.out")), "Veldrun 2.0\n" + area.text);

  // Once the history applies t-dt.class, the next classifier of that run is t-dt2.
  h.add_op_to_history(
      history::table_op::applyClassifier(h.current_table, "p_high", "t-dt.class", "high"));
  // The blocking form runs without a text area, so this also covers a run that has nowhere to show
  // its progress.
  front.offerWait = false;
  o = run(dest, "t");
  ASSERT_EQ(o.result, 1) << front.allMessages();
  EXPECT_EQ(o.output, "t-dt2");
  EXPECT_EQ(o.status, "Created classifier visualization: t-dt2.arborlook");
  EXPECT_TRUE(front.busyWith(" Waiting while server processes query... "));
  EXPECT_TRUE(fs::exists(receipt.file("t-dt2.arborlook")));
}

TEST_F(ClassifierRuns, EachModeReplacesOnlyItsOwnResults) {
  const VdDataDest dest(dest_kind::TOOL_DEST, &options, std::nullopt);
  ASSERT_EQ(run(dest, "t").result, 1) << front.allMessages();
  // The first run's text is kept to show later that the learning curve left it alone.
  const std::string dribble = slurp(receipt.file("t-dt.out"));

  // A learning curve under the same name removes and makes only its own two files.
  options.mode = 3;
  // The estimator goes with the mode and is set back to 1 before the test mode further down.
  options.accuracy_estimator = 3;
  Outcome o = run(dest, "t");
  ASSERT_EQ(o.result, 1) << front.allMessages();
  EXPECT_FALSE(o.status);
  EXPECT_EQ(options.learn_curve_pointfield_name, "t-dt-lc.pointfield");
  // Four files are from the first run and two from the curve. The sort order mixes them, as -lc
  // comes before the dot.
  EXPECT_EQ(
      filesIn(receipt.path()),
      (std::vector<std::string>{"t-dt-lc.pointfield", "t-dt-lc.pointfield.data", "t-dt.arborlook",
                                "t-dt.arborlook.data", "t-dt.out", "t-dt.schema"}));
  EXPECT_EQ(slurp(receipt.file("t-dt.out")), dribble);

  // A test keeps the caller's classifier name, and its result list begins with the separator
  // of the confusion matrix; the failed job stays for a look.
  options.mode = 7;
  options.accuracy_estimator = 1;
  // No run here makes a classifier of this name, so the job fails and its job file can be read
  // below.
  options.name = "missing";
  options.disp_confusion_mat = 1;
  // With the visualisation off and the confusion matrix on, the list has no first entry in front
  // of the matrix files.
  options.test_show_viz = 0;
  EXPECT_EQ(run(dest, "t").result, 0);
  EXPECT_EQ(options.name, "missing");
  const std::string job = slurp(receipt.file("t-dt.server-query"));
  EXPECT_NE(job.find("\tclassifier_file = \"missing\",\n"), std::string::npos) << job;
  EXPECT_NE(job.find("\toutput_files = {, \"t-dt.conf_matrix.pointfield\", "
                     "\"t-dt.conf_matrix.pointfield.data\"}\n\n"),
            std::string::npos)
      << job;
}

TEST_F(ClassifierRuns, ImportanceRunsAndTheirFailures) {
  options.mode = 5;
  // In this mode the result takes its name from the options and not from the stem, as the status
  // below shows.
  options.output_file = "t.fss";
  const VdDataDest dest(dest_kind::TOOL_DEST, &options, std::nullopt);
  Outcome o = run(dest, "t");
  ASSERT_EQ(o.result, 1) << front.allMessages();
  EXPECT_EQ(o.status, "Created feature selection file: t.fss");
  // The content is kept to be compared after the failing run, which asks for the same result name.
  const std::string fss = slurp(receipt.file("t.fss"));
  EXPECT_NE(fss.find("x:"), std::string::npos);

  // A label the table lacks fails in the utility; the job and option files stay for a look,
  // and the earlier results of the same name are as they were, nothing left beside them.
  const std::vector<std::string> earlier = filesIn(receipt.path());
  options.label = "missing";
  o = run(dest, "t");
  EXPECT_EQ(o.result, 0);
  EXPECT_FALSE(o.status);
  ASSERT_FALSE(front.errors.empty());
  EXPECT_EQ(slurp(receipt.file("t.fss")), fss);
  // This name begins with a dot and is therefore checked by itself, since the listing below would
  // not show it.
  EXPECT_FALSE(fs::exists(receipt.file(".t.fss.earlier")));
  std::vector<std::string> after = earlier;
  // The two working files of the failed run are all that may be new. Sorting afterwards restores
  // the order that filesIn gives.
  after.insert(after.end(), {"t-dt.classify-opt", "t-dt.server-query"});
  std::sort(after.begin(), after.end());
  EXPECT_EQ(filesIn(receipt.path()), after);

  // A result name that leaves the receipt directory is refused before anything is written.
  options.label = "cls";
  options.output_file = "../t.fss";
  front.errors.clear();
  // The stem v is new to this test, so a job file of that name could only come from this run.
  EXPECT_EQ(run(dest, "v").result, 0);
  EXPECT_EQ(front.errors.size(), 1u);
  EXPECT_FALSE(fs::exists(receipt.file("v-dt.server-query")));
}

TEST_F(ClassifierRuns, ALossMatrixIsSentAheadOrDroppedAfterItsMessage) {
  Scratch cwd;
  // The working directory belongs to the whole process, so it is saved here and has to be put back
  // before the test ends.
  const fs::path before = fs::current_path();
  fs::current_path(cwd.path());  // where the loss matrix is written
  options.use_loss_matrix = 1;
  options.loss_labels = {"low", "high"};
  const VdDataDest dest(dest_kind::TOOL_DEST, &options, std::nullopt);
  struct Case {
    std::vector<std::vector<double>> rows;
    bool kept;
  };
  // The first matrix is accepted. The second, a single row of two numbers, is turned down with a
  // message, yet the classifier is still made without it.
  const Case cases[] = {{{{1, 0, 5}, {1, 1, 0}}, true}, {{{1, 0}}, false}};
  for (const Case& c : cases) {
    front.errors.clear();
    // A run that drops the matrix also clears this flag in the shared options, so each case sets
    // it again.
    options.use_loss_matrix = 1;
    options.loss_rows = c.rows;
    Outcome o = run(dest, "t");
    EXPECT_EQ(o.result, 1) << front.allMessages();
    EXPECT_EQ(options.use_loss_matrix, c.kept ? 1 : 0);
    EXPECT_EQ(front.errors.size(), c.kept ? 0u : 1u) << front.allMessages();
    // The file is gone from the working directory in both cases, after it was used as well as when
    // it was refused.
    EXPECT_FALSE(fs::exists(cwd.file("t-dt.loss-matrix.out")));
  }
  // The checks in the loop do not end the test when they fail, so this line is still reached, and
  // it comes before the scratch directory is destroyed.
  fs::current_path(before);
}

class AssocRuns : public Runs {
 public:
  tooloptions::AssocOptions assoc;
  tooloptions::AntecedoOptions antecedo;
  VdDataDest dest;
  Scratch cwd;
  std::string before;
  void SetUp() override {
    Runs::SetUp();
    before = fs::current_path();
    // The working directory moves to an empty scratch directory, so a file written to a relative
    // path would show up there.
    fs::current_path(cwd.path());  // where no job file may go
    // The defaults are loaded first and the two file names set after them.
    assoc.Init();
    assoc.bin_file_name = "basket";
    assoc.output_file_name = "rules";
    antecedo.Init();
    dest = VdDataDest(dest_kind::ASSOC_DEST, &assoc, std::nullopt);
    // The visualiser stage has options of its own, which travel beside the association options in
    // the same destination.
    dest.antecedo_options = &antecedo;
    dest.item_names = {"region"};
    dest.item_columns = {jobs::itemColumnList({"region"})};
  }
  void TearDown() override {
    // The working directory is put back before the scratch directory goes, which happens when the
    // fixture is destroyed.
    fs::current_path(before);
    Runs::TearDown();
  }
};

TEST_F(AssocRuns, TheFourStagesLeaveRulesSchemaAndVisualiserFile) {
  Outcome o = run(dest);
  ASSERT_EQ(o.result, 1) << front.allMessages();
  EXPECT_FALSE(o.status);
  const std::string rules = receipt.file("rules.rules");
  // One line per finished product, in the order of the stages: transaction file, rule file,
  // visualiser file.
  EXPECT_EQ(front.windowLines,
            (std::vector<std::string>{
                "Binary file \"basket\" created.\n\n",
                "Rule file \"" + rules + "\" received from server.\n\n",
                "Antecedo file \"" + receipt.file("rules.antecedo") + "\" created.\n\n"}));
  // Sending, conversion and rule finding each have a wait. The visualiser file is the last stage
  // and adds none.
  EXPECT_EQ(front.waits, (std::vector<std::string>{"Sending client data file to server for "
                                                   "processing...",
                                                   "Waiting while server creates binary file...",
                                                   "Waiting while server finds association "
                                                   "rules..."}));
  // The transaction file stays on the server, where a later run can start from it.
  EXPECT_TRUE(fs::exists(home.file("basket.bin")));
  EXPECT_TRUE(fs::exists(rules));
  EXPECT_EQ(slurp(receipt.file("rules.antecedo-schema")),
            "Veldrun 2.0\n#\n# description file for rules.rules\n# automatically generated\n#\n\n"
            "input {\n     file \"rules.rules\";\n\n}\n\n");
  EXPECT_TRUE(slurp(receipt.file("rules.antecedo")).starts_with("Veldrun 2.0\n"));
  // The mappings were left empty, and the run filled in its defaults and stored them in the
  // caller's options.
  EXPECT_EQ(antecedo.mappings[0], "predictability");
  EXPECT_EQ(antecedo.mappings[1], "expected");
  EXPECT_EQ(antecedo.mappings[2], "prevalence");
  // The rule job took the conversion job's place, in the receipt directory as every run's.
  EXPECT_TRUE(fs::is_empty(cwd.path()));
  const std::string job = slurp(receipt.file("basket.server-query"));
  EXPECT_NE(job.find("    sort_order = \"4 RHS Pred Prev LHS \";\n"), std::string::npos) << job;
  EXPECT_NE(job.find("    prevalence = 1;\n    predictability = 50;\n"), std::string::npos);

  // An existing transaction file starts at the rule job, in the blocking form too.
  front = {};
  // Resetting front also turns polled waits back on, so the blocking form is chosen after it. The
  // object keeps its address and so remains the installed frontend.
  front.offerWait = false;
  dest.use_bin_file = 1;
  dest.bin_file = "basket";
  // This stops the run after the rule file, without the visualiser stage.
  dest.rules_only = 1;
  // The items describe how rows become transactions, and with an existing transaction file they
  // are not needed.
  dest.item_names.clear();
  dest.item_columns.clear();
  // The file of the first run is removed, so its absence at the end shows that this run did not
  // make one.
  fs::remove(receipt.file("rules.antecedo"));
  ASSERT_EQ(run(dest).result, 1) << front.allMessages();
  EXPECT_EQ(front.windowLines,
            std::vector<std::string>{"Rule file \"" + rules + "\" received from server.\n\n"});
  EXPECT_TRUE(front.busyWith(" Waiting for server to create rules file... "));
  EXPECT_FALSE(fs::exists(receipt.file("rules.antecedo")));
}

TEST_F(AssocRuns, RefusalsNameTheirReason) {
  struct Case {
    const char* what;
    // Each change works on the fixture passed to it, so one table can vary the destination, the
    // options and the history.
    std::function<void(AssocRuns&)> change;
    int result;
    const char* message;  // the first error, or the warning of a success
  };
  // The first case is a success that warns, because a rule file that already exists leaves nothing
  // to produce. In the bar height case one of the five mappings is given, and the run then does
  // not supply the missing ones, as it does when all five are empty.
  const Case cases[] = {
      {"existing rule file", [](AssocRuns& t) { t.dest.use_rule_file = 1; }, 1,
       "History specified Antecedo client file as destination, no files were produced."},
      {"no binary name", [](AssocRuns& t) { t.assoc.bin_file_name.clear(); }, 0,
       "You must specify a name for the binary file to be created"},
      {"existing binary named empty",
       [](AssocRuns& t) {
         t.dest.use_bin_file = 1;
         t.dest.bin_file = "";
       },
       0, "Assoc Bin File not specified."},
      {"empty table", [](AssocRuns& t) { t.h.current_table.columns.clear(); }, 0,
       "Empty table specified for conversion to Assoc binary format"},
      {"bar height unmapped", [](AssocRuns& t) { t.antecedo.mappings[1] = "expected"; }, 0,
       "There is no mapping specified for bar height.  Please specify a mapping for bar height"},
      {"rule name leaving the directory",
       [](AssocRuns& t) { t.assoc.output_file_name = "../rules"; }, 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    front = {};
    // The options are reset directly, because the saved destination holds pointers to them and not
    // their values.
    assoc.Init();
    assoc.bin_file_name = "basket";
    assoc.output_file_name = "rules";
    // A run fills these in and one case sets one of them, so they are emptied again for each case.
    antecedo.mappings.assign(5, std::nullopt);
    // Destination and history are copied before the change and restored after the checks, so no
    // case inherits the change of another.
    VdDataDest saved = dest;
    history::manipulation_history kept = h;
    c.change(*this);
    EXPECT_EQ(run(dest).result, c.result);
    // A success has its text among the warnings and a refusal among the errors, so the right list
    // is picked by the expected result.
    const std::vector<std::string>& said = c.result ? front.warnings : front.errors;
    ASSERT_EQ(said.size(), 1u) << front.allMessages();
    // A case without a message just has to report exactly one error, whatever its words.
    if (c.message) {
      EXPECT_EQ(said[0], c.message);
    }
    dest = saved;
    h = kept;
  }
  // The refused rule name reached nothing outside the receipt directory; a failed visualiser
  // stage keeps the rule file and its schema.
  EXPECT_FALSE(fs::exists(fs::path(receipt.path()).parent_path() / "rules.rules"));
  // These come from the bar height case, which fails after the rules have been found. The cases
  // before it stop without making a rule file.
  EXPECT_TRUE(fs::exists(receipt.file("rules.rules")));
  EXPECT_TRUE(fs::exists(receipt.file("rules.antecedo-schema")));

  // A visualiser file that cannot be opened ends its message with the system's own text.
  front = {};
  // Reloading the defaults also undoes the rule name that the last case pointed outside the
  // directory.
  assoc.Init();
  assoc.bin_file_name = "basket";
  assoc.output_file_name = "rules";
  antecedo.mappings.assign(5, std::nullopt);
  // A directory under the visualiser file's name makes opening it fail. The name is free, since
  // none of the cases above got as far as writing that file.
  fs::create_directory(receipt.file("rules.antecedo"));
  EXPECT_EQ(run(dest).result, 0);
  ASSERT_EQ(front.errors.size(), 1u) << front.allMessages();
  // The message says what was being done, which file it was and then the system's reason.
  EXPECT_EQ(front.errors[0], "While opening .antecedo file,\nError opening output file \"" +
                                 receipt.file("rules.antecedo") + "\"\n     Is a directory");
}

}  // namespace
