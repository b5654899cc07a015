#include "destinations/TallyviewWin.h"

#include <Xm/Label.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "base/Files.h"
#include "base/Messages.h"
#include "destinations/TallyFiles.h"
#include "jobs/SummaryTable.h"
#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/PrintDialog.h"
#include "platform/qwframe/Resources.h"
#include "platform/qwframe/Xt.h"
#include "widgets/OpenDialogs.h"
#include "widgets/VdwStatSummary.h"
#include "widgets/VdwVizSaveAs.h"
#include "widgets/WindowUtils.h"

namespace {

using destinations::TargetKind;

std::vector<std::unique_ptr<TallyviewWin>>& registry() {
  static std::vector<std::unique_ptr<TallyviewWin>> windows;
  return windows;
}

/// Drops the windows that closed, once no callback of theirs is running.
void reapClosed(XtPointer, XtIntervalId*) {
  std::erase_if(registry(), [](const std::unique_ptr<TallyviewWin>& w) { return w->closing(); });
}

class PictoraFormats : public ImageFormatDatabase {
 public:
  [[nodiscard]] std::vector<ImageFormatEntry> formats() const override {
    std::vector<ImageFormatEntry> entries;
    for (const destinations::ImageFormatRow& row : destinations::imageFormatRows())
      entries.push_back({row.name, row.description, row.suffix, row.writable});
    return entries;
  }
};

struct MenuEntry {
  const char* widget;
  const char* label;
  char mnemonic;
};

constexpr MenuEntry kMenu[] = {
    {"filePane", "File", 'F'},
    {"openButton", "Open...", 'O'},
    {"saveasSummaryButton", "Save Summary As...", 'S'},
    {"saveasImageButton", "Save Image As...", 'I'},
    {"printButton", "Print...", 'P'},
    {"closeButton", "Close", 'C'},
    {"viewPane", "View", 'V'},
    {"sortByCountToggle", "Sort Values by Count", 'C'},
    {"sortByNameToggle", "Sort Values by Name", 'N'},
};

const MenuEntry& entry(std::string_view widget) {
  for (const MenuEntry& e : kMenu)
    if (widget == e.widget) return e;
  return kMenu[0];
}

void setMnemonic(Widget w, std::string_view widget) {
  qw::set(w, {{XmNmnemonic, static_cast<unsigned long>(entry(widget).mnemonic)}});
}

/// The shared file dialog made ready for this window: its own title, and the summary filter
/// applied at once (listing the directory again empties the name field, so a name is offered
/// after this).
void prepareChooser(QwFileSelectionDialog* chooser, const char* title) {
  chooser->setTitle(title);
  chooser->setFilterPattern("*.tallyview");
  (void)static_cast<QwDialogManager*>(chooser)->prepost();
}

constexpr const char* kNoSummary = "The file selected contains no summary information.";

/// What an empty window says: the two ways to fill it. Lines short enough for the window's
/// smallest size.
constexpr const char* kHowToFill =
    "No summary is shown yet.\n\n"
    "To show a saved summary, choose\n"
    "File > Open... and a .tallyview file.\n\n"
    "To show the statistics of the current\n"
    "table, choose Tallyview on the Visual\n"
    "Tool tab of the main window and press\n"
    "Invoke.";

}  // namespace

TallyviewWin::TallyviewWin(const char* name, vd::FormHost& host) : QwWindow(name), host_(host) {
  auto pane = [this](const char* widget) {
    QwMenu* m = addMenuPane(widget, entry(widget).label);
    setMnemonic(m->cascade(), widget);
    return m;
  };
  auto action = [](QwMenu* m, const char* widget, std::function<void()> fn) {
    setMnemonic(m->addAction(widget, entry(widget).label, std::move(fn))->baseWidget(), widget);
  };
  file_ = pane("filePane");
  action(file_, "openButton", [this] { openSummary(); });
  file_->addSeparator();
  action(file_, "saveasSummaryButton", [this] { saveasSummary(); });
  action(file_, "saveasImageButton", [this] { saveasImage(); });
  action(file_, "printButton", [this] { print(); });
  file_->addSeparator();
  action(file_, "closeButton", [this] { close(); });
  view_ = pane("viewPane");
  for (const char* widget : {"sortByCountToggle", "sortByNameToggle"}) {
    const bool byCount = widget == std::string_view("sortByCountToggle");
    QwMenuItem* item = view_->addToggle(
        widget, entry(widget).label,
        [this, byCount](bool on) {
          if (byCount)
            setSortByCountToggle(on);
          else
            setSortByNameToggle(on);
        },
        byCount);
    setMnemonic(item->baseWidget(), widget);
  }
  setMenuButtonsActiveState(false);
  setIconName("Tallyview");
  setTitle("Tallyview");

  // Kept for old resource files; no X server met here fails to draw the views.
  if (std::string_view(ServerVendor(XtDisplay(shell_))).starts_with("Hummingbird Communications") &&
      QwGetResource(shell_, "veldrunWarnHummingbirdTallyview", "VeldrunWarnHummingbirdTallyview",
                    "TRUE") == "TRUE")
    reportWarning("This X server may not draw the statistics views correctly.");

  area_ = qw::make(xmScrolledWindowWidgetClass, "tallyviewWindow", main_,
                   {{XmNscrollingPolicy, XmAUTOMATIC}}, false);
  vdwSetScrolledWindowBackground(area_, main_);
  grid_ = qw::make(xmRowColumnWidgetClass, "tallyviewRowColumn", area_,
                   {{XmNorientation, XmVERTICAL}, {XmNpacking, XmPACK_NONE}});
  howToFill_ = qw::make(xmLabelWidgetClass, "howToFill", grid_,
                        {{XmNalignment, XmALIGNMENT_BEGINNING},
                         {XmNx, static_cast<Position>(destinations::kTallyGridMargin + 6)},
                         {XmNy, static_cast<Position>(destinations::kTallyGridMargin + 6)}});
  qw::setLabel(howToFill_, kHowToFill);
  addView(area_);
  // The cells follow the part of the area that shows, as the user resizes the window.
  XtAddEventHandler(
      qw::get<Widget>(area_, XmNclipWindow), StructureNotifyMask, False,
      [](Widget, XtPointer self, XEvent* event, Boolean*) {
        if (event->type == ConfigureNotify) static_cast<TallyviewWin*>(self)->fitCells();
      },
      this);
  // No smaller than shows one view whole with the menu bar; more views scroll, and the scroll
  // bar across the area, which the grid's room for one view leaves out, then takes its share.
  // Sizes asked of the widgets, which have not yet been given theirs.
  auto wanted = [](Widget w) {
    XtWidgetGeometry g{};
    if (w) XtQueryGeometry(w, nullptr, &g);
    return static_cast<int>(g.height);
  };
  const destinations::TallyGrid one = destinations::tallyGrid(1);
  const int across = wanted(qw::get<Widget>(area_, XmNhorizontalScrollBar)) +
                     qw::get<Dimension>(area_, XmNspacing);
  qw::set(shell_,
          {{XmNminWidth, one.width}, {XmNminHeight, one.height + across + wanted(menuBar())}});
  resetWindowSize(one);
  QwWindow::show();
}

TallyviewWin::~TallyviewWin() {
  forgetSummaryFile();
  summaries_.clear();
}

TallyviewWin* TallyviewWin::create(vd::FormHost& host) {
  registry().push_back(std::make_unique<TallyviewWin>("TallyviewWin", host));
  return registry().back().get();
}

TallyviewWin* TallyviewWin::showCurrent(vd::FormHost& host, const std::string& session_name) {
  auto window = std::make_unique<TallyviewWin>("TallyviewWin", host);
  if (!window->showCurrentColumns(session_name)) return nullptr;
  registry().push_back(std::move(window));
  return registry().back().get();
}

std::vector<TallyviewWin*> TallyviewWin::openWindows() {
  std::vector<TallyviewWin*> open;
  for (const auto& w : registry())
    if (!w->closing_) open.push_back(w.get());
  return open;
}

void TallyviewWin::closeAll() { registry().clear(); }

void TallyviewWin::close() {
  if (closing_) return;
  closing_ = true;
  hide();
  // The window goes from the next turn of the event loop, after the callback that closed it.
  XtAppAddTimeOut(theApplication->context(), 0, reapClosed, nullptr);
}

QwMenuItem* TallyviewWin::menuItem(const std::string& name) const {
  if (QwMenuItem* item = file_->findNamedItem(name)) return item;
  return view_->findNamedItem(name);
}

void TallyviewWin::setMenuButtonsActiveState(bool active) {
  // Image and print work on every X server: the picture is read back from the screen.
  for (const char* name : {"saveasSummaryButton", "saveasImageButton", "printButton",
                           "sortByCountToggle", "sortByNameToggle"}) {
    QwMenuItem* item = menuItem(name);
    if (active)
      item->activate();
    else
      item->deactivate();
  }
}

void TallyviewWin::forgetSummaryFile() {
  if (summaryFile_ && temporary_) ::unlink(summaryFile_->c_str());
  summaryFile_.reset();
  temporary_ = false;
}

bool TallyviewWin::showCurrentColumns(const std::string& session_name) {
  jobs::VdDataDest dest = host_.getDestInfo();
  std::optional<std::string> file;
  DvPtr<DvTable> table =
      jobs::get_summary_info(&host_.connection(), host_.history(),
                             static_cast<std::int32_t>(destinations::kTallyValueLimit), &dest,
                             host_.includeNulls(), 0, &file);
  forgetSummaryFile();
  summaryFile_ = std::move(file);
  temporary_ = summaryFile_.has_value();
  if (!takeSummary(std::move(table))) return false;
  dataSetName_ = session_name;
  setTitle(fmt::format("Tallyview : {}", dataSetName_));
  setMenuButtonsActiveState(true);
  createVizWidgets();
  setupVizWidgets();
  show();
  return true;
}

bool TallyviewWin::takeSummary(DvPtr<DvTable> table) {
  if (!table || table->nRows() == 0) return false;
  if (static_cast<std::size_t>(table->nRows()) > destinations::kTallyViewLimit) {
    reportError(fmt::format(
        "The summary has {} columns; the statistics window shows at most {}.\nRemove columns "
        "from the table, or summarize fewer at a time.",
        table->nRows(), destinations::kTallyViewLimit));
    return false;
  }
  base::Result<std::vector<jobs::SummaryRow>> rows = jobs::summaryRows(*table);
  if (!rows) {
    reportError(rows.message());
    return false;
  }
  // The views keep their figures; the table and its listed values go now.
  dropViews();
  model_ = std::make_unique<destinations::TallyModel>(*rows);
  model_->setSort(sort_);  // the order that the View menu ticks
  return true;
}

void TallyviewWin::dropViews() {
  for (Widget cell : cells_) XtDestroyWidget(cell);
  cells_.clear();
  summaries_.clear();
  fitted_.reset();
  model_.reset();
}

void TallyviewWin::createVizWidgets() {
  // A window that once showed a summary keeps one; the grid then holds only the cells.
  if (howToFill_) XtDestroyWidget(howToFill_);
  howToFill_ = nullptr;
  const std::size_t n = model_->size();
  const destinations::TallyGrid g = destinations::tallyGrid(n);
  for (std::size_t i = 0; i < n; ++i) {
    Widget cell = qw::make(xmScrolledWindowWidgetClass, "tallyviewSubWindow", grid_,
                           {{XmNscrollingPolicy, XmAUTOMATIC},
                            {XmNwidth, static_cast<Dimension>(destinations::kTallyCellWidth)},
                            {XmNheight, static_cast<Dimension>(destinations::kTallyCellHeight)}});
    vdwSetScrolledWindowBackground(cell, grid_);
    // A view taller than its cell scrolls by the mouse; the keys scroll the area, and the
    // window's first focus lands on no scroll bar deep in the grid.
    for (const char* bar : {XmNverticalScrollBar, XmNhorizontalScrollBar})
      if (Widget w = qw::get<Widget>(cell, bar)) qw::set(w, {{XmNtraversalOn, False}});
    cells_.push_back(cell);
    summaries_.push_back(std::make_unique<VdwStatSummary>("vdwStatSummary", cell));
  }
  resetWindowSize(g);
  fitCells();
}

void TallyviewWin::fitCells() {
  if (!model_ || cells_.empty()) return;
  Widget clip = qw::get<Widget>(area_, XmNclipWindow);
  const destinations::TallyGrid g = destinations::tallyGrid(cells_.size());
  const destinations::TallyCellSize size = destinations::tallyCellSize(
      g, qw::get<Dimension>(clip, XmNwidth), qw::get<Dimension>(clip, XmNheight));
  // The area's part that shows changes size with every step of a resize, and the cells' size
  // with fewer of them.
  if (fitted_ == size) return;
  fitted_ = size;
  // Column by column, each as tall as `per_column` cells.
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const int column = static_cast<int>(i) / g.per_column, row = static_cast<int>(i) % g.per_column;
    const int x =
        destinations::kTallyGridMargin + column * (size.width + destinations::kTallyGridSpacing);
    const int y =
        destinations::kTallyGridMargin + row * (size.height + destinations::kTallyGridSpacing);
    qw::set(cells_[i], {{XmNx, static_cast<Position>(x)},
                        {XmNy, static_cast<Position>(y)},
                        {XmNwidth, static_cast<Dimension>(size.width)},
                        {XmNheight, static_cast<Dimension>(size.height)}});
    // A view takes its cell's width; a number's view its height too, while a list of
    // categories keeps the height that shows its rows.
    Widget view = summaries_[i]->baseWidget();
    qw::set(view, {{XmNwidth, static_cast<Dimension>(size.width - destinations::kTallyCellFrame -
                                                     destinations::kTallyCellScrollRoom)}});
    if (!model_->hasBuckets(i))
      qw::set(view,
              {{XmNheight, static_cast<Dimension>(size.height - destinations::kTallyCellFrame)}});
  }
}

void TallyviewWin::resetWindowSize(const destinations::TallyGrid& g) {
  qw::set(area_, {{XmNwidth, static_cast<Dimension>(g.width)},
                  {XmNheight, static_cast<Dimension>(g.height)}});
  // The shell follows the area, menu bar included; the user may resize it after.
  const int width = std::max(g.width, qw::get<int>(shell_, XmNminWidth));
  const int height = std::max(g.height + qw::get<Dimension>(menuBar(), XmNheight),
                              qw::get<int>(shell_, XmNminHeight));
  const auto w = static_cast<Dimension>(width), h = static_cast<Dimension>(height);
  // Opening, beside the main window, else over it below its menus; once on the screen, where
  // the user has it. Either way whole on the screen at the size it takes now. While the main
  // window is not on the screen, where the window manager puts it.
  const std::optional<QwFrame> main = QwFrameOf(host_.dialogParent());
  if (!main) {
    qw::set(shell_, {{XmNwidth, w}, {XmNheight, h}});
    return;
  }
  const std::optional<QwFrame> own = QwFrameOf(shell_);
  const QwFrame& edges = own ? *own : *main;  // before it maps, a frame like the main one's
  const int screenWidth = WidthOfScreen(XtScreen(shell_));
  const int screenHeight = HeightOfScreen(XtScreen(shell_));
  const int outerWidth = width + edges.edgeWidth, outerHeight = height + edges.edgeHeight;
  const host::Point at =
      own ? host::Point{std::clamp(own->box.x, 0, std::max(0, screenWidth - outerWidth)),
                        std::clamp(own->box.y, 0, std::max(0, screenHeight - outerHeight))}
          : host::placeBeside(main->box, outerWidth, outerHeight, screenWidth, screenHeight,
                              host::Crowded::centred, main->menuBottom);
  qw::set(shell_, {{XmNwidth, w},
                   {XmNheight, h},
                   {XmNx, static_cast<Position>(at.x)},
                   {XmNy, static_cast<Position>(at.y)}});
}

void TallyviewWin::setupVizWidgets() {
  for (std::size_t p = 0; p < summaries_.size(); ++p) {
    VdwStatSummary& view = *summaries_[p];
    view.setTitle(model_->title(p));
    view.setStatistics(model_->statistics(p));
  }
}

void TallyviewWin::resetVizWidgets() {
  for (std::size_t p = 0; p < summaries_.size(); ++p) {
    if (!model_->hasBuckets(p)) continue;
    summaries_[p]->resetCategoricalBuckets();
    for (const auto& [name, count] : model_->statistics(p).buckets)
      summaries_[p]->addCategoricalBucket(name, count);
  }
}

void TallyviewWin::show() {
  for (const auto& view : summaries_) {
    view->show();
    view->redraw();
  }
  QwWindow::show();
}

void TallyviewWin::setSortByCountToggle(bool on) {
  menuItem("sortByNameToggle")->setVisualState(!on);
  menuItem("sortByCountToggle")->setVisualState(on);
  sort_ = on ? destinations::BucketSort::byCount : destinations::BucketSort::byName;
  if (!model_) return;
  model_->setSort(sort_);
  resetVizWidgets();
  show();
}

void TallyviewWin::setSortByNameToggle(bool on) { setSortByCountToggle(!on); }

void TallyviewWin::openSummary() {
  QwFileSelectionDialog* chooser = getTheFileSelectionDialog();
  prepareChooser(chooser, "Open Summary");
  chooser->setSelection("");
  if (postDialog(chooser, DT_FILE_SELECTION, nullptr, 0, "", -1, -1, -1, nullptr, this) != 1 ||
      !chooser->selectedPath())
    return;
  const std::string path = *chooser->selectedPath();
  const TargetKind kind = destinations::targetKind(path);
  if (kind != TargetKind::regular) {
    reportError(
        "The file specified could not be opened, or was not a regular file.\nPlease select a "
        "different file.");
    return;
  }
  DvPtr<DvTable> table = destinations::readSummaryFile(path);
  // The summary shown stays, file and all, until a table with rows has been read.
  if (table && table->nRows() == 0) reportError(kNoSummary);
  if (!takeSummary(std::move(table))) {
    if (!model_) close();
    return;
  }
  forgetSummaryFile();
  summaryFile_ = path;
  dataSetName_ = destinations::datasetName(path);
  setTitle(fmt::format("Tallyview : {}", dataSetName_));
  XtUnmanageChild(area_);
  createVizWidgets();
  setupVizWidgets();
  XtManageChild(area_);
  show();
  setMenuButtonsActiveState(true);
}

bool TallyviewWin::confirmTarget(const std::string& path) {
  switch (destinations::targetKind(path)) {
    case TargetKind::absent:
      return true;
    case TargetKind::directory:
      reportError(fmt::format("\"{}\" is a directory.\nPlease choose a file name.", path));
      return false;
    case TargetKind::regular:
    case TargetKind::other:
      break;
  }
  QwDialogManager* question = getTheQuestionDialog();
  question->setButtonLabels("Overwrite", "Cancel");
  const int answer = postDialog(
      question, DT_QUESTION, nullptr, 0,
      fmt::format("The output file '{}' already exists.\nDo you want to overwrite it?", path)
          .c_str(),
      1, 1, 0, nullptr, this);
  question->setButtonLabels(nullptr, nullptr);
  return answer == 1;
}

void TallyviewWin::saveasSummary() {
  if (!summaryFile_) return;
  QwFileSelectionDialog* chooser = getTheFileSelectionDialog();
  const std::string current = chooser->selectionText();
  const std::size_t slash = current.rfind('/');
  const std::string directory = slash == std::string::npos ? "" : current.substr(0, slash + 1);
  prepareChooser(chooser, "Save Summary As");
  chooser->setSelection(directory + dataSetName_ + ".tallyview");
  if (postDialog(chooser, DT_FILE_SELECTION, nullptr, 0, "", -1, -1, -1, nullptr, this) != 1 ||
      !chooser->selectedPath())
    return;
  const std::string path = *chooser->selectedPath();
  // Its own file under any spelling: the copy would be itself.
  if (path == *summaryFile_ || destinations::sameFile(path, *summaryFile_)) return;
  if (!confirmTarget(path)) return;
  if (base::Status s = destinations::copySummary(*summaryFile_, path); !s)
    reportError(fmt::format("Could not save the summary as \"{}\".\n{}", path, s.message()));
}

void TallyviewWin::saveasImage() {
  if (!saveAs_) {
    formats_ = std::make_unique<PictoraFormats>();
    saveAs_ = std::make_unique<VdwVizSaveAsFileselection>("SaveAsDialog", *formats_);
    saveAs_->setParentWidget(shell_);
    const std::string cwd = std::filesystem::current_path().string();
    saveAs_->setDirectory(cwd);
    saveAs_->setFilterPattern("[^.]*");
    const auto& format = saveAs_->selectedFormat();
    saveAs_->setSelection(cwd + "/" + dataSetName_ + ".tallyview" +
                          (format ? format->suffix : std::string(".orv")));
  }
  if (postDialog(saveAs_.get(), DT_FILE_SELECTION, nullptr, 0, "", -1, -1, -1, nullptr, this) !=
          1 ||
      !saveAs_->selectedPath())
    return;
  const std::string path = *saveAs_->selectedPath();
  if (summaryFile_ && destinations::sameFile(path, *summaryFile_)) {
    reportError(fmt::format(
        "\"{}\" is the summary that this window shows.\nPlease choose another name.", path));
    return;
  }
  if (!confirmTarget(path) || !area_) return;
  const std::string format = saveAs_->selectedFormat() ? saveAs_->selectedFormat()->name : "ORV";
  Widget what = saveAs_->imageArea() == 1 ? area_ : main_;
  base::Status done;
  if (base::Result<qw::RgbImage> picture = vdwCaptureWindow(what, this); !picture) {
    done = picture.error();
  } else {
    std::optional<std::string> recast = host::findCompanion("recast");
    if (format != "ORV" && !recast)
      done = base::fail("The image converter recast was not found.");
    else
      done = destinations::savePicture({picture->width, picture->height, picture->rgb}, format,
                                       path, recast.value_or(""));
  }
  if (!done)
    reportError(fmt::format("Could not save the image as \"{}\".\n{}", path, done.message()));
}

void TallyviewWin::print() {
  if (!printer_) {
    printer_ = std::make_unique<QwPrintDialog>();
    printer_->setParentWidget(shell_);
  }
  if (postDialog(printer_.get(), DT_GENERIC, "printImageBox", 0, "", -1, -1, -1, nullptr, this) !=
          1 ||
      !area_)
    return;
  base::Status done;
  base::Result<qw::RgbImage> picture = vdwCaptureWindow(area_, this);
  // A print file of its own for every print, made exclusively and gone once spooled.
  base::Result<base::TempFile> page = base::TempFile::create("tallyviewPrint", ".ps");
  if (!picture) {
    done = picture.error();
  } else if (!page) {
    done = page.error();
  } else {
    page->closeFd();
    done = base::replaceFile(page->path(), destinations::picturePostScript(
                                               {picture->width, picture->height, picture->rgb}));
    if (done) done = printer_->spool(page->path());
  }
  if (!done) reportError(fmt::format("Could not print the statistics.\n{}", done.message()));
}
