#include "mainwin/VeldrunMainWindow.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Messages.h"
#include "base/Version.h"
#include "destinations/TallyviewWin.h"
#include "platform/host/ViewerPlace.h"
#include "platform/host/ViewerStart.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"
#include "widgets/WindowUtils.h"

namespace mainwin {

namespace {

/// One menu entry: its pane and widget name, label, mnemonic and accelerator, and its action.
/// An entry without an action takes the one that FormParts gives for its widget name; with
/// neither, it belongs to a part of the program that is not plugged in, and stays insensitive.
struct MenuEntry {
  const char* pane;
  const char* widget;  // empty: a separator
  const char* label;
  char mnemonic;
  const char* accelerator;  // an Xt translation, or empty
  const char* acceleratorText;
  std::function<void()> action;
};

/// Calls `ready` once, from the event loop, when `fd` is readable; the call it gives stops
/// watching (harmless once `ready` has run).
std::function<void()> watchReadable(int fd, std::function<void()> ready) {
  struct Watch {
    XtInputId id = 0;
    std::function<void()> ready;
  };
  auto watch = std::make_shared<Watch>();
  watch->ready = std::move(ready);
  auto fire = [](XtPointer client, int*, XtInputId*) {
    auto* w = static_cast<Watch*>(client);
    XtRemoveInput(w->id);
    w->id = 0;
    // `ready` may drop the last owner of the watch.
    std::function<void()> run = std::move(w->ready);
    run();
  };
  watch->id = XtAppAddInput(theApplication->context(), fd,
                            reinterpret_cast<XtPointer>(XtInputReadMask), fire, watch.get());
  return [watch] {
    if (watch->id) XtRemoveInput(watch->id);
    watch->id = 0;
  };
}

/// The place beside `shell`'s frame for a viewer at the size it opens at, its frame taken to
/// be as much wider and taller than its window as the main one; none while the window is not
/// on the screen.
// The `nth` viewer of a run: the first beside the main window, each next one cascaded from it.
std::optional<host::Point> placeBeside(Widget shell, int nth) {
  const std::optional<QwFrame> frame = QwFrameOf(shell);
  if (!frame) return std::nullopt;
  const int width = host::kViewerWidth + frame->edgeWidth;
  const int height = host::kViewerHeight + frame->edgeHeight;
  const int screenWidth = WidthOfScreen(XtScreen(shell)),
            screenHeight = HeightOfScreen(XtScreen(shell));
  return host::cascade(host::placeBeside(frame->box, width, height, screenWidth, screenHeight), nth,
                       width, height, screenWidth, screenHeight);
}

}  // namespace

VeldrunMainWindow::VeldrunMainWindow(std::string name, FormParts parts)
    : QwWindow(std::move(name)), parts_(std::move(parts)) {
  form_ = std::make_unique<TopLevelFormClass>();
  layout_ = std::make_unique<TopLevelFormClassUI>(workArea(), *form_, parts_);
  layout_->setParent(this);
  if (parts_.operations) operations_ = parts_.operations(*form_);
  if (parts_.sources) sources_ = parts_.sources(*form_);
  form_->setScreen(layout_.get());
  form_->setDeck(layout_->deck());
  form_->setOperationDialogs(operations_.get());
  // An operation whose dialog is not plugged in (the scoring dialog) stays insensitive.
  if (operations_ && !operations_->offers(tabledialogs::OperationKind::applyClassifier))
    XtSetSensitive(layout_->operationPanel()["run_classifier_button1"], false);
  form_->setSourceDialogs(sources_.get());
  form_->whenReadable = watchReadable;
  addView(layout_->baseWidget());
  buildMenus();
  form_->start();
  setTitle(getVersionString());
  // The smallest size at which every pane still shows whole; the window opens larger.
  qw::set(shell_, {{XmNminWidth, kMinWidth}, {XmNminHeight, kMinHeight}});
  vdwAddManualHelp(this);
  host::setViewerPlacement([shell = shell()](int nth) { return placeBeside(shell, nth); });
  host::setViewerWaitHook([] { theApplication->repaintPending(); });
}

// The layout and the parts go before the form, which must no longer reach them.
VeldrunMainWindow::~VeldrunMainWindow() {
  host::setViewerPlacement({});
  host::setViewerWaitHook({});
  form_->detach();
}

void VeldrunMainWindow::buildMenus() {
  TopLevelFormClass& f = *form_;
  const MenuEntry entries[] = {
      {"filePane2", "exitButton14", "Open DBMS Table...", 'T', "", "", {}},
      {"filePane2", "exitButton15", "Open SQL Query...", 'L', "", "", {}},
      {"filePane2", "exitButton16", "Open Data File...", 'D', "", "", {}},
      {"filePane2", "exitButton1", "Connect to Server...", 'C', "", "", {}},
      {"filePane2", "", "", 0, "", "", {}},
      {"filePane2", "exitButton5", "Open Session...", 'O', "Ctrl<Key>o", "Ctrl+O",
       [&f] { (void)f.open_dig(); }},
      {"filePane2", "exitButton18", "Reopen Session", 'R', "", "", [&f] { (void)f.reopen_dig(); }},
      {"filePane2", "exitButton2", "Save Session", 'S', "Ctrl<Key>s", "Ctrl+S",
       [&f] { (void)f.save_dig(); }},
      {"filePane2", "exitButton6", "Save Session As...", 'A', "", "",
       [&f] { (void)f.save_dig_as(); }},
      {"filePane2", "", "", 0, "", "", {}},
      {"filePane2", "exitButton17", "Change Working Directory...", 'W', "", "", {}},
      {"filePane2", "", "", 0, "", "", {}},
      {"filePane2", "exitButton13", "Preferences...", 'P', "", "", {}},
      {"filePane2", "", "", 0, "", "", {}},
      {"filePane2", "exitButton4", "Quit", 'Q', "Ctrl<Key>q", "Ctrl+Q", [this] { do_quit(); }},
      {"filePane3", "", "", 0, "", "", {}},
      {"filePane3", "exitButton11", "Classifier Evidence (Oddsboard)", 'E', "", "",
       [&f] { f.run_oddsboard(); }},
      {"filePane3", "exitButton12", "Map Shading (Geoshade)", 'M', "", "",
       [&f] { f.run_geoshade(); }},
      {"filePane3", "exitButton8", "Association Rules (Antecedo)", 'A', "", "",
       [&f] { f.run_antecedo(); }},
      {"filePane3", "exitButton9", "Scatter Plot (Pointfield)", 'S', "", "",
       [&f] { f.run_pointfield(); }},
      {"filePane3", "exitButton10", "Density Plot (Densecloud)", 'D', "", "",
       [&f] { f.run_densecloud(); }},
      {"filePane3", "exitButton19", "Statistics (Tallyview)", 't', "", "",
       [&f] {
         if (vd::serverAtHand(f))
           (void)TallyviewWin::create(f);
         else
           reportError("You must have a connection to the server to get statistical information.");
       }},
      {"filePane3", "exitButton3", "Record Viewer (Rowscope)", 'R', "", "",
       [&f] { f.run_rowscope(); }},
      {"filePane3", "exitButton7", "Tree Viewer (Arborlook)", 'V', "", "",
       [&f] { f.run_arborlook(); }},
  };
  QwMenu* file = addMenuPane("filePane2", "File");
  QwMenu* tools = addMenuPane("filePane3", "Tools");
  qw::set(file->cascade(), {{XmNmnemonic, static_cast<unsigned long>('F')}});
  qw::set(tools->cascade(), {{XmNmnemonic, static_cast<unsigned long>('T')}});
  for (const MenuEntry& e : entries) {
    QwMenu* pane = std::string_view(e.pane) == "filePane2" ? file : tools;
    if (*e.widget == '\0') {
      pane->addSeparator();
      continue;
    }
    std::function<void()> action = e.action;
    if (auto given = parts_.actions.find(e.widget); !action && given != parts_.actions.end())
      action = [&f, act = given->second] { act(f); };
    QwMenuItem* item = pane->addAction(
        e.widget, e.label, action ? action : [] {});
    Widget w = item->baseWidget();
    if (e.mnemonic) qw::set(w, {{XmNmnemonic, static_cast<unsigned long>(e.mnemonic)}});
    if (*e.accelerator) {
      qw::set(w, {{XmNaccelerator, e.accelerator}});
      qw::setLabel(w, e.acceleratorText, XmNacceleratorText);
    }
    if (!action) XtSetSensitive(w, false);
  }
}

void VeldrunMainWindow::do_quit() {
  if (!form_->do_quit()) return;
  if (onQuit) {
    onQuit();
  } else {
    theApplication->quit();
  }
}

bool VeldrunMainWindow::okToQuit() { return form_->do_quit(); }

void VeldrunMainWindow::handleWmDeleteMessage() { do_quit(); }

void VeldrunMainWindow::handleWmQuitMessage() { do_quit(); }

}  // namespace mainwin
