// The statistics window: its arithmetic and files as plain code, then the window itself over our
// own server with the sales example: every column type, saving, reopening, images and print.

// clang-format off
#include "destinations/HostFixture.h"
// clang-format on

#include <Xm/FileSB.h>
#include <Xm/ScrollBar.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <fmt/ranges.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "destinations/TallyFiles.h"
#include "destinations/TallyModel.h"
#include "destinations/TallyviewWin.h"
#include "history/TableOp.h"
#include "platform/qwframe/Menus.h"
#include "platform/qwframe/PrintDialog.h"
#include "platform/qwframe/Xt.h"
#include "widgets/VdwStatSummary.h"
#include "widgets/VdwVizSaveAs.h"
#include "widgets/WindowUtils.h"

namespace {

namespace fs = std::filesystem;
using destinations::BucketSort;
using destinations::TallyModel;
using jobs::SummaryRow;
using testing_support::Scratch;
using testing_support::slurp;

SummaryRow textRow(const std::string& name, std::vector<std::string> values,
                   std::vector<std::int32_t> counts) {
  SummaryRow r;
  r.column_name = name;
  r.column_type = 3;
  r.num_distinct = static_cast<std::int32_t>(values.size());
  std::int32_t known = 0;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i] != "?") known += counts[i];
  r.value_count = known;
  r.values = std::move(values);
  r.counts = std::move(counts);
  return r;
}

SummaryRow numberRow(const std::string& name, int type = 0) {
  SummaryRow r;
  r.column_name = name;
  r.column_type = type;
  return r;
}

std::vector<std::string> names(const ColumnStatistics& s) {
  std::vector<std::string> out;
  for (const auto& b : s.buckets) out.push_back(b.first);
  return out;
}

TEST(TallyModel, TheGridShowsAtMostThreeByTwo) {
  struct Case {
    std::size_t views;
    int perColumn, columns, width, height;
  };
  // Cells of 286 by 310 with their gaps, and 36 by 12 for the area's frame and scroll bars.
  const Case cases[] = {{1, 1, 1, 322, 322}, {2, 1, 2, 608, 322},  {4, 2, 2, 608, 632},
                        {5, 2, 3, 894, 632}, {10, 4, 3, 894, 632}, {30, 10, 3, 894, 632}};
  for (const Case& c : cases) {
    destinations::TallyGrid g = destinations::tallyGrid(c.views);
    EXPECT_EQ(g.per_column, c.perColumn) << c.views;
    EXPECT_EQ(g.columns, c.columns) << c.views;
    EXPECT_EQ(g.width, c.width) << c.views;
    EXPECT_EQ(g.height, c.height) << c.views;
  }
}

TEST(TallyModel, CellsShareTheRoomThatShows) {
  struct Case {
    std::size_t views;
    int width, height, cellWidth, cellHeight;
  };
  // The cells take the room less the margin of 3 and a gap of 3 after each; rows left below
  // the part shown start just past it.
  const Case cases[] = {
      {8, 976, 665, 321, 328},     // 3 by 3 in 1000 by 700: two rows show, the third below
      {8, 872, 628, 286, 310},     // the default size: two rows whole, none peeking
      {4, 976, 665, 483, 328},     // 2 by 2: both rows fit and share the height
      {1, 200, 200, 284, 308},     // smaller than a cell: a cell's own size, scrolled
      {30, 1900, 1200, 629, 396},  // 10 rows: three show
  };
  for (const Case& c : cases) {
    const destinations::TallyCellSize size =
        destinations::tallyCellSize(destinations::tallyGrid(c.views), c.width, c.height);
    EXPECT_EQ(size.width, c.cellWidth) << c.views << " " << c.width;
    EXPECT_EQ(size.height, c.cellHeight) << c.views << " " << c.height;
  }
}

TEST(TallyModel, NumericColumnsComeFirstAndFiguresFollowTheCounts) {
  SummaryRow units = numberRow("units");
  units.min_value = 1;
  units.max_value = 4;
  units.value_count = 8;
  units.value_sum = 20;
  units.sum_of_squares = 60;
  units.num_distinct = 5;
  units.values = {"?", "1", "2", "3", "4"};
  units.counts = {2, 2, 2, 2, 2};
  SummaryRow empty = numberRow("empty", 2);  // every value null
  empty.value_count = 0;
  empty.num_distinct = 1;
  empty.values = {"?"};
  empty.counts = {5};
  SummaryRow wide = numberRow("wide", 2);  // beyond the value limit
  wide.min_value = 0;
  wide.max_value = 59999;
  wide.value_count = 60000;
  wide.value_sum = 60000.0 * 59999 / 2;
  wide.sum_of_squares = 7.2e13;
  wide.num_distinct = 60000;
  TallyModel model(
      {textRow("colour", {"red"}, {3}), units, textRow("size", {"s"}, {1}), empty, wide});
  EXPECT_EQ(model.displayRows(), (std::vector<std::size_t>{1, 3, 4, 0, 2}));

  ColumnStatistics u = model.statistics(0);
  EXPECT_EQ(u.mean, 2.5);
  EXPECT_NEAR(*u.deviation, std::sqrt((60 - 8 * 6.25) / 7), 1e-12);
  EXPECT_EQ(u.known, 8);
  EXPECT_EQ(u.nulls, 2);
  EXPECT_EQ(u.distinct, 4);  // the null is not a value
  EXPECT_EQ(u.quartiles, (std::array<double, 5>{1, 1, 2, 3, 4}));
  EXPECT_TRUE(u.buckets.empty());

  ColumnStatistics e = model.statistics(1);
  EXPECT_EQ(e.known, 0);
  EXPECT_EQ(e.nulls, 5);
  EXPECT_EQ(e.distinct, 0);
  EXPECT_FALSE(e.quartiles);
  EXPECT_FALSE(e.mean);

  ColumnStatistics w = model.statistics(2);
  EXPECT_EQ(w.minimum, 0);
  EXPECT_EQ(w.maximum, 59999);
  EXPECT_EQ(w.mean, 29999.5);
  EXPECT_TRUE(w.deviation);
  EXPECT_FALSE(w.quartiles);
  EXPECT_FALSE(w.distinct);
}

TEST(TallyModel, BucketsSortByCountOrNameAndOthersCountsWhatIsNotShown) {
  // 250 distinct values: a null bucket bigger than all the rest, then 249 values.
  std::vector<std::string> values{"?"};
  std::vector<std::int32_t> counts{1000};
  for (int i = 0; i < 249; ++i) {
    values.push_back(fmt::format("v{:03}", 248 - i));  // listed from v248 down to v000
    counts.push_back(i < 10 ? 5 : 1);
  }
  SummaryRow row = textRow("code", values, counts);
  TallyModel model({row});
  ColumnStatistics byCount = model.statistics(0);
  ASSERT_EQ(byCount.buckets.size(), 101u);
  EXPECT_EQ(byCount.buckets[0], (std::pair<std::string, double>{"?", 1000}));
  EXPECT_EQ(byCount.buckets[1].first, "v248");
  EXPECT_EQ(byCount.buckets[10].first, "v239");  // ties keep the listed order
  EXPECT_EQ(byCount.buckets[11].first, "v238");
  // Rows in all: 1000 nulls and 10 * 5 + 239 values; shown: 1000 + 50 + 89.
  EXPECT_EQ(byCount.buckets.back(), (std::pair<std::string, double>{"[others]", 150}));

  model.setSort(BucketSort::byName);
  ColumnStatistics byName = model.statistics(0);
  ASSERT_EQ(byName.buckets.size(), 101u);
  EXPECT_EQ(names(byName)[0], "?");
  EXPECT_EQ(names(byName)[1], "v000");
  EXPECT_EQ(names(byName)[99], "v098");
  EXPECT_EQ(byName.buckets.back().first, "[others]");
  EXPECT_EQ(byName.buckets.back().second, 1000 + 50 + 239 - (1000 + 99));

  // Within the limit: no "[others]"; a column without distinct values has no buckets.
  TallyModel few({textRow("c", {"b", "a", "c"}, {1, 3, 3}), textRow("none", {}, {})});
  EXPECT_EQ(names(few.statistics(0)), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_TRUE(few.statistics(1).buckets.empty());
}

TEST(TallyModel, DataSetNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/a/sales.tallyview", "sales"}, {"sales", "sales"},
      {"/x/.tallyview", ".tallyview"},      {"a.tallyview.tallyview", "a.tallyview"},
      {"/x/y.tallyviews", "y.tallyviews"},  {"/x/my summary;$x.tallyview", "my summary;$x"},
  };
  for (auto [path, name] : cases) EXPECT_EQ(destinations::datasetName(path), name) << path;
}

TEST(TallyFiles, SameFileByIdentityAndCopiesThatLeaveTheTargetWhole) {
  Scratch dir;
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  const std::string own = dir.write("own.tallyview", "summary\n");
  fs::create_directory(dir.file("sub"));
  fs::create_symlink(own, dir.file("link.tallyview"));
  EXPECT_TRUE(destinations::sameFile(own, dir.path() + "/sub/../own.tallyview"));
  EXPECT_TRUE(destinations::sameFile(own, dir.file("link.tallyview")));
  EXPECT_FALSE(destinations::sameFile(own, dir.file("absent")));
  EXPECT_EQ(destinations::targetKind(dir.file("sub")), destinations::TargetKind::directory);
  EXPECT_EQ(destinations::targetKind(own), destinations::TargetKind::regular);
  EXPECT_EQ(destinations::targetKind(dir.file("absent")), destinations::TargetKind::absent);

  const std::string other = dir.write("other", "old\n");
  EXPECT_FALSE(destinations::copySummary(dir.file("gone"), other));
  EXPECT_EQ(slurp(other), "old\n");
  EXPECT_TRUE(destinations::copySummary(own, other));
  EXPECT_EQ(slurp(other), "summary\n");

  // A hand-written summary reads through a schema that goes again.
  const std::string saved = dir.write("saved.tallyview",
                                      "units\t0\t5\t1\t7\t5\t18\t88\t4\t1,1,1,2\t1,2,3,7\n"
                                      "name\t3\t5\t?\t?\t4\t?\t?\t3\t1,2,2\t?,a\\, b,c\n");
  {
    dest_test::Messages messages;
    DvPtr<DvTable> table = destinations::readSummaryFile(saved);
    ASSERT_TRUE(table) << messages.all();
    auto rows = jobs::summaryRows(*table);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[1].values, (std::vector<std::string>{"?", "a, b", "c"}));
    EXPECT_FALSE(destinations::readSummaryFile(dir.file("gone")));
    EXPECT_FALSE(messages.errors.empty());
  }
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_FALSE(e.path().filename().string().starts_with("summarySchema")) << e.path();
  ::unsetenv("TMPDIR");
}

TEST(TallyFiles, PicturesInEveryFormatThroughTheConverter) {
  Scratch dir;
  ::setenv("TMPDIR", dir.path().c_str(), 1);
  std::vector<std::uint8_t> rgb;
  for (int i = 0; i < 6 * 4; ++i)
    for (std::uint8_t c : {std::uint8_t(i * 10), std::uint8_t(255 - i), std::uint8_t(7)})
      rgb.push_back(c);
  destinations::Picture picture{6, 4, rgb};
  const std::string recast = testing_support::program("recast");
  const std::string orv = dir.file("a b.orv"), png = dir.file("a;b.png");
  ASSERT_TRUE(destinations::savePicture(picture, "ORV", orv, recast));
  ASSERT_TRUE(destinations::savePicture(picture, "PNG", png, recast));
  testing_support::ProgramRun info =
      testing_support::runProgram({testing_support::program("dossier"), "-verbose", orv, png});
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("ORV"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("PNG"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("6"), std::string::npos) << info.out;

  // A refusal keeps the target and says why; the converter's input goes either way.
  const std::string kept = dir.write("kept.png", "mine");
  base::Status refused = destinations::savePicture(picture, "NOSUCH", kept, recast);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("NOSUCH"), std::string::npos) << refused.message();
  EXPECT_EQ(slurp(kept), "mine");
  for (const auto& e : fs::directory_iterator(dir.path()))
    EXPECT_NE(e.path().extension(), ".err") << e.path();
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 3u);

  const std::string page = destinations::picturePostScript({2, 1, rgb});
  EXPECT_TRUE(page.starts_with("%!PS-Adobe-3.0\n%%BoundingBox: 36 36 576 306\n")) << page;
  EXPECT_NE(page.find("\n00ff07"
                      "0afe07\nshowpage\n"),
            std::string::npos)
      << page;
  ::unsetenv("TMPDIR");
}

// The window over our own server.
class Tallyview : public dest_test::ServerFixture {
 protected:
  testing_support::GuiDriver driver;

  void SetUp() override {
    testing_support::guiApp();
    dest_test::ServerFixture::SetUp();
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH",
             (fs::path(testing_support::program("recast")).parent_path().string() + ":" + oldPath_)
                 .c_str(),
             1);
  }
  void TearDown() override {
    driver.finish();
    for (TallyviewWin* w : TallyviewWin::openWindows()) w->close();
    driver.settle();
    ::setenv("PATH", oldPath_.c_str(), 1);
    dest_test::ServerFixture::TearDown();
  }
  /// Queues: once `dialog` is up, `look` sees it as posted, then its name field takes `path`
  /// and OK is pressed.
  void choose(QwDialogManager* dialog, const std::string& path,
              std::function<void()> look = nullptr) {
    driver.when([dialog] { return dialog->showing() > 0 && qw::isViewable(dialog->messageBox()); },
                [this, dialog, path, look] {
                  if (look) look();
                  Widget text = XmFileSelectionBoxGetChild(dialog->messageBox(), XmDIALOG_TEXT);
                  XmTextFieldSetString(text, const_cast<char*>(path.c_str()));
                  driver.click(dialog->okButton());
                });
  }
  /// Queues the answer to the overwrite question.
  void answer(bool overwrite) {
    QwDialogManager* q = getTheQuestionDialog();
    driver.when([q] { return q->showing() > 0 && qw::isViewable(q->messageBox()); },
                [this, q, overwrite] {
                  EXPECT_EQ(qw::getLabel(q->okButton()), "Overwrite");
                  driver.click(overwrite ? q->okButton() : q->cancelButton());
                });
  }
  void shoot(TallyviewWin* w, const std::string& name) {
    fs::create_directories(testing_support::helper("screenshots"));
    ASSERT_TRUE(driver.screenshot(w->shell(), testing_support::helper("screenshots/" + name)));
  }
  /// The cells fill the width of the part of the area that shows, `rows` rows of them show
  /// whole and the next starts below that part; no cell's scroll bar takes the keys.
  void expectWholeRows(TallyviewWin* w, int rows) {
    Widget clip = qw::get<Widget>(w->summaryArea(), XmNclipWindow);
    const int width = qw::get<Dimension>(clip, XmNwidth),
              height = qw::get<Dimension>(clip, XmNheight);
    WidgetList cells = nullptr;
    Cardinal n = 0;
    XtVaGetValues(qw::get<Widget>(w->summaryArea(), XmNworkWindow), XmNchildren, &cells,
                  XmNnumChildren, &n, nullptr);
    ASSERT_GT(n, 0u);
    const int columns = destinations::tallyGrid(n).columns;
    int widest = 0;
    for (Cardinal i = 0; i < n; ++i) {
      const int x = qw::get<Position>(cells[i], XmNx), y = qw::get<Position>(cells[i], XmNy);
      const int right = x + qw::get<Dimension>(cells[i], XmNwidth);
      const int bottom = y + qw::get<Dimension>(cells[i], XmNheight);
      EXPECT_LE(right, width) << i;
      widest = std::max(widest, right);
      if (static_cast<int>(i) % destinations::tallyGrid(n).per_column < rows)
        EXPECT_LE(bottom, height) << i;
      else
        EXPECT_GE(y, height) << i;
      Widget bar = qw::get<Widget>(cells[i], XmNverticalScrollBar);
      EXPECT_FALSE(qw::get<Boolean>(bar, XmNtraversalOn)) << i;
    }
    EXPECT_GT(widest, width - 3 - columns);  // no room left but what the division leaves
  }
  std::vector<std::string> viewTitles(TallyviewWin* w) {
    std::vector<std::string> out;
    for (std::size_t p = 0; p < w->model()->size(); ++p) out.push_back(w->model()->title(p));
    return out;
  }
  std::string oldPath_;
};

const char* kEveryType =
    "Veldrun 2.0\ninput {\n  file \"sales.data\";\n"
    "  string region;\n"
    "  dataString product;\n  fixedString(12) customer;\n  int units;\n  float price;\n"
    "  date sold;\n  string returned;\n};\n";

TEST_F(Tallyview, EveryColumnTypeSavedReopenedAndSavedAsImages) {
  openSource();
  TallyviewWin* sales = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(sales) << messages.all();
  EXPECT_EQ(viewTitles(sales), (std::vector<std::string>{"units", "price", "region", "product",
                                                         "customer", "sold", "returned"}));
  driver.settle();
  shoot(sales, "tallyview-sales.png");
  host.h = {};
  openSource(kEveryType);
  // And a bin column, made on the server.
  history::BinningDescript bins;
  bins.old_col_name = "units";
  bins.new_col_name = "units_binned";
  bins.delete_original = 0;
  bins.method = 2;
  bins.custom_thresholds = "5, 10";
  host.h.add_op_to_history(history::table_op::bin(host.h.current_table, {bins}));
  TallyviewWin* types = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(types) << messages.all();
  ASSERT_EQ(types->summaries().size(), 8u);
  // The bin column is no number: it comes after them, with its labels as buckets.
  EXPECT_EQ(viewTitles(types),
            (std::vector<std::string>{"units", "price", "region", "product", "customer", "sold",
                                      "returned", "units_binned"}));
  EXPECT_EQ(types->summaries()[7]->statistics().distinct, 3);
  EXPECT_EQ(types->summaries()[7]->statistics().nulls, 5);
  EXPECT_FALSE(types->summaries()[7]->statistics().quartiles);
  EXPECT_EQ(types->shell() != sales->shell(), true);
  // Each window has a summary file of its own, sent by the server and removed with it.
  ASSERT_TRUE(sales->summaryFile() && types->summaryFile());
  EXPECT_NE(*sales->summaryFile(), *types->summaryFile());
  EXPECT_TRUE(sales->temporary());
  EXPECT_EQ(sales->getTitle(), "Tallyview : sales");
  driver.settle();
  shoot(types, "tallyview-types.png");
  expectWholeRows(types, 2);
  // Its default size, title bar and border included, fits a 1024 by 768 screen.
  EXPECT_LE(qw::get<Dimension>(types->shell(), XmNwidth), 1000);
  EXPECT_LE(qw::get<Dimension>(types->shell(), XmNheight), 700);
  qw::set(types->shell(), {{XmNwidth, Dimension{1000}}, {XmNheight, Dimension{700}}});
  driver.settle();
  shoot(types, "tallyview-types-resized.png");
  EXPECT_GT(qw::get<Dimension>(types->summaryArea(), XmNwidth), 900);
  // Resized, the cells share the width; the two rows that fit show whole and the third starts
  // just below, reached by the area's scroll bar. The tall list of dates scrolls in its cell.
  expectWholeRows(types, 2);
  Widget vertical = qw::get<Widget>(types->summaryArea(), XmNverticalScrollBar);
  XmScrollBarSetValues(vertical,
                       qw::get<int>(vertical, XmNmaximum) - qw::get<int>(vertical, XmNsliderSize),
                       0, 0, 0, True);
  driver.settle();
  shoot(types, "tallyview-types-resized-end.png");

  // Text buckets by count, then by name from the menu; the numbers keep their box.
  auto buckets = [&](TallyviewWin* w, std::size_t view) {
    std::vector<std::string> out;
    for (const auto& b : w->summaries()[view]->statistics().buckets) out.push_back(b.first);
    return out;
  };
  EXPECT_EQ(buckets(sales, 2), (std::vector<std::string>{"east", "south", "west", "north"}));
  const client::VdTable_column& binned = host.h.current_table.columns.back();
  ASSERT_EQ(binned.bin_names.size(), 1u);
  std::vector<std::string> labels = binned.bin_names[0], binBuckets = buckets(types, 7);
  labels.emplace_back("?");
  std::sort(labels.begin(), labels.end());
  std::sort(binBuckets.begin(), binBuckets.end());
  EXPECT_EQ(binBuckets, labels);
  XmToggleButtonSetState(sales->menuItem("sortByNameToggle")->baseWidget(), True, True);
  EXPECT_FALSE(XmToggleButtonGetState(sales->menuItem("sortByCountToggle")->baseWidget()));
  EXPECT_EQ(buckets(sales, 2), (std::vector<std::string>{"east", "north", "south", "west"}));
  EXPECT_EQ(sales->model()->sort(), BucketSort::byName);
  EXPECT_TRUE(sales->summaries()[0]->statistics().quartiles);
  EXPECT_EQ(sales->summaries()[0]->statistics().known, 517);
  EXPECT_EQ(sales->summaries()[0]->statistics().nulls, 5);

  // Save under a name with blanks and shell characters; onto its own file nothing happens.
  const std::string saved = local.file("my summary;$x.tallyview");
  const std::string own = *sales->summaryFile();
  const std::string shown = slurp(own);
  choose(getTheFileSelectionDialog(), saved);
  sales->saveasSummary();
  driver.finish();
  EXPECT_EQ(slurp(saved), shown);
  choose(getTheFileSelectionDialog(),
         fs::path(own).parent_path().string() + "/./" + fs::path(own).filename().string());
  sales->saveasSummary();
  driver.finish();
  EXPECT_EQ(slurp(own), shown);
  // Onto another file: asked, and Cancel keeps it. The dialog, shared and already used, offers
  // the data set's name beside the last choice, under its own title.
  const std::string other = local.write("other.tallyview", "mine\n");
  QwFileSelectionDialog* files = getTheFileSelectionDialog();
  files->setTitle("Open Session");
  const std::string offered =
      fs::path(own).parent_path().string() + "/./" + sales->dataSetName() + ".tallyview";
  choose(files, other, [files, offered] {
    EXPECT_EQ(files->selectionText(), offered);
    EXPECT_STREQ(qw::get<char*>(XtParent(files->messageBox()), XmNtitle), "Save Summary As");
    Widget name = XmFileSelectionBoxGetChild(files->messageBox(), XmDIALOG_TEXT);
    EXPECT_GE(static_cast<std::size_t>(qw::get<short>(name, XmNcolumns)), offered.size());
  });
  answer(false);
  sales->saveasSummary();
  driver.finish();
  EXPECT_EQ(slurp(other), "mine\n");
  choose(getTheFileSelectionDialog(), other);
  answer(true);
  sales->saveasSummary();
  driver.finish();
  EXPECT_EQ(slurp(other), shown);
  EXPECT_TRUE(messages.errors.empty()) << messages.all();

  // Reopened in an empty window from the menu entry's road.
  TallyviewWin* reopened = TallyviewWin::create(host);
  EXPECT_FALSE(reopened->model());
  EXPECT_FALSE(XtIsSensitive(reopened->menuItem("saveasSummaryButton")->baseWidget()));
  EXPECT_TRUE(XtIsSensitive(reopened->menuItem("openButton")->baseWidget()));
  choose(getTheFileSelectionDialog(), saved);
  reopened->openSummary();
  driver.finish();
  ASSERT_TRUE(reopened->model()) << messages.all();
  EXPECT_EQ(viewTitles(reopened), viewTitles(sales));
  EXPECT_FALSE(reopened->temporary());
  EXPECT_EQ(reopened->dataSetName(), "my summary;$x");
  EXPECT_EQ(reopened->getTitle(), "Tallyview : my summary;$x");
  EXPECT_TRUE(XtIsSensitive(reopened->menuItem("saveasImageButton")->baseWidget()));
  EXPECT_TRUE(XtIsSensitive(reopened->menuItem("printButton")->baseWidget()));
  driver.settle();
  shoot(reopened, "tallyview-reopened.png");

  // Images: ORV straight from the screen, PNG through the converter; both read by dossier.
  const std::string orv = local.file("stats image.orv"), png = local.file("stats;image.png");
  driver.when([&] { return reopened->saveAsDialog() && reopened->saveAsDialog()->showing() > 0; },
              [&] {
                EXPECT_EQ(reopened->saveAsDialog()->selectionText(),
                          fs::current_path().string() + "/my summary;$x.tallyview.orv");
                Widget text = XmFileSelectionBoxGetChild(reopened->saveAsDialog()->messageBox(),
                                                         XmDIALOG_TEXT);
                XmTextFieldSetString(text, const_cast<char*>(orv.c_str()));
                driver.click(reopened->saveAsDialog()->okButton());
              });
  reopened->saveasImage();
  driver.finish();
  VdwVizSaveAsFileselection* dialog = reopened->saveAsDialog();
  ASSERT_TRUE(dialog);
  driver.when([&] { return dialog->showing() > 0 && qw::isViewable(dialog->messageBox()); },
              [&] {
                QwOptionMenu* menu = dialog->formatMenu();
                for (int i = 0; i < menu->numItems(); ++i)
                  if (menu->item(i)->label().find("PNG") != std::string::npos)
                    XtCallCallbacks(menu->item(i)->baseWidget(), XmNactivateCallback, nullptr);
                EXPECT_EQ(dialog->selectedFormat()->name, "PNG");
              });
  choose(dialog, png);
  reopened->saveasImage();
  driver.finish();
  EXPECT_TRUE(messages.errors.empty()) << messages.all();
  // Never an image over the summary the window shows.
  const std::string summaryText = slurp(saved);
  driver.when([&] { return dialog->showing() > 0 && qw::isViewable(dialog->messageBox()); },
              [&] {
                Widget text = XmFileSelectionBoxGetChild(dialog->messageBox(), XmDIALOG_TEXT);
                XmTextFieldSetString(text, const_cast<char*>(saved.c_str()));
                driver.click(dialog->okButton());
              });
  reopened->saveasImage();
  driver.finish();
  ASSERT_EQ(messages.errors.size(), 1u);
  EXPECT_NE(messages.errors[0].find("is the summary that this window shows"), std::string::npos);
  EXPECT_EQ(slurp(saved), summaryText);
  messages.errors.clear();
  testing_support::ProgramRun info =
      testing_support::runProgram({testing_support::program("dossier"), "-verbose", orv, png});
  EXPECT_EQ(info.status, 0) << info.out;
  EXPECT_NE(info.out.find("ORV"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("PNG"), std::string::npos) << info.out;

  // Closing removes the server's file, never an opened one.
  sales->close();
  driver.settle();
  EXPECT_FALSE(fs::exists(own));
  EXPECT_TRUE(fs::exists(saved));
  reopened->close();
  driver.settle();
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_EQ(TallyviewWin::openWindows().size(), 1u);
}

// Under a window manager the file dialog that asked for the name is gone from the picture:
// the saved image is the window as it stands once the dialog has left.
// The menu entry's empty window says the two ways to fill it, whole at its size and at its
// smallest; filled, it says it no more, and File > Open keeps the order that View ticks.
TEST_F(Tallyview, AnEmptyWindowSaysHowToFillItAndAnOpenedSummaryKeepsTheTickedOrder) {
  TallyviewWin* blank = TallyviewWin::create(host);
  Widget note = blank->howToFill();
  ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(note); }));
  const std::string said = qw::getLabel(note);
  for (const char* words : {"File > Open", ".tallyview", "Tallyview", "Visual", "Invoke"})
    EXPECT_NE(said.find(words), std::string::npos) << words << " in " << said;
  auto whole = [&] {
    Widget clip = qw::get<Widget>(blank->summaryArea(), XmNclipWindow);
    Position x = 0, y = 0;
    XtTranslateCoords(note, 0, 0, &x, &y);
    Position cx = 0, cy = 0;
    XtTranslateCoords(clip, 0, 0, &cx, &cy);
    EXPECT_GE(x, cx);
    EXPECT_GE(y, cy);
    EXPECT_LE(x + qw::get<Dimension>(note, XmNwidth), cx + qw::get<Dimension>(clip, XmNwidth));
    EXPECT_LE(y + qw::get<Dimension>(note, XmNheight), cy + qw::get<Dimension>(clip, XmNheight));
  };
  driver.settle();
  whole();
  shoot(blank, "tallyview-empty.png");
  qw::set(blank->shell(),
          {{XmNwidth, static_cast<Dimension>(qw::get<int>(blank->shell(), XmNminWidth))},
           {XmNheight, static_cast<Dimension>(qw::get<int>(blank->shell(), XmNminHeight))}});
  driver.settle();
  whole();
  shoot(blank, "tallyview-empty-smallest.png");

  openSource();
  TallyviewWin* sales = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(sales) << messages.all();
  const std::string saved = local.file("sales.tallyview");
  fs::copy_file(*sales->summaryFile(), saved);
  choose(getTheFileSelectionDialog(), saved);
  blank->openSummary();
  driver.finish();
  ASSERT_TRUE(blank->model()) << messages.all();
  EXPECT_FALSE(blank->howToFill());
  XmToggleButtonSetState(blank->menuItem("sortByNameToggle")->baseWidget(), True, True);
  auto regions = [&] {
    std::vector<std::string> out;
    for (const auto& b : blank->summaries()[2]->statistics().buckets) out.push_back(b.first);
    return out;
  };
  const std::vector<std::string> byName{"east", "north", "south", "west"};
  EXPECT_EQ(regions(), byName);
  choose(getTheFileSelectionDialog(), saved);
  blank->openSummary();
  driver.finish();
  ASSERT_TRUE(blank->model()) << messages.all();
  EXPECT_TRUE(XmToggleButtonGetState(blank->menuItem("sortByNameToggle")->baseWidget()));
  EXPECT_EQ(blank->model()->sort(), BucketSort::byName);
  EXPECT_EQ(regions(), byName);
}

TEST_F(Tallyview, AnImageHoldsTheWindowAndNoneOfTheDialogThatNamedIt) {
  ASSERT_TRUE(testing_support::startWindowManager());
  openSource();
  TallyviewWin* window = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(window) << messages.all();
  driver.settle();
  const std::string orv = local.file("stats.orv");
  driver.when([&] { return window->saveAsDialog() && window->saveAsDialog()->showing() > 0; },
              [&] {
                VdwVizSaveAsFileselection* dialog = window->saveAsDialog();
                // Once it is centred over the window, where the click is aimed.
                driver.waitFor([&] { return qw::isViewable(dialog->okButton()); });
                driver.settle();
                // Full window: the dialog stands over the views.
                Widget text = XmFileSelectionBoxGetChild(dialog->messageBox(), XmDIALOG_TEXT);
                XmTextFieldSetString(text, const_cast<char*>(orv.c_str()));
                driver.click(dialog->okButton());
              });
  window->saveasImage();
  driver.finish();
  ASSERT_TRUE(messages.errors.empty()) << messages.all();
  // The window as it stands now, written the same way: the same bytes.
  driver.settle();
  base::Result<qw::RgbImage> now = vdwCaptureWindow(window->workArea(), window);
  ASSERT_TRUE(now) << now.message();
  const std::string later = local.file("later.orv");
  ASSERT_TRUE(vdwWriteWindowImage(*now, later));
  EXPECT_TRUE(slurp(orv) == slurp(later));
  window->close();
}

TEST_F(Tallyview, AFileWithoutRowsKeepsTheShownSummaryAndClosesAnEmptyWindow) {
  openSource();
  TallyviewWin* window = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(window) << messages.all();
  const std::string own = *window->summaryFile();
  const std::string empty = local.write("empty.tallyview", "");
  choose(getTheFileSelectionDialog(), empty);
  window->openSummary();
  driver.finish();
  ASSERT_EQ(messages.errors.size(), 1u) << messages.all();
  EXPECT_EQ(messages.errors[0], "The file selected contains no summary information.");
  // The data behind the drawing stays, and so do the title and the window's file.
  EXPECT_TRUE(window->model());
  EXPECT_EQ(window->summaryFile(), own);
  EXPECT_TRUE(fs::exists(own));
  EXPECT_EQ(window->getTitle(), "Tallyview : sales");

  // Not a regular file: said, and nothing changes.
  choose(getTheFileSelectionDialog(), local.path());
  window->openSummary();
  driver.finish();
  ASSERT_EQ(messages.errors.size(), 2u);
  EXPECT_TRUE(messages.errors[1].starts_with("The file specified could not be opened"));

  // A summary that cannot be had leaves no window.
  dest_test::FakeHost idle;
  EXPECT_FALSE(TallyviewWin::showCurrent(idle, ""));
  EXPECT_EQ(TallyviewWin::openWindows(), (std::vector<TallyviewWin*>{window}));

  TallyviewWin* blank = TallyviewWin::create(host);
  choose(getTheFileSelectionDialog(), empty);
  blank->openSummary();
  driver.finish();
  driver.settle();
  EXPECT_EQ(TallyviewWin::openWindows(), (std::vector<TallyviewWin*>{window}));
}

// A window gives back what it holds when it goes: its views, its summary file, and with the
// last views their rendering context, which the next window makes again and draws the same.
TEST_F(Tallyview, ClosingGivesBackTheViewsAndTheirContextAndTheNextWindowDrawsTheSame) {
  openSource();
  const int before = VdwStatSummary::liveViews();
  auto picture = [this](TallyviewWin* w) {
    driver.settle();
    base::Result<qw::RgbImage> shot = vdwCaptureWindow(w->summaryArea(), w);
    EXPECT_TRUE(shot) << shot.message();
    return shot ? shot->rgb : std::vector<std::uint8_t>{};
  };
  auto closeAndSettle = [this](TallyviewWin* w) {
    w->close();
    driver.settle();
  };
  TallyviewWin* first = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(first) << messages.all();
  const std::vector<std::uint8_t> drawn = picture(first);
  const std::string firstFile = *first->summaryFile();
  EXPECT_EQ(VdwStatSummary::liveViews(), before + 7);
  EXPECT_TRUE(VdwStatSummary::holdsContext());

  // Another window's views keep the context, and that window draws on.
  TallyviewWin* second = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(second) << messages.all();
  closeAndSettle(first);
  EXPECT_EQ(TallyviewWin::openWindows(), (std::vector<TallyviewWin*>{second}));
  EXPECT_FALSE(fs::exists(firstFile));
  EXPECT_EQ(VdwStatSummary::liveViews(), before + 7);
  EXPECT_TRUE(VdwStatSummary::holdsContext());
  EXPECT_TRUE(picture(second) == drawn);
  closeAndSettle(second);
  EXPECT_TRUE(TallyviewWin::openWindows().empty());
  EXPECT_EQ(VdwStatSummary::liveViews(), before);
  EXPECT_FALSE(VdwStatSummary::holdsContext());

  TallyviewWin* third = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(third) << messages.all();
  EXPECT_TRUE(picture(third) == drawn);
  EXPECT_TRUE(messages.errors.empty()) << messages.all();

  // At the program's end the windows still open go at once, each with its temporary file.
  TallyviewWin* fourth = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(fourth) << messages.all();
  const std::vector<std::string> files = {*third->summaryFile(), *fourth->summaryFile()};
  TallyviewWin::closeAll();
  EXPECT_TRUE(TallyviewWin::openWindows().empty());
  for (const std::string& file : files) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_EQ(VdwStatSummary::liveViews(), before);
  EXPECT_FALSE(VdwStatSummary::holdsContext());
}

TEST_F(Tallyview, ASummaryOfMoreColumnsThanTheWindowCanShowIsRefusedAtOnce) {
  openSource();
  TallyviewWin* window = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(window) << messages.all();
  const std::string own = slurp(*window->summaryFile());
  const std::string row = own.substr(0, own.find('\n') + 1);
  std::string wide;
  for (int i = 0; i < 200000; ++i) wide += row;
  const std::string file = local.write("wide.tallyview", wide);

  // Over a shown summary: said, and the summary stays.
  choose(getTheFileSelectionDialog(), file);
  window->openSummary();
  driver.finish();
  ASSERT_EQ(messages.errors.size(), 1u) << messages.all();
  EXPECT_TRUE(messages.errors[0].starts_with(
      "The summary has 200000 columns; the statistics window shows at most 300."))
      << messages.errors[0];
  EXPECT_EQ(window->summaries().size(), 7u);
  EXPECT_EQ(window->getTitle(), "Tallyview : sales");
  // In an empty window: said, and the window goes.
  TallyviewWin* blank = TallyviewWin::create(host);
  choose(getTheFileSelectionDialog(), file);
  blank->openSummary();
  driver.finish();
  driver.settle();
  EXPECT_EQ(messages.errors.size(), 2u);
  EXPECT_EQ(TallyviewWin::openWindows(), (std::vector<TallyviewWin*>{window}));
}

TEST_F(Tallyview, PrintingSpoolsAFreshPageEachTime) {
  openSource();
  TallyviewWin* window = TallyviewWin::showCurrent(host, host.session);
  ASSERT_TRUE(window) << messages.all();
  // The stand-in spooler keeps each page it is handed under the next free number.
  const std::string pages = local.file("pages");
  fs::create_directory(pages);
  const std::string spooler =
      local.write("spool", "#!/bin/sh\nfor a; do f=$a; done\nn=$(ls '" + pages + "' | wc -l)\n" +
                               "printf '%s\\n' \"$f\" >> '" + pages + ".names'\ncp \"$f\" '" +
                               pages + "'/$n.ps\n");
  ASSERT_EQ(::chmod(spooler.c_str(), 0755), 0);
  XrmDatabase db = XtScreenDatabase(XtScreen(theApplication->topShell()));
  XrmPutStringResource(&db, "*printCommand", spooler.c_str());
  for (int i = 0; i < 2; ++i) {
    driver.when([&] { return window->printDialog() && window->printDialog()->showing() > 0; },
                [&] { driver.click(window->printDialog()->okButton()); });
    window->print();
    driver.finish();
  }
  XrmPutStringResource(&db, "*printCommand", "lp");
  EXPECT_TRUE(messages.errors.empty()) << messages.all();
  ASSERT_TRUE(fs::exists(pages + "/1.ps"));
  EXPECT_TRUE(slurp(pages + "/0.ps").starts_with("%!PS-Adobe-3.0\n"));
  // Two names, each a file made for that print and gone once it was spooled.
  const std::string names = slurp(pages + ".names");
  const std::size_t cut = names.find('\n');
  const std::string first = names.substr(0, cut);
  const std::string second = names.substr(cut + 1, names.size() - cut - 2);
  EXPECT_NE(first, second);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

}  // namespace
