#include "platform/qwframe/Dialogs.h"

#include <X11/Shell.h>
#include <Xm/ColorS.h>
#include <Xm/DialogS.h>
#include <Xm/FileSB.h>
#include <Xm/List.h>
#include <Xm/MenuShell.h>
#include <Xm/MessageB.h>
#include <Xm/Protocols.h>
#include <Xm/PushB.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Window.h"
#include "platform/qwframe/Xt.h"

namespace {

std::vector<QwDialogManager*>& allDialogs() {
  static std::vector<QwDialogManager*> dialogs;
  return dialogs;
}

constexpr const char* kDefaultLabels[] = {"OK", "Cancel", "Apply"};

Widget shellOf(Widget w) {
  while (w && !XtIsShell(w)) w = XtParent(w);
  return w;
}

// A shell is never managed: ask the server whether its window shows.
bool isOnScreen(Widget shell) {
  XWindowAttributes attributes;
  return XtIsRealized(shell) &&
         XGetWindowAttributes(XtDisplay(shell), XtWindow(shell), &attributes) &&
         attributes.map_state == IsViewable;
}

// The boxes of the modal posts under way, innermost last.
std::vector<Widget>& modalBoxes() {
  static std::vector<Widget> boxes;
  return boxes;
}

// The window a box belongs to: the shell of the widget or window it is posted for, else the
// innermost modal dialog on the screen (the one the user works in), else the program's first
// window on the screen, else the hidden top shell. The window manager keeps the box above it, so
// a click on that dialog cannot hide the box; a box transient for the never-shown top shell falls
// behind a clicked window.
Widget ownerShell(Widget near, QwSimpleWindow* window, Widget boxShell) {
  for (Widget shell : {shellOf(near), window ? window->shell() : nullptr})
    if (shell && shell != boxShell && XtIsRealized(shell)) return shell;
  const std::vector<Widget>& modal = modalBoxes();
  for (auto it = modal.rbegin(); it != modal.rend(); ++it) {
    Widget shell = XtParent(*it);
    if (shell != boxShell && isOnScreen(shell)) return shell;
  }
  for (Widget shell : theApplication->shells())
    if (!XmIsDialogShell(shell) && isOnScreen(shell)) return shell;
  return theApplication->topShell();
}

// Places a dialog of `width` x `height` centred over `owner` (over the screen when the owner
// does not show), kept whole on the screen.
void centreOver(Widget shell, Widget owner, int width, int height) {
  Screen* screen = XtScreen(shell);
  int cx = WidthOfScreen(screen) / 2, cy = HeightOfScreen(screen) / 2;
  if (owner && isOnScreen(owner)) {
    Position x = 0, y = 0;
    XtTranslateCoords(owner, 0, 0, &x, &y);
    cx = x + static_cast<int>(qw::get<Dimension>(owner, XmNwidth)) / 2;
    cy = y + static_cast<int>(qw::get<Dimension>(owner, XmNheight)) / 2;
  }
  const int x = std::clamp(cx - width / 2, 0, std::max(0, WidthOfScreen(screen) - width));
  const int y = std::clamp(cy - height / 2, 0, std::max(0, HeightOfScreen(screen) - height));
  // A window on the screen is moved by the server, not by a geometry request that would wait
  // for a window manager's answer; the shell learns its place from the move's notice.
  if (isOnScreen(shell)) {
    // Where it already stands (the window manager's frame puts the window a little right of
    // and below the place asked for), it is left alone: a move now would race a click.
    int atX = 0, atY = 0;
    Window child = 0;
    XTranslateCoordinates(XtDisplay(shell), XtWindow(shell), RootWindowOfScreen(screen), 0, 0, &atX,
                          &atY, &child);
    if (atX >= x && atX <= x + 12 && atY >= y && atY <= y + 40) return;
    XMoveWindow(XtDisplay(shell), XtWindow(shell), x, y);
  } else if (XtIsRealized(shell)) {
    // Put away after an earlier posting, the window is moved at once. Left to wait for the
    // window manager, the request would hold the program for the shell's whole timeout when
    // the window already stands at the place asked for, as it does on a posting over a window
    // that has not moved: no notice of a move ever comes.
    const Boolean waits = qw::get<Boolean>(shell, XmNwaitForWm);
    qw::set(shell, {{XmNwaitForWm, false}});
    qw::set(shell, {{XmNx, static_cast<Position>(x)}, {XmNy, static_cast<Position>(y)}});
    qw::set(shell, {{XmNwaitForWm, waits == True}});
  } else {
    qw::set(shell, {{XmNx, static_cast<Position>(x)}, {XmNy, static_cast<Position>(y)}});
  }
}

bool isResourceName(std::string_view text) {
  if (text.empty() || text.size() > 64) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

QwDialogManager::QwDialogManager(std::string name, QwDialogKind kind)
    : kind_(kind), name_(std::move(name)) {
  allDialogs().push_back(this);
  switch (kind) {
    case QwDialogKind::Error:
    case QwDialogKind::Warning:
    case QwDialogKind::Information:
      defaults_ = {true, false, false};
      pooled_ = true;
      break;
    case QwDialogKind::Question:
      pooled_ = true;
      break;
    case QwDialogKind::Working:
      defaults_ = {false, false, false};
      break;
    default:
      break;
  }
}

QwDialogManager::~QwDialogManager() { std::erase(allDialogs(), this); }

Widget QwDialogManager::createDialog(Widget parent) {
  qw::Creator creator = XmCreateMessageDialog;
  switch (kind_) {
    case QwDialogKind::Error:
      creator = XmCreateErrorDialog;
      break;
    case QwDialogKind::Warning:
      creator = XmCreateWarningDialog;
      break;
    case QwDialogKind::Information:
      creator = XmCreateInformationDialog;
      break;
    case QwDialogKind::Question:
      creator = XmCreateQuestionDialog;
      break;
    case QwDialogKind::Working:
      creator = XmCreateWorkingDialog;
      break;
    case QwDialogKind::FileSelection:
      creator = XmCreateFileSelectionDialog;
      break;
    case QwDialogKind::Message:
      break;
  }
  // A chooser lists the folders by name, from their start, and shows the folder itself in a
  // field of its own.
  Widget box = kind_ == QwDialogKind::FileSelection
                   ? qw::make(creator, name_.c_str(), parent,
                              {{XmNautoUnmanage, false},
                               {XmNdeleteResponse, XmDO_NOTHING},
                               {XmNpathMode, static_cast<unsigned char>(XmPATH_MODE_RELATIVE)}},
                              false)
                   : qw::make(creator, name_.c_str(), parent,
                              {{XmNautoUnmanage, false}, {XmNdeleteResponse, XmDO_NOTHING}}, false);
  if (kind_ != QwDialogKind::FileSelection) {
    // A message box places extra push buttons between OK and Cancel: our third button.
    qw::make(xmPushButtonWidgetClass, "apply", box, {}, false);
  } else {
    // Its size from the first posting on: made before any folder is listed, the box would
    // otherwise fit its empty lists and cut the title and the entries.
    // The folder and the selection are whole paths, each on a row of its own; the filter is a
    // pattern, above the list of folders.
    for (Widget field :
         {XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT), XtNameToWidget(box, "DirText")})
      if (field) qw::set(field, {{XmNcolumns, 56}});
    if (Widget filter = XmFileSelectionBoxGetChild(box, XmDIALOG_FILTER_TEXT))
      qw::set(filter, {{XmNcolumns, 12}});
    for (unsigned char child : {XmDIALOG_LIST, XmDIALOG_DIR_LIST})
      if (Widget list = XmFileSelectionBoxGetChild(box, child))
        qw::set(list, {{XmNvisibleItemCount, 12}});
    // Home and End move within the typed path, where the box made them pick the first or the
    // last entry of the list in its place; Up and Down still step through the list.
    static XtTranslations withinText = XtParseTranslationTable(
        "<Key>osfBeginLine: beginning-of-line()\n<Key>osfEndLine: end-of-line()");
    for (Widget field :
         {XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT),
          XmFileSelectionBoxGetChild(box, XmDIALOG_FILTER_TEXT), XtNameToWidget(box, "DirText")})
      if (field) XtOverrideTranslations(field, withinText);
  }
  return box;
}

Widget QwDialogManager::takeBox(Widget owner) {
  // A box made per window lies inside the window it is posted over: a modal box blocks the
  // windows it lies in, so the user answers it before that window takes a click or a key.
  Widget parent = parent_ ? parent_ : theApplication->topShell();
  if (perWindow_ && !parent_ && owner && !XmIsMenuShell(owner)) parent = owner;
  for (Widget box : boxes_) {
    if (!pooled_) return box;
    bool used = std::any_of(postings_.begin(), postings_.end(),
                            [box](const Posting& p) { return p.box == box && !p.done; });
    if (!used && (!perWindow_ || XtParent(XtParent(box)) == parent)) return box;
  }
  Widget box = createDialog(parent);
  boxes_.push_back(box);
  // A shared box dies with the window it was made in.
  if (perWindow_) qw::on(box, XmNdestroyCallback, [this, box](XtPointer) { forget(box); });
  for (Button which : {kOk, kCancel, kApply}) {
    Widget b = button(box, which);
    if (b == nullptr) continue;
    qw::on(b, XmNactivateCallback, [this, box, which](XtPointer) { pressed(box, which); });
  }
  Widget help = kind_ == QwDialogKind::FileSelection
                    ? XmFileSelectionBoxGetChild(box, XmDIALOG_HELP_BUTTON)
                    : XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON);
  if (help) {
    qw::on(help, XmNactivateCallback, [this](XtPointer) {
      if (!help_.empty()) QwShowHelp(help_);
    });
  }
  Widget shell = XtParent(box);
  // A dialog that sets no smallest size of its own can be made no smaller than shows it whole:
  // the size its box asks for with what it shows in this posting.
  if (qw::get<int>(shell, XmNminWidth) <= 0 && qw::get<int>(shell, XmNminHeight) <= 0)
    XtAddCallback(
        shell, XmNpopupCallback,
        [](Widget shell, XtPointer, XtPointer) {
          WidgetList children = nullptr;
          Cardinal count = 0;
          XtVaGetValues(shell, XmNchildren, &children, XmNnumChildren, &count, nullptr);
          if (count == 0) return;
          XtWidgetGeometry wanted{};
          XtQueryGeometry(children[0], nullptr, &wanted);
          qw::set(shell, {{XmNminWidth, std::max<int>(1, wanted.width)},
                          {XmNminHeight, std::max<int>(1, wanted.height)}});
        },
        nullptr);
  // Centred over its window at the size it pops up at, just before it maps.
  XtAddCallback(
      shell, XmNpopupCallback,
      [](Widget shell, XtPointer self, XtPointer) {
        auto* dialog = static_cast<QwDialogManager*>(self);
        const std::vector<QwDialogManager*>& live = allDialogs();
        if (std::find(live.begin(), live.end(), dialog) == live.end()) return;
        // By its window: the owner may have gone since the posting began.
        Widget owner =
            dialog->centreOn_ ? XtWindowToWidget(XtDisplay(shell), dialog->centreOn_) : nullptr;
        centreOver(shell, owner, qw::get<Dimension>(shell, XmNwidth),
                   qw::get<Dimension>(shell, XmNheight));
      },
      this);
  Atom close = XmInternAtom(XtDisplay(shell), const_cast<char*>("WM_DELETE_WINDOW"), False);
  XmAddWMProtocolCallback(
      shell, close,
      [](Widget shell, XtPointer self, XtPointer) {
        // The posting of the box in this window: a nested one of the same dialog has its own.
        auto* dialog = static_cast<QwDialogManager*>(self);
        for (Widget b : dialog->boxes_)
          if (XtParent(b) == shell) dialog->pressed(b, kCancel);
      },
      this);
  applyLabels(box);
  if (title_) {
    qw::set(shell, {{XmNtitle, title_->c_str()}});
  } else if (const char* title = qw::get<char*>(shell, XmNtitle);
             !title || std::string_view(title) == XtName(shell)) {
    // Neither the program nor a resource named the window: the user sees the program's name,
    // not the widget's.
    qw::set(shell, {{XmNtitle, theApplication->appClass().c_str()}});
  }
  return box;
}

Widget QwDialogManager::prepost() {
  current_ = takeBox(owner_);
  return current_;
}

void QwDialogManager::forget(Widget box) {
  std::erase(boxes_, box);
  if (current_ == box) current_ = nullptr;
  if (lastPosted_ == box) lastPosted_ = nullptr;
  for (auto it = postings_.begin(); it != postings_.end();) {
    if (it->box != box) {
      ++it;
      continue;
    }
    if (it->modal) {
      // The waiting loop ends with Cancel and removes the posting.
      it->done = true;
      it->reason = 0;
      ++it;
    } else {
      it = postings_.erase(it);
    }
  }
}

Widget QwDialogManager::button(Widget box, Button which) const {
  switch (which) {
    case kOk:
      return XmMessageBoxGetChild(box, XmDIALOG_OK_BUTTON);
    case kCancel:
      return XmMessageBoxGetChild(box, XmDIALOG_CANCEL_BUTTON);
    case kApply:
      return XtNameToWidget(box, "apply");
  }
  return nullptr;
}

std::string QwFitLines(std::string_view text,
                       const std::function<bool(std::string_view line)>& fits) {
  auto within = [](std::string_view s, std::size_t at) {
    return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
  };
  std::string out;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    while (!fits(line)) {
      // The longest start of the line that fits, in whole characters; at least the first.
      std::size_t first = 1;
      while (within(line, first)) ++first;
      std::size_t room = first, over = line.size();
      while (over - room > 1) {
        const std::size_t half = room + (over - room) / 2;
        std::size_t mid = half;  // at a character's start, before `half` or else after it
        while (mid > room && within(line, mid)) --mid;
        if (mid == room)
          for (mid = half; mid < over && within(line, mid);) ++mid;
        if (mid == over) break;
        (fits(line.substr(0, mid)) ? room : over) = mid;
      }
      std::size_t cut = line.rfind(' ', room);
      const bool atBlank = cut != std::string_view::npos && cut > 0;
      if (!atBlank) {
        // A path breaks after a "/"; any other word between two characters.
        const std::size_t slash = line.rfind('/', room - 1);
        cut = slash != std::string_view::npos && slash > 0 ? slash + 1 : room;
      }
      out.append(line.substr(0, cut)).push_back('\n');
      line.remove_prefix(atBlank ? cut + 1 : cut);
    }
    out.append(line);
    if (end < text.size()) out.push_back('\n');
    text.remove_prefix(std::min(text.size(), end + 1));
  }
  return out;
}

std::string QwFitLines(std::string_view text, std::size_t columns) {
  return QwFitLines(text, [columns](std::string_view line) { return line.size() <= columns; });
}

void QwDialogManager::setMessage(Widget box, const std::string& text) {
  // No longer than reads well, nor wider than a 1024-pixel screen leaves beside the box's
  // symbol, margins and frame, in the box's own font.
  Widget label = XmIsMessageBox(box) ? XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL) : nullptr;
  XmRenderTable table = label ? qw::get<XmRenderTable>(label, XmNrenderTable) : nullptr;
  const int room = std::min(WidthOfScreen(XtScreen(box)), 1024) - 120;
  auto fits = [&](std::string_view line) {
    if (line.size() > kMessageColumns) return false;
    if (table == nullptr || line.empty()) return true;
    qw::XmText shown(line);
    return XmStringWidth(table, static_cast<XmString>(shown)) <= room;
  };
  qw::setLabel(box, QwFitLines(text, fits), XmNmessageString);
}

QwDialogManager::Posting& QwDialogManager::begin(std::string_view text, int ok, int cancel,
                                                 int apply, const char* help, Widget near,
                                                 QwSimpleWindow* window, bool modal) {
  // The window the box is posted over; the box of a dialog's own is never its own owner.
  Widget own = boxes_.empty() || pooled_ ? nullptr : XtParent(boxes_.front());
  owner_ = ownerShell(near, window, own);
  Widget box = prepost();
  owner_ = nullptr;
  std::string message(text);
  if (isResourceName(message)) {
    // A resource of the widget that the dialog is posted for (a component's table of defaults
    // holds its messages), else of the box.
    std::string cls = message;
    cls[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cls[0])));
    for (Widget w : {near, box}) {
      if (!w) continue;
      std::string value = QwGetResource(w, message.c_str(), cls.c_str(), "\x01");
      if (value == "\x01") continue;
      message = value;
      break;
    }
  }
  if (kind_ != QwDialogKind::FileSelection || !text.empty()) setMessage(box, message);
  const int flags[] = {ok, cancel, apply};
  for (Button which : {kOk, kCancel, kApply}) {
    Widget b = button(box, which);
    if (b == nullptr) continue;
    bool shown = flags[which] < 0 ? defaults_[which] : flags[which] != 0;
    if (kind_ == QwDialogKind::FileSelection && which == kApply) shown = true;
    if (shown)
      XtManageChild(b);
    else
      XtUnmanageChild(b);
  }
  help_ = help ? help : "";
  Widget h = kind_ == QwDialogKind::FileSelection
                 ? XmFileSelectionBoxGetChild(box, XmDIALOG_HELP_BUTTON)
                 : XmMessageBoxGetChild(box, XmDIALOG_HELP_BUTTON);
  if (h) {
    if (help_.empty())
      XtUnmanageChild(h);
    else
      XtManageChild(h);
  }
  Widget shell = XtParent(box);
  Widget owner = ownerShell(near, window, shell);
  qw::set(shell, {{XmNtransientFor, owner}});
  qw::set(box, {{XmNdefaultPosition, False}});
  centreOn_ = owner && XtIsRealized(owner) ? XtWindow(owner) : 0;
  // The style counts only when set before the box is managed. Primary application modal blocks
  // the windows the box lies in (see takeBox), and leaves other windows, a busy dialog with its
  // Cancel and boxes posted later working.
  qw::set(box, {{XmNdialogStyle, modal ? XmDIALOG_PRIMARY_APPLICATION_MODAL : XmDIALOG_MODELESS}});
  postings_.push_back(Posting{box});
  postings_.back().modal = modal;
  lastPosted_ = box;
  XtManageChild(box);
  XMapRaised(XtDisplay(box), XtWindow(XtParent(box)));
  return postings_.back();
}

int QwDialogManager::postAndWait(std::string_view text, int ok, int cancel, int apply,
                                 const char* help, QwSimpleWindow* window, Widget widget) {
  Posting& posting = begin(text, ok, cancel, apply, help, widget, window, true);
  modalBoxes().push_back(posting.box);
  while (!posting.done) theApplication->processOneEvent();
  std::vector<Widget>& modal = modalBoxes();
  if (auto it = std::find(modal.rbegin(), modal.rend(), posting.box); it != modal.rend())
    modal.erase(std::next(it).base());
  int reason = posting.reason;
  postings_.remove_if([&posting](const Posting& p) { return &p == &posting; });
  return reason;
}

Widget QwDialogManager::post(std::string_view text, XtCallbackProc okCb, XtCallbackProc cancelCb,
                             XtCallbackProc applyCb, XtPointer client, const char* help,
                             QwSimpleWindow* window, Widget widget) {
  Posting& posting = begin(text, -1, -1, applyCb ? 1 : -1, help, widget, window, false);
  posting.callbacks = {okCb, cancelCb, applyCb};
  posting.client = client;
  return posting.box;
}

std::list<QwDialogManager::Posting>::iterator QwDialogManager::find(Widget box) {
  for (auto it = postings_.end(); it != postings_.begin();) {
    --it;
    if (it->box == box && !it->done) return it;
  }
  return postings_.end();
}

void QwDialogManager::pressed(Widget box, Button which) {
  auto it = find(box);
  if (it == postings_.end()) return;
  active_ = &*it;
  current_ = box;
  // Escape presses the box's Cancel button even while it is hidden (a message box's Cancel
  // button cannot be changed): where a box shows no Cancel, it closes with OK.
  if (which == kCancel && !XtIsManaged(button(box, kCancel))) which = kOk;
  switch (which) {
    case kOk:
      ok();
      break;
    case kCancel:
      cancel();
      break;
    case kApply:
      apply();
      break;
  }
  active_ = nullptr;
}

void QwDialogManager::ok() {
  if (active_) finish(*active_, 1);
}
void QwDialogManager::cancel() {
  if (active_) finish(*active_, 0);
}
void QwDialogManager::apply() {
  if (active_) finish(*active_, 2);
}

void QwDialogManager::hideBox(Widget box) {
  bool used = std::any_of(postings_.begin(), postings_.end(),
                          [box](const Posting& p) { return p.box == box && !p.done; });
  if (!used && box) XtUnmanageChild(box);
}

void QwDialogManager::finish(Posting& posting, int reason) {
  if (posting.done) return;
  posting.done = true;
  posting.reason = reason;
  if (&posting == active_) active_ = nullptr;
  hideBox(posting.box);
  if (posting.modal) return;  // the waiting loop removes it
  XtCallbackProc callback = reason == 1   ? posting.callbacks[kOk]
                            : reason == 2 ? posting.callbacks[kApply]
                                          : posting.callbacks[kCancel];
  Widget box = posting.box;
  XtPointer client = posting.client;
  postings_.remove_if([&posting](const Posting& p) { return &p == &posting; });
  if (callback) callback(box, client, nullptr);
}

void QwDialogManager::unpost() {
  for (auto it = postings_.end(); it != postings_.begin();) {
    --it;
    if (!it->done) {
      finish(*it, 0);
      return;
    }
  }
}

void QwDialogManager::unpost(Widget box) {
  auto it = find(box);
  if (it != postings_.end()) finish(*it, 0);
}

void QwDialogManager::unpostAll() {
  while (true) {
    auto it =
        std::find_if(postings_.begin(), postings_.end(), [](const Posting& p) { return !p.done; });
    if (it == postings_.end()) break;
    finish(*it, 0);
  }
}

int QwDialogManager::waiting() { return static_cast<int>(modalBoxes().size()); }

void QwDialogManager::abandonAll() {
  for (QwDialogManager* dialog : allDialogs()) dialog->unpostAll();
}

void QwDialogManager::applyLabels(Widget box) {
  for (Button which : {kOk, kCancel, kApply}) {
    Widget b = button(box, which);
    if (b == nullptr) continue;
    if (kind_ == QwDialogKind::FileSelection && which == kApply) continue;
    qw::setLabel(b, labels_[which] ? *labels_[which] : kDefaultLabels[which]);
  }
}

void QwDialogManager::setButtonLabels(const char* ok, const char* cancel, const char* apply) {
  const char* given[] = {ok, cancel, apply};
  for (int i = 0; i < 3; ++i) {
    if (given[i])
      labels_[i] = given[i];
    else
      labels_[i].reset();
  }
  for (Widget box : boxes_) applyLabels(box);
}

void QwDialogManager::setTitle(std::string_view title) {
  title_ = std::string(title);
  for (Widget box : boxes_) qw::set(XtParent(box), {{XmNtitle, title_->c_str()}});
}

Widget QwDialogManager::okButton() const { return current_ ? button(current_, kOk) : nullptr; }
Widget QwDialogManager::cancelButton() const {
  return current_ ? button(current_, kCancel) : nullptr;
}
Widget QwDialogManager::applyButton() const {
  return current_ ? button(current_, kApply) : nullptr;
}

// ---- busy dialog

QwBusyDialog::QwBusyDialog(std::string name)
    : QwDialogManager(std::move(name), QwDialogKind::Working) {}

void QwBusyDialog::showText(std::string_view text) {
  if (showing() > 0 && messageBox()) {
    setMessage(messageBox(), std::string(text));
    return;
  }
  post(text);
}

// ---- file selection

QwFileSelectionDialog::QwFileSelectionDialog(std::string name)
    : QwDialogManager(std::move(name), QwDialogKind::FileSelection) {}

Widget QwFileSelectionDialog::prepost() {
  Widget box = QwDialogManager::prepost();
  path_.reset();
  if (directory_) qw::setLabel(box, *directory_, XmNdirectory);
  if (pattern_) qw::setLabel(box, *pattern_, XmNpattern);
  if (selection_)
    XmTextFieldSetString(XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT),
                         const_cast<char*>(selection_->c_str()));
  directory_.reset();
  pattern_.reset();
  selection_.reset();
  return box;
}

Widget QwFileSelectionDialog::button(Widget box, Button which) const {
  switch (which) {
    case kOk:
      return XmFileSelectionBoxGetChild(box, XmDIALOG_OK_BUTTON);
    case kCancel:
      return XmFileSelectionBoxGetChild(box, XmDIALOG_CANCEL_BUTTON);
    case kApply:
      return XmFileSelectionBoxGetChild(box, XmDIALOG_APPLY_BUTTON);
  }
  return nullptr;
}

void QwFileSelectionDialog::setMessage(Widget box, const std::string& text) {
  qw::setLabel(box, text, XmNselectionLabelString);
}

void QwFileSelectionDialog::setDirectory(const std::string& directory) {
  directory_ = directory;
  if (messageBox() && showing()) qw::setLabel(messageBox(), directory, XmNdirectory);
}

void QwFileSelectionDialog::setFilterPattern(const std::string& pattern) {
  pattern_ = pattern;
  if (messageBox() && showing()) qw::setLabel(messageBox(), pattern, XmNpattern);
}

void QwFileSelectionDialog::setSelection(const std::string& path) {
  // Not showing, the text is set when the dialog is next posted: setting the directory then
  // searches it afresh, which would replace a text set now.
  if (messageBox() && showing()) {
    XmTextFieldSetString(XmFileSelectionBoxGetChild(messageBox(), XmDIALOG_TEXT),
                         const_cast<char*>(path.c_str()));
    return;
  }
  selection_ = path;
}

std::string QwFileSelectionDialog::selectionText() const {
  if (!messageBox()) return selection_.value_or("");
  char* text = XmTextFieldGetString(XmFileSelectionBoxGetChild(messageBox(), XmDIALOG_TEXT));
  std::string out = text ? text : "";
  XtFree(text);
  return out;
}

void QwFileSelectionDialog::ok() {
  path_ = selectionText();
  QwDialogManager::ok();
}

// ---- colour chooser

QwColorChooserDialog::QwColorChooserDialog(std::string name)
    : QwDialogManager(std::move(name), QwDialogKind::Message) {
  // OK takes the colour (the image tools bind their setter to it) and closes the chooser.
  defaults_ = {true, false, false};
}

Widget QwColorChooserDialog::createDialog(Widget parent) {
  Widget box = QwDialogManager::createDialog(parent);
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_SYMBOL_LABEL));
  XtUnmanageChild(XmMessageBoxGetChild(box, XmDIALOG_MESSAGE_LABEL));
  selector_ = qw::make(xmColorSelectorWidgetClass, "colorSelector", box,
                       {{XmNwidth, Dimension{360}}, {XmNheight, Dimension{300}}});
  // The selector has no callbacks of its own: listen to its sliders and its list.
  WidgetList children = nullptr;
  Cardinal count = 0;
  std::vector<Widget> todo{selector_};
  while (!todo.empty()) {
    Widget w = todo.back();
    todo.pop_back();
    if (XtIsSubclass(w, xmScaleWidgetClass)) {
      qw::on(w, XmNvalueChangedCallback, [this](XtPointer) { changed(); });
      qw::on(w, XmNdragCallback, [this](XtPointer) { changed(); });
    } else if (XtIsSubclass(w, xmListWidgetClass)) {
      qw::on(w, XmNbrowseSelectionCallback, [this](XtPointer) { changed(); });
      qw::on(w, XmNsingleSelectionCallback, [this](XtPointer) { changed(); });
    }
    if (XtIsComposite(w)) {
      Arg a[2];
      XtSetArg(a[0], XmNchildren, &children);
      XtSetArg(a[1], XmNnumChildren, &count);
      XtGetValues(w, a, 2);
      todo.insert(todo.end(), children, children + count);
    }
  }
  return box;
}

void QwColorChooserDialog::changed() {
  for (auto& fn : listeners_) fn();
}

void QwColorChooserDialog::setColor(int red, int green, int blue) {
  if (!selector_) prepost();
  char name[8];
  std::snprintf(name, sizeof name, "#%02x%02x%02x", red & 255, green & 255, blue & 255);
  qw::set(selector_, {{XmNcolorName, name}});
}

void QwColorChooserDialog::getColor(int& red, int& green, int& blue) const {
  red = green = blue = 0;
  if (!selector_) return;
  char* name = qw::get<char*>(selector_, XmNcolorName);
  XColor color;
  Colormap map = DefaultColormapOfScreen(XtScreen(selector_));
  if (name && XParseColor(XtDisplay(selector_), map, name, &color)) {
    red = color.red >> 8;
    green = color.green >> 8;
    blue = color.blue >> 8;
  }
}

// ---- shared dialogs

void QwShowHelp(const std::string& key) {
  std::string text;
  if (isResourceName(key)) {
    std::string cls = key;
    cls[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(cls[0])));
    text = QwGetResource(key.c_str(), cls.c_str()).value_or("");
  }
  if (text.empty()) text = "No help is available for this item.";
  getTheInfoDialog()->post(text);
}

QwDialogManager* getTheErrorDialog() {
  static QwDialogManager dialog("errorDialog", QwDialogKind::Error);
  static const bool perWindow = (dialog.setBoxPerWindow(), true);
  (void)perWindow;
  return &dialog;
}
QwDialogManager* getTheWarningDialog() {
  static QwDialogManager dialog("warningDialog", QwDialogKind::Warning);
  static const bool perWindow = (dialog.setBoxPerWindow(), true);
  (void)perWindow;
  return &dialog;
}
QwDialogManager* getTheInfoDialog() {
  static QwDialogManager dialog("infoDialog", QwDialogKind::Information);
  static const bool perWindow = (dialog.setBoxPerWindow(), true);
  (void)perWindow;
  return &dialog;
}
QwDialogManager* getTheQuestionDialog() {
  static QwDialogManager dialog("questionDialog", QwDialogKind::Question);
  static const bool perWindow = (dialog.setBoxPerWindow(), true);
  (void)perWindow;
  return &dialog;
}
QwBusyDialog* getTheBusyDialog() {
  static QwBusyDialog dialog;
  return &dialog;
}
QwFileSelectionDialog* getTheFileSelectionDialog() {
  static QwFileSelectionDialog dialog;
  return &dialog;
}
QwColorChooserDialog* getTheColorChooserDialog() {
  static QwColorChooserDialog dialog;
  return &dialog;
}
