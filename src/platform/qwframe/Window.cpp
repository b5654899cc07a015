/*
 * Builds top-level windows on Motif shells, handles the window manager's close and save messages,
 * and measures the frame around a shell. The constructor makes the shell, registers it with the
 * application, hooks the protocols and puts a main window inside; the destructor undoes the
 * registration before destroying the shell. A close request goes through okToQuit and only hides
 * the window, so the object can be shown again. QwWindow adds a menu bar to the main window and
 * owns its panes.
 */
#include "platform/qwframe/Window.h"

#include <X11/Shell.h>
#include <Xm/MainW.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/Xt.h"

QwSimpleWindow::QwSimpleWindow(std::string name) : QwComponent(std::move(name)) {
  // An application shell, so that the window manager learns the program's class (WM_CLASS)
  // for the window and the dialogs over it; without a command line of its own, so that it
  // sets no WM_COMMAND (the session's answer below does).
  Arg a[2];
  // Motif would otherwise act on a close request itself; with this setting, handleWmDeleteMessage
  // alone decides.
  XtSetArg(a[0], XmNdeleteResponse, XmDO_NOTHING);
  XtSetArg(a[1], XtNargc, -1);
  shell_ = XtAppCreateShell(this->name().c_str(), theApplication->appClass().c_str(),
                            applicationShellWidgetClass, theApplication->display(), a, 2);
  theApplication->addShell(shell_);
  theApplication->addWindow(this);
  Atom close = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(
      shell_, close,
      [](Widget, XtPointer self, XtPointer) {
        static_cast<QwSimpleWindow*>(self)->handleWmDeleteMessage();
      },
      this);
  Atom save = XmInternAtom(XtDisplay(shell_), const_cast<char*>("WM_SAVE_YOURSELF"), False);
  XmAddWMProtocolCallback(
      shell_, save,
      [](Widget shell, XtPointer self, XtPointer) {
        // The answer that the protocol asks for: the command line, restated.
        std::vector<std::string> args;
        for (int i = 0; i < theApplication->argc(); ++i) args.push_back(theApplication->argv(i));
        std::vector<char*> argv;
        // The pointers are taken only after args is complete, because a growing vector moves its
        // strings and would leave earlier pointers dangling.
        for (std::string& a : args) argv.push_back(a.data());
        // An unrealized shell has no window to carry the property.
        if (XtIsRealized(shell))
          XSetCommand(XtDisplay(shell), XtWindow(shell), argv.data(),
                      static_cast<int>(argv.size()));
        static_cast<QwSimpleWindow*>(self)->handleWmQuitMessage();
      },
      this);
  main_ = qw::make(xmMainWindowWidgetClass, "mainWindow", shell_);
  setBaseWidget(main_);
}

QwSimpleWindow::~QwSimpleWindow() {
  // The application forgets the shell and the window first, so it keeps no reference to a widget
  // being destroyed.
  theApplication->removeShell(shell_);
  theApplication->removeWindow(this);
  XtDestroyWidget(shell_);
}

void QwConfigureWM(QwSimpleWindow* window, bool border, bool resizeHandles, bool title, bool menu,
                   bool minimize, bool maximize, bool all) {
  if (!window || !window->shell()) return;
  int decorations = 0;
  if (all) {
    // In the Motif hints, MWM_DECOR_ALL combined with other bits means all except those, so it is
    // set alone.
    decorations = MWM_DECOR_ALL;
  } else {
    const std::pair<bool, int> bits[] = {
        {border, MWM_DECOR_BORDER},     {resizeHandles, MWM_DECOR_RESIZEH},
        {title, MWM_DECOR_TITLE},       {menu, MWM_DECOR_MENU},
        {minimize, MWM_DECOR_MINIMIZE}, {maximize, MWM_DECOR_MAXIMIZE}};
    // Border and title give 2 | 8 = 10; with every flag false the value stays 0, which asks for no
    // decorations.
    for (auto [on, bit] : bits)
      if (on) decorations |= bit;
  }
  qw::set(window->shell(), {{XmNmwmDecorations, decorations}});
}

void QwSimpleWindow::addView(Widget view) {
  qw::set(main_, {{XmNworkWindow, view}});
  XtManageChild(view);
}

void QwSimpleWindow::setTitle(const std::string& title) {
  qw::set(shell_, {{XmNtitle, title.c_str()}});
}

std::string QwSimpleWindow::getTitle() const {
  char* title = qw::get<char*>(shell_, XmNtitle);
  // Copies the shell's text, so the result outlives a later setTitle.
  return title ? title : "";
}

void QwSimpleWindow::setIconName(const std::string& name) {
  qw::set(shell_, {{XmNiconName, name.c_str()}});
}

void QwSimpleWindow::show() {
  if (!XtIsRealized(shell_)) XtRealizeWidget(shell_);
  XtPopup(shell_, XtGrabNone);
  // For a shell that is already popped up, this still asks for the window to be mapped and on top,
  // which also brings back an iconified one.
  XMapRaised(XtDisplay(shell_), XtWindow(shell_));
}

void QwSimpleWindow::hide() { XtPopdown(shell_); }

void QwSimpleWindow::handleWmDeleteMessage() {
  if (okToQuit()) hide();
}

// Climbs from the shell's window to the ancestor directly below the root, which is the window
// manager's frame, or the shell's own window when nothing reparented it.
std::optional<QwFrame> QwFrameOf(Widget shell) {
  if (!shell || !XtIsRealized(shell)) return std::nullopt;
  Display* d = XtDisplay(shell);
  Window root = RootWindowOfScreen(XtScreen(shell));
  Window frame = XtWindow(shell);
  for (;;) {
    Window rootOf = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, frame, &rootOf, &parent, &children, &count)) return std::nullopt;
    // XQueryTree allocates the child list on every pass, though only the parent is wanted.
    if (children) XFree(children);
    if (parent == root || parent == 0) break;
    frame = parent;
  }
  XWindowAttributes a{};
  // The frame's parent is the root, so a.x and a.y are screen positions. A window that is
  // unmapped, itself or through an ancestor, is not viewable and gives no frame.
  if (!XGetWindowAttributes(d, frame, &a) || a.map_state != IsViewable) return std::nullopt;
  QwFrame out;
  // X sizes leave the border out, so it is added on both sides. A frame of 808 by 630 with border
  // 1 gives a box of 810 by 632; around a shell of 800 by 600 the edges are 10 and 32.
  out.box = {a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
  // The frame's size comes from the server and the shell's from Xt, so they can disagree during a
  // resize; the edges are held at 0 or more.
  out.edgeWidth = std::max(0, out.box.width - qw::get<Dimension>(shell, XmNwidth));
  out.edgeHeight = std::max(0, out.box.height - qw::get<Dimension>(shell, XmNheight));
  // The menu bar of the main window that the shell holds, as the server has it.
  WidgetList children = nullptr;
  Cardinal count = 0;
  XtVaGetValues(shell, XmNchildren, &children, XmNnumChildren, &count, nullptr);
  Widget bar =
      count > 0 && XmIsMainWindow(children[0]) ? qw::get<Widget>(children[0], XmNmenuBar) : nullptr;
  if (bar && XtIsRealized(bar)) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(d, XtWindow(bar), root, 0, 0, &x, &y, &child);
    // A bar 28 high at screen y 122, in a frame whose top is at 100, ends at 122 + 28 - 100 = 50.
    out.menuBottom = std::max(0, y + qw::get<Dimension>(bar, XmNheight) - out.box.y);
  }
  return out;
}

QwWindow::QwWindow(std::string name) : QwSimpleWindow(std::move(name)) {
  bar_ = qw::make(XmCreateMenuBar, "menuBar", main_);
  qw::set(main_, {{XmNmenuBar, bar_}});
}

// Defined here, where QwMenu is complete, because the header only declares it. The panes are
// destroyed before the base class destroys the shell.
QwWindow::~QwWindow() = default;

QwMenu* QwWindow::addMenuPane(const std::string& name, const std::string& label) {
  panes_.push_back(std::make_unique<QwMenu>(name, bar_, label));
  // Motif sets the help entry apart at the end of the bar; it wants the cascade button, not the
  // pane.
  if (name == "help") qw::set(bar_, {{XmNmenuHelpWidget, panes_.back()->cascade()}});
  // The window keeps ownership; the pointer stays good when more panes are added, since the vector
  // moves only the unique_ptrs.
  return panes_.back().get();
}

QwMenu* QwWindow::menu(const std::string& name) const {
  // With two panes of one name, the one added first is found.
  for (const auto& pane : panes_)
    if (pane->name() == name) return pane.get();
  return nullptr;
}
