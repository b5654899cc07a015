// The viewer's windows under Xvfb: open through the menus and the file dialog, zoom, rotate,
// sharpen, undo, redo, step frames, compare two pictures, save and read the saved pixels back.

// clang-format off
#include "base/UniqueFd.h"
#include "platform/host/Process.h"
#include "imagetools/LumenFixture.h"  // before X
#include "imagetools/dossier/DossierWindow.h"
#include "imagetools/lumen/AttributesDialog.h"
// clang-format on

#include <Xm/Text.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"

namespace {

using namespace lumen_tests;
using lumen::ParamHorizZoom;
using lumen::ParamVertZoom;

TEST_F(LumenWindows, OpenProcessUndoStepFramesAndSave) {
  std::string path = writeFrames(scratch.file("ramp.orv"));
  LumenWindow& window = LumenWindow::create({});
  // A window appears some time after the request, so the steps here wait for a state they can see
  // before they read sizes or send input.
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(window.viewer()); }));
  EXPECT_EQ(window.getTitle(), "Lumen");
  // Empty, the viewer keeps its own size rather than shrinking to nothing.
  EXPECT_EQ(qw::get<Dimension>(window.viewer(), XmNwidth), 281);
  EXPECT_EQ(qw::get<Dimension>(window.viewer(), XmNheight), 270);

  // Open fills the empty window.
  getTheFileSelectionDialog()->setSelection(path);
  // The answer to a dialog is set up before the menu pick that brings the dialog up. finish() then
  // comes before the checks on the result.
  driver.clickWhenShown("fileSelectionDialog*OK");
  pick(driver, window, "filePane", "openButton");
  driver.finish();
  ASSERT_EQ(window.images(), 1);
  EXPECT_EQ(window.getTitle(), "Lumen: ramp.orv");
  lumen::ImageView& view = window.view(0);
  ASSERT_TRUE(driver.waitFor([&] { return painted(window); }));

  pick(driver, window, "optionPane", "processButton");
  ASSERT_TRUE(driver.waitFor([&] { return window.processWindow(0) != nullptr; }));
  lumen::ControlWindow* process = window.processWindow(0);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(process->widget("sharpnessValue")); }));
  lumen::ControlPanel& panel = view.panel();
  auto edit = [&] { return process->menu("enhanceEditPane"); };
  auto operators = [&] { return process->menu("enhanceOperatorPane"); };

  // Zoom: the coupled factors move together, and only the visible part is computed.
  pick(driver, edit(), "geomButton");
  // The page with the zoom fields has to be on the screen before text can be typed into it.
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(process->widget("horizZoomValue")); }));
  shoot(driver, process->shell(), "lumen-process-geom.png");
  enter(driver, process->widget("horizZoomValue"), "8");
  // Both conditions are needed. The chain takes the new zoom over when a paint starts, so painted
  // alone could still refer to the picture before the change, and the zoom alone to a paint still
  // under way.
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && panel.rotZoom().zoomX == 8; }))
      << textOf(process->widget("horizZoomValue")) << " " << panel.value(ParamHorizZoom) << " "
      << panel.rotZoom().zoomX << " " << painted(window);
  EXPECT_EQ(panel.value(ParamVertZoom), 8);
  EXPECT_EQ(textOf(process->widget("vertZoomValue")), "8");
  // At zoom 8 the picture is far larger than its view, and the area to compute follows the
  // widget's width instead of the full 8 * kW.
  EXPECT_EQ(view.visibleArea().w, qw::get<Dimension>(view.widget(), XmNwidth));
  EXPECT_LT(view.visibleArea().w, 8 * kW);
  EXPECT_EQ(window.getTitle(), "Lumen: ramp.orv*");

  // Rotate one notch, then sharpen.
  driver.click(process->widget("rotationUpArrow"));
  // 11.25 is exact in binary, so the angle can be compared with ==.
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && panel.rotZoom().angle == 11.25; }));
  pick(driver, edit(), "enhanceButton");
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(process->widget("sharpnessValue")); }));
  enter(driver, process->widget("sharpnessValue"), "1");
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && panel.convolutionEnabled(); }));
  shoot(driver, process->shell(), "lumen-process.png");
  shoot(driver, window.shell(), "lumen-main.png");
  EXPECT_FALSE(XtIsSensitive(process->widget("saturationFrame")));  // a grey picture
  EXPECT_TRUE(XtIsSensitive(process->widget("brightnessFrame")));

  // Undo takes the sharpening back, redo brings it again; the widgets follow.
  pick(driver, edit(), "undoButton");
  // Waits for the chain and not for the text field, so the undo is known to have reached the
  // picture before the widget is read.
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && !panel.convolutionEnabled(); }));
  EXPECT_EQ(textOf(process->widget("sharpnessValue")), "0");
  pick(driver, edit(), "redoButton");
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && panel.convolutionEnabled(); }));
  EXPECT_EQ(textOf(process->widget("sharpnessValue")), "1");

  // Frames: the arrow shows the next frame, on the screen too.
  pick(driver, edit(), "resetButton");
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && panel.rotZoom().zoomX == 1; }));
  pick(driver, window, "optionPane", "selectorButton");
  ASSERT_TRUE(driver.waitFor([&] { return window.frameWindow(0) != nullptr; }));
  lumen::FrameControlsWindow* frames = window.frameWindow(0);
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(frames->form()["frameRightArrow"]); }));
  EXPECT_FALSE(XtIsSensitive(frames->form()["subImageFrame"]));
  auto before = driver.capture(view.widget());
  driver.click(frames->form()["frameRightArrow"]);
  // Frames count from 0, so 1 is the second one.
  ASSERT_TRUE(driver.waitFor([&] { return view.frame() == 1 && painted(window); }));
  driver.settle();
  auto after = driver.capture(view.widget());
  ASSERT_TRUE(before.ok() && after.ok());
  // Compares what is on the screen. A frame number that moved on without a repaint would pass the
  // wait above and fail here.
  EXPECT_NE(before->rgb, after->rgb);
  shoot(driver, frames->shell(), "lumen-frames.png");

  // Save: zoom 2 and negate, confirmed; the file holds every frame processed.
  pick(driver, edit(), "geomButton");
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(process->widget("horizZoomValue")); }));
  enter(driver, process->widget("horizZoomValue"), "2");
  pick(driver, operators(), "negateButton");
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && panel.invertEnabled(); }));
  // The save asks about the area first, so the click on OK must be waiting when the button is
  // picked.
  driver.clickWhenShown("areaDialog*OK");
  pick(driver, window, "filePane", "saveButton");
  driver.finish();
  // The mark goes once the file is written, although the zoom and the negation are still set in
  // the panel.
  EXPECT_EQ(window.getTitle(), "Lumen: ramp.orv");
  auto saved = pictora::ImageFile::open(path);
  ASSERT_TRUE(saved.ok()) << saved.message();
  auto image = saved->read();
  ASSERT_TRUE(image.ok());
  // All frames are in the file at double size, not just the one that was on view.
  ASSERT_EQ(image->info.size, (pictora::Dims{2 * kW, 2 * kH, kFrames, 1}));
  // Counts wrong samples so that a bad save gives one failure with a number instead of thousands.
  // The division by 2 undoes the zoom: result columns 6 and 7 both come from source column 3.
  int wrong = 0;
  for (int z = 0; z < kFrames; ++z)
    for (int y = 0; y < 2 * kH; ++y)
      for (int x = 0; x < 2 * kW; ++x)
        wrong += image->get(image->offset(x, y, z, 0)) != 255 - sample(x / 2, y / 2, z);
  EXPECT_EQ(wrong, 0);
}

TEST_F(LumenWindows, AFailedSaveKeepsTheMarkAndTheWindow) {
  // The picture gets a directory of its own, so that removing it later leaves the save no place to
  // write while the open window stays as it was.
  std::filesystem::create_directories(scratch.file("gone"));
  std::string path = writeFrames(scratch.file("gone/ramp.orv"));
  auto opened = lumen::openImageFile(path);
  ASSERT_TRUE(opened.ok());
  std::vector<lumen::OpenedImage> one;
  one.push_back(std::move(opened.value()));
  LumenWindow& window = LumenWindow::create(std::move(one));
  ASSERT_TRUE(driver.waitFor([&] { return painted(window); }));
  pick(driver, window, "optionPane", "processButton");
  ASSERT_TRUE(driver.waitFor([&] { return window.processWindow(0) != nullptr; }));
  window.view(0).panel().negate(1);
  // The modification is reported as the paint applies the change, so the mark is waited for and
  // not read straight after negate.
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && window.isModified(); }));
  std::filesystem::remove_all(scratch.file("gone"));
  driver.clickWhenShown("areaDialog*OK");
  // Two dialogs come one after the other, the question about the area and then the error; both
  // answers are set up before the save starts.
  driver.clickWhenShown("errorDialog*OK");
  pick(driver, window, "filePane", "saveButton");
  driver.finish();
  // The change exists only in the window now. Clearing the mark after a failed save would let the
  // window close without asking.
  EXPECT_TRUE(window.isModified());
  EXPECT_EQ(window.getTitle(), "Lumen: ramp.orv*");
}

TEST_F(LumenWindows, SaveAsWritesTheProcessedPictureWithTheChosenAttributes) {
  std::string path = writeFrames(scratch.file("ramp.orv"));
  LumenWindow& window = openWindow(driver, {path});
  pick(driver, window, "optionPane", "processButton");
  ASSERT_TRUE(driver.waitFor([&] { return window.processWindow(0) != nullptr; }));
  window.view(0).panel().negate(1);
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && window.isModified(); }));

  // Cancel writes nothing and keeps the mark.
  std::string target = scratch.file("negative.orv");
  // Save As starts with the file dialog, so a Cancel there ends it before the attributes are asked
  // for.
  driver.clickWhenShown("SaveDialog*Cancel");
  pick(driver, window, "filePane", "saveAsButton");
  driver.finish();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(window.isModified());

  // OK on both writes the processed picture, every frame, in the format of the suffix and
  // stored as chosen.
  auto choose = [&] {
    // The name has to be put in while the dialog is up and before OK is pressed, so a plain click
    // on the button is not enough.
    driver.when([&] { return driver.shown("SaveDialog*OK"); },
                [&] {
                  LumenWindow::saveAsDialog().setSelection(target);
                  driver.click(driver.find("SaveDialog*OK"));
                });
  };
  // The file chosen, the attributes cancelled: nothing either.
  choose();
  // The file dialog is answered by choose() and the attribute dialog by this click. Nothing may be
  // written until both have been confirmed.
  driver.clickWhenShown("AttrDialog*Cancel");
  pick(driver, window, "filePane", "saveAsButton");
  driver.finish();
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_TRUE(window.isModified());

  // Filled inside the handler and checked after finish(), so it has to live outside the lambda
  // that captures it by reference.
  std::string offered;
  driver.when([&] { return driver.shown("SaveDialog*OK"); },
              [&] {
                // Read before setSelection, which replaces the text the dialog came up with.
                offered = LumenWindow::saveAsDialog().selectionText();
                LumenWindow::saveAsDialog().setSelection(target);
                driver.click(driver.find("SaveDialog*OK"));
              });
  driver.when([&] { return driver.shown("AttrDialog*OK"); },
              [&] {
                // Asks for samples and a compression that the saved file must report when it is
                // opened again below.
                pictora::FileConfig asked;
                asked.type = pictora::DataType::UShort;
                asked.compression = pictora::Compression::OrvRle;
                LumenWindow::attributesDialog().choose(asked);
                driver.click(driver.find("AttrDialog*OK"));
              });
  pick(driver, window, "filePane", "saveAsButton");
  driver.finish();
  EXPECT_EQ(offered, path);  // the dialog starts at the window's file
  EXPECT_FALSE(window.isModified());
  auto file = pictora::ImageFile::open(target);
  ASSERT_TRUE(file.ok()) << file.message();
  EXPECT_EQ(file->format().name, "ORV");
  EXPECT_EQ(file->info().type, pictora::DataType::UShort);
  EXPECT_EQ(file->info().compression, pictora::Compression::OrvRle);
  auto saved = file->read();
  ASSERT_TRUE(saved.ok());
  ASSERT_EQ(saved->info.size.z, kFrames);
  // The samples are stored as 16 bits but keep their values: the negative is still 255 minus the
  // sample and is not stretched to the wider range. Frame 2 was not on view, so it shows that the
  // save processes frames by itself.
  EXPECT_EQ(saved->get(saved->offset(5, 7, 2, 0)), 255 - sample(5, 7, 2));
}

TEST_F(LumenWindows, TheWindowManagerCloseAsksAndControlWindowsDoNotHoldUpQuit) {
  std::string path = writeFrames(scratch.file("ramp.orv"));
  auto opened = lumen::openImageFile(path);
  ASSERT_TRUE(opened.ok());
  std::vector<lumen::OpenedImage> one;
  one.push_back(std::move(opened.value()));
  LumenWindow& window = LumenWindow::create(std::move(one));
  ASSERT_TRUE(driver.waitFor([&] { return painted(window); }));
  // On a loaded machine a menu can miss the release that picks its item: pick again until the
  // window it opens is there.
  for (int tries = 0; tries < 3 && window.processWindow(0) == nullptr; ++tries) {
    pick(driver, window, "optionPane", "processButton");
    // The result is ignored on purpose: a miss leads to another try, and the check after both
    // loops decides. Each loop looks for the window before it picks again, so one that is already
    // open is not asked for twice.
    driver.waitFor([&] { return window.processWindow(0) != nullptr; }, std::chrono::seconds(3));
  }
  for (int tries = 0; tries < 3 && window.frameWindow(0) == nullptr; ++tries) {
    pick(driver, window, "optionPane", "selectorButton");
    driver.waitFor([&] { return window.frameWindow(0) != nullptr; }, std::chrono::seconds(3));
  }
  ASSERT_TRUE(window.processWindow(0) != nullptr && window.frameWindow(0) != nullptr);
  window.view(0).panel().negate(1);
  ASSERT_TRUE(driver.waitFor([&] { return painted(window) && window.isModified(); }));

  // A changed picture: closing its window by the window manager asks, and Cancel keeps it.
  std::string question;
  // The text is copied while the dialog is on the screen, as the click that follows takes the
  // dialog away.
  driver.when([&] { return driver.shown("questionDialog*Cancel"); },
              [&] {
                question = qw::getLabel(driver.find("questionDialog"), XmNmessageString);
                driver.click(driver.find("questionDialog*Cancel"));
              });
  // Calls the handler of the window manager's close message directly, so no window manager has to
  // run on the display.
  window.handleWmDeleteMessage();
  driver.finish();
  EXPECT_EQ(question, path + " is modified.\nReally quit?");
  // Has to be an ASSERT: the next line uses the window, which would be gone if Cancel had not kept
  // it.
  ASSERT_EQ(LumenWindow::all().size(), 1u);
  EXPECT_TRUE(window.isModified());

  // Quit asks the same, and the view's process and frame windows do not refuse it.
  driver.clickWhenShown("questionDialog*OK");
  // True means that no window refused. The OK set up above answers the one question, and the
  // process and frame windows are open at the time.
  EXPECT_TRUE(theApplication->quitYourself());
  driver.finish();
  EXPECT_FALSE(window.isModified());
}

TEST_F(LumenWindows, CompareLaysTwoPicturesOutInOneWindow) {
  std::vector<lumen::OpenedImage> images;
  for (const char* name : {"a.orv", "b.orv"}) {
    // Both files get the same frames, so differences between the two views come from the settings
    // made below.
    auto opened = lumen::openImageFile(writeFrames(scratch.file(name)));
    ASSERT_TRUE(opened.ok());
    images.push_back(std::move(opened.value()));
  }
  LumenWindow& window = LumenWindow::create(std::move(images));
  ASSERT_TRUE(driver.waitFor([&] { return painted(window); }));
  EXPECT_EQ(window.getTitle(), "Lumen: a.orv");
  Widget a = window.view(0).widget(), b = window.view(1).widget();

  // A click selects one view; Process then serves that one only.
  driver.click(a);
  ASSERT_TRUE(driver.waitFor([&] { return window.view(0).selected(); }));
  EXPECT_FALSE(window.view(1).selected());
  // Makes the second view wider than the first; without it the views would have the same width
  // before sameButton is pressed and the check would prove nothing.
  window.view(1).panel().setParam(ParamHorizZoom, 3, 0);
  activate(driver, "alignedButton");
  ASSERT_TRUE(driver.waitFor([&] { return painted(window); }));
  // The second view starts at least one picture width to the right of the first, so the two lie
  // side by side and do not overlap.
  EXPECT_GE(qw::get<Position>(b, XmNx), qw::get<Position>(a, XmNx) + kW);
  activate(driver, "sameButton");
  ASSERT_TRUE(driver.waitFor([&] {
    return painted(window) && qw::get<Dimension>(a, XmNwidth) == qw::get<Dimension>(b, XmNwidth);
  }));
  shoot(driver, window.shell(), "lumen-compare.png");
  pick(driver, window, "optionPane", "processButton");
  ASSERT_TRUE(driver.waitFor([&] { return window.processWindow(0) != nullptr; }));
  // A window for the second view would mean that the menu had ignored the selection.
  EXPECT_EQ(window.processWindow(1), nullptr);

  // Delete takes the selected view and its control windows, while its frame loop runs: the
  // loop's timeout and the view's paint go with them and never fire on freed objects.
  pick(driver, window, "optionPane", "selectorButton");
  ASSERT_TRUE(driver.waitFor([&] { return window.frameWindow(0) != nullptr; }));
  Widget autoLoop = window.frameWindow(0)->form()["autoLoopToggle"];
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(autoLoop); }));
  driver.click(autoLoop);
  // A frame above 0 shows that the loop has advanced at least once, so the Delete below meets a
  // running loop.
  ASSERT_TRUE(driver.waitFor([&] { return window.view(0).frame() > 0; }));
  window.view(0).panel().setParam(lumen::ParamBrightness, 0.5f, 0);
  // Waits until the change has been reported. A Delete before that could find the picture
  // unmodified and drop it without the question expected below.
  ASSERT_TRUE(driver.waitFor([&] { return !window.view(0).panel().armed(); }));
  // The picture was changed since it was opened: Delete asks first, naming it.
  std::string question;
  driver.when([&] { return driver.shown("questionDialog*OK"); },
              [&] {
                question = qw::getLabel(driver.find("questionDialog"), XmNmessageString);
                driver.click(driver.find("questionDialog*OK"));
              });
  pick(driver, window, "viewPane", "deleteButton");
  driver.finish();
  EXPECT_EQ(question, scratch.file("a.orv") + "\nis modified.  Really discard?");
  ASSERT_TRUE(driver.waitFor([&] { return window.images() == 1; }));
  // The views close up after a deletion: what was view 1 is now view 0, so an index must not be
  // kept across a Delete.
  EXPECT_EQ(window.view(0).path(), scratch.file("b.orv"));
  EXPECT_TRUE(driver.waitFor([&] { return painted(window); }));
}

TEST(DossierWindow, ShowsTheLongFormOfTheAttributes) {
  // Declared first and so destroyed last, which keeps the driver there until the window and the
  // scratch directory are gone.
  GuiDriver driver;
  testing_support::Scratch scratch;
  auto window = dossier::openDossierWindow(writeFrames(scratch.file("ramp.orv")));
  ASSERT_TRUE(window.ok()) << window.message();
  (*window)->show();
  Widget text = driver.waitForWidget("pxqwinfoform");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ((*window)->getTitle(), "Dossier: ramp.orv");
  // XmTextGetString returns a copy that the caller must release with XtFree, so the text goes into
  // a string first.
  char* shown = XmTextGetString(text);
  std::string info = shown;
  XtFree(shown);
  EXPECT_NE(info.find("ORV"), std::string::npos) << info;
  EXPECT_NE(info.find("40"), std::string::npos) << info;
  shoot(driver, (*window)->shell(), "dossier.png");
  // A file that cannot be opened gives a message with its path in place of a window, so the caller
  // must check ok() before using the result.
  auto missing = dossier::openDossierWindow(scratch.file("none.orv"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "Could not open image file:\n" + scratch.file("none.orv"));
}

TEST(LumenProgram, WithoutADisplaySaysSoAndFails) {
  for (const char* tool : {"lumen", "dossier"}) {
    std::vector<std::string> argv{testing_support::program(tool)};
    // The display matters to dossier only when it is to show a window, so it gets the option that
    // asks for one.
    if (std::string(tool) == "dossier") argv.push_back("-gui");
    auto run = testing_support::runProgram(argv, "", {"DISPLAY=:none-such"});
    EXPECT_EQ(run.status, 1) << tool;
    // Both streams are searched, so it does not matter on which one the program reports.
    EXPECT_NE((run.out + run.err).find("cannot open the display"), std::string::npos)
        << tool << ": " << run.out << run.err;
  }
}

/// A child of this process running `name`, found by its parent; 0 when there is none.
pid_t childNamed(const std::string& name) {
  // Each process has a /proc/<pid>/stat that begins with its number, its name in brackets, its
  // state and its parent's number. Entries of /proc that are no processes fail to read and are
  // passed over.
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state;
    pid_t parent = 0;
    // Reading by >> splits at blanks, so this works for names without one. A child that has ended
    // but was not waited for is still listed, so finding it does not prove that it runs.
    if (stat >> pid >> comm >> state >> parent && parent == getpid() && comm == "(" + name + ")")
      return pid_t(std::stol(pid));
  }
  // No child has the number 0, so it can stand for none.
  return 0;
}

TEST(LumenProgram, DetachesFromTheShellUnlessToldNot) {
  auto display = testing_support::startXvfb();
  ASSERT_TRUE(display.ok()) << display.message();
  testing_support::Scratch scratch;
  std::string path = writeFrames(scratch.file("a.orv"));
  // The viewer that the command leaves behind becomes this process's child, so that the test
  // can see it and end it.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  host::SpawnOptions options;
  options.argv = {testing_support::program("lumen"), path};
  options.environment = {"DISPLAY=" + display.value()};
  options.nullInput = true;
  auto started = host::spawn(options);
  ASSERT_TRUE(started.ok()) << started.message();
  auto status = started->waitFor(std::chrono::seconds(10));
  ASSERT_TRUE(status.has_value()) << "the command did not return";
  EXPECT_TRUE(status->success()) << status->describe();
  pid_t viewer = 0;
  // Looks up to 400 times with 50 ms between, about 20 seconds, since the viewer may be adopted
  // some time after the command has returned.
  for (int i = 0; i < 400 && viewer == 0; ++i) {
    viewer = childNamed("lumen");
    if (viewer == 0) usleep(50000);
  }
  ASSERT_GT(viewer, 0) << "no viewer runs after the command returned";
  usleep(200000);
  int viewerStatus = 0;
  // With WNOHANG, waitpid returns 0 while the child is running and its number once it has ended.
  // The pause before it gives a viewer that fails at the start time to do so.
  EXPECT_EQ(waitpid(viewer, &viewerStatus, WNOHANG), 0) << "the viewer ended";
  kill(viewer, SIGTERM);
  // Collects the ended viewer. Left uncollected, it would stay in /proc under the same name, and
  // childNamed below could find it instead of the new one.
  waitpid(viewer, &viewerStatus, 0);

  // With -nofork the command is the viewer, and runs until it ends.
  options.argv = {testing_support::program("lumen"), "-nofork", path};
  auto waiting = host::spawn(options);
  ASSERT_TRUE(waiting.ok());
  // No value means that the time ran out with the command still running, which is what is wanted
  // here.
  EXPECT_FALSE(waiting->waitFor(std::chrono::milliseconds(700)).has_value());
  // The child found by name is the very process that was started, so it has not handed over to
  // another one.
  EXPECT_EQ(childNamed("lumen"), waiting->pid());
  // Interrupted while it saves an image, it removes the new file it was writing beside the old.
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    EXPECT_TRUE(testing_support::catchesSignal(waiting->pid(), sig)) << sig;
  // Having removed nothing, it ends by the signal, and its parent sees how it ended.
  waiting->kill(SIGTERM);
  // The parent sees a death by SIGTERM and not an ordinary exit code, although the program catches
  // that signal.
  EXPECT_EQ(waiting->wait().signal, SIGTERM);
  // Gives the role back, so that orphans of later tests in this process are not adopted here.
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

/// Waits until a window shows on `display`, at most `patience`; false when none came, at once
/// when `program` ends first.
bool aWindowShowsOn(const std::string& display, host::Child& program,
                    std::chrono::milliseconds patience) {
  // Uses its own connection to look at the server from outside; the program need not help.
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) return false;
  const auto until = std::chrono::steady_clock::now() + patience;
  bool shows = false;
  // Ends at the first of three: a window shows, the program has ended, or the time is up. A
  // program that dies early thus does not cost the full wait.
  while (!shows && !program.poll() && std::chrono::steady_clock::now() < until) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !shows; ++i) {
        // A window may exist before it is shown, so only the state IsViewable counts. The call
        // also fails for a window that went away after the list was made, and the loop goes on to
        // the next.
        XWindowAttributes a{};
        shows = XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable;
      }
      // XQueryTree allocates the list and leaves it to the caller; with no windows the pointer is
      // null and there is nothing to free.
      if (children) XFree(children);
    }
    if (!shows) usleep(20000);
  }
  // The connection must be closed before the caller ends the server: Xlib's default answer to a
  // lost connection is to exit, which would end the test program itself.
  XCloseDisplay(x);
  return shows;
}

TEST(ToolkitPrograms, EndWithAMessageWhenTheirXServerGoesAway) {
  testing_support::Scratch scratch;
  std::string path = writeFrames(scratch.file("a.orv"));
  const std::vector<std::vector<std::string>> programs = {
      {testing_support::program("lumen"), "-nofork", path},
      {testing_support::program("lumen"), "-nofork"},  // an empty window
      {testing_support::program("dossier"), "-gui", "-nofork", path},
  };
  for (const auto& argv : programs) {
    SCOPED_TRACE(argv[0] + " " + argv.back());
    // The server is ended in the middle of each round, so it cannot be one that other tests share,
    // and each program gets a new one.
    auto server = testing_support::startOwnXvfb();
    ASSERT_TRUE(server.ok()) << server.message();
    // Truncated in each round, so a message of the program before cannot satisfy the check on this
    // one.
    base::UniqueFd err(::open(scratch.file("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600));
    host::SpawnOptions options;
    options.argv = argv;
    options.environment = {"DISPLAY=" + server->display};
    options.nullInput = true;
    // Puts the file in place of the child's standard error, where the message is expected.
    options.fds = {{err.get(), 2}};
    auto running = host::spawn(options);
    ASSERT_TRUE(running.ok()) << running.message();
    // The window is up when its server ends.
    EXPECT_TRUE(aWindowShowsOn(server->display, *running, std::chrono::seconds(20)));
    // Still running at this point, so the end seen below follows from the loss of the server. If
    // it has ended already, its error output is shown with the failure.
    EXPECT_FALSE(running->poll().has_value()) << testing_support::slurp(scratch.file("err"));
    testing_support::endOwnXvfb(*server);
    auto status = running->waitFor(std::chrono::seconds(10));
    // The ASSERT below leaves the test, so a program that hangs is killed first and does not stay
    // behind.
    if (!status) running->kill(SIGKILL);
    ASSERT_TRUE(status.has_value()) << "still running after its X server ended";
    // Code 1 with signal 0 means that the program noticed the loss and ended by itself; a crash or
    // a kill would show up as a signal.
    EXPECT_EQ(status->code, 1) << status->describe();
    EXPECT_EQ(status->signal, 0) << status->describe();
    std::string said = testing_support::slurp(scratch.file("err"));
    // Read after the program has ended, so the text is complete. The message must name the
    // display, which differs between servers.
    EXPECT_NE(said.find(": the connection to the X server " + server->display + " was lost"),
              std::string::npos)
        << said;
  }
}

}  // namespace
