// Window utilities: the picture of a window, the user guide entry and commands that a
// visualisation carries.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/pictora/Formats.h"
#include "platform/qwframe/Menus.h"
#include "widgets/WidgetsFixture.h"
#include "widgets/WindowUtils.h"

namespace {

class WindowUtils : public WidgetWindow {};

// Outcome is read from the return value: 0 when the picture was written, 1 when it was not.
TEST_F(WindowUtils, TheWholeWindowIsSavedAsAnOrvImage) {
  Display* display = XtDisplay(form);
  XColor red{};
  red.red = 0xffff;
  // XAllocColor fills in red.pixel, the value the server uses for this colour in the default
  // colormap; the background resource takes that pixel, not the RGB parts.
  ASSERT_TRUE(XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &red));
  qw::set(form, {{XmNbackground, Pixel{red.pixel}}});
  open(240, 160);
  testing_support::Scratch scratch;
  std::string file = scratch.file("the window's \"picture\" $HOME.orv");  // used as it is
  ASSERT_EQ(vdwDumpWindowToRGB(form, file.c_str(), window.get()), 0);

  base::Result<pictora::ImageFile> saved = pictora::ImageFile::open(file);
  ASSERT_TRUE(saved) << saved.message();
  EXPECT_EQ(saved->format().name, "ORV");
  base::Result<pictora::Image> image = saved->read();
  ASSERT_TRUE(image) << image.message();
  Dimension width = qw::get<Dimension>(form, XmNwidth);
  Dimension height = qw::get<Dimension>(form, XmNheight);
  // The order is width, height, depth, channels: one plane of three colour channels.
  ASSERT_EQ(image->info.size, (pictora::Dims{width, height, 1, 3}));
  // The red reaches the window's last row, which a short capture would miss.
  int fx = width / 2;
  // First, middle and last row at the middle column; for a height of 160 these are rows 0, 80 and
  // 159. The 16-bit red of 0xffff comes back as 255.
  for (int row : {0, height / 2, height - 1}) {
    std::vector<double> rgb;
    for (int c = 0; c < 3; ++c) rgb.push_back(image->get(image->offset(fx, row, 0, c)));
    EXPECT_EQ(rgb, (std::vector<double>{255, 0, 0})) << "row " << row;
  }

  // A file that cannot be written fails and leaves nothing behind.
  std::string missing = scratch.file("no/such/dir/window.orv");
  EXPECT_EQ(vdwDumpWindowToRGB(form, missing.c_str(), window.get()), 1);
  // A null path is refused with the same 1 as an unwritable one.
  EXPECT_EQ(vdwDumpWindowToRGB(form, nullptr, window.get()), 1);
}

TEST_F(WindowUtils, TheUserGuideEntryIsAddedOnceAndStartsTheReaderOnlyWhenBothAreThere) {
  testing_support::Scratch scratch;
  // A stand-in reader that writes down the arguments it was started with, aside and then
  // renamed, so that the record appears whole.
  const std::string started = scratch.file("started");
  // The script writes one line per argument, so a guide path split at its blanks would show up as
  // several lines.
  const std::string reader =
      scratch.write("reader", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + started +
                                  ".part' && mv '" + started + ".part' '" + started + "'\n");
  // Without the execute bit the reader could not be started. The guide is never given one, which
  // is what the third case relies on.
  ASSERT_EQ(chmod(reader.c_str(), 0755), 0);
  // Blanks, a semicolon and $(...) in the name would be split or expanded if the path went through
  // a shell unquoted.
  const std::string guide = scratch.write("a guide; with $(blanks).md", "# Guide\n");
  const std::string noFile = scratch.file("missing");
  struct Case {
    ManualPlace place;
    bool starts;
  } cases[] = {
      {{reader, guide}, true},
      {{noFile, guide}, false},
      {{guide, guide}, false},  // a guide is no program
      {{reader, noFile}, false},
  };
  for (const Case& c : cases) {
    QwWindow main("mainWindow");
    vdwAddManualHelp(&main, c.place);
    Widget view = qw::make(xmFormWidgetClass, "view", main.workArea(),
                           {{XmNwidth, Dimension{200}}, {XmNheight, Dimension{100}}}, false);
    main.addView(view);
    // Registering the help adds no menu yet; it appears only once the window has been shown.
    EXPECT_EQ(main.menu("help"), nullptr);
    main.show();
    ASSERT_TRUE(driver.waitFor([&] { return main.menu("help") != nullptr; }));
    // A second showing must not add the entry again, hence the count of one below.
    main.hide();
    main.show();
    driver.settle();
    QwMenu* help = main.menu("help");
    EXPECT_EQ(help->numItems(), 1);
    ASSERT_TRUE(help->findNamedItem("vdwManualButton"));
    XtCallCallbacks(help->findNamedItem("vdwManualButton")->baseWidget(), XmNactivateCallback,
                    nullptr);
    if (c.starts) {
      EXPECT_TRUE(open_dialogs.empty());
      // Only the first case starts the reader, so the file cannot be left over from an earlier
      // one. Another starting case would have to remove it first.
      ASSERT_TRUE(driver.waitFor([&] { return access(started.c_str(), F_OK) == 0; }));
      EXPECT_EQ(testing_support::slurp(started), guide + "\n");  // one argument, as it stands
    } else {
      ASSERT_EQ(open_dialogs.size(), 1u) << c.place.reader << " " << c.place.guide;
      EXPECT_EQ(qw::getLabel(getTheErrorDialog()->lastPosted(), XmNmessageString),
                "The user guide is not installed on this computer.");
      // Clears the error so that the next case counts its dialogs from zero.
      unpostAllDialogs();
    }
  }
  // The guide and its reader are looked for where the build and the installation put them.
  const ManualPlace place = defaultManualPlace();
  EXPECT_TRUE(place.reader.ends_with("/veldrun_guide"));
  EXPECT_TRUE(place.guide.ends_with("/share/veldrun/user-guide.md"));
}

TEST_F(WindowUtils, ACommandRunsOnlyOnceItsSourceIsTrusted) {
  testing_support::Scratch scratch;
  std::string mark = scratch.file("ran it");
  std::string command = "touch '" + mark + "'";
  std::string question;
  // Set up before the call, because the question is posted and answered while vdwExecuteCommand is
  // still running; its text has to be read before the click takes the dialog down.
  driver.when([&] { return driver.shown("warningDialog*Cancel"); },
              [&] {
                question = qw::getLabel(getTheWarningDialog()->lastPosted(), XmNmessageString);
                driver.click(driver.find("warningDialog*Cancel"));
              });
  // A refusal also returns 0, so only the mark file tells whether the command ran.
  EXPECT_EQ(vdwExecuteCommand(command.c_str(), 7), 0);
  EXPECT_NE(question.find(command), std::string::npos);
  driver.settle();
  EXPECT_NE(access(mark.c_str(), F_OK), 0);  // refused: nothing ran

  // The refusal was not remembered: the same command with the same number asks again, and this
  // time is accepted.
  driver.clickWhenShown("warningDialog*OK");
  EXPECT_EQ(vdwExecuteCommand(command.c_str(), 7), 0);
  ASSERT_TRUE(driver.waitFor([&] { return access(mark.c_str(), F_OK) == 0; }));
  // Removes the first run's mark, so that the wait below can be met only by a second run.
  unlink(mark.c_str());
  EXPECT_EQ(vdwExecuteCommand(command.c_str(), 7), 0);  // trusted now: no question
  EXPECT_TRUE(open_dialogs.empty());
  ASSERT_TRUE(driver.waitFor([&] { return access(mark.c_str(), F_OK) == 0; }));
}

}  // namespace

namespace {

class Quiet : public WidgetWindow {};

TEST_F(Quiet, TheCallbackComesAfterAQuietSpellAndNotOnceRemoved) {
  struct Seen {
    int calls = 0;
    unsigned long id = 0;
  } seen;
  // Captures nothing, so it converts to the plain function pointer a C-style callback needs; its
  // state arrives through the client pointer.
  auto note = [](void* client, unsigned long* id) {
    auto* s = static_cast<Seen*>(client);
    ++s->calls;
    s->id = *id;
  };
  // Taken before the timer is added, so the measured time cannot come out shorter than the timer's
  // own 300 ms.
  auto start = std::chrono::steady_clock::now();
  unsigned long id = vdwAddNoEventTimeOut(theApplication->context(), 300, note, &seen);
  EXPECT_EQ(seen.calls, 0);  // returns at once
  ASSERT_TRUE(driver.waitFor([&] { return seen.calls == 1; }));
  EXPECT_EQ(seen.id, id);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));

  unsigned long second = vdwAddNoEventTimeOut(theApplication->context(), 200, note, &seen);
  vdwRemoveNoEventTimeOut(second);
  // Served past the time it was due: a removed timer never comes, however long the wait.
  driver.waitFor([] { return false; }, std::chrono::milliseconds(500));
  // Still the one call from the first timer: the second was due after 200 ms and the wait lasted
  // 500.
  EXPECT_EQ(seen.calls, 1);
}

TEST_F(Quiet, AnImpersonatingButtonGetsItsLookBack) {
  Widget button = qw::make(xmPushButtonWidgetClass, "heading", form);
  // Read before the change, as the values the button must return to.
  Dimension shadow = qw::get<Dimension>(button, XmNshadowThickness);
  Pixel background = qw::get<Pixel>(button, XmNbackground);
  // Motif allocates both the list and each tag in it, so the strings are copied out first, then
  // each tag and finally the list are freed.
  auto tags = [&] {
    XmStringTag* list = nullptr;
    int n = XmRenderTableGetTags(qw::get<XmRenderTable>(button, XmNrenderTable), &list);
    std::vector<std::string> out(list, list + n);
    for (int i = 0; i < n; ++i) XtFree(list[i]);
    XtFree(reinterpret_cast<char*>(list));
    return out;
  };
  vdwImpersonateLabels(button, true);
  EXPECT_EQ(qw::get<Dimension>(button, XmNshadowThickness), 0);
  EXPECT_FALSE(qw::get<Boolean>(button, XmNtraversalOn));
  EXPECT_EQ(tags(), std::vector<std::string>{"bold"});  // the suite's bold font
  vdwImpersonateLabels(button, false);
  EXPECT_EQ(qw::get<Dimension>(button, XmNshadowThickness), shadow);
  EXPECT_EQ(qw::get<Pixel>(button, XmNbackground), background);
}

}  // namespace
