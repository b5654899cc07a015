#pragma once
// TallyviewWin: the statistics window. One statistics view per column of a summary table,
// numeric columns first, in a grid of at most three columns that scrolls beyond three rows.
// The summary comes from the server for the central form's history (`showCurrent`) or from a
// saved ".tallyview" file (File > Open). The window saves the summary it shows, saves its
// picture as an image in any writable format, and prints it.
//
// Windows are independent and several may be open; each owns the summary file that the server
// sent for it (a file of its own, removed when the window goes). A file the user opened is
// never removed. Windows own themselves: `create` and `showCurrent` register a window, and
// closing it (its menu, the window manager, or an empty summary) deletes it from the event
// loop's next turn. A window keeps what its views show, not the summary table it read, and
// gives back all it holds when it goes. What the window computes and writes lives in TallyModel.h
// and TallyFiles.h; this class only shows it.

#include <Xm/Xm.h>  // first: its Status macro must meet base/Result.h after it

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "datalib/tables/DvTable.h"
#include "destinations/TallyModel.h"
#include "platform/qwframe/Window.h"
#include "widgets/FormHost.h"

class QwMenu;
class QwMenuItem;
class QwPrintDialog;
class VdwStatSummary;
class VdwVizSaveAsFileselection;
class ImageFormatDatabase;

class TallyviewWin : public QwWindow {
 public:
  /// An empty window over the central form `host`, shown at once; only Open and Close work.
  TallyviewWin(const char* name, vd::FormHost& host);
  ~TallyviewWin() override;
  const char* className() const override { return "TallyviewWin"; }

  /// A new empty window (the statistics menu entry), registered until it closes.
  static TallyviewWin* create(vd::FormHost& host);
  /// A new window showing the summary of the central form's history, titled with the
  /// session's name (empty while untitled); null (and no window left) when the summary failed,
  /// was cancelled or has no rows.
  static TallyviewWin* showCurrent(vd::FormHost& host, const std::string& session_name);
  /// The windows open now, oldest first.
  [[nodiscard]] static std::vector<TallyviewWin*> openWindows();
  /// Takes every window down at once, each with its temporary summary file: for the end of the
  /// program, before the central form and the application go, and never from a callback of a
  /// window.
  static void closeAll();

  /// Fetches and shows the summary of the central form's history; false when there is
  /// nothing to show (the caller then drops the window).
  bool showCurrentColumns(const std::string& session_name);
  void show() override;
  bool okToQuit() override { return true; }
  void handleWmDeleteMessage() override { close(); }
  /// Hides the window and deletes it once the current event is done.
  void close();

  void openSummary();
  void saveasSummary();
  void saveasImage();
  void print();
  void setSortByCountToggle(bool on);
  void setSortByNameToggle(bool on);

  // What the window holds, for its owner and tests.
  [[nodiscard]] const destinations::TallyModel* model() const { return model_.get(); }
  [[nodiscard]] const std::optional<std::string>& summaryFile() const { return summaryFile_; }
  [[nodiscard]] bool temporary() const { return temporary_; }
  [[nodiscard]] const std::string& dataSetName() const { return dataSetName_; }
  [[nodiscard]] Widget summaryArea() const { return area_; }
  /// What an empty window says about filling it; none once a summary shows.
  [[nodiscard]] Widget howToFill() const { return howToFill_; }
  [[nodiscard]] const std::vector<std::unique_ptr<VdwStatSummary>>& summaries() const {
    return summaries_;
  }
  /// Closed, and about to go.
  [[nodiscard]] bool closing() const { return closing_; }
  [[nodiscard]] QwMenuItem* menuItem(const std::string& name) const;
  [[nodiscard]] VdwVizSaveAsFileselection* saveAsDialog() const { return saveAs_.get(); }
  [[nodiscard]] QwPrintDialog* printDialog() const { return printer_.get(); }

 private:
  void setMenuButtonsActiveState(bool active);
  /// Sizes the summary area for `grid` and the window around it.
  void resetWindowSize(const destinations::TallyGrid& grid);
  /// Shows the summary `table`, keeping its figures and letting the table go; false when it
  /// has no rows it can show.
  bool takeSummary(DvPtr<DvTable> table);
  void createVizWidgets();
  /// Sizes the cells and their views to the part of the area that shows (tallyCellSize).
  void fitCells();
  void setupVizWidgets();
  void resetVizWidgets();
  void dropViews();
  void forgetSummaryFile();
  /// The user's answer to saving at `path`: true to go on writing it.
  bool confirmTarget(const std::string& path);

  vd::FormHost& host_;
  QwMenu* file_ = nullptr;
  QwMenu* view_ = nullptr;
  Widget area_ = nullptr;
  Widget grid_ = nullptr;
  Widget howToFill_ = nullptr;
  std::unique_ptr<destinations::TallyModel> model_;
  std::optional<std::string> summaryFile_;
  bool temporary_ = false;
  std::string dataSetName_;
  std::unique_ptr<ImageFormatDatabase> formats_;
  std::unique_ptr<VdwVizSaveAsFileselection> saveAs_;
  std::unique_ptr<QwPrintDialog> printer_;
  std::vector<Widget> cells_;
  std::vector<std::unique_ptr<VdwStatSummary>> summaries_;
  /// The order of the buckets, as the View menu ticks it; every summary shown takes it.
  destinations::BucketSort sort_ = destinations::BucketSort::byCount;
  std::optional<destinations::TallyCellSize> fitted_;  // the cells' size as last set
  bool closing_ = false;
};
