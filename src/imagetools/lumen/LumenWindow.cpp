// The viewer's main window: menus, views, title, saving, and the views' control windows.

// clang-format off
#include "base/Files.h"  // before X, whose Status macro breaks it
#include "imagetools/lumen/LumenWindow.h"
// clang-format on

#include <Xm/RowColumn.h>

#include <algorithm>

#include "fmt/format.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Xt.h"

namespace lumen {

namespace {

void showError(const std::string& text, QwSimpleWindow* over) {
  getTheErrorDialog()->post(text, nullptr, nullptr, nullptr, nullptr, nullptr, over);
}

std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

base::Result<OpenedImage> openImageFile(const std::string& path) {
  auto file = pictora::ImageFile::open(path);
  if (!file) return base::fail("Could not open ", path, "\n", file.message());
  auto image = file->read();
  if (!image) return base::fail("Could not open ", path, "\n", image.message());
  return OpenedImage{path, std::move(image.value()), file->info(), file->current(), file->count()};
}

std::vector<std::unique_ptr<LumenWindow>>& LumenWindow::all() {
  static std::vector<std::unique_ptr<LumenWindow>> windows;
  return windows;
}

LumenWindow& LumenWindow::create(std::vector<OpenedImage> images) {
  all().push_back(std::make_unique<LumenWindow>(std::move(images)));
  LumenWindow& w = *all().back();
  w.show();
  return w;
}

LumenWindow::LumenWindow(std::vector<OpenedImage> images) : QwWindow("mainWindow") {
  qw::set(shell_, {{XmNallowShellResize, true}});  // the window follows its pictures
  viewer_ = qw::make(xmRowColumnWidgetClass, "viewer", workArea(),
                     {{XmNorientation, (unsigned char)XmHORIZONTAL},
                      {XmNpacking, (unsigned char)XmPACK_TIGHT},
                      {XmNwidth, Dimension(281)},
                      {XmNheight, Dimension(270)},
                      {XmNspacing, Dimension(4)}});
  addView(viewer_);
  // The title that the resources give; without one the shell shows its own name.
  std::string title = getTitle();
  if (!title.empty() && title != name()) baseTitle_ = title;
  buildMenus();
  for (OpenedImage& image : images) addImage(std::move(image));
  updateMenus();
  updateTitle();
}

LumenWindow::~LumenWindow() {
  // Control windows go before their views, views before the viewer.
  while (!views_.empty()) removeEntry(views_.size() - 1);
}

void LumenWindow::buildMenus() {
  QwMenu* file = addMenuPane("filePane", "File");
  file->addAction("openButton", "Open...", [this] { openImage(); });
  file->addAction("importButton", "Import...", [this] { importImage(); });
  file->addSeparator();
  file->addAction("saveButton", "Save...", [this] { saveImage(); });
  file->addAction("saveAsButton", "Save As...", [this] { saveImageAs(); });
  file->addSeparator();
  file->addAction("closeButton", "Close", [this] { close(); });
  file->addAction("exitButton", "Quit", [] { theApplication->quitYourself(); });
  QwMenu* view = addMenuPane("viewPane", "View");
  QwMenu* comparePane = view->addSubmenu("comparePane", "Compare");
  comparePane->addAction("sameButton", "Same", [this] { compare(false); });
  comparePane->addAction("alignedButton", "Aligned", [this] { compare(true); });
  view->addSeparator();
  view->addAction("selectAllButton", "Select All", [this] { selectAll(); });
  view->addSeparator();
  view->addAction("deleteButton", "Delete", [this] { deleteImage(); });
  QwMenu* options = addMenuPane("optionPane", "Options");
  options->addAction("processButton", "Process...", [this] { showProcess(); });
  options->addAction("selectorButton", "Select Frame...", [this] { showSelector(); });
}

void LumenWindow::addImage(OpenedImage image) {
  if (!imageName_) {
    imageName_ = image.path;
    saveConfig_ = image.fileInfo;
  }
  Entry e;
  e.view = std::make_unique<ImageView>(viewer_, image.path, std::move(image.image), image.subImage,
                                       image.subImages);
  ImageView* v = e.view.get();
  v->onClick = [this](ImageView& clicked, bool extend) { select(clicked, extend); };
  v->onModified = [this] { modified(); };
  views_.push_back(std::move(e));
  select(*v, false);
  updateTitle();
}

void LumenWindow::updateMenus() {
  int n = int(selection().size());
  auto activate = [&](QwMenu* pane, const char* item, bool on) {
    if (QwMenuItem* i = pane->findNamedItem(item)) on ? i->activate() : i->deactivate();
  };
  QwMenu* file = menu("filePane");
  QwMenu* view = menu("viewPane");
  QwMenu* options = menu("optionPane");
  for (const char* item : {"importButton", "saveButton", "saveAsButton"})
    activate(file, item, images() >= 1);
  activate(view, "selectAllButton", images() >= 1);
  activate(view, "deleteButton", n >= 1);
  activate(options, "processButton", n >= 1);
  activate(options, "selectorButton", n >= 1);
  for (auto& sub : view->submenus())
    if (sub->name() == "comparePane") XtSetSensitive(sub->cascade(), images() >= 2);
  if (views_.empty() && imageName_) {
    imageName_.reset();
    isModified_ = false;
    updateTitle();
  }
}

void LumenWindow::updateTitle() {
  if (!imageName_)
    setTitle(baseTitle_);
  else
    setTitle(fmt::format("{}: {}{}", baseTitle_, baseName(*imageName_), isModified_ ? "*" : ""));
}

void LumenWindow::select(ImageView& view, bool extend) {
  for (Entry& e : views_)
    if (e.view.get() == &view)
      e.view->setSelected(extend ? !e.view->selected() : true);
    else if (!extend)
      e.view->setSelected(false);
  updateMenus();
}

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

void LumenWindow::saved() {
  isModified_ = false;
  updateTitle();
  for (Entry& e : views_)
    if (e.process) e.view->panel().armModified();
}

std::optional<std::string> LumenWindow::choosePath(const std::string& start) {
  QwFileSelectionDialog* dialog = getTheFileSelectionDialog();
  if (!start.empty()) dialog->setSelection(start);
  if (dialog->postAndWait("", -1, -1, -1, nullptr, this) != 1) return std::nullopt;
  return dialog->selectedPath();
}

void LumenWindow::openImage() {
  if (images() > 0) {
    // A new window, made only when a picture opened; a cancelled dialog leaves none.
    auto path = choosePath("");
    if (!path) return;
    auto image = openImageFile(*path);
    if (!image) return showError(image.message(), this);
    std::vector<OpenedImage> one;
    one.push_back(std::move(image.value()));
    create(std::move(one));
    return;
  }
  importImage();
}

void LumenWindow::importImage() {
  auto path = choosePath("");
  if (!path) return;
  auto image = openImageFile(*path);
  if (!image) return showError(image.message(), this);
  addImage(std::move(image.value()));
}

bool LumenWindow::saveTo(const std::string& path) {
  auto chosen = selection();
  if (chosen.size() != 1) {
    showError("Select one picture to save.", this);
    return false;
  }
  const pictora::Format* format = pictora::findBySuffix(path);
  if (!format) format = pictora::findByFormatName("ORV");
  auto processed = chosen.front()->view->processedImage();
  if (!processed) {
    showError(fmt::format("Could not save {}\n{}", path, processed.message()), this);
    return false;
  }
  pictora::FileConfig request;
  if (imageName_ && path == *imageName_) {
    request.type = saveConfig_.type;
    request.order = saveConfig_.order;
    request.orientation = saveConfig_.orientation;
    request.compression = saveConfig_.compression;
  }
  bool refused = false;
  pictora::ImageInfo target = pictora::grant(*format, processed->info, request, refused);
  auto ready = pictora::conform(std::move(processed.value()), target, 2);
  base::Result<std::string> bytes = ready ? pictora::encode(*format, std::span(&ready.value(), 1))
                                          : base::Result<std::string>(ready.error());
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
  int answer = getTheQuestionDialog()->postAndWait(
      fmt::format("Are you sure you want to overwrite\n\"{}\"?", *imageName_), -1, -1, -1, nullptr,
      this);
  if (answer != 1) return;
  // Written beside the file and renamed over it; a failure leaves the old file and the mark.
  if (saveTo(*imageName_)) saved();
}

void LumenWindow::saveImageAs() {
  auto path = choosePath(imageName_.value_or(""));
  if (path && saveTo(*path)) saved();
}

void LumenWindow::close() {
  if (closing_) return;
  closing_ = true;
  hide();
  // The window goes after the current event: its own menu callback is still running.
  XtAppAddTimeOut(
      theApplication->context(), 0,
      [](XtPointer self, XtIntervalId*) {
        auto& list = all();
        std::erase_if(list, [self](auto& w) { return w.get() == self; });
        if (list.empty()) theApplication->quitYourself();
      },
      this);
}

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
  for (std::size_t i = views_.size(); i-- > 0;)
    if (views_[i].view->selected()) removeEntry(i);
  updateMenus();
}

void LumenWindow::removeEntry(std::size_t index) {
  Entry& e = views_[index];
  e.frames.reset();
  e.process.reset();
  e.view.reset();
  views_.erase(views_.begin() + std::ptrdiff_t(index));
}

void LumenWindow::placeBeside(QwSimpleWindow& control, int across) {
  // Control windows open to the right of the picture, so that they do not hide it.
  Position x = 0, y = 0;
  XtTranslateCoords(shell_, 0, 0, &x, &y);
  Dimension width = qw::get<Dimension>(shell_, XmNwidth);
  qw::set(control.shell(), {{XmNx, Position(x + width + 12 + across)}, {XmNy, y}});
}

void LumenWindow::showProcess() {
  for (Entry* e : selection()) {
    if (!e->process) {
      e->process = std::make_unique<ProcessWindow>(*e->view);
      e->process->setIconName(baseName(e->view->path()));
      placeBeside(*e->process, 0);
      e->view->panel().armModified();
    }
    e->process->show();
  }
}

void LumenWindow::showSelector() {
  for (Entry* e : selection()) {
    if (!e->frames) {
      e->frames = std::make_unique<FrameWindow>(*e->view);
      e->frames->setIconName(baseName(e->view->path()));
      placeBeside(*e->frames, 460);
    }
    e->frames->show();
  }
}

}  // namespace lumen
