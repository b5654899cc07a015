// Session files from the central form: start-up with and without a session, Save, Save As,
// Open, Reopen and Quit, the auto-saved session, and every way a save, a load or a restore can
// fail without touching the files or the session the form holds.

#include <gtest/gtest.h>

#include <filesystem>

#include "FormFixture.h"
#include "base/Version.h"
#include "session/HistoryParse.h"

namespace {

namespace fs = std::filesystem;

/// The history a session file replays to over `connection`, for comparing sessions.
history::manipulation_history replayedOver(client::VdConnection& connection,
                                           const std::string& path) {
  session::HistoryParse parser;
  parser.setConnection(&connection);
  EXPECT_TRUE(parser.parseFile(path)) << path;
  EXPECT_EQ(parser.executeHistory(nullptr), 1);
  return parser.history;
}
#define replayed(path) replayedOver(form->connection(), path)

using mainwin::SaveAnswer;
using mainwin_test::FormTest;
using testing_support::slurp;

const std::string kTwoSteps =
    " select { \"units >= 2\" { \"units\" } };\n remove_col { \"price\" };\n";

TEST_F(FormTest, ACommandLineSessionLoadsSavesAndReopens) {
  const std::string file = work.write("two.veldrun", session(kTwoSteps, "include_nulls"));
  form->init_session_file(file, std::nullopt);
  ASSERT_TRUE(recorder.errors.empty()) << recorder.all();
  EXPECT_EQ(form->session_name, "two");
  EXPECT_TRUE(form->saved);
  EXPECT_TRUE(form->includeNulls());
  EXPECT_EQ(form->history().ops.size(), 2u);
  EXPECT_EQ(form->historyPosition(), 3);
  EXPECT_EQ(screen.row, (mainwin::HistoryRow{3, 3, "Remove Col", "", false, true}));
  EXPECT_EQ(screen.title, std::string(getVersionString()) + ": two");
  EXPECT_EQ(deck.restored.size(), 1u);
  EXPECT_EQ(deck.reading.client_path, "out");
  // The auto-saved session now holds the same session, its source named by its full path.
  const history::manipulation_history latest = replayed(autoSave()), own = replayed(file);
  EXPECT_EQ(latest.ops, own.ops);
  EXPECT_EQ(latest.current_table, own.current_table);
  EXPECT_NE(slurp(autoSave()).find(work.file("shop.schema")), std::string::npos);

  // Save goes back to the file it came from, without a question.
  form->sessionChanged();
  EXPECT_EQ(screen.title.back(), '*');
  EXPECT_TRUE(form->save_dig());
  EXPECT_TRUE(recorder.questions.empty());
  EXPECT_TRUE(form->saved);
  EXPECT_EQ(replayed(file), form->history());
  EXPECT_NE(slurp(file).find("include_nulls"), std::string::npos);

  // Save As with a name typed without the suffix, in another directory, which becomes the
  // receipt directory.
  testing_support::Scratch other;
  screen.files.push_back(other.file("copy"));
  EXPECT_TRUE(form->save_dig_as());
  EXPECT_EQ(form->session_name, "copy");
  EXPECT_EQ(form->receipt_directory, std::filesystem::canonical(other.path()).string());
  EXPECT_EQ(screen.title, std::string(getVersionString()) + ": copy");
  EXPECT_EQ(replayed(other.file("copy.veldrun")), form->history());

  // Open the first file in a new form, then Reopen it after a change.
  makeForm();
  screen.files.push_back(file);
  EXPECT_TRUE(form->open_dig());
  EXPECT_EQ(form->session_name, "two");
  EXPECT_EQ(form->history(), replayed(file));
  form->ClearOpHistory();
  form->sessionChanged();
  screen.saveAnswers = {SaveAnswer::dontSave};
  EXPECT_TRUE(form->reopen_dig());
  EXPECT_EQ(form->history().ops.size(), 2u);
  EXPECT_TRUE(form->saved);
  EXPECT_TRUE(recorder.errors.empty()) << recorder.all();
}

TEST_F(FormTest, StartingWithNothingWritesTheEmptyAutoSavedSession) {
  form->init_session_file(std::nullopt, std::nullopt);
  EXPECT_EQ(screen.title, std::string(getVersionString()) + ": <untitled>");
  EXPECT_TRUE(std::filesystem::exists(autoSave()));
  session::HistoryParse parser;
  ASSERT_TRUE(parser.parseFile(autoSave()));
  EXPECT_FALSE(parser.source_info);

  // Every change from now on rewrites it.
  client::VdTableInfo info = shop();
  form->change_table(&info);
  EXPECT_NE(slurp(autoSave()).find("shop.schema"), std::string::npos);
}

TEST_F(FormTest, ADrillThroughRequestIsServedInsteadOfASession) {
  home.write(".latest.veldrun", session(kTwoSteps));
  const std::string before = slurp(autoSave());
  // Without the code that serves requests, the start says so and goes on as usual.
  form->init_session_file(std::nullopt, work.write("req", "x"));
  EXPECT_NE(recorder.all().find("ignored"), std::string::npos) << recorder.all();
  EXPECT_EQ(form->history().ops.size(), 2u);

  makeForm();
  std::vector<std::string> served;
  form->serveDrillRequest = [&](const std::string& path) {
    served.push_back(path);
    return true;
  };
  home.write(".latest.veldrun", before);
  form->init_session_file(work.file("two.veldrun"), work.file("req"));
  EXPECT_EQ(served, std::vector<std::string>{work.file("req")});
  EXPECT_FALSE(form->history().source) << "no session is restored";
  EXPECT_FALSE(form->autoSavePathInUse()) << "and none is auto-saved this run";
  EXPECT_EQ(slurp(autoSave()), before);
}

TEST_F(FormTest, TheAutoSavedSessionIsRestoredAtStart) {
  home.write(".latest.veldrun", session(kTwoSteps));
  form->init_session_file(std::nullopt, std::nullopt);
  EXPECT_EQ(form->history().ops.size(), 2u);
  EXPECT_EQ(form->session_name, "shop") << "named after its table";
  EXPECT_TRUE(recorder.errors.empty()) << recorder.all();

  // A session file names its source relative to itself; the auto-saved session names it so
  // that the next start finds it from any directory, and the file stays as it was.
  const std::string file = work.write("two.veldrun", session(kTwoSteps));
  makeForm();
  form->init_session_file(file, std::nullopt);
  form->sessionChanged();
  ASSERT_TRUE(form->save_dig());
  EXPECT_NE(slurp(file).find("\"shop.schema\""), std::string::npos) << slurp(file);
  testing_support::Scratch elsewhere;
  fs::current_path(elsewhere.path());
  makeForm();
  form->init_session_file(std::nullopt, std::nullopt);
  EXPECT_TRUE(recorder.errors.empty()) << recorder.all();
  EXPECT_EQ(form->history().ops.size(), 2u);
}

TEST_F(FormTest, AFailedRestoreKeepsTheAutoSavedSessionUntilAChange) {
  // The data file has gone since the session was saved.
  const std::string kept =
      home.write(".latest.veldrun", session(kTwoSteps, "include_nulls", "gone.schema"));
  const std::string before = slurp(kept);
  form->init_session_file(std::nullopt, std::nullopt);
  EXPECT_FALSE(recorder.errors.empty());
  EXPECT_EQ(slurp(kept), before);
  EXPECT_FALSE(form->includeNulls()) << "preferences come only with a session that loaded";
  EXPECT_FALSE(form->history().source);

  client::VdTableInfo info = shop();
  form->change_table(&info);
  EXPECT_NE(slurp(kept), before);
}

TEST_F(FormTest, WithoutRestoreOnlyThePreferencesAreRead) {
  home.write(".latest.veldrun", session(kTwoSteps, "include_nulls"));
  // The preferences file is read first: it is what turns the restore off.
  form->loadPreferences = [this] { form->restore_on_startup = false; };
  form->init_session_file(std::nullopt, std::nullopt);
  EXPECT_TRUE(form->includeNulls());
  EXPECT_FALSE(form->history().source);
  // The auto-saved session is replaced by the state at start-up, as intended.
  session::HistoryParse parser;
  ASSERT_TRUE(parser.parseFile(autoSave()));
  EXPECT_FALSE(parser.source_info);
  EXPECT_TRUE(parser.include_nulls);
}

TEST_F(FormTest, ACommandLineSessionThatFailsGivesNoNameAndKeepsNoFile) {
  struct Case {
    std::string argument;
    std::string message;
    bool autoSaveThisRun;
  } cases[] = {
      {"two.txt", "must be suffixed with \".veldrun\"", false},
      {work.file("none/x.veldrun"), "could not be opened,\nor had an invalid path", false},
      {work.write("bad.veldrun", session(kTwoSteps, "include_nulls", "gone.schema")),
       "Error parsing", true},
  };
  for (const Case& c : cases) {
    recorder.errors.clear();
    recorder.warnings.clear();
    makeForm();
    form->init_session_file(c.argument, std::nullopt);
    EXPECT_NE(recorder.all().find(c.message), std::string::npos) << recorder.all();
    EXPECT_EQ(form->session_name, std::nullopt) << c.argument;
    EXPECT_EQ(form->autoSavePathInUse().has_value(), c.autoSaveThisRun) << c.argument;
    EXPECT_FALSE(std::filesystem::exists(autoSave())) << c.argument;
  }
  // Save on the failed session asks for a name instead of overwriting bad.veldrun.
  const std::string before = slurp(work.file("bad.veldrun"));
  EXPECT_FALSE(form->save_dig());
  EXPECT_EQ(screen.fileMessages.size(), 1u);
  EXPECT_EQ(slurp(work.file("bad.veldrun")), before);
}

TEST_F(FormTest, AFailedLoadKeepsTheSessionAndItsPreferences) {
  const std::string file = work.write("two.veldrun", session(kTwoSteps));
  screen.files.push_back(file);
  ASSERT_TRUE(form->open_dig());
  const history::manipulation_history held = form->history();

  for (const std::string& text :
       {session(kTwoSteps, "include_nulls", "gone.schema"),
        std::string("Veldrun 2.0\npreferences { include_nulls, use_binary_files }\nnonsense\n")}) {
    work.write("bad.veldrun", text);
    screen.files.push_back(work.file("bad.veldrun"));
    EXPECT_FALSE(form->open_dig());
    EXPECT_EQ(form->history(), held);
    EXPECT_EQ(form->session_name, "two");
    EXPECT_FALSE(form->includeNulls());
    EXPECT_FALSE(form->useBinaryFiles());
    EXPECT_TRUE(form->saved);
  }
}

TEST_F(FormTest, AFailedSaveLeavesTheFileAndTheSavedState) {
  const std::string file = work.write("two.veldrun", session(kTwoSteps));
  form->init_session_file(file, std::nullopt);
  const std::string before = slurp(file);

  // A server-file source cannot be written over a connection that has closed.
  history::manipulation_history lost = form->history();
  lost.source->table_type = client::TableType::serverFile;
  ASSERT_TRUE(form->LoadHistory(std::make_unique<client::VdConnection>(), lost, nullptr));
  recorder.errors.clear();
  form->sessionChanged();
  EXPECT_FALSE(form->save_dig());
  EXPECT_FALSE(form->saved);
  EXPECT_EQ(slurp(file), before);
  EXPECT_EQ(screen.fileMessages.size(), 1u) << "Save As offered after the failure";
  EXPECT_NE(recorder.all().find("Unable to open file: \"" + form->receipt_directory + "/" +
                                *form->session_name + ".veldrun\" for writing"),
            std::string::npos)
      << recorder.all();
  // The auto-saved session failed once, was reported once and is left as it was.
  EXPECT_EQ(slurp(autoSave()).find("serverfile"), std::string::npos);
  const std::size_t reports = recorder.errors.size();
  form->sessionChanged();
  form->sessionChanged();
  EXPECT_EQ(recorder.errors.size(), reports);

  // A directory where the file should be: refused, nothing written.
  std::filesystem::create_directory(work.file("dir.veldrun"));
  screen.files.push_back(work.file("dir.veldrun"));
  EXPECT_FALSE(form->save_dig_as());
  EXPECT_TRUE(std::filesystem::is_directory(work.file("dir.veldrun")));
}

TEST_F(FormTest, SaveAsksBeforeReplacingAFileItNeverReadAndSaveAsDoesNot) {
  client::VdTableInfo info = shop();
  form->change_table(&info);
  form->AddOpToHistory(history::table_op::sample(form->currentTable(), true, 1, -1));
  const std::string other = work.write("shop.veldrun", "someone else's session\n");

  recorder.answers = {false};
  EXPECT_FALSE(form->save_dig());  // no: Save As is posted and cancelled
  EXPECT_EQ(slurp(other), "someone else's session\n");
  EXPECT_EQ(recorder.questions.size(), 1u);
  EXPECT_EQ(screen.fileMessages, std::vector<std::string>{"shop"});

  recorder.answers = {true};
  EXPECT_TRUE(form->save_dig());
  EXPECT_NE(slurp(other).find("sample"), std::string::npos);
  // Now the file is the session's own: the next Save asks nothing.
  form->sessionChanged();
  EXPECT_TRUE(form->save_dig());
  EXPECT_EQ(recorder.questions.size(), 2u);

  // Save As replaces the regular file that the user chose without a question.
  form->sessionChanged();
  screen.files = {other};
  EXPECT_TRUE(form->save_dig_as());
  EXPECT_TRUE(form->saved);
  EXPECT_EQ(recorder.questions.size(), 2u);

  // A failed Open elsewhere has moved the receipt directory there: a file of the session's name
  // in it is another session's, and Save asks before replacing it.
  testing_support::Scratch elsewhere;
  const std::string stranger = elsewhere.write("shop.veldrun", "a session from elsewhere\n");
  elsewhere.write("bad.veldrun", session(kTwoSteps, "dont_include_nulls", "gone.schema"));
  screen.files = {elsewhere.file("bad.veldrun")};
  EXPECT_FALSE(form->open_dig());
  ASSERT_TRUE(fs::equivalent(form->receipt_directory, elsewhere.path()));
  form->sessionChanged();
  recorder.answers = {false};
  EXPECT_FALSE(form->save_dig());  // no: Save As is posted and cancelled
  EXPECT_EQ(slurp(stranger), "a session from elsewhere\n");
  EXPECT_EQ(recorder.questions.size(), 3u);
}

TEST_F(FormTest, QuitAsksOnlyWithUnsavedChangesAndCancelKeepsTheProgram) {
  EXPECT_TRUE(form->do_quit());
  EXPECT_EQ(screen.saveQuestions, 0);

  client::VdTableInfo info = shop();
  form->change_table(&info);
  form->AddOpToHistory(history::table_op::sample(form->currentTable(), true, 1, -1));
  struct Case {
    SaveAnswer answer;
    std::optional<std::string> file;  // for the Save As that an unnamed session posts
    bool quits;
  } cases[] = {
      {SaveAnswer::cancel, std::nullopt, false},
      {SaveAnswer::dontSave, std::nullopt, true},
      {SaveAnswer::save, std::nullopt, false},                // Save As cancelled
      {SaveAnswer::save, work.file("dir.veldrun/x"), false},  // the save fails
      {SaveAnswer::save, work.file("kept"), true},
  };
  form->session_name.reset();
  for (const Case& c : cases) {
    screen.saveAnswers = {c.answer};
    screen.files = {c.file};
    EXPECT_EQ(form->do_quit(), c.quits) << static_cast<int>(c.answer);
    if (!c.quits) {
      EXPECT_FALSE(form->saved);
    }
  }
  EXPECT_TRUE(form->saved);
  EXPECT_TRUE(std::filesystem::exists(work.file("kept.veldrun")));
}

// Reopen reads the session's own file again, in its own folder, also after the working directory
// moved to a folder that holds another session of the same name.
TEST_F(FormTest, ReopenReadsTheSessionsOwnFileWhereverTheWorkingDirectoryWent) {
  const std::string two = work.write("two.veldrun", session(kTwoSteps));
  testing_support::Scratch other;
  other.write("two.veldrun", session(" remove_col { \"price\" };\n", "dont_include_nulls",
                                     work.file("shop.schema")));
  form->init_session_file(two, std::nullopt);
  ASSERT_EQ(form->history().ops.size(), 2u) << recorder.all();
  ASSERT_TRUE(form->set_file_receipt_directory(other.path()));
  EXPECT_TRUE(form->reopen_dig());
  EXPECT_EQ(form->history().ops.size(), 2u);
  EXPECT_EQ(form->history(), replayed(two));
  EXPECT_EQ(form->session_name, "two");
  EXPECT_EQ(form->receipt_directory, fs::canonical(work.path()).string());
  EXPECT_TRUE(recorder.errors.empty()) << recorder.all();

  // Its own file gone, Reopen says so and keeps the session.
  fs::remove(two);
  EXPECT_FALSE(form->reopen_dig());
  EXPECT_EQ(form->history().ops.size(), 2u);
  EXPECT_EQ(recorder.errors.size(), 1u) << recorder.all();
}

TEST_F(FormTest, OpenAndReopenAskBeforeTheyReplaceUnsavedChanges) {
  const std::string two = work.write("two.veldrun", session(kTwoSteps));
  testing_support::Scratch other;
  const std::string one = other.write(
      "one.veldrun",
      session(" remove_col { \"price\" };\n", "dont_include_nulls", work.file("shop.schema")));
  struct Case {
    bool reopen;
    SaveAnswer answer;
    bool loads;
  } cases[] = {
      {false, SaveAnswer::cancel, false}, {false, SaveAnswer::dontSave, true},
      {false, SaveAnswer::save, true},    {true, SaveAnswer::cancel, false},
      {true, SaveAnswer::dontSave, true}, {true, SaveAnswer::save, true},
  };
  for (const Case& c : cases) {
    const std::string trace =
        std::string(c.reopen ? "Reopen, " : "Open, ") + std::to_string(static_cast<int>(c.answer));
    makeForm();
    form->init_session_file(two, std::nullopt);
    ASSERT_EQ(form->history().ops.size(), 2u) << recorder.all();
    // The unsaved change: a third step.
    form->AddOpToHistory(history::table_op::sample(form->currentTable(), true, 1, -1));
    ASSERT_FALSE(form->saved);
    const std::string directory = form->receipt_directory;
    if (!c.reopen) screen.files = {one};
    screen.saveAnswers = {c.answer};
    const int asked = screen.saveQuestions;
    EXPECT_EQ(c.reopen ? form->reopen_dig() : form->open_dig(), c.loads) << trace;
    EXPECT_EQ(screen.saveQuestions, asked + 1) << trace;
    if (!c.loads) {
      EXPECT_EQ(form->history().ops.size(), 3u) << trace;
      EXPECT_FALSE(form->saved) << trace;
      EXPECT_EQ(form->receipt_directory, directory) << trace;
      continue;
    }
    EXPECT_TRUE(form->saved) << trace;
    // Saved: the third step went to the session's own file before it was replaced.
    EXPECT_EQ(slurp(two).find("sample") != std::string::npos, c.answer == SaveAnswer::save)
        << trace;
    EXPECT_EQ(form->history().ops.size(), c.reopen ? (c.answer == SaveAnswer::save ? 3u : 2u) : 1u)
        << trace;
    work.write("two.veldrun", session(kTwoSteps));
  }
  // A chosen file without the suffix whose suffixed name is missing is refused before the
  // question, and the receipt directory stays.
  form->AddOpToHistory(history::table_op::sample(form->currentTable(), true, 1, -1));
  const std::string bare = other.write("bare", session(kTwoSteps));
  const std::string directory = form->receipt_directory;
  screen.files = {bare};
  int asked = screen.saveQuestions;
  EXPECT_FALSE(form->open_dig());
  EXPECT_EQ(screen.saveQuestions, asked);
  EXPECT_EQ(form->receipt_directory, directory);
  ASSERT_FALSE(recorder.errors.empty());
  EXPECT_EQ(recorder.errors.back().rfind("The file specified could not be opened", 0), 0u);
  screen.saveAnswers = {SaveAnswer::dontSave};
  ASSERT_TRUE(form->reopen_dig());

  // With nothing unsaved, nothing is asked.
  asked = screen.saveQuestions;
  EXPECT_TRUE(form->reopen_dig());
  screen.files = {two};
  EXPECT_TRUE(form->open_dig());
  EXPECT_EQ(screen.saveQuestions, asked);
}

TEST_F(FormTest, AssociationItemsAndOptionsSurviveLoadAndSave) {
  const std::string text =
      "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\n"
      "datafile {\n server { \"localhost\" \"\" }\n \"shop.schema\"\n}\n"
      "transformations {\n}\n"
      "assoc\n tx_basket { \"fruit\" mappings { \"region\", \"units\" }\n"
      "  { \"`region`\", \"`units`\" }\n  {{0},{1}} }\n"
      " run_assoc { options_list \"bin_file_name:fruit\", \"output_file_name:rules\",\n"
      "  \"prevelance:5\", \"predictability:30\" }\n"
      " antecedo options { options_list \"rule_file_prefix:rules\" }\n"
      "  mappings { options_list \"\", \"\", \"\", \"\", \"\" }\n";
  const std::string file = work.write("baskets.veldrun", text);
  form->init_session_file(file, std::nullopt);
  ASSERT_TRUE(recorder.errors.empty()) << recorder.all();
  ASSERT_EQ(deck.restored.size(), 1u);
  EXPECT_EQ(deck.restored[0].item_names, (std::vector<std::string>{"region", "units"}));
  EXPECT_EQ(deck.restored[0].tool_options, &form->assoc_options);
  EXPECT_EQ(form->assoc_options.output_file_name, "rules");

  form->sessionChanged();
  ASSERT_TRUE(form->save_dig());
  session::HistoryParse parser;
  ASSERT_TRUE(parser.parseFile(file));
  ASSERT_TRUE(parser.destination);
  EXPECT_EQ(parser.destination->kind, jobs::dest_kind::ASSOC_DEST);
  EXPECT_EQ(parser.destination->item_names, (std::vector<std::string>{"region", "units"}));
  EXPECT_EQ(parser.destination->item_columns, (std::vector<std::string>{"`region`", "`units`"}));
  EXPECT_EQ(parser.destination->item_column_indices,
            (std::vector<std::vector<std::int32_t>>{{0}, {1}}));
}

}  // namespace
