// The drill-through exchange: the atom names, the request server on a window of the test's
// own, and a viewer's sending from a second connection, under Xvfb.

#include <X11/Xatom.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/drill/CfDrillServer.h"
#include "platform/drill/DrillAtoms.h"
#include "platform/drill/DrillSend.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"
#include "support/GuiDriver.h"
#include "support/TestSupport.h"

// clang-format off
#include <Xm/Label.h>
// clang-format on

namespace {

using testing_support::GuiDriver;

// Covers the pure text functions, which need no display: building atom names, and writing and
// reading window identifiers.
TEST(DrillNames, HostAndUserInTheAtoms) {
  // Host and user follow the prefix, each set off by an underscore, so servers of different users
  // or hosts on one display do not share an atom.
  EXPECT_EQ(drill::atomName(drill::kServePrefix, "h1", "ann"),
            "_ORV_VELDRUN_DRILLTHRU_SERVE_h1_ann");
  EXPECT_EQ(drill::atomName(drill::kRequestPrefix, "UNKNOWN", "UNKNOWN"),
            "_ORV_VELDRUN_DRILLTHRU_REQUEST_UNKNOWN_UNKNOWN");
  const char* user = std::getenv("USER");
  // Copied at once, because changing the variable may invalidate what getenv returned. Afterwards
  // the pointer only tells whether USER was set; a null one must not reach the string's
  // constructor.
  std::string saved = user ? user : "";
  ::unsetenv("USER");
  // An unset USER still yields a usable name, the same placeholder as in the atom above.
  EXPECT_EQ(drill::userName(), "UNKNOWN");
  ::setenv("USER", "ann", 1);
  EXPECT_EQ(drill::userName(), "ann");
  // An unset variable is unset again rather than left empty, so later tests see the environment as
  // it was.
  if (user)
    ::setenv("USER", saved.c_str(), 1);
  else
    ::unsetenv("USER");
  // The name depends on the machine, so only its presence can be checked.
  EXPECT_FALSE(drill::hostName().empty());

  EXPECT_EQ(drill::windowText(0x2a00013), "0x2a00013");
  // Zero is refused although it is well formed, as X uses it for no window. The prefix is
  // required, at least one digit must follow, and the whole text must be hexadecimal: "0x12g" is
  // not read as 0x12.
  const std::pair<const char*, std::optional<Window>> texts[] = {{"0x2a00013", 0x2a00013},
                                                                 {"0x0", std::nullopt},
                                                                 {"2a00013", std::nullopt},
                                                                 {"0x", std::nullopt},
                                                                 {"0x12g", std::nullopt}};
  for (auto [text, window] : texts) EXPECT_EQ(drill::parseWindowText(text), window) << text;
}

// Plays both sides in one process: the server on the toolkit's connection and the viewer on a
// second one. What the viewer does reaches the server's callback only when the driver serves
// events, hence the settle() and waitFor() calls after each change.
class Server : public ::testing::Test {
 protected:
  // Declared first, so that it is constructed before the window, which needs the display.
  GuiDriver driver;
  QwSimpleWindow window{"drillWindow"};
  std::unique_ptr<CfDrillServer> server;
  // Paths received so far, in order, filled by the callback that SetUp adds.
  std::vector<std::string> requests;
  Display* viewer = nullptr;  // a second client, as a viewer is

  void SetUp() override {
    window.addView(qw::make(xmLabelWidgetClass, "label", window.workArea()));
    window.show();
    // An unrealized widget has no X window yet, and the server is about to be set on one.
    ASSERT_TRUE(driver.waitFor([&] { return XtIsRealized(window.shell()); }));
    server = std::make_unique<CfDrillServer>(window.shell());
    server->addCallback(CfDrillServer::drillServerCallback, [this](void* data) {
      // The path is copied into a string, so the test does not rely on the request once the
      // callback has returned.
      requests.emplace_back(static_cast<CfDrillRequest*>(data)->path);
    });
    // The window and its properties must reach the server before the other client looks.
    XSync(XtDisplay(window.shell()), False);
    // A null name opens the display of the DISPLAY variable.
    viewer = XOpenDisplay(nullptr);
    ASSERT_NE(viewer, nullptr);
  }
  // Also runs when SetUp stopped early, so the viewer may still be null. The server goes before
  // the window member it stands on.
  void TearDown() override {
    server.reset();
    if (viewer) XCloseDisplay(viewer);
  }
  Window own() const { return XtWindow(window.shell()); }
  void put(Atom atom, Atom type, int format, const std::string& bytes) {
    XChangeProperty(viewer, own(), atom, type, format, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(bytes.data()),
                    static_cast<int>(format == 8 ? bytes.size() : bytes.size() / 4));
    // Returns once the X server has carried out the change, so the notification for the window's
    // owner already exists when the caller lets the driver run.
    XSync(viewer, False);
  }
  // Asks for zero length, as only the type is of interest: X reports type None, which is 0, for a
  // property that does not exist. The False argument keeps the query from deleting it.
  bool present(Atom atom) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(viewer, own(), atom, 0, 0, False, AnyPropertyType, &type, &format, &items,
                       &after, &data);
    // Xlib may hand back a buffer even when no data was asked for, and the caller owns it.
    if (data) XFree(data);
    return type != 0;
  }
};

// The window can be found in two ways, through the environment variable and through the owner of
// the serve selection, and both must lead to the same window.
TEST_F(Server, AdvertisesItsWindow) {
  // Server and test share a process, so the variable that the server sets shows up here.
  const char* variable = std::getenv(drill::kWindowVariable);
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable, drill::windowText(own()));
  EXPECT_EQ(drill::findServer(viewer), own());
  EXPECT_EQ(XGetSelectionOwner(viewer, drill::cfDrillThruServeAtom(viewer)), own());
  // A stale identifier in the environment is not trusted; the selection's owner serves.
  ::setenv(drill::kWindowVariable, "0x1", 1);
  // "0x1" reads as a valid identifier but is not this server's window, so the lookup has to fall
  // back on the selection.
  EXPECT_EQ(drill::findServer(viewer), own());
  ::setenv(drill::kWindowVariable, drill::windowText(own()).c_str(), 1);
}

// At veldrun's end the main window goes before the server on it: the server lets go of the
// widget then, serves nothing more and leaves the widget alone when it goes itself.
TEST_F(Server, ItsWindowMayGoFirst) {
  // A window of the test's own, so that it can be destroyed while the fixture's stays for
  // TearDown.
  auto main = std::make_unique<QwSimpleWindow>("mainWindow");
  main->addView(qw::make(xmLabelWidgetClass, "label", main->workArea()));
  main->show();
  ASSERT_TRUE(driver.waitFor([&] { return XtIsRealized(main->shell()); }));
  auto served = std::make_unique<CfDrillServer>(main->shell());
  int calls = 0;
  served->addCallback(CfDrillServer::drillServerCallback, [&calls](void*) { ++calls; });
  // Destroys the widget under a living server, which must notice it by itself.
  main.reset();
  EXPECT_EQ(served->widget(), nullptr);
  // Called directly, since no event can come from a window that is gone. It must return without
  // touching the widget or calling back.
  served->propertyChanged();
  EXPECT_EQ(calls, 0);
  // Nothing is expected after this; the check is that the destructor gets through without the
  // widget.
  served.reset();
}

// Tells refusal from indifference: a bad value of the string type is taken off the window without
// a callback, while one of another type is left where it is.
TEST_F(Server, OnlyAWholePathReachesTheCallback) {
  const Atom request = drill::cfDrillThruRequestAtom(viewer);
  struct Case {
    const char* what;
    Atom type;
    int format;
    std::string bytes;
    bool delivered;
    // Whether the property is still on the window after the server has seen the change.
    bool stays;
  };
  // The limit itself is already too long: kRequestLimit - 1 characters are delivered, and the next
  // case adds one more and is refused.
  const std::string longest(drill::kRequestLimit - 1, 'a');
  const Case cases[] = {
      {"a path", XA_STRING, 8, "/tmp/r.veldrun", true, false},
      {"the longest path", XA_STRING, 8, longest, true, false},
      {"a path at the limit", XA_STRING, 8, longest + "a", false, false},
      {"a path past the limit", XA_STRING, 8, std::string(9000, 'b'), false, false},
      {"a path with a NUL byte", XA_STRING, 8, std::string("/tmp/a\0/b", 9), false, false},
      {"another format", XA_STRING, 32, "abcd", false, false},
      {"another type", XA_INTEGER, 32, "abcd", false, true},
  };
  for (const Case& c : cases) {
    requests.clear();
    put(request, c.type, c.format, c.bytes);
    driver.settle();
    EXPECT_EQ(requests.size(), c.delivered ? 1U : 0U) << c.what;
    // The size check above does not stop the test, so the first element is read only if there is
    // one.
    if (c.delivered && !requests.empty()) {
      EXPECT_EQ(requests[0], c.bytes) << c.what;
    }
    EXPECT_EQ(present(request), c.stays) << c.what;
    // Takes away what a case left behind. Deleting a property also raises a notification, which
    // the settle() below serves before the next case clears the list.
    XDeleteProperty(viewer, own(), request);
    XSync(viewer, False);
    driver.settle();
  }
  // A change of another property of the window calls nothing.
  requests.clear();
  // Xlib takes items of format 32 as longs, whatever their size, hence the type. The window's own
  // identifier is written, so the advertisement keeps its value.
  unsigned long id = own();
  XChangeProperty(viewer, own(), drill::cfDrillThruServeAtom(viewer), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<unsigned char*>(&id), 1);
  XSync(viewer, False);
  driver.settle();
  EXPECT_TRUE(requests.empty());
}

TEST_F(Server, AViewerSendsThroughTheProperty) {
  // The last argument is the viewer's own path, which matters only when a server must be started.
  // One is running here, so the property has to be used.
  auto sent = drill::sendRequest(viewer, "/tmp/x/request.veldrun", "/nowhere/viewer");
  ASSERT_TRUE(sent) << sent.message();
  EXPECT_EQ(*sent, drill::Delivery::property);
  ASSERT_TRUE(driver.waitFor([&] { return !requests.empty(); }));
  EXPECT_EQ(requests, std::vector<std::string>{"/tmp/x/request.veldrun"});
  // The sender keeps the same limit as the server and reports the failure instead of sending.
  auto tooLong = drill::sendRequest(viewer, std::string(drill::kRequestLimit, 'c'), "");
  ASSERT_FALSE(tooLong);
}

TEST(DrillSend, WithNoServerVeldrunIsStartedBesideTheViewer) {
  GuiDriver driver;  // the display
  Display* viewer = XOpenDisplay(nullptr);
  ASSERT_NE(viewer, nullptr);
  ::unsetenv(drill::kWindowVariable);
  // The window of an earlier test's server goes once its destruction is served.
  ASSERT_TRUE(driver.waitFor([&] {
    // A selection loses its owner when the owning window is destroyed, so 0 means that no server
    // is left. Otherwise the request would go to the old one and nothing would be started.
    return XGetSelectionOwner(viewer, drill::cfDrillThruServeAtom(viewer)) == 0;
  })) << "a server of an earlier test is still there";
  testing_support::Scratch dir;
  const std::string record = dir.file("started");
  // The record appears whole: written aside, then renamed.
  const std::string fake =
      dir.write("veldrun", "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > " + record + ".part && mv " +
                               record + ".part " + record + "\n");
  ::chmod(fake.c_str(), 0755);
  // No file named pointfield is made; the path serves to say in which directory to look for
  // veldrun.
  auto sent = drill::sendRequest(viewer, "/tmp/x/request.veldrun", dir.file("pointfield"));
  // Closed before the assertions, so that a failing one does not leave the connection open.
  XCloseDisplay(viewer);
  ASSERT_TRUE(sent) << sent.message();
  EXPECT_EQ(*sent, drill::Delivery::started);
  // The script is a process of its own and may finish after sendRequest returns. The wait ends
  // with the file's appearance or after 400 × 50 ms, which is 20 seconds.
  for (int i = 0; i < 400 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The one beside the viewer ran ($0 of a script is its path), with the request.
  EXPECT_EQ(testing_support::slurp(record), fake + "\n-drill\n/tmp/x/request.veldrun\n");
}

}  // namespace
