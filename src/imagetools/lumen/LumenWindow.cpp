// The viewer's main window: menus, views, title, saving, and the views' control windows.

// clang-format off
#include "base/Files.h"  // before X, whose Status macro breaks it
#include "imagetools/lumen/LumenWindow.h"
#include "imagetools/lumen/ViewerTools.h"
// clang-format on

#include <Xm/RowColumn.h>

#include <algorithm>

#include "fmt/format.h"
#include "imagetools/lumen/AreaDialog.h"
#include "imagetools/lumen/AttributesDialog.h"
#include "imagetools/lumen/MenuKeys.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Capture.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

namespace {

// Runs a picture window from its menus to the saved file. The constructor builds the menus and the
// tool windows, and then addImage turns each opened picture into a view. Many menu actions work on
// the selected views, and changes to the selection lead to updateMenus, which enables only the
// items that apply. A change reported by a view sets isModified_, which shows in the title until a
// save succeeds. Windows are owned by the list behind all, and views have to be destroyed before
// the tool windows they call.
void showError(const std::string& text, QwSimpleWindow* over) {
  getTheErrorDialog()->post(text, nullptr, nullptr, nullptr, nullptr, nullptr, over);
}

// Each row gives a widget name, its label, a mnemonic (0 for none), an accelerator in Xt syntax
// and the accelerator text to show. The names tie the table to the menus: buildMenus and the
// constructor look up labels by them, and updateMenus finds items by them. A renamed row therefore
// needs the same change in those places, because setMenuActive silently skips a name it does not
// find.
constexpr MenuKey kMenus[] = {
    {"filePane", "File", 'F', "", ""},
    {"openButton", "Open...", 'O', "Ctrl<Key>O", "Ctrl+O"},
    {"importButton", "Import...", 'I', "", ""},
    {"saveButton", "Save...", 'S', "Ctrl<Key>S", "Ctrl+S"},
    {"saveAsButton", "Save As...", 'A', "", ""},
    {"printButton", "Print...", 'P', "Ctrl<Key>P", "Ctrl+P"},
    {"closeButton", "Close", 'C', "Ctrl<Key>W", "Ctrl+W"},
    {"exitButton", "Quit", 'Q', "Ctrl<Key>Q", "Ctrl+Q"},
    {"viewPane", "View", 'V', "", ""},
    {"centerButton", "Center", 0, "<Key>Home", "Home"},
    {"raiseButton", "Raise", 0, "<Key>Up", "Up"},
    {"lowerButton", "Lower", 0, "<Key>Down", "Down"},
    {"comparePane", "Compare", 'C', "", ""},
    {"sameButton", "Same", 0, "Ctrl<Key>M", "Ctrl+M"},
    {"alignedButton", "Aligned", 0, "Ctrl<Key>A", "Ctrl+A"},
    {"selectAllButton", "Select All", 0, "Ctrl<Key>slash", "Ctrl+/"},
    {"resizeButton", "Resize Window", 'R', "Ctrl<Key>R", "Ctrl+R"},
    {"deleteButton", "Delete", 0, "<Key>Delete", "Del"},
    {"optionPane", "Options", 'O', "", ""},
    {"rgbButton", "RGB mode", 'R', "", ""},
    {"bufferButton", "Double Buffer", 'B', "", ""},
    {"recenterButton", "Auto recenter", 'A', "", ""},
    {"detailButton", "Detail...", 'D', "Ctrl<Key>D", "Ctrl+D"},
    {"infoButton", "Info...", 'I', "Ctrl<Key>I", "Ctrl+I"},
    {"processButton", "Process...", 'P', "Ctrl<Key>C", "Ctrl+C"},
    {"selectorButton", "Select Frame...", 'F', "Ctrl<Key>F", "Ctrl+F"},
    {"histogramButton", "Histogram...", 'H', "Ctrl<Key>H", "Ctrl+H"},
    {"backgroundButton", "Background Color...", 0, "Ctrl<Key>B", "Ctrl+B"},
    {"helpPane", "Help", 'H', "", ""},
    {"help_click_for_help", "Click For Help", 'C', "Shift<Key>F1", "Shift+F1"},
    {"help_overview", "Overview", 'O', "", ""},
    {"help_index", "Index", 'I', "", ""},
    {"help_keys_and_short", "Keys and Shortcuts", 'K', "", ""},
    {"help_prod_info", "Product Information", 'P', "", ""},
};

std::string label(const char* widget) { return menuLabel(kMenus, widget); }

// The part after the last slash: "/pics/cat.orv" gives "cat.orv". A path without a slash comes
// back whole, and one that ends in a slash gives an empty string.
std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A failure to open and a failure to decode give the same form of message, the path on the first
// line and the reason on the next, so callers can show or print it as it is.
base::Result<OpenedImage> openImageFile(const std::string& path) {
  auto file = pictora::ImageFile::open(path);
  if (!file) return base::fail("Could not open ", path, "\n", file.message());
  auto image = file->read();
  if (!image) return base::fail("Could not open ", path, "\n", image.message());
  return OpenedImage{path, std::move(image.value()), file->info(), file->current(), file->count()};
}

// Main clears this list after the event loop, while its QwApp still exists. Left to the static's
// own destruction, the remaining windows would go only after main had returned and the application
// object was gone.
std::vector<std::unique_ptr<LumenWindow>>& LumenWindow::all() {
  static std::vector<std::unique_ptr<LumenWindow>> windows;
  return windows;
}

// The list holds pointers, so the returned reference stays good when the list grows. It ends when
// close takes the window out.
LumenWindow& LumenWindow::create(std::vector<OpenedImage> images, WindowFlags flags) {
  all().push_back(std::make_unique<LumenWindow>(std::move(images), flags));
  LumenWindow& w = *all().back();
  w.show();
  return w;
}

// One dialog serves all windows, so its state carries over from one posting to the next. A caller
// sets what it depends on before posting, as saveImage does with setAllowImageAreas.
AreaDialog& LumenWindow::areaDialog() {
  static AreaDialog dialog;
  return dialog;
}

AttributesDialog& LumenWindow::attributesDialog() {
  static AttributesDialog dialog;
  return dialog;
}

QwFileSelectionDialog& LumenWindow::saveAsDialog() {
  static QwFileSelectionDialog dialog("SaveDialog");
  return dialog;
}

// The order matters here: the viewer comes before the menus, the menus before applyMenuKeys, and
// tools_ before the first addImage, which attaches each view to it.
LumenWindow::LumenWindow(std::vector<OpenedImage> images, WindowFlags flags)
    : QwWindow("mainWindow"), flags_(flags) {
  // Kept in flags_ because openImage passes flags_ on, so a window opened from this one shows its
  // menus in the same way.
  if (flags_.noBorders) flags_.usePopup = true;
  qw::set(shell_, {{XmNallowShellResize, true}});  // the window follows its pictures
  if (flags_.noBorders) QwConfigureWM(this, true, true, false, false, true, true, false);
  viewer_ = qw::make(xmRowColumnWidgetClass, "viewer", workArea(),
                     {{XmNorientation, (unsigned char)XmHORIZONTAL},
                      {XmNpacking, (unsigned char)XmPACK_TIGHT},
                      {XmNwidth, Dimension(281)},
                      {XmNheight, Dimension(270)},
                      {XmNspacing, Dimension(4)}});
  addView(viewer_);
  // An empty window keeps the viewer's own size; the first picture lets it follow its views.
  if (images.empty()) qw::set(viewer_, {{XmNresizeWidth, false}, {XmNresizeHeight, false}});
  // The title that the resources give; without one the shell shows its own name.
  std::string title = getTitle();
  // A title equal to the widget name means that no resource gave one, and baseTitle_ then keeps
  // its default.
  if (!title.empty() && title != name()) baseTitle_ = title;
  if (flags_.usePopup) {
    XtUnmanageChild(menuBar());
    popup_ = std::make_unique<QwPopupMenu>("popupMenu", viewer_);
    // One at a time: the panes appear in the order made.
    QwMenu* file = popup_->addSubmenu("filePane", label("filePane"));
    QwMenu* view = popup_->addSubmenu("viewPane", label("viewPane"));
    buildMenus(file, view, popup_->addSubmenu("optionPane", label("optionPane")));
    // The help pane is named "helpMenu" in the popup but "help" in the menu bar; pane() hides the
    // difference.
    addHelp(popup_->addSubmenu("helpMenu", label("helpPane")));
    // The third button anywhere in the window posts the menu.
    XtAddEventHandler(
        viewer_, ButtonPressMask, False,
        [](Widget, XtPointer self, XEvent* event, Boolean*) {
          if (event->xbutton.button == 3) static_cast<LumenWindow*>(self)->popup_->show(event);
        },
        this);
  } else {
    QwMenu* file = addMenuPane("filePane", label("filePane"));
    QwMenu* view = addMenuPane("viewPane", label("viewPane"));
    buildMenus(file, view, addMenuPane("optionPane", label("optionPane")));
    addHelp(addMenuPane("help", label("helpPane")));
  }
  // Runs after both branches, since it works on menu items that must already exist.
  applyMenuKeys(shell_, kMenus);
  tools_ = std::make_unique<ViewerTools>(*this);
  for (OpenedImage& image : images) addImage(std::move(image));
  // Needed for a window without pictures: addImage would have done this through select, but here
  // it may not have run at all.
  updateMenus();
  updateTitle();
}

// Members are destroyed in reverse order of declaration, which would take tools_ before views_.
// Emptying views_ by hand first turns that round, so a view can still reach the tools while it is
// destroyed.
LumenWindow::~LumenWindow() {
  // The colour chooser calls back into the window that posted it.
  if (colorChooserOwner == this) {
    getTheColorChooserDialog()->unpost(chooserBox_);
    colorChooserOwner = nullptr;
  }
  // Control windows go before their views, views before the viewer and the tool windows,
  // which the views call.
  while (!views_.empty()) removeEntry(views_.size() - 1);
  tools_.reset();
}

// Looks only at the top level of the popup, by the names used in the constructor. Callers must
// expect null, as setMenuActive and updateMenus do.
QwMenu* LumenWindow::pane(const std::string& name) const {
  if (!popup_) return menu(name == "helpMenu" ? "help" : name);
  for (auto& sub : popup_->submenus())
    if (sub->name() == name) return sub.get();
  return nullptr;
}

// Serves the menu bar and the popup alike, as it needs only the three panes. The actions capture
// this, so the menus must not outlive the window.
void LumenWindow::buildMenus(QwMenu* file, QwMenu* view, QwMenu* options) {
  auto add = [](QwMenu* pane, const char* name, QwMenu::Action action) {
    pane->addAction(name, label(name), std::move(action));
  };
  add(file, "openButton", [this] { openImage(); });
  add(file, "importButton", [this] { importImage(); });
  file->addSeparator();
  add(file, "saveButton", [this] { saveImage(); });
  add(file, "saveAsButton", [this] { saveImageAs(); });
  add(file, "printButton", [this] { printImage(); });
  file->addSeparator();
  add(file, "closeButton", [this] { close(); });
  add(file, "exitButton", [] { theApplication->quitYourself(); });
  add(view, "centerButton", [this] { center(); });
  add(view, "raiseButton", [this] { raiseView(); });
  add(view, "lowerButton", [this] { lowerView(); });
  QwMenu* comparePane = view->addSubmenu("comparePane", label("comparePane"));
  add(comparePane, "sameButton", [this] { compare(false); });
  add(comparePane, "alignedButton", [this] { compare(true); });
  view->addSeparator();
  add(view, "selectAllButton", [this] { selectAll(); });
  view->addSeparator();
  add(view, "resizeButton", [this] { resizeWindow(); });
  view->addSeparator();
  add(view, "deleteButton", [this] { deleteImage(); });
  // The toggles start from the members' values, so that the marks in the menu agree with the modes
  // that addImage gives to new views.
  options->addToggle(
      "rgbButton", label("rgbButton"), [this](bool on) { toggleRGB(on); }, rgbMode_);
  options->addToggle(
      "bufferButton", label("bufferButton"), [this](bool on) { toggleBuffer(on); }, doubleBuffer_);
  options->addSeparator();
  options->addToggle(
      "recenterButton", label("recenterButton"), [this](bool on) { toggleRecenter(on); }, false);
  options->addSeparator();
  add(options, "detailButton", [this] { showDetail(); });
  add(options, "infoButton", [this] { showInfo(); });
  add(options, "processButton", [this] { showProcess(); });
  add(options, "selectorButton", [this] { showSelector(); });
  add(options, "histogramButton", [this] { showHist(); });
  add(options, "backgroundButton", [this] { chooseBackground(); });
}

void LumenWindow::addHelp(QwMenu* help) {
  static constexpr HelpText kParts[] = {
      {"imageView",
       "A picture. Click to select it; Shift-click adds it to the selection or takes it out. The "
       "middle button drags a picture larger than its view."},
      {"viewer", "The pictures of this window, side by side."},
      {"menuBar", "The menus: File, View, Options and Help."},
  };
  addHelpEntries(help, "", kMenus, kParts,
                 "Lumen shows pictures and processes them on their way to the screen.\n"
                 "Click a picture to select it; Shift-click adds to the selection.\n"
                 "Options > Process... changes rotation, zoom, tone and sharpening;\n"
                 "Save writes the processed picture.",
                 *this);
}

// The first picture added to an empty window supplies the name and the storage settings for Save.
// Later ones leave both alone, until the last view is gone and updateMenus clears the name.
void LumenWindow::addImage(OpenedImage image) {
  if (!imageName_) {
    imageName_ = image.path;
    saveConfig_ = image.fileInfo;
  }
  // Undoes the fixed size that the constructor gave an empty viewer. It has to come before the new
  // view is made, or the viewer would not grow to hold it.
  if (views_.empty()) qw::set(viewer_, {{XmNresizeWidth, true}, {XmNresizeHeight, true}});
  Entry e;
  e.view = std::make_unique<ImageView>(viewer_, image.path, std::move(image.image), image.subImage,
                                       image.subImages);
  // The view itself stays where it is when its Entry moves into views_, so this pointer remains
  // valid after the push_back below.
  ImageView* v = e.view.get();
  v->onClick = [this](ImageView& clicked, bool extend) { select(clicked, extend); };
  v->onModified = [this] { modified(); };
  v->setRgbMode(rgbMode_);
  v->setDoubleBuffer(doubleBuffer_);
  v->setAutoRecenter(autoRecenter_);
  tools_->attach(*v);
  // A view has an X window of its own, and a press that it takes does not travel on to the viewer.
  // The viewer's handler alone would miss the third button over a picture.
  if (popup_)
    XtAddEventHandler(
        v->widget(), ButtonPressMask, False,
        [](Widget, XtPointer self, XEvent* event, Boolean*) {
          if (event->xbutton.button == 3) static_cast<LumenWindow*>(self)->popup_->show(event);
        },
        this);
  views_.push_back(std::move(e));
  // Comes after the push_back because select walks views_. The newest picture ends up as the only
  // selected one, so a window made with three pictures starts with the third selected.
  select(*v, false);
  updateTitle();
}

// Tries the three panes in turn, so callers need not know where an item lives.
void LumenWindow::setMenuActive(const char* item, bool on) {
  for (const char* p : {"filePane", "viewPane", "optionPane"})
    if (QwMenu* m = pane(p))
      if (QwMenuItem* i = m->findNamedItem(item)) on ? i->activate() : i->deactivate();
}

// Must run after any change in the number of views or in the selection. With three views and two
// selected, Delete and Process are active, but Raise and Lower are not, since they need exactly
// one selected view and at least two in all.
void LumenWindow::updateMenus() {
  int n = int(selection().size());
  for (const char* item : {"importButton", "saveButton", "saveAsButton", "printButton",
                           "selectAllButton", "resizeButton"})
    setMenuActive(item, images() >= 1);
  for (const char* item : {"centerButton", "deleteButton", "infoButton", "processButton",
                           "selectorButton", "histogramButton"})
    setMenuActive(item, n >= 1);
  setMenuActive("raiseButton", images() >= 2 && n == 1);
  setMenuActive("lowerButton", images() >= 2 && n == 1);
  // Compare is a submenu of the View pane and not an item, so it is greyed through its cascade
  // button instead of setMenuActive.
  if (QwMenu* compare = pane("viewPane"))
    for (auto& sub : compare->submenus())
      if (sub->name() == "comparePane") XtSetSensitive(sub->cascade(), images() >= 2);
  // With the last view gone there is nothing left to save. Dropping the name lets the next
  // addImage take a new one, and dropping the mark keeps okToQuit from asking.
  if (views_.empty() && imageName_) {
    imageName_.reset();
    isModified_ = false;
    updateTitle();
  }
}

// With base title "Lumen" and a changed "/pics/cat.orv" this gives "Lumen: cat.orv*".
void LumenWindow::updateTitle() {
  if (!imageName_)
    setTitle(baseTitle_);
  else
    setTitle(fmt::format("{}: {}{}", baseTitle_, baseName(*imageName_), isModified_ ? "*" : ""));
}

// A plain click leaves only the clicked view selected. An extending click flips that view and
// leaves the others as they are, so it can also empty the selection: with A alone selected,
// Shift-click on A leaves none.
void LumenWindow::select(ImageView& view, bool extend) {
  for (Entry& e : views_)
    if (e.view.get() == &view)
      e.view->setSelected(extend ? !e.view->selected() : true);
    else if (!extend)
      e.view->setSelected(false);
  updateMenus();
}

// The pointers lead into views_, so adding, removing or moving an entry makes them invalid. Use
// them before any such change.
std::vector<LumenWindow::Entry*> LumenWindow::selection() {
  std::vector<Entry*> out;
  for (Entry& e : views_)
    if (e.view->selected()) out.push_back(&e);
  return out;
}

void LumenWindow::modified() {
  isModified_ = true;
  updateTitle();
}

// Arming the panels again makes the present settings count as unchanged, so deleteImage does not
// ask about them. Views without a process window are skipped there as well.
void LumenWindow::saved() {
  isModified_ = false;
  updateTitle();
  for (Entry& e : views_)
    if (e.process) e.view->panel().armModified();
}

std::optional<std::string> LumenWindow::choosePath(QwFileSelectionDialog& dialog,
                                                   const std::string& start) {
  // An empty start leaves the dialog's selection as it was.
  if (!start.empty()) dialog.setSelection(start);
  // Only the answer 1 accepts; any other counts as cancelled.
  if (dialog.postAndWait("", -1, -1, -1, nullptr, this) != 1) return std::nullopt;
  return dialog.selectedPath();
}

// A window that already holds pictures is left alone and the new one gets its own window; an empty
// window takes the picture itself.
void LumenWindow::openImage() {
  if (images() > 0) {
    // A new window, made only when a picture opened; a cancelled dialog leaves none.
    auto path = choosePath(*getTheFileSelectionDialog(), "");
    if (!path) return;
    auto image = openImageFile(*path);
    if (!image) return showError(image.message(), this);
    // Filled with push_back because an initializer list would have to copy the picture instead of
    // moving it.
    std::vector<OpenedImage> one;
    one.push_back(std::move(image.value()));
    create(std::move(one), flags_);
    return;
  }
  importImage();
}

void LumenWindow::importImage() {
  auto path = choosePath(*getTheFileSelectionDialog(), "");
  if (!path) return;
  auto image = openImageFile(*path);
  if (!image) return showError(image.message(), this);
  addImage(std::move(image.value()));
}

// The full window needs no selection. The other two areas need exactly one selected view, and fail
// with a message when there are none or several.
base::Result<pictora::Image> LumenWindow::picture(int area) {
  if (area == AreaDialog::FullWindow) {
    // The window as the screen shows it: every view with its frame and the background.
    XSync(XtDisplay(viewer_), False);
    auto shot = qw::captureWindow(XtDisplay(viewer_), XtWindow(viewer_));
    if (!shot) return shot.error();
    pictora::ImageInfo info;
    info.size = {shot->width, shot->height, 1, 3};
    info.model = pictora::ColorModel::Rgb;
    auto made = pictora::Image::create(info);
    if (!made) return made;
    std::copy(shot->rgb.begin(), shot->rgb.end(), made->bytes().begin());
    return made;
  }
  auto chosen = selection();
  if (chosen.size() != 1) return base::fail("Select one picture to save.");
  ImageView& v = *chosen.front()->view;
  if (area == AreaDialog::CroppedImage) return v.processedPart(v.visibleArea());
  return v.processedImage();
}

// Takes the picture, settles how it is stored, converts and encodes it, and writes the file. Each
// failure is shown here, so callers need only the result to decide whether to call saved().
bool LumenWindow::saveTo(const std::string& path, int area,
                         const std::optional<pictora::FileConfig>& chosen) {
  // The suffix of the path picks the format, and a path whose suffix matches none is stored as
  // ORV.
  const pictora::Format* format = pictora::findBySuffix(path);
  if (!format) format = pictora::findByFormatName("ORV");
  auto processed = picture(area);
  if (!processed) {
    showError(fmt::format("Could not save {}\n{}", path, processed.message()), this);
    return false;
  }
  // Settings passed by the caller win. Otherwise, writing over the window's own file repeats how
  // that file was stored. A capture of the window or another path starts from a default request.
  pictora::FileConfig request;
  if (chosen) {
    request = *chosen;
  } else if (imageName_ && path == *imageName_ && area != AreaDialog::FullWindow) {
    request.type = saveConfig_.type;
    request.order = saveConfig_.order;
    request.orientation = saveConfig_.orientation;
    request.compression = saveConfig_.compression;
  }
  bool refused = false;
  // The format has its say before the conversion: grant turns the request into a target for this
  // format and picture, and conform brings the pixels to it.
  pictora::ImageInfo target = pictora::grant(*format, processed->info, request, refused);
  auto ready = pictora::conform(std::move(processed.value()), target, 2);
  base::Result<std::string> bytes = ready ? pictora::encode(*format, std::span(&ready.value(), 1))
                                          : base::Result<std::string>(ready.error());
  // An error from the conversion or the encoding is passed along to this point, so one check below
  // covers all three steps, and the file is not touched unless there are encoded bytes.
  base::Result<void> written =
      bytes ? base::replaceFile(path, bytes.value()) : base::Result<void>(bytes.error());
  if (!written) {
    showError(fmt::format("Could not save {}\n{}", path, written.message()), this);
    return false;
  }
  return true;
}

void LumenWindow::saveImage() {
  if (!imageName_) return;
  AreaDialog& dialog = areaDialog();
  // picture() can supply the image areas only for a single selected view; otherwise just the whole
  // window can be saved.
  dialog.setAllowImageAreas(selection().size() == 1);
  int answer =
      dialog.postAndWait(fmt::format("Are you sure you want to overwrite\n\"{}\"?", *imageName_),
                         -1, -1, -1, nullptr, this);
  if (answer != 1) return;
  // Written beside the file and renamed over it; a failure leaves the old file and the mark.
  if (saveTo(*imageName_, dialog.area())) saved();
}

// Asks for the path first and the attributes second; cancelling either writes nothing. The area is
// fixed to the full image, so exactly one view must be selected.
void LumenWindow::saveImageAs() {
  auto path = choosePath(saveAsDialog(), imageName_.value_or(""));
  if (!path) return;
  AttributesDialog& attributes = attributesDialog();
  if (attributes.postAndWait(fmt::format("Store \"{}\" with", baseName(*path)), -1, -1, -1, nullptr,
                             this) != 1)
    return;
  if (saveTo(*path, AreaDialog::FullImage, attributes.config())) saved();
}

void LumenWindow::close() {
  // Keeps a second call from queuing another timeout for the same window.
  if (closing_) return;
  closing_ = true;
  hide();
  // The window goes after the current event: its own menu callback is still running.
  XtAppAddTimeOut(
      theApplication->context(), 0,
      [](XtPointer self, XtIntervalId*) {
        auto& list = all();
        // Erasing the entry deletes the window, so self is only compared here and must not be used
        // afterwards.
        std::erase_if(list, [self](auto& w) { return w.get() == self; });
        if (list.empty()) theApplication->quitYourself();
      },
      this);
}

// Agreeing clears the mark, so a later call for the same window does not ask again. Refusing
// leaves it set.
bool LumenWindow::okToQuit() {
  if (isModified_ && imageName_) {
    int answer = getTheQuestionDialog()->postAndWait(
        fmt::format("{} is modified.\nReally quit?", *imageName_), -1, -1, -1, nullptr, this);
    if (answer != 1) return false;
  }
  isModified_ = false;
  return true;
}

void LumenWindow::compare(bool aligned) {
  // Same gives every view the same share of the window; Aligned abuts them at their sizes.
  qw::set(viewer_, {{XmNpacking, (unsigned char)(aligned ? XmPACK_TIGHT : XmPACK_COLUMN)},
                    {XmNorientation, (unsigned char)XmHORIZONTAL}});
  for (Entry& e : views_) e.view->queuePaint(false);
}

void LumenWindow::selectAll() {
  for (Entry& e : views_) e.view->setSelected(true);
  updateMenus();
}

// A view counts as changed when it has a process window whose panel is no longer armed. All such
// names go into one question, and a refusal deletes nothing, not even the unchanged views.
void LumenWindow::deleteImage() {
  std::string names;
  int count = 0;
  for (Entry* e : selection())
    if (e->process && !e->view->panel().armed()) {
      names += e->view->path() + "\n";
      ++count;
    }
  if (count > 0) {
    names += fmt::format("{} modified.  Really discard?", count == 1 ? "is" : "are");
    if (getTheQuestionDialog()->postAndWait(names, -1, -1, -1, nullptr, this) != 1) return;
  }
  // Goes backwards because removing an entry shifts those after it. With views 1 and 2 of 0 to 2
  // selected, 2 goes first and 1 keeps its index.
  for (std::size_t i = views_.size(); i-- > 0;)
    if (views_[i].view->selected()) removeEntry(i);
  updateMenus();
}

void LumenWindow::removeEntry(std::size_t index) {
  Entry& e = views_[index];
  // The control windows were built on a reference to the view, so they go first. The erase alone
  // would not ensure this: it moves later entries down member by member, starting with view, and
  // would destroy the old view before its windows.
  e.frames.reset();
  e.process.reset();
  e.view.reset();
  views_.erase(views_.begin() + std::ptrdiff_t(index));
}

// For a shell at x 100 with width 300, the process window (across 0) opens at 412 and the frame
// window (across 460) at 872, both level with the top of the shell.
void LumenWindow::placeBeside(QwSimpleWindow& control, int across) {
  // Control windows open to the right of the picture, so that they do not hide it.
  Position x = 0, y = 0;
  XtTranslateCoords(shell_, 0, 0, &x, &y);
  Dimension width = qw::get<Dimension>(shell_, XmNwidth);
  qw::set(control.shell(), {{XmNx, Position(x + width + 12 + across)}, {XmNy, y}});
}

// A window is made once for each view and afterwards only shown again, so its place and settings
// last until the view is removed.
void LumenWindow::showProcess() {
  for (Entry* e : selection()) {
    if (!e->process) {
      e->process = std::make_unique<ControlWindow>(*e->view);
      e->process->setIconName(baseName(e->view->path()));
      placeBeside(*e->process, 0);
      // Arming marks the starting settings as unchanged. Only when the window is first made: doing
      // it at each showing would hide earlier changes from deleteImage.
      e->view->panel().armModified();
    }
    e->process->show();
  }
}

void LumenWindow::showSelector() {
  for (Entry* e : selection()) {
    if (!e->frames) {
      e->frames = std::make_unique<FrameControlsWindow>(*e->view);
      e->frames->setIconName(baseName(e->view->path()));
      placeBeside(*e->frames, 460);
    }
    e->frames->show();
  }
}

void LumenWindow::printImage() { tools_->print(); }
void LumenWindow::showDetail() { tools_->showDetail(); }
void LumenWindow::showInfo() { tools_->showInfo(); }
void LumenWindow::showHist() { tools_->showHistogram(); }

void LumenWindow::center() {
  for (Entry* e : selection()) e->view->center();
}

// Raising B in the row A, B, C gives B, A, C, and lowering it gives A, C, B.
void LumenWindow::moveSelected(bool toFront) {
  auto chosen = selection();
  if (chosen.size() != 1) return;
  // Remembers the view and not the Entry, because find_if needs an iterator and the Entry is about
  // to move.
  ImageView* v = chosen.front()->view.get();
  auto it = std::find_if(views_.begin(), views_.end(), [v](Entry& e) { return e.view.get() == v; });
  Entry moved = std::move(*it);
  views_.erase(it);
  // The end is taken after the erase, which made earlier iterators to it invalid.
  views_.insert(toFront ? views_.begin() : views_.end(), std::move(moved));
  // The row shows its children in this order.
  for (std::size_t i = 0; i < views_.size(); ++i)
    qw::set(views_[i].view->widget(), {{XmNpositionIndex, short(i)}});
}

void LumenWindow::raiseView() { moveSelected(true); }
void LumenWindow::lowerView() { moveSelected(false); }

void LumenWindow::resizeWindow() {
  for (Entry& e : views_) e.view->fitToPicture();
}

// The mode is stored as well as applied, so that addImage can give it to pictures added later. The
// next two toggles do the same.
void LumenWindow::toggleRGB(bool on) {
  rgbMode_ = on;
  for (Entry& e : views_) e.view->setRgbMode(on);
}

void LumenWindow::toggleBuffer(bool on) {
  doubleBuffer_ = on;
  for (Entry& e : views_) {
    e.view->setDoubleBuffer(on);
    e.view->queuePaint(false);
  }
}

void LumenWindow::toggleRecenter(bool on) {
  autoRecenter_ = on;
  for (Entry& e : views_) e.view->setAutoRecenter(on);
}

// Starts the chooser from the present background. X colour values have 16 bits and the chooser
// takes 8, hence the shifts: 0x8080 becomes 0x80.
void LumenWindow::chooseBackground() {
  Pixel bg = qw::get<Pixel>(viewer_, XmNbackground);
  XColor c;
  c.pixel = bg;
  XQueryColor(XtDisplay(viewer_), DefaultColormapOfScreen(XtScreen(viewer_)), &c);
  QwColorChooserDialog* chooser = getTheColorChooserDialog();
  chooser->setColor(c.red >> 8, c.green >> 8, c.blue >> 8);
  auto apply = [](Widget, XtPointer self, XtPointer) {
    static_cast<LumenWindow*>(self)->setBackground();
  };
  // The posting and its owner are kept so that the destructor can take the chooser down; its
  // callback holds a plain pointer to this window.
  chooserBox_ = chooser->post("", apply, nullptr, apply, this, nullptr, this);
  colorChooserOwner = this;
}

void LumenWindow::setBackground() {
  int r = 0, g = 0, b = 0;
  getTheColorChooserDialog()->getColor(r, g, b);
  XColor c{};
  // Multiplying by 257 repeats the byte in both halves, so 255 becomes 65535 and 128 becomes 32896
  // (0x8080), which the shift in chooseBackground turns back into 128.
  c.red = std::uint16_t(r * 257), c.green = std::uint16_t(g * 257), c.blue = std::uint16_t(b * 257);
  c.flags = DoRed | DoGreen | DoBlue;
  // XAllocColor fills in c.pixel, which is used below. When the colormap has no room, the old
  // background stays everywhere.
  if (!XAllocColor(XtDisplay(viewer_), DefaultColormapOfScreen(XtScreen(viewer_)), &c)) return;
  qw::set(viewer_, {{XmNbackground, c.pixel}});
  for (Entry& e : views_) e.view->setBackground(c.pixel);
}

}  // namespace lumen
