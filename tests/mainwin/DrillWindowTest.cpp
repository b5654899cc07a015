// Drill-through requests reaching veldrun's window as a viewer sends them, through the request
// property, while the user is in the middle of something: a table-operation dialog open, Edit
// Operation open, a request file that changes under the question.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "SalesWindow.h"
#include "platform/drill/CfDrillServer.h"
#include "platform/drill/DrillSend.h"

// clang-format off
#include <Xm/MessageB.h>
// clang-format on

namespace fs = std::filesystem;

namespace {

constexpr const char* kRemovePrice = "  remove_col { \"price\" };\n";

class DrillWindow : public SalesWindow {
 protected:
  std::unique_ptr<CfDrillServer> server;
  Display* viewer = nullptr;  // a second client, as a viewer is

  void SetUp() override {
    enterSalesWork(true);
    mainwin::FormParts parts = realOperations();
    parts.actions["edit_op_button"] = [](mainwin::TopLevelFormClass& f) {
      f.edit_prev_op_callback();
    };
    ASSERT_NO_FATAL_FAILURE(showWindow(std::move(parts)));
    ASSERT_EQ(form().connection().ConnectToServer("localhost", "", "unused"), 1);
    server = std::make_unique<CfDrillServer>(window->baseWidget());
    server->addCallback(CfDrillServer::drillServerCallback, [this](void* data) {
      (void)form().drillThruCB(static_cast<CfDrillRequest*>(data)->path);
    });
    form().serverWaitShown = [] { return busy_dialogs_exist() != 0; };
    XSync(XtDisplay(window->baseWidget()), False);
    viewer = XOpenDisplay(nullptr);
    ASSERT_NE(viewer, nullptr);
    // The user's session: the sales with the price removed, saved; the title follows it.
    form().title_enabled = true;
    ASSERT_TRUE(
        form().LoadHistoryFromFile(work.write("mine.veldrun", session(kRemovePrice)), false));
    ASSERT_EQ(form().history().ops.size(), 1U);
  }
  void TearDown() override {
    server.reset();
    if (viewer) XCloseDisplay(viewer);
    SalesWindow::TearDown();
  }
  static std::string session(const std::string& ops) {
    return "Veldrun 2.0\npreferences { dont_include_nulls, dont_use_binary_files }\ndatafile {\n "
           "server { \"localhost\" \"\" }\n \"sales.schema\"\n}\ntransformations {\n" +
           ops + "}\ndatafile client \"out\"\n";
  }
  /// A viewer's request over the orders of two units or more, selecting the east.
  std::string request(const std::string& name, bool dataOnly = false) {
    std::string body = session("  select { \"units >= 2\" { \"units\" } };\n");
    body.erase(0, body.find('\n') + 1);
    return work.write(name, "history {\n" + body + "\n} drillThru " +
                                (dataOnly ? "dataOnly " : "") + "\"(`region`==\\\"east\\\")\"\n");
  }
  /// Queues: send `path` as a viewer does once `ready()` holds.
  void sendWhen(std::function<bool()> ready, const std::string& path) {
    driver.when(std::move(ready), [this, path] {
      auto sent = drill::sendRequest(viewer, path, "/nowhere/viewer");
      ASSERT_TRUE(sent) << sent.message();
      EXPECT_EQ(*sent, drill::Delivery::property);
    });
  }
  /// Queues: once the drill-through question is up, run `meanwhile` and answer Don't Save.
  void answerDontSave(std::function<void()> meanwhile = {}) {
    QwDialogManager* question = getTheQuestionDialog();
    driver.when([] { return drill_through_dialog_exist() != 0; },
                [this, question, meanwhile] {
                  if (meanwhile) meanwhile();
                  driver.click(question->applyButton());
                });
  }
  bool loadedTheRequest() {
    const auto& ops = form().history().ops;
    return ops.size() == 2 && ops[0].kind() == history::op_kind::SELECT_OP &&
           ops[1].kind() == history::op_kind::SELECT_OP;
  }
};

// The dialog belongs to the session that goes: it is taken down, and nothing it held reaches
// the new history, which is unsaved.
TEST_F(DrillWindow, ARequestTakesTheOpenDialogsDownBeforeItReplacesTheSession) {
  struct Case {
    const char* what;
    const char* dialog;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"Add Column", "AddColDialog", [this] { form().add_column_callback(); }},
      {"Aggregate", "AggregateDialog", [this] { form().aggregate_callback(); }},
      {"Edit Operation", "RemoveColumnDialog", [this] { form().edit_prev_op_callback(); }},
  };
  for (const Case& c : cases) {
    const std::string path = request(std::string(c.what).substr(0, 3) + ".veldrun");
    const std::string shown = c.dialog;
    sendWhen([this, shown] { return up(shown); }, path);
    answerDontSave();
    // Once the request is through, a dialog still up is a fault: closed here, so that the
    // test goes on.
    bool stillUp = false;
    driver.when([path] { return !fs::exists(path); },
                [this, shown, &stillUp] {
                  stillUp = up(shown);
                  if (stillUp) driver.click(driver.find(shown + "*Cancel"));
                });
    c.open();  // returns once the dialog is down
    driver.finish();
    EXPECT_FALSE(stillUp) << c.what;
    EXPECT_TRUE(open_dialogs.empty()) << c.what;
    EXPECT_TRUE(loadedTheRequest()) << c.what << ": " << form().history().ops.size();
    EXPECT_FALSE(fs::exists(path)) << c.what;
    EXPECT_FALSE(form().saved) << c.what;
    EXPECT_NE(std::string(window->getTitle()).find('*'), std::string::npos) << c.what;
    ASSERT_TRUE(form().LoadHistoryFromFile(work.file("mine.veldrun"), false)) << c.what;
  }
}

// The request's name comes to lead to a FIFO while the question is up: the window neither
// opens it (which would wait for a writer) nor deletes it, and answers the next action at once.
TEST_F(DrillWindow, AFifoSwappedInDuringTheQuestionDoesNotHoldTheWindow) {
  const std::string path = request("swap.veldrun");
  const std::string fifo = work.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> done = false, unblocked = false;
  // A window that waits on the FIFO is let go after twenty seconds, so that the test fails
  // instead of hanging; the steps below take a second or two even on a loaded machine.
  std::thread writer([&] {
    for (int i = 0; i < 400 && !done; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done) return;
    unblocked = true;
    if (int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
  });
  sendWhen([] { return true; }, path);
  answerDontSave([&] { fs::rename(fifo, path); });
  driver.finish();
  EXPECT_TRUE(driver.waitFor([this] { return loadedTheRequest(); }));
  // A second action: the history steps back.
  form().back_history_callback();
  EXPECT_TRUE(driver.waitFor([this] { return form().historyPosition() == 2; },
                             std::chrono::milliseconds(1000)));
  done = true;
  writer.join();
  EXPECT_FALSE(unblocked) << "the window waited on the FIFO";
  EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::fifo);
}

// A file that is no request, sent as a viewer would: the window says which file, where it
// departs from a request and that it is kept, and the session stays.
TEST_F(DrillWindow, AFileThatIsNoRequestIsNamedWithItsLineAndKept) {
  const std::string note = work.write("note.txt", "Viewers send a\ndrillThru request here.\n");
  std::string said;
  sendWhen([] { return true; }, note);
  driver.when([] { return getTheErrorDialog()->showing() > 0; },
              [&] {
                Widget box = getTheErrorDialog()->lastPosted();
                said = qw::getLabel(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL));
                driver.waitFor([] { return false; }, std::chrono::milliseconds(150));
                fs::create_directories(testing_support::helper("screenshots"));
                EXPECT_TRUE(driver.screenshot(
                    XtParent(box), testing_support::helper("screenshots/drill-no-request.png")));
                driver.click(XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON));
              });
  driver.finish();
  EXPECT_NE(said.find("Error: \"" + note +
                      "\" is not a drill-through request, so it is left as "
                      "it is."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(note + ": line 1 (near ^):\n\n    ^Viewers send a"), std::string::npos)
      << said;
  EXPECT_TRUE(fs::exists(note));
  EXPECT_EQ(form().history().ops.size(), 1U);
}

// The rows shown are the viewer's while it runs: their directory goes once it has ended.
TEST_F(DrillWindow, TheOriginalDataGoesWhenItsViewerEnds) {
  form().recordViewer = "/bin/true";  // a viewer that ends at once
  sendWhen([] { return true; }, request("show.veldrun", true));
  // The run says that the rows come after the session's own filter.
  QwDialogManager* warning = getTheWarningDialog();
  driver.when([warning] { return warning->showing() > 0 && qw::isViewable(warning->okButton()); },
              [this, warning] { driver.click(warning->okButton()); });
  driver.finish();
  ASSERT_TRUE(driver.waitFor([this] { return form().originalDataPath().has_value(); }));
  const fs::path directory = fs::path(*form().originalDataPath()).parent_path();
  EXPECT_TRUE(driver.waitFor([&] { return !fs::exists(directory); }));
  EXPECT_TRUE(form().saved) << "a look at the data changes no session";
}

// The form has been logged in to a DBMS before it opened its data file: a look at the data of
// that file asks nothing and leaves the session, its title and its data source as they were,
// where it asked to erase the history and left the window untitled without a data source.
TEST_F(DrillWindow, OriginalDataAfterADbmsLoginAsksNothingAndKeepsTheSession) {
  ASSERT_EQ(form().connection().LogInToDBMS({"local", "sqlite"}, "", ""), 1);
  ASSERT_TRUE(form().LoadHistoryFromFile(work.write("mine.veldrun", session(kRemovePrice)), false));
  const history::manipulation_history before = form().history();
  const std::string title = window->getTitle();
  form().recordViewer = "/bin/true";
  sendWhen([] { return true; }, request("show.veldrun", true));
  // Only the note that the rows come after the session's own filter; no question.
  QwDialogManager* warning = getTheWarningDialog();
  driver.when([warning] { return warning->showing() > 0 && qw::isViewable(warning->okButton()); },
              [this, warning] {
                EXPECT_EQ(drill_through_dialog_exist(), 0);
                driver.click(warning->okButton());
              });
  driver.finish();
  ASSERT_TRUE(driver.waitFor([this] { return form().originalDataPath().has_value(); }));
  EXPECT_EQ(form().history(), before);
  EXPECT_TRUE(form().history().source);
  EXPECT_TRUE(form().saved);
  EXPECT_EQ(window->getTitle(), title);
}

}  // namespace
