// The viewers' windows under Xvfb, on the files that veldrun_batch makes from the example
// sessions: each tool's view (a screenshot of each lands in tests/screenshots of the build), a
// selection sent back through the request server to a central form, which loads it as a
// filtered session or opens the source rows in the record viewer, and the test switch.

// Motif first: its headers define Xlib's Status macro again, which base/Result.h clears.
// clang-format off
#include <gtest/gtest.h>
#include <Xm/FileSB.h>
#include <Xm/Label.h>
#include <Xm/ScrollBar.h>
#include <Xm/TextF.h>
#include "support/GuiDriver.h"
#include "companions/viewers/ViewerWindow.h"
// clang-format on

#include <fmt/format.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <thread>
#include <tuple>

#include "base/Messages.h"
#include "mainwin/FakePorts.h"
#include "mainwin/TopLevelFormClass.h"
#include "platform/drill/CfDrillServer.h"
#include "platform/host/Process.h"
#include "platform/host/ViewerPlace.h"
#include "platform/qwframe/App.h"
#include "platform/qwframe/Dialogs.h"
#include "platform/qwframe/Xt.h"
#include "support/TestSupport.h"

namespace viewers {
namespace {

namespace fs = std::filesystem;
using testing_support::GuiDriver;
using testing_support::program;
using testing_support::slurp;

/// Keeps the reports of the form and answers its yes/no questions with no.
class Quiet : public ConsoleFrontend {
 public:
  Quiet() { previous_ = setFrontend(this); }
  ~Quiet() override { setFrontend(previous_); }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
  std::vector<std::string> errors, warnings;
  void showError(const std::string& t) override { errors.push_back(t); }
  void showWarning(const std::string& t) override { warnings.push_back(t); }
  void showStatus(const std::string&) override {}
  void showStatusNonBlocking(const std::string&) override {}
  void busy(const std::string&) override {}
  void notBusy() override {}
  void statusToWindow(const std::string&) override {}
  bool askYesNo(const std::string&) override { return false; }

 private:
  Frontend* previous_ = nullptr;
};

/// The example sessions replayed once in a directory of their own.
class Examples : public ::testing::Test {
 protected:
  static inline testing_support::Scratch* work = nullptr;
  static inline std::string start;
  static inline std::string broken;  // why the example runs failed, for every test to say

  static void SetUpTestSuite() {
    work = new testing_support::Scratch;
    start = fs::current_path().string();
    for (const auto& e : fs::directory_iterator(testing_support::sourceDir() + "/examples/sales"))
      fs::copy(e.path(), work->file(e.path().filename().string()));
    ::setenv("FERRANT_PATH", fs::path(program("ferrant")).parent_path().c_str(), 1);
    ::setenv("FERRANT_HOME", work->file("server").c_str(), 1);
    ::setenv("HOME", work->path().c_str(), 1);
    // Requests and original data go to directories under the scratch one, which goes too.
    ::setenv("TMPDIR", work->path().c_str(), 1);
    fs::current_path(work->path());
    // The returned orders once more, in a binary data file.
    std::string rows = slurp(work->file("rows.veldrun"));
    rows.replace(rows.find("dont_use_binary_files"), 21, "use_binary_files");
    rows.replace(rows.find("\"rows\""), 6, "\"binrows\"");
    work->write("binrows.veldrun", rows);
    // The classifier once more, with the lift curve of the returned orders.
    std::string lift = slurp(work->file("returns.veldrun"));
    lift.replace(lift.find("\"label:returned\""), 16,
                 "\"label:returned\", \"disp_lift_curve:1\", \"lift_curve_label_value:yes\"");
    lift.replace(lift.find("\"returns\"\n"), 9, "\"lift\"");
    work->write("lift.veldrun", lift);
    for (const char* s : {"points", "slide", "density", "map", "tree", "rows", "binrows", "returns",
                          "baskets", "odds", "lift"}) {
      auto run = testing_support::runProgram({"veldrun_batch", std::string(s) + ".veldrun"});
      if (run.status != 0) broken += std::string(s) + ".veldrun: " + run.out + run.err + "\n";
    }
  }
  static void TearDownTestSuite() {
    ::unsetenv("TMPDIR");
    fs::current_path(start);
    delete work;
    work = nullptr;
  }

  void SetUp() override { ASSERT_TRUE(broken.empty()) << broken; }

  GuiDriver driver;

  std::unique_ptr<ViewerWindow> open(Tool tool, const std::string& file) {
    auto in = readInputs(tool, file.front() == '/' ? file : work->file(file));
    EXPECT_TRUE(in) << in.message();
    if (!in) return nullptr;
    auto w = std::make_unique<ViewerWindow>(tool, std::move(*in), program("viewers"), std::nullopt);
    w->show();
    EXPECT_TRUE(driver.waitFor([&] { return XtIsRealized(w->picture()); }));
    driver.settle();  // painted
    return w;
  }
  void screenshot(ViewerWindow& w, const std::string& name) {
    const std::string dir =
        fs::path(program("viewers")).parent_path().parent_path().string() + "/tests/screenshots";
    fs::create_directories(dir);
    auto shot = driver.screenshot(w.shell(), dir + "/viewer-" + name + ".png");
    EXPECT_TRUE(shot) << shot.message();
  }
  std::string status() const { return qw::getLabel(driver.find("*status")); }
  /// The colour painted at each place of the picture of `w`, as it shows now.
  std::function<std::array<int, 3>(int, int)> paintedColours(const ViewerWindow& w) {
    auto image = driver.capture(w.picture());
    EXPECT_TRUE(image) << image.message();
    if (!image) return [](int, int) { return std::array<int, 3>{-1, -1, -1}; };
    Position px = 0, py = 0, sx = 0, sy = 0;
    XtTranslateCoords(w.picture(), 0, 0, &px, &py);
    XtTranslateCoords(w.shell(), 0, 0, &sx, &sy);
    return [shot = std::make_shared<qw::RgbImage>(std::move(*image)), dx = px - sx, dy = py - sy](
               int x, int y) {
      const std::uint8_t* p = shot->pixel(x + dx, y + dy);
      return std::array<int, 3>{p[0], p[1], p[2]};
    };
  }
};

TEST_F(Examples, EachToolDrawsTheFileItsRunMade) {
  struct Case {
    Tool tool;
    const char* file;
    bool table;
    std::size_t items;  // at least
    bool drills;
  };
  const Case cases[] = {
      {Tool::pointfield, "points.pointfield", false, 100, true},
      {Tool::pointfield, "slide.pointfield", false, 20, true},
      {Tool::densecloud, "density.densecloud", false, 20, true},
      {Tool::geoshade, "map.geoshade", false, 4, true},
      {Tool::rowscope, "rows.schema", true, 30, true},
      {Tool::arborlook, "tree.arborlook", false, 20, true},
      {Tool::arborlook, "returns-dt.arborlook", false, 5, false},
      {Tool::antecedo, "rules.antecedo", true, 3, false},
      {Tool::oddsboard, "odds-evi.oddsboard", false, 5, false},
  };
  for (const Case& c : cases) {
    auto w = open(c.tool, c.file);
    ASSERT_TRUE(w) << c.file;
    EXPECT_EQ(w->scene().table, c.table) << c.file;
    EXPECT_GE(w->scene().count(), c.items) << c.file;
    EXPECT_EQ(!w->scene().noDrill, c.drills) << c.file;
    EXPECT_TRUE(w->scene().notes.empty()) << c.file << ": " << w->scene().notes.front();
    screenshot(*w, fs::path(c.file).stem().string());
  }
  // The same rows from a binary data file read the same.
  auto text = readInputs(Tool::rowscope, work->file("rows.schema"));
  auto binary = readInputs(Tool::rowscope, work->file("binrows.schema"));
  ASSERT_TRUE(text && binary) << (text ? binary.message() : text.message());
  EXPECT_EQ(testing_support::slurp(work->file("binrows.data")).rfind("$Veldrun Binary Data", 0),
            0U);
  EXPECT_EQ(buildScene(*binary, {}).cells, buildScene(*text, {}).cells);

  // A hierarchy node is chosen by a click on the middle of its bar.
  auto tree = open(Tool::arborlook, "tree.arborlook");
  const auto& nodes = tree->scene().items;
  std::size_t tallest = 1;
  for (std::size_t i = 1; i < nodes.size(); ++i)
    if (nodes[i].h > nodes[tallest].h) tallest = i;
  auto [bx, by] = tree->itemCentre(tallest);
  driver.clickAt(tree->picture(), bx, by);
  ASSERT_TRUE(driver.waitFor([&] { return !tree->chosen().empty(); })) << status();
  EXPECT_EQ(tree->chosen(), std::vector<std::size_t>{tallest}) << status();
  tree.reset();

  // A classifier's node is chosen by a click on its caption, on either of its lines.
  auto splits = open(Tool::arborlook, "returns-dt.arborlook");
  const std::vector<DrawnLabel>& texts = splits->drawn().labels;
  const DrawnLabel* second = nullptr;
  for (std::size_t k = 1; k < texts.size(); ++k)
    if (texts[k].item >= 0 && texts[k - 1].item == texts[k].item) second = &texts[k];
  ASSERT_TRUE(second) << "no caption on two lines";
  const auto node = static_cast<std::size_t>(second->item);
  driver.clickAt(splits->picture(), second->box.x + second->box.w / 2,
                 second->box.y + second->box.h / 2);
  ASSERT_TRUE(driver.waitFor([&] { return !splits->chosen().empty(); })) << status();
  EXPECT_EQ(splits->chosen(), std::vector<std::size_t>{node}) << second->text;
  splits.reset();

  // Bigger, the picture grows with the window.
  auto w = open(Tool::geoshade, "map.geoshade");
  const Dimension before = qw::get<Dimension>(w->picture(), XmNwidth);
  qw::set(w->shell(), {{XmNwidth, Dimension(1000)}, {XmNheight, Dimension(700)}});
  driver.waitFor([&] { return qw::get<Dimension>(w->picture(), XmNwidth) > before; });
  EXPECT_GT(qw::get<Dimension>(w->picture(), XmNwidth), before);
  screenshot(*w, "map-large");
}

/// What is wrong with the texts as last painted: two that cover one another, or one that runs
/// out of the picture; empty when nothing is.
std::string overlaps(const ViewerWindow& w) {
  const Picture& p = w.drawn();
  const Box all{0, 0, p.width, p.height};
  std::string out;
  for (std::size_t i = 0; i < p.labels.size(); ++i) {
    const DrawnLabel& a = p.labels[i];
    if (!a.box.within(all)) out += "\"" + a.text + "\" runs out of the picture; ";
    for (std::size_t j = i + 1; j < p.labels.size(); ++j)
      if (a.box.intersects(p.labels[j].box))
        out += "\"" + a.text + "\" covers \"" + p.labels[j].text + "\"; ";
  }
  return out;
}

/// What is wrong with a tree's captions as last painted: a node with none, a cut one that does
/// not say all of itself under the pointer, and, when `whole`, any cut at all. A caption reads
/// as the lines drawn for its node, joined.
std::string captionFaults(const ViewerWindow& w, bool whole) {
  const auto& items = w.scene().items;
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::string shown;
    bool says = true;
    for (const DrawnLabel& l : w.drawn().labels)
      if (l.item == static_cast<int>(i)) {
        shown += (shown.empty() ? "" : " ") + l.text;
        says = says && l.full == items[i].label;
      }
    if (shown.empty())
      out += "\"" + items[i].label + "\" not shown; ";
    else if (shown != items[i].label && (whole || !says))
      out += "\"" + items[i].label + "\" shows as \"" + shown + "\"; ";
  }
  return out;
}

/// The points' labels, as last painted, that are not plainly their own point's: one that is no
/// nearer to its point than to another labelled point and has no leader to it, a leader that
/// does not run from its point to its text, a text that names another item, or a point's text
/// the picture does not account for. Empty when every label is its own point's.
std::string strayLabels(const ViewerWindow& w) {
  const Picture& p = w.drawn();
  const Points& items = w.scene().points;
  auto away = [](const Box& b, std::pair<int, int> at) {
    const int dx = std::max({b.x - at.first, 0, at.first - (b.x + b.w - 1)});
    const int dy = std::max({b.y - at.second, 0, at.second - (b.y + b.h - 1)});
    return dx * dx + dy * dy;
  };
  std::string out;
  std::set<std::size_t> accounted;
  for (const PointLabel& l : p.pointLabels) {
    const DrawnLabel& text = p.labels.at(l.label);
    const Item it = items.at(l.item);
    accounted.insert(l.label);
    if ((text.full.empty() ? text.text : text.full) != it.label)
      out += "\"" + text.text + "\" names " + it.label + "; ";
    if (l.leader) {
      const auto [x, y] = w.itemCentre(l.item);
      if (std::hypot(l.x0 - x, l.y0 - y) > pointRadius(p, it) + 3 ||
          away(text.box, {l.x1, l.y1}) > 2)
        out += "the leader of \"" + text.text + "\" joins neither; ";
      continue;
    }
    const int own = away(text.box, w.itemCentre(l.item));
    for (std::size_t i = 0; i < items.size(); ++i)
      if (i != l.item && items[i].shape == Item::Point && !items[i].label.empty() &&
          away(text.box, w.itemCentre(i)) <= own)
        out += "\"" + text.text + "\" is as near to " + items[i].label + "; ";
  }
  for (std::size_t i = 0; i < p.labels.size(); ++i)
    if (p.labels[i].role == Role::entity && !accounted.count(i) && !items.empty() &&
        items.front().shape == Item::Point)
      out += "\"" + p.labels[i].text + "\" names no point; ";
  return out;
}

/// The buttons of `w` that do not lie wholly inside its window.
std::string buttonsOutside(const ViewerWindow& w) {
  std::string out;
  const Dimension sw = qw::get<Dimension>(w.shell(), XmNwidth),
                  sh = qw::get<Dimension>(w.shell(), XmNheight);
  for (const char* name : {"drill", "original", "clear", "close"}) {
    Widget b = XtNameToWidget(w.shell(), (std::string("*") + name).c_str());
    if (!b) {
      out += std::string(name) + " missing; ";
      continue;
    }
    Position x = 0, y = 0;
    XtTranslateCoords(b, 0, 0, &x, &y);
    Position sx = 0, sy = 0;
    XtTranslateCoords(w.shell(), 0, 0, &sx, &sy);
    const int right = x - sx + qw::get<Dimension>(b, XmNwidth);
    const int bottom = y - sy + qw::get<Dimension>(b, XmNheight);
    if (!XtIsManaged(b) || x < sx || y < sy || right > sw || bottom > sh)
      out += std::string(name) + " outside; ";
  }
  return out;
}

TEST_F(Examples, NoTextCoversAnotherAndTheButtonsShowAtEachSize) {
  struct Case {
    Tool tool;
    const char* file;
    std::size_t texts;  // at least, at the default size
  };
  const Case cases[] = {
      {Tool::pointfield, "points.pointfield", 4},   {Tool::pointfield, "slide.pointfield", 10},
      {Tool::densecloud, "density.densecloud", 8},  {Tool::geoshade, "map.geoshade", 4},
      {Tool::rowscope, "rows.schema", 40},          {Tool::arborlook, "tree.arborlook", 10},
      {Tool::arborlook, "returns-dt.arborlook", 5}, {Tool::antecedo, "rules.antecedo", 10},
      {Tool::oddsboard, "odds-evi.oddsboard", 8},
  };
  for (const Case& c : cases) {
    auto w = open(c.tool, c.file);
    ASSERT_TRUE(w) << c.file;
    const std::string name = fs::path(c.file).stem().string();
    // At its own size the window fits a small screen with its frame.
    EXPECT_LE(qw::get<Dimension>(w->shell(), XmNwidth), 1000) << c.file;
    EXPECT_LE(qw::get<Dimension>(w->shell(), XmNheight), 700) << c.file;
    EXPECT_GE(w->drawn().labels.size(), c.texts) << c.file;
    EXPECT_EQ(overlaps(*w), "") << c.file << " at its own size";
    EXPECT_EQ(strayLabels(*w), "") << c.file << " at its own size";
    EXPECT_EQ(buttonsOutside(*w), "") << c.file << " at its own size";
    // A tree's captions read whole, their split values too, but at the smallest size.
    const bool tree = c.tool == Tool::arborlook;
    if (tree) {
      EXPECT_EQ(captionFaults(*w, true), "") << c.file << " at its own size";
    }
    screenshot(*w, name);
    for (auto [width, height] : {std::pair{1000, 700}, std::pair{620, 420}}) {
      qw::set(w->shell(), {{XmNwidth, Dimension(width)}, {XmNheight, Dimension(height)}});
      // Resized, and painted at the new size.
      driver.waitFor([&] {
        return qw::get<Dimension>(w->shell(), XmNwidth) == width &&
               w->drawn().width == qw::get<Dimension>(w->picture(), XmNwidth) &&
               w->drawn().height == qw::get<Dimension>(w->picture(), XmNheight);
      });
      driver.settle();
      const std::string size = fmt::format("{}x{}", width, height);
      EXPECT_EQ(overlaps(*w), "") << c.file << " at " << size;
      EXPECT_EQ(strayLabels(*w), "") << c.file << " at " << size;
      EXPECT_EQ(buttonsOutside(*w), "") << c.file << " at " << size;
      EXPECT_FALSE(w->drawn().labels.empty()) << c.file << " at " << size;
      if (tree) {
        EXPECT_EQ(captionFaults(*w, width == 1000), "") << c.file << " at " << size;
      }
      screenshot(*w, name + "-" + size);
    }
  }
}

/// Resizes the window of `w` to `width` by `height` and waits until the picture is painted at
/// its new size.
void resize(GuiDriver& driver, ViewerWindow& w, int width, int height) {
  qw::set(w.shell(), {{XmNwidth, Dimension(width)}, {XmNheight, Dimension(height)}});
  driver.waitFor([&] {
    return qw::get<Dimension>(w.shell(), XmNwidth) == width &&
           w.drawn().width == qw::get<Dimension>(w.picture(), XmNwidth) &&
           w.drawn().height == qw::get<Dimension>(w.picture(), XmNheight);
  });
  driver.settle();
}

/// The part of the picture of `w` that shows, in the picture's pixels: where the scrolled
/// window's clip window lies over it.
Box shownPart(const ViewerWindow& w) {
  Widget clip = XtParent(w.picture());
  Position x = 0, y = 0, cx = 0, cy = 0;
  XtTranslateCoords(w.picture(), 0, 0, &x, &y);
  XtTranslateCoords(clip, 0, 0, &cx, &cy);
  return {cx - x, cy - y, qw::get<Dimension>(clip, XmNwidth), qw::get<Dimension>(clip, XmNheight)};
}

/// What is wrong with a tree as last painted, beside its captions: a caption that runs into
/// the next level or over a bar not its own, a level out of the picture.
std::string treeFaults(const ViewerWindow& w) {
  const Picture& p = w.drawn();
  const auto& items = w.scene().items;
  std::string out;
  for (const DrawnLabel& l : p.labels) {
    if (l.item < 0) continue;
    const Item& own = items[static_cast<std::size_t>(l.item)];
    const auto next = static_cast<std::size_t>(own.depth + 1);
    if (next < p.levelLeft.size() && l.box.x + l.box.w > p.levelLeft[next])
      out += "\"" + l.text + "\" runs into the next level; ";
    for (std::size_t i = 0; i < items.size(); ++i)
      if (static_cast<int>(i) != l.item && l.box.intersects(nodeBar(p, items[i])))
        out += "\"" + l.text + "\" covers the bar of " + items[i].label + "; ";
  }
  for (const Item& it : items)
    if (!nodeBar(p, it).within({0, 0, p.width, p.height}))
      out += "the bar of " + it.label + " is out of the picture; ";
  return out;
}

TEST_F(Examples, ADeepTreeScrollsBothWaysAndEachCaptionReadsWhole) {
  // A classifier's tree of 15 levels: at each level one test ends in two leaves and goes on
  // in a third node, the captions as long as a classifier writes them.
  const char* tests[] = {"customer = restaurant", "price <= 2.44", "product = cherries",
                         "sold <= 06/14/2024",    "units > 3",     "region = north"};
  std::string rows = "0|-1|0|all rows|no|522|40\n";
  int node = 0, parent = 0;
  for (int depth = 1; depth < 15; ++depth) {
    const std::string test = tests[depth % 6];
    for (int k = 0; k < 3; ++k)
      rows += fmt::format("{}|{}|{}|{} #{}|{}|{}|1\n", ++node, parent, depth, test, k,
                          k == 1 ? "yes" : "no", 200 - 10 * depth - k);
    parent = node;  // the third goes on
  }
  work->write("deep.arborlook",
              "Veldrun 2.0\ninput {\n\toptions separator '|';\n\tfile \"deep.data\";\n"
              "\tint `node`;\n\tint `parent`;\n\tint `depth`;\n\tstring `test`;\n"
              "\tstring `prediction`;\n\tdouble `weight`;\n\tdouble `errors`;\n};\n");
  work->write("deep.data", rows);
  auto w = open(Tool::arborlook, "deep.arborlook");
  ASSERT_TRUE(w);
  std::size_t levels = 0;
  for (const Item& it : w->scene().items) levels = std::max<std::size_t>(levels, it.depth + 1);
  ASSERT_EQ(levels, 15U);
  Widget scrolled = XtParent(XtParent(w->picture()));
  Widget across = qw::get<Widget>(scrolled, XmNhorizontalScrollBar);
  Widget down = qw::get<Widget>(scrolled, XmNverticalScrollBar);
  ASSERT_TRUE(across && down);
  // At its own size, at the smallest and over most of a 1024 by 768 screen: the tree is wider
  // than the window and scrolls; every caption whole, none into another or a bar.
  for (auto [width, height] : {std::pair{0, 0}, std::pair{620, 420}, std::pair{1016, 740}}) {
    if (width > 0) resize(driver, *w, width, height);
    const std::string size = width > 0 ? fmt::format("{}x{}", width, height) : "own size";
    EXPECT_EQ(captionFaults(*w, true), "") << size;
    EXPECT_EQ(overlaps(*w), "") << size;
    EXPECT_EQ(treeFaults(*w), "") << size;
    EXPECT_EQ(buttonsOutside(*w), "") << size;
    EXPECT_GT(w->drawn().width, shownPart(*w).w) << size;
    EXPECT_TRUE(XtIsManaged(across)) << size;
    screenshot(*w, "deep-" + (width > 0 ? size : std::string("own")));
  }
  // Scrolled to the right end, the deepest level shows, and a click there chooses its node.
  XmScrollBarSetValues(across,
                       qw::get<int>(across, XmNmaximum) - qw::get<int>(across, XmNsliderSize),
                       qw::get<int>(across, XmNsliderSize), 1, 1, True);
  XmScrollBarSetValues(down, qw::get<int>(down, XmNmaximum) - qw::get<int>(down, XmNsliderSize),
                       qw::get<int>(down, XmNsliderSize), 1, 1, True);
  driver.settle();
  screenshot(*w, "deep-scrolled");
  const Box shown = shownPart(*w);
  const std::size_t last = w->scene().items.size() - 1;
  const auto [x, y] = w->itemCentre(last);
  ASSERT_TRUE(x >= shown.x && x < shown.x + shown.w && y >= shown.y && y < shown.y + shown.h)
      << x << "," << y << " beyond " << shown.x << "+" << shown.w << "," << shown.y << "+"
      << shown.h;
  driver.clickAt(w->picture(), x, y);
  EXPECT_TRUE(driver.waitFor([&] { return w->chosen() == std::vector<std::size_t>{last}; }));
}

TEST_F(Examples, ATreeOfThousandsOfLeavesIsDrawnWithinTheLargestPictureAndOpensAtItsRoot) {
  // Sixteen pixels a leaf would make a picture of 96,000, past what the window system draws.
  std::string rows = "0|-1|0|all rows|no|9000|40\n";
  for (int i = 1; i <= 6000; ++i) rows += fmt::format("{}|0|1|price <= {}|yes|{}|1\n", i, i, i % 7);
  work->write("broad.arborlook",
              "Veldrun 2.0\ninput {\n\toptions separator '|';\n\tfile \"broad.data\";\n"
              "\tint `node`;\n\tint `parent`;\n\tint `depth`;\n\tstring `test`;\n"
              "\tstring `prediction`;\n\tdouble `weight`;\n\tdouble `errors`;\n};\n");
  work->write("broad.data", rows);
  auto w = open(Tool::arborlook, "broad.arborlook");
  ASSERT_TRUE(w);
  const Picture& p = w->drawn();
  EXPECT_LE(qw::get<Dimension>(w->picture(), XmNheight), 32767);
  EXPECT_EQ(p.height, qw::get<Dimension>(w->picture(), XmNheight));
  EXPECT_GT(p.height, 440);  // it still scrolls
  // It opens with its root in sight, half way down its picture.
  const Box shown = shownPart(*w);
  const auto [rx, ry] = w->itemCentre(0);
  EXPECT_TRUE(rx >= shown.x && rx < shown.x + shown.w && ry >= shown.y && ry < shown.y + shown.h)
      << rx << "," << ry << " beyond " << shown.x << "+" << shown.w << "," << shown.y << "+"
      << shown.h;
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, w->scene().items.size() - 1})
    EXPECT_TRUE(nodeBar(p, w->scene().items[i]).within({0, 0, p.width, p.height})) << i;
  EXPECT_FALSE(p.labels.empty());
}

TEST_F(Examples, ATableOfMoreColumnsThanTheWindowHoldsScrollsAcrossToEachOfThem) {
  // Twenty-five columns of the record viewer: wider than the window, the table scrolls across,
  // and every column's heading is drawn whole, where those past the edge were left out unsaid.
  constexpr int kColumns = 25;
  std::string schema = "Veldrun 2.0\ninput {\n file \"wide.data\";\n";
  for (int c = 0; c < kColumns; ++c) schema += fmt::format(" string `column_number_{}`;\n", c);
  work->write("wide.schema", schema + "}\n");
  std::string data;
  for (int r = 0; r < 30; ++r)
    for (int c = 0; c < kColumns; ++c)
      data += fmt::format("value-{}-{}{}", r, c, c + 1 < kColumns ? "\t" : "\n");
  work->write("wide.data", data);
  auto w = open(Tool::rowscope, "wide.schema");
  ASSERT_TRUE(w);
  Widget across = qw::get<Widget>(XtParent(XtParent(w->picture())), XmNhorizontalScrollBar);
  ASSERT_TRUE(across);
  for (auto [width, height] : {std::pair{0, 0}, std::pair{620, 420}, std::pair{1016, 740}}) {
    if (width > 0) resize(driver, *w, width, height);
    const std::string size = width > 0 ? fmt::format("{}x{}", width, height) : "own size";
    EXPECT_GT(w->drawn().width, shownPart(*w).w) << size;
    EXPECT_TRUE(XtIsManaged(across)) << size;
    std::set<std::string> headings;
    for (const DrawnLabel& l : w->drawn().labels)
      if (l.text.rfind("column_number_", 0) == 0 && l.full.empty()) headings.insert(l.text);
    EXPECT_EQ(headings.size(), static_cast<std::size_t>(kColumns)) << size;
    EXPECT_EQ(overlaps(*w), "") << size;
    EXPECT_EQ(buttonsOutside(*w), "") << size;
  }
  // Scrolled to the right end, the last column shows.
  XmScrollBarSetValues(across,
                       qw::get<int>(across, XmNmaximum) - qw::get<int>(across, XmNsliderSize),
                       qw::get<int>(across, XmNsliderSize), 1, 1, True);
  driver.settle();
  screenshot(*w, "wide-table-scrolled");
  const Box shown = shownPart(*w);
  bool last = false;
  for (const DrawnLabel& l : w->drawn().labels)
    if (l.text == fmt::format("value-0-{}", kColumns - 1))
      last = l.box.x >= shown.x && l.box.x + l.box.w <= shown.x + shown.w;
  EXPECT_TRUE(last);
}

TEST_F(Examples, TheEvidenceOfManyColumnsNamesEachAndScrolls) {
  // Eighteen measures of vehicles in three to five bins each, for four kinds of vehicle.
  const char* columns[] = {"length",      "width",       "height",           "wheelbase",
                           "mass",        "power",       "torque",           "doors",
                           "seats",       "axles",       "tank_volume",      "range",
                           "top_speed",   "turn_circle", "ground_clearance", "boot_volume",
                           "towing_mass", "emissions"};
  std::string rows;
  int n = 0;
  for (const char* c : columns) {
    const int bins = 3 + n++ % 3;
    for (int b = 0; b < bins; ++b)
      for (const char* kind : {"bus", "van", "saloon", "lorry"})
        rows += fmt::format("{}|{}|{}|{}\n", c,
                            b == 0          ? fmt::format("<= {}", 10 * n)
                            : b + 1 == bins ? fmt::format("> {}", 10 * n + b)
                                            : fmt::format("{} - {}", 10 * n + b - 1, 10 * n + b),
                            kind, std::log((b + 1.0) / (bins * (bins + 1) / 2.0)));
  }
  work->write("vehicles.oddsboard",
              "Veldrun 2.0\ninput {\n\toptions separator '|';\n\tfile \"vehicles.data\";\n"
              "\tstring `column`;\n\tstring `bin`;\n\tstring `class`;\n"
              "\tdouble `log_probability`;\n};\n");
  work->write("vehicles.data", rows);
  auto w = open(Tool::oddsboard, "vehicles.oddsboard");
  ASSERT_TRUE(w);
  ASSERT_EQ(w->scene().groups.size(), 18U);
  Widget down = qw::get<Widget>(XtParent(XtParent(w->picture())), XmNverticalScrollBar);
  ASSERT_TRUE(down);
  for (auto [width, height] : {std::pair{0, 0}, std::pair{1016, 740}, std::pair{620, 420}}) {
    if (width > 0) resize(driver, *w, width, height);
    const std::string size = width > 0 ? fmt::format("{}x{}", width, height) : "own size";
    // Every column's name and every value's label shows whole, and every bar's probability.
    std::multiset<std::string> drawn;
    for (const DrawnLabel& l : w->drawn().labels)
      if (l.full.empty()) drawn.insert(l.text);
    for (const auto& [at, name] : w->scene().groups)
      EXPECT_TRUE(drawn.count(name)) << name << " " << size;
    for (const auto& [at, bin] : w->scene().sideTicks)
      EXPECT_TRUE(drawn.count(bin)) << bin << " " << size;
    for (const Item& it : w->scene().items)
      EXPECT_TRUE(drawn.count(it.value)) << it.value << " " << size;
    EXPECT_EQ(overlaps(*w), "") << size;
    EXPECT_EQ(buttonsOutside(*w), "") << size;
    EXPECT_TRUE(XtIsManaged(down)) << size;  // more lines than any of these sizes shows
    screenshot(*w, "vehicles-" + (width > 0 ? size : std::string("own")));
  }
  // The wheel scrolls it.
  int before = 0, after = 0, size = 0, step = 0, page = 0;
  XmScrollBarGetValues(down, &before, &size, &step, &page);
  const auto [x, y] = w->itemCentre(0);
  driver.clickAt(w->picture(), x, y, 5);
  driver.waitFor([&] {
    XmScrollBarGetValues(down, &after, &size, &step, &page);
    return after > before;
  });
  EXPECT_GT(after, before);
}

TEST_F(Examples, ACutTextSaysAllOfItselfUnderThePointer) {
  auto w = open(Tool::antecedo, "rules.antecedo");
  ASSERT_TRUE(w);
  qw::set(w->shell(), {{XmNwidth, Dimension(620)}, {XmNheight, Dimension(420)}});
  driver.waitFor([&] { return w->drawn().width < 620; });
  driver.settle();  // painted
  std::optional<DrawnLabel> cut;
  for (const DrawnLabel& l : w->drawn().labels)
    if (!l.full.empty()) cut = l;
  ASSERT_TRUE(cut) << "no text is cut at the smallest size";
  const std::string full = cut->full;
  // The pointer moved onto it, as a hand would.
  Display* d = XtDisplay(w->picture());
  XWarpPointer(d, None, XtWindow(w->picture()), 0, 0, 0, 0, cut->box.x + cut->box.w / 2,
               cut->box.y + cut->box.h / 2);
  XFlush(d);
  EXPECT_TRUE(driver.waitFor([&] { return status() == full; })) << status() << " / " << full;
  w.reset();

  // At the smallest size the example's slide has points too close for all their labels: one
  // left out says its label while the pointer is on its point.
  auto slide = open(Tool::pointfield, "slide.pointfield");
  ASSERT_TRUE(slide);
  qw::set(slide->shell(), {{XmNwidth, Dimension(620)}, {XmNheight, Dimension(420)}});
  driver.waitFor([&] { return slide->drawn().width < 620; });
  driver.settle();  // painted
  std::set<std::size_t> labelled;
  for (const PointLabel& l : slide->drawn().pointLabels) labelled.insert(l.item);
  const Points& items = slide->scene().points;
  std::size_t unsaid = 0;
  while (unsaid < items.size() && labelled.count(unsaid)) ++unsaid;
  ASSERT_LT(unsaid, items.size()) << "every point has its label at the smallest size";
  const auto [px, py] = slide->itemCentre(unsaid);
  XWarpPointer(d, None, XtWindow(slide->picture()), 0, 0, 0, 0, px, py);
  XFlush(d);
  EXPECT_TRUE(driver.waitFor([&] { return status() == items[unsaid].label; }))
      << status() << " / " << items[unsaid].label;
}

TEST_F(Examples, TheValuesDrawnAreThoseOfTheDataFile) {
  // A classifier test's confusion matrix: each count drawn in its cell, once.
  work->write("confusion.pointfield",
              "Veldrun 2.0\ninput {\n\toptions separator '|';\n\tfile \"confusion.data\";\n"
              "\tstring `actual`;\n\tstring `predicted`;\n\tdouble `weight`;\n};\n");
  const std::string counts = "no|?|0\nno|no|453\nno|yes|12\nyes|?|1\nyes|no|30\nyes|yes|27\n";
  work->write("confusion.data", counts);
  auto drawnTexts = [](const ViewerWindow& w) {
    std::multiset<std::string> out;
    for (const DrawnLabel& l : w.drawn().labels) out.insert(l.text);
    return out;
  };
  auto w = open(Tool::pointfield, "confusion.pointfield");
  ASSERT_TRUE(w);
  std::vector<std::string> inCells;
  for (const Item& it : w->scene().items) {
    const Box cell = itemBox(w->drawn(), it);
    for (const DrawnLabel& l : w->drawn().labels)
      if (l.box.within(cell)) inCells.push_back(l.text);
  }
  EXPECT_EQ(inCells, (std::vector<std::string>{"0", "453", "12", "1", "30", "27"}));
  EXPECT_EQ(overlaps(*w), "");
  screenshot(*w, "confusion");
  w.reset();

  // The evidence: for each class, each value's probability as the file gives its logarithm.
  auto odds = open(Tool::oddsboard, "odds-evi.oddsboard");
  ASSERT_TRUE(odds);
  const std::string data = slurp(work->file("odds-evi.oddsboard.data"));
  for (std::size_t k = 0; k < odds->scene().sliders[0].labels.size(); ++k) {
    odds->setSlider(0, static_cast<int>(k));
    driver.settle();  // painted
    const std::string cls = odds->scene().sliders[0].labels[k];
    std::multiset<std::string> want;
    for (std::size_t at = 0; at < data.size();) {
      std::size_t end = data.find('\n', at);
      std::vector<std::string> f;
      std::string line = data.substr(at, end - at);
      for (std::size_t b = 0; b <= line.size();) {
        std::size_t bar = std::min(line.find('|', b), line.size());
        f.push_back(line.substr(b, bar - b));
        b = bar + 1;
      }
      at = end + 1;
      if (f.size() == 4 && f[2] == cls)
        want.insert(fmt::format("{:.3g}", std::exp(std::stod(f[3]))));
    }
    // A column that the classifier keeps in one bin says so after its probability.
    const std::string none =
        " for every class: all its values in one bin, so it carries no evidence";
    std::multiset<std::string> got, drawn;
    for (const Item& it : odds->scene().items) got.insert(it.value.substr(0, it.value.find(none)));
    EXPECT_EQ(got, want) << cls;
    for (const std::string& t : drawnTexts(*odds)) drawn.insert(t.substr(0, t.find(none)));
    for (const std::string& v : want) EXPECT_GE(drawn.count(v), want.count(v)) << cls << " " << v;
    // The sales orders' units and price are such columns.
    std::size_t noted = 0;
    for (const DrawnLabel& l : odds->drawn().labels) noted += l.text.ends_with(none);
    EXPECT_EQ(noted, 2U) << cls;
    EXPECT_EQ(overlaps(*odds), "") << cls;
  }
  screenshot(*odds, "odds-values");
}

TEST_F(Examples, EachStepOfTheSliderDrawsTheValuesItHasAndNoneThatIsMissing) {
  // The slide's average prices by product and region, one per size of order: where a region
  // sold none of a product in a size, the data file says "?". Stepped along by clicks in the
  // slider's trough, each position draws every price it has where its value stands on the
  // price axis, and none for a missing one, which the status line counts; the trough stays
  // where it is whatever the width of the size's label.
  auto w = open(Tool::pointfield, "slide.pointfield");
  ASSERT_TRUE(w);
  struct Row {
    std::string region, product;
    std::vector<std::string> prices;
  };
  std::vector<Row> rows;
  const std::string data = slurp(work->file("slide.pointfield.data"));
  for (std::size_t at = 0; at < data.size();) {
    const std::size_t end = data.find('\n', at);
    std::vector<std::string> f;
    for (std::size_t b = at; b <= end;) {
      const std::size_t tab = std::min(data.find('\t', b), end);
      f.push_back(data.substr(b, tab - b));
      b = tab + 1;
    }
    at = end + 1;
    rows.push_back({f[0], f[1], std::vector<std::string>(f.begin() + 2, f.end())});
  }
  const Dim sizes = w->scene().sliders.at(0);
  Widget scale = driver.find("*slider0");
  Widget trough = nullptr;
  for (Widget c :
       std::span(qw::get<WidgetList>(scale, XmNchildren), qw::get<Cardinal>(scale, XmNnumChildren)))
    if (XmIsScrollBar(c)) trough = c;
  ASSERT_TRUE(trough);
  auto place = [&] {
    Position x = 0, y = 0;
    XtTranslateCoords(trough, 0, 0, &x, &y);
    return std::pair<int, int>{x, qw::get<Dimension>(trough, XmNwidth)};
  };
  const auto first = place();
  std::size_t missingSeen = 0;
  for (std::size_t k = 0; k < sizes.labels.size(); ++k) {
    SCOPED_TRACE(sizes.labels[k]);
    if (k > 0) {  // one step on, by a click in the trough right of the thumb
      driver.clickAt(trough, qw::get<Dimension>(trough, XmNwidth) - 4,
                     qw::get<Dimension>(trough, XmNheight) / 2);
      ASSERT_TRUE(driver.waitFor([&] {
        return qw::getLabel(driver.find("*sliderValue0")) == sizes.labels[k];
      })) << qw::getLabel(driver.find("*sliderValue0"));
      driver.settle();  // painted
    }
    EXPECT_EQ(place(), first);
    double lo = INFINITY, hi = -INFINITY;
    std::size_t missing = 0;
    for (const Row& r : rows)
      if (r.prices[k] == "?")
        ++missing;
      else
        lo = std::min(lo, std::stod(r.prices[k])), hi = std::max(hi, std::stod(r.prices[k]));
    missingSeen += missing;
    const Points& items = w->scene().points;
    ASSERT_EQ(items.size(), rows.size() - missing);
    for (const Item& it : items) {
      ASSERT_EQ(it.rows.size(), 1U);
      const Row& r = rows.at(it.rows[0]);
      ASSERT_NE(r.prices[k], "?") << r.region << " " << r.product;
      EXPECT_NEAR(it.y, 0.05 + 0.9 * (std::stod(r.prices[k]) - lo) / (hi - lo), 1e-4)
          << r.region << " " << r.product;
    }
    if (missing)
      EXPECT_EQ(status(), fmt::format("Not drawn: {} row{} with no value (\"?\") of avg_price[].",
                                      missing, missing == 1 ? "" : "s"));
    else
      EXPECT_EQ(status().find("Not drawn"), std::string::npos) << status();
    EXPECT_EQ(overlaps(*w), "");
    if (k == 1) screenshot(*w, "slide-missing");
  }
  EXPECT_GT(missingSeen, 0U);

  // A point chosen is named in the status line by the values it shows.
  const auto [x, y] = w->itemCentre(0);
  driver.clickAt(w->picture(), x, y);
  ASSERT_TRUE(driver.waitFor([&] { return w->chosen().size() == 1; }));
  const Row& r = rows.at(w->scene().points.rowsOf(w->chosen()[0])[0]);
  const std::string said = "1 chosen: product " + r.product + ", avg_price[] ";
  ASSERT_EQ(status().rfind(said, 0), 0U) << status();
  EXPECT_NEAR(std::stod(status().substr(said.size())), std::stod(r.prices.back()), 1e-6);
  EXPECT_TRUE(status().ends_with(", region " + r.region)) << status();
}

TEST_F(Examples, TheLiftCurveIsACurveAgainstRowsTakenAtRandom) {
  // The lift curve of the returned orders, as the classifier's run made it: its points joined
  // in order by a line of the curve's colour, the dashed line of rows taken at random from
  // (0, 0) to (100, 100) captioned, and both axes named in words, at each size.
  auto w = open(Tool::pointfield, "lift-dt.lift_curve.pointfield");
  ASSERT_TRUE(w);
  const Points& items = w->scene().points;
  ASSERT_GE(items.size(), 3U);
  ASSERT_EQ(w->scene().guides.size(), 1U);
  for (auto [width, height] : {std::pair{0, 0}, std::pair{1000, 700}, std::pair{620, 420}}) {
    const std::string size = width ? fmt::format("{}x{}", width, height) : "its own size";
    SCOPED_TRACE(size);
    if (width) {
      qw::set(w->shell(), {{XmNwidth, Dimension(width)}, {XmNheight, Dimension(height)}});
      driver.waitFor([&] {
        return w->drawn().width == qw::get<Dimension>(w->picture(), XmNwidth) &&
               qw::get<Dimension>(w->shell(), XmNwidth) == width;
      });
      driver.settle();  // painted
    }
    const auto colour = paintedColours(*w);
    // Halfway between two points that stand well apart, the curve's line, in their colour.
    for (std::size_t i = 1; i < items.size(); ++i) {
      const auto [x0, y0] = w->itemCentre(i - 1);
      const auto [x1, y1] = w->itemCentre(i);
      if (std::hypot(x1 - x0, y1 - y0) < 20) continue;
      EXPECT_EQ(colour((x0 + x1) / 2, (y0 + y1) / 2), colour(x1, y1)) << "between " << i - 1;
      EXPECT_NE(colour(x1, y1), (std::array<int, 3>{255, 255, 255}));
    }
    std::set<std::string> texts;
    for (const DrawnLabel& l : w->drawn().labels) texts.insert(l.full.empty() ? l.text : l.full);
    for (const std::string& t :
         {w->scene().axes[0], w->scene().axes[1], w->scene().guides[0].caption})
      EXPECT_TRUE(texts.count(t)) << t;
    EXPECT_EQ(overlaps(*w), "");
    EXPECT_EQ(buttonsOutside(*w), "");
    screenshot(*w, "lift" + (width ? "-" + size : std::string()));
  }
}

TEST_F(Examples, TheOptionsOfAFileShowInThePicture) {
  // The example's point field with what the options form can add: the colours of the list, a
  // grid and the summary's colour, each found painted.
  std::string file = slurp(work->file("points.pointfield"));
  file.replace(file.find("\tcolor `product`, legend on;"), 28,
               "\tcolor `product`, colors \"#ff0000\" \"#00ff00\" \"#0000ff\", legend on;");
  file.replace(file.rfind('}'), 1,
               "\tsummary `units`, color \"#ff00ff\";\n\toptions grid color \"#00ffff\";\n"
               "\toptions entity shape diamond;\n}");
  work->write("styled.pointfield", file);
  auto count = [&](const qw::RgbImage& image, std::array<int, 3> rgb) {
    std::size_t n = 0;
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x) {
        const std::uint8_t* p = image.pixel(x, y);
        n += p[0] == rgb[0] && p[1] == rgb[1] && p[2] == rgb[2];
      }
    return n;
  };
  auto plain = open(Tool::pointfield, "points.pointfield");
  ASSERT_TRUE(plain);
  auto before = driver.capture(plain->picture());
  ASSERT_TRUE(before) << before.message();
  plain.reset();
  auto styled = open(Tool::pointfield, "styled.pointfield");
  ASSERT_TRUE(styled);
  EXPECT_EQ(styled->scene().style.shape, Style::Shape::diamond);
  auto after = driver.capture(styled->picture());
  ASSERT_TRUE(after) << after.message();
  screenshot(*styled, "points-styled");
  for (auto rgb : {std::array{255, 0, 0}, std::array{0, 255, 0}, std::array{0, 0, 255},
                   std::array{255, 0, 255}, std::array{0, 255, 255}}) {
    EXPECT_EQ(count(*before, rgb), 0U) << rgb[0] << " " << rgb[1] << " " << rgb[2];
    EXPECT_GT(count(*after, rgb), 20U) << rgb[0] << " " << rgb[1] << " " << rgb[2];
  }
  EXPECT_EQ(overlaps(*styled), "");
}

TEST_F(Examples, EachColourOfTheLegendIsThatOfItsPoints) {
  // The example colours its points by five products: the swatch of each is painted in the very
  // colour of that product's points (the fourth of five once fell on the next shade).
  auto w = open(Tool::pointfield, "points.pointfield");
  ASSERT_TRUE(w);
  const auto colour = paintedColours(*w);
  std::set<std::array<int, 3>> painted;
  for (std::size_t i = 0; i < w->scene().points.size(); ++i) {
    auto [x, y] = w->itemCentre(i);
    painted.insert(colour(x, y));
  }
  const auto& swatches = w->drawn().swatches;
  ASSERT_EQ(swatches.size(), 5U);
  for (const Swatch& s : swatches) {
    const auto c = colour(s.box.x + s.box.w / 2, s.box.y + s.box.h / 2);
    EXPECT_TRUE(painted.count(c)) << "shade " << s.shade << ": " << c[0] << " " << c[1] << " "
                                  << c[2] << " is no point's colour";
  }
}

TEST_F(Examples, TheSummarysSwatchIsTheColourOfItsBars) {
  // The summary's bars in blue: its legend entry shows blue, where it showed the grey of a
  // point without a colour.
  work->write("bars.pointfield",
              "Veldrun 2.0\ninclude \"points.pointfield.schema\"\nview {\n\taxis `units`;\n"
              "\taxis `price`;\n\tsummary `units`, color \"blue\", legend on;\n}\n");
  auto w = open(Tool::pointfield, "bars.pointfield");
  ASSERT_TRUE(w);
  const auto colour = paintedColours(*w);
  const auto& swatches = w->drawn().swatches;
  ASSERT_EQ(swatches.size(), 1U);
  const Box& b = swatches[0].box;
  EXPECT_EQ(colour(b.x + b.w / 2, b.y + b.h / 2), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(Examples, PointsOnOneSpotShowTheColourOfTheLastRow) {
  // Three products on each of three spots, in a turn of order: each spot shows the product of
  // its last row, as the points painted in their order leave it, where points painted a colour
  // at a time showed the colour sent last on every spot.
  work->write("order.schema",
              "Veldrun 2.0\ninput {\n\tfile \"order.data\";\n"
              "\tstring `product`;\n\tdouble `across`;\n\tdouble `up`;\n};\n");
  const char* turns[] = {"apples", "figs", "plums", "plums", "apples",
                         "figs",   "figs", "plums", "apples"};
  std::string data;
  for (int r = 0; r < 9; ++r) data += fmt::format("{}\t{}\t{}\n", turns[r], r / 3, r / 3);
  work->write("order.data", data);
  work->write("order.pointfield",
              "Veldrun 2.0\ninclude \"order.schema\"\nview {\n"
              "\tcolor `product`, legend on;\n\taxis `across`;\n\taxis `up`;\n}\n");
  auto w = open(Tool::pointfield, "order.pointfield");
  ASSERT_TRUE(w);
  const Points& pts = w->scene().points;
  ASSERT_EQ(pts.size(), 9U);
  const auto colour = paintedColours(*w);
  const auto& swatches = w->drawn().swatches;
  ASSERT_EQ(swatches.size(), 3U);
  auto swatchColour = [&](std::size_t product) {
    const Box& b = swatches[product].box;
    return colour(b.x + b.w / 2, b.y + b.h / 2);
  };
  for (std::uint32_t last : {2U, 5U, 8U}) {
    std::size_t point = 0;
    while (pts.rowsOf(point)[0] != last) ++point;
    const std::string product = turns[last];
    const std::size_t shown = product == "apples" ? 0 : product == "figs" ? 1 : 2;
    const auto [x, y] = w->itemCentre(point);
    EXPECT_EQ(colour(x, y), swatchColour(shown)) << "the spot of row " << last << ", " << product;
  }
}

TEST_F(Examples, TheRulesSidesReadInTheGreyTheirFileGivesThem) {
  // The options' own item colours are "gray", light on white: the sides are drawn a darker grey,
  // dark enough to read on a chosen row's tint too.
  auto w = open(Tool::antecedo, "rules.antecedo");
  ASSERT_TRUE(w);
  ASSERT_EQ(w->scene().style.itemColours, (std::vector<std::string>{"gray", "gray"}));
  w->choose({0});
  driver.settle();  // painted
  auto image = driver.capture(w->picture());
  ASSERT_TRUE(image) << image.message();
  Position px = 0, py = 0, sx = 0, sy = 0;
  XtTranslateCoords(w->picture(), 0, 0, &px, &py);
  XtTranslateCoords(w->shell(), 0, 0, &sx, &sy);
  std::size_t sides = 0;
  for (const DrawnLabel& l : w->drawn().labels) {
    if (l.column != 0 && l.column != 1) continue;
    ++sides;
    // The text's ink: its commonest colour but the grounds' and the grid's under the row.
    std::map<std::array<int, 3>, int> colours;
    for (int y = l.box.y; y < l.box.y + l.box.h; ++y)
      for (int x = l.box.x; x < l.box.x + l.box.w; ++x) {
        const std::uint8_t* p = image->pixel(x + px - sx, y + py - sy);
        const std::array<int, 3> c{p[0], p[1], p[2]};
        if (c != std::array{255, 255, 255} && c != std::array{0xcf, 0xe2, 0xf8} &&
            c != std::array{0x20, 0x20, 0x20})
          ++colours[c];
      }
    ASSERT_FALSE(colours.empty()) << l.text;
    std::array<int, 3> ink = colours.begin()->first;
    for (const auto& [c, count] : colours)
      if (count > colours[ink]) ink = c;
    EXPECT_EQ(ink[0], ink[1]) << l.text;  // grey still
    EXPECT_EQ(ink[1], ink[2]) << l.text;
    EXPECT_GE(contrast({ink[0] / 255.0, ink[1] / 255.0, ink[2] / 255.0}, kChosenRow), kReadable)
        << l.text << ": " << ink[0];
    EXPECT_GT(ink[0], 40) << l.text;  // a grey, not black
  }
  EXPECT_GE(sides, 4U);
  screenshot(*w, "rules-sides");
}

TEST_F(Examples, TheRuleViewShowsItsLegendAndSaysWhatItCannotUse) {
  // The example's rules as the options form can leave them: a colour legend label of the
  // user's own words, unquoted, and a height field and a mapping value the viewer cannot use.
  std::string file = slurp(work->file("rules.antecedo"));
  file.replace(file.find("height predictability"), 22, "height pred_div_expect");
  const std::string mapped = "scale 0 25 50 75 100, legend on";
  file.replace(file.find(mapped), mapped.size(),
               "scale 0 25 x 75 100, legend label Share (%), of rules");
  work->write("odd.antecedo", file);
  auto w = open(Tool::antecedo, "odd.antecedo");
  ASSERT_TRUE(w);
  EXPECT_EQ(status(),
            "Not drawn: height pred_div_expect, not a measure of the rules; colour mapping value "
            "x, not a number.");
  std::vector<std::string> texts;
  for (const DrawnLabel& l : w->drawn().labels) texts.push_back(l.text);
  for (const char* t : {"Share (%), of rules", "0", "25", "75", "100"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
  EXPECT_EQ(w->drawn().swatches.size(), 4U);
  EXPECT_EQ(overlaps(*w), "");
  screenshot(*w, "rules-odd");
}

TEST_F(Examples, StartedWithoutAFileEachOpensOneOfItsOwn) {
  struct Case {
    Tool tool;
    const char* file;
  };
  const Case cases[] = {
      {Tool::pointfield, "points.pointfield"}, {Tool::densecloud, "density.densecloud"},
      {Tool::geoshade, "map.geoshade"},        {Tool::rowscope, "rows.schema"},
      {Tool::arborlook, "tree.arborlook"},     {Tool::antecedo, "rules.antecedo"},
      {Tool::oddsboard, "odds-evi.oddsboard"},
  };
  // Started with a file it could not read, as the program does: the status line says why, in
  // one line that fits the window at its own size and its smallest, through a click and a
  // resize; a line too long is cut where a character begins and ends in "...".
  std::string accents;
  for (int i = 0; i < 30; ++i) accents += "\u00e9";
  const std::string shortWhy = "The file lost.pointfield cannot be read: No such file or directory";
  const std::string longLine = "The data file " + std::string(80, 'x') + accents +
                               ".data cannot be read: line 100 around character 28";
  auto shownWhole = [&](const std::string& line) {
    Widget l = driver.find("*status");
    qw::XmText text(status());
    Dimension width = 0, height = 0;
    XmStringExtent(qw::get<XmRenderTable>(l, XmNrenderTable), text, &width, &height);
    Position x = 0, y = 0, sx = 0, sy = 0;
    XtTranslateCoords(l, 0, 0, &x, &y);
    XtTranslateCoords(XtParent(l), 0, 0, &sx, &sy);
    std::string out;
    if (x - sx + qw::get<Dimension>(l, XmNwidth) > qw::get<Dimension>(XtParent(l), XmNwidth) ||
        width > qw::get<Dimension>(l, XmNwidth))
      out += "the status runs out of the window; ";
    const std::string shown = status();
    if (shown == line) return out + "whole";
    const std::size_t kept = shown.size() - 3;
    if (shown.size() < 4 || shown.substr(kept) != "..." || line.compare(0, kept, shown, 0, kept) ||
        (static_cast<unsigned char>(line[kept]) & 0xC0) == 0x80)
      out += "\"" + shown + "\" is no cut of the line; ";
    return out + "cut";
  };
  for (const auto& [why, line, expected] :
       {std::tuple{shortWhy, shortWhy, "whole"},
        std::tuple{longLine + "\nNo such file or directory", longLine, "cut"}}) {
    auto w =
        std::make_unique<ViewerWindow>(Tool::pointfield, std::nullopt, program("viewers"), why);
    w->show();
    ASSERT_TRUE(driver.waitFor([&] { return XtIsRealized(w->picture()); }));
    driver.settle();
    EXPECT_EQ(shownWhole(line), expected);
    EXPECT_LE(qw::get<Dimension>(w->shell(), XmNwidth), 1000);
    driver.click(w->picture());
    driver.settle();
    EXPECT_EQ(shownWhole(line), expected);
    EXPECT_LE(qw::get<Dimension>(w->shell(), XmNwidth), 1000);
    // Made smaller as a user does, through the window manager; the window stays that size.
    XResizeWindow(XtDisplay(w->shell()), XtWindow(w->shell()), 620, 420);
    driver.waitFor([&] { return qw::get<Dimension>(w->shell(), XmNwidth) == 620; });
    driver.settle();
    EXPECT_EQ(qw::get<Dimension>(w->shell(), XmNwidth), 620);
    EXPECT_EQ(shownWhole(line), expected) << "at 620 by 420";
    driver.click(w->picture());
    driver.settle();
    EXPECT_EQ(shownWhole(line), expected) << "at 620 by 420";
    EXPECT_EQ(qw::get<Dimension>(w->shell(), XmNwidth), 620);
  }
  for (const Case& c : cases) {
    auto w = std::make_unique<ViewerWindow>(c.tool, std::nullopt, program("viewers"), std::nullopt);
    w->show();
    ASSERT_TRUE(driver.waitFor([&] { return XtIsRealized(w->picture()); }));
    EXPECT_EQ(status(), kNothingOpen) << c.file;
    for (const char* action : {"*drill", "*original", "*clear"})
      EXPECT_FALSE(XtIsSensitive(driver.find(action))) << c.file << " " << action;
    // A click on the empty picture says the same.
    driver.click(w->picture());
    driver.settle();
    EXPECT_EQ(status(), kNothingOpen) << c.file;
    // A file that is not the tool's is refused and the window stays empty.
    driver.clickWhenShown("*errorDialog*OK");
    EXPECT_FALSE(w->openFile(work->file("sales.data")));
    driver.finish();
    EXPECT_FALSE(XtIsSensitive(driver.find("*drill"))) << c.file;
    // The reason stays in the status line until something is opened, whatever is clicked.
    const std::string why = readInputs(c.tool, work->file("sales.data")).message();
    const std::string line = why.substr(0, std::min<std::size_t>(why.find('\n'), 60));
    driver.click(w->picture());
    driver.settle();
    EXPECT_EQ(status().substr(0, line.size()), line) << c.file;
    // File > Open, the chooser offering the tool's own files.
    driver.when([&] { return driver.shown("fileSelectionDialog*OK"); },
                [&] {
                  Widget box = getTheFileSelectionDialog()->messageBox();
                  Widget filter = XmFileSelectionBoxGetChild(box, XmDIALOG_FILTER_TEXT);
                  char* pattern = XmTextFieldGetString(filter);
                  EXPECT_NE(std::string(pattern).find(c.tool == Tool::rowscope
                                                          ? "*.schema"
                                                          : std::string("*.") + toolName(c.tool)),
                            std::string::npos)
                      << pattern;
                  XtFree(pattern);
                  Widget field = XmFileSelectionBoxGetChild(box, XmDIALOG_TEXT);
                  XmTextFieldSetString(field, const_cast<char*>(work->file(c.file).c_str()));
                  driver.click(driver.find("fileSelectionDialog*OK"));
                });
    driver.click(driver.find("*filePane"));
    driver.click(driver.waitForWidget("*open"));
    driver.finish();
    ASSERT_TRUE(driver.waitFor([&] { return w->scene().count() > 0; })) << c.file;
    driver.settle();  // painted
    EXPECT_NE(w->getTitle().find(c.file), std::string::npos) << w->getTitle();
    EXPECT_TRUE(XtIsSensitive(driver.find("*drill"))) << c.file;
    EXPECT_FALSE(w->drawn().labels.empty()) << c.file;
    EXPECT_EQ(overlaps(*w), "") << c.file;
    // The same view as when started with the file.
    auto direct = readInputs(c.tool, work->file(c.file));
    ASSERT_TRUE(direct);
    EXPECT_EQ(w->scene().count(), buildScene(*direct, {}).count()) << c.file;
  }
}

TEST_F(Examples, SelectionsGoBackToTheCentralForm) {
  Quiet quiet;
  mainwin_test::FakeScreen screen;
  screen.saveAnswers = {mainwin::SaveAnswer::dontSave};
  mainwin::TopLevelFormClass form;
  form.setScreen(&screen);
  form.start();
  form.recordViewer = program("rowscope");
  QwSimpleWindow serving("servingWindow");
  serving.addView(qw::make(xmLabelWidgetClass, "label", serving.workArea()));
  serving.show();
  ASSERT_TRUE(driver.waitFor([&] { return XtIsRealized(serving.shell()); }));
  CfDrillServer server(serving.shell());
  int served = 0;
  server.addCallback(CfDrillServer::drillServerCallback, [&](void* data) {
    ++served;
    (void)form.drillThruCB(static_cast<CfDrillRequest*>(data)->path);
  });
  XSync(XtDisplay(serving.shell()), False);

  // A region of the map, clicked, then "Drill through".
  auto map = open(Tool::geoshade, "map.geoshade");
  std::size_t west = 0;
  while (west < map->scene().items.size() && map->scene().items[west].label.rfind("west", 0))
    ++west;
  ASSERT_LT(west, map->scene().items.size());
  auto [x, y] = map->itemCentre(west);
  driver.clickAt(map->picture(), x, y);
  ASSERT_TRUE(driver.waitFor([&] { return map->chosen().size() == 1; }));
  EXPECT_EQ(map->chosen()[0], west);
  driver.click(driver.find("*drill"));
  ASSERT_TRUE(driver.waitFor([&] { return served == 1; })) << status();
  EXPECT_TRUE(quiet.errors.empty()) << quiet.errors.front();
  // The session of the map's data, the selection first, before the aggregation.
  ASSERT_EQ(form.history().ops.size(), 3U);
  EXPECT_EQ(form.history().ops[0].kind(), history::op_kind::SELECT_OP);
  EXPECT_EQ(form.history().ops[2].kind(), history::op_kind::AGGREGATE_OP);
  EXPECT_NE(status().find("(`region`==\"west\")"), std::string::npos) << status();
  screenshot(*map, "map-chosen");
  map.reset();

  // A point at the fourth step of the slider: its array value is named by the slider's index.
  auto slide = open(Tool::pointfield, "slide.pointfield");
  ASSERT_EQ(slide->scene().sliders.size(), 1U);
  const Dim sizes = slide->scene().sliders[0];
  EXPECT_EQ(sizes.index, "units_bin_k");
  slide->setSlider(0, 3);
  EXPECT_EQ(qw::getLabel(driver.find("*sliderValue0")), sizes.labels[3]);
  auto [sx, sy] = slide->itemCentre(0);
  driver.clickAt(slide->picture(), sx, sy);
  ASSERT_TRUE(driver.waitFor([&] { return slide->chosen().size() == 1; }));
  screenshot(*slide, "slide-chosen");
  screen.saveAnswers = {mainwin::SaveAnswer::dontSave};
  driver.click(driver.find("*drill"));
  ASSERT_TRUE(driver.waitFor([&] { return served == 2; })) << status();
  EXPECT_NE(status().find("(`units_bin_k`==\"" + sizes.labels[3] + "\")"), std::string::npos)
      << status();
  EXPECT_TRUE(quiet.errors.empty()) << quiet.errors.front();
  // The sizes are bins of the slider's own run, which the selection cannot pass: it stays after
  // them, and the form says so.
  ASSERT_FALSE(form.history().ops.empty());
  EXPECT_EQ(form.history().ops.back().kind(), history::op_kind::SELECT_OP);
  EXPECT_EQ(form.history().ops.front().kind(), history::op_kind::REMOVE_COL_OP);
  ASSERT_EQ(quiet.warnings.size(), 1U);
  EXPECT_EQ(quiet.warnings[0].rfind("Normally, the drill-through filter", 0), 0U);
  quiet.warnings.clear();
  slide.reset();

  const history::manipulation_history loaded = form.history();
  // Two points, then "Show original data": the record viewer starts on the source rows.
  testing_support::Scratch records;
  ::setenv("VELDRUN_VIEWER_RECORD", records.file("started").c_str(), 1);
  auto points = open(Tool::pointfield, "points.pointfield");
  auto [px, py] = points->itemCentre(0);
  driver.clickAt(points->picture(), px, py);
  ASSERT_TRUE(driver.waitFor([&] { return points->chosen().size() == 1; }));
  points->choose({points->chosen()[0], 1});  // and one more, as a Ctrl-click adds it
  driver.click(driver.find("*original"));
  ASSERT_TRUE(driver.waitFor([&] { return served == 3; })) << status();
  const std::string sent = status();
  ::unsetenv("VELDRUN_VIEWER_RECORD");
  ASSERT_TRUE(form.originalDataPath()) << (quiet.errors.empty() ? "" : quiet.errors.front());
  const std::string schema = *form.originalDataPath() + ".schema";
  for (int i = 0; i < 400 && !fs::exists(records.file("started")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_NE(slurp(records.file("started")).find("arg " + schema + "\n"), std::string::npos);
  EXPECT_EQ(form.history(), loaded);  // the form's session stays
  points.reset();

  // What the record viewer then shows: the two orders picked, from the source.
  auto rows = open(Tool::rowscope, schema);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->scene().cells.size(), 2U) << slurp(*form.originalDataPath() + ".data") << sent;
  EXPECT_EQ(rows->scene().header.size(), 7U);  // every column of the source
  screenshot(*rows, "original");
  rows.reset();
  fs::remove_all(fs::path(schema).parent_path());

  // A classifier's tree came from no history: it says so and sends nothing.
  auto tree = open(Tool::arborlook, "returns-dt.arborlook");
  tree->choose({0});
  driver.clickWhenShown("*errorDialog*OK");
  driver.click(driver.find("*drill"));
  driver.finish();
  EXPECT_NE(status().find("no history"), std::string::npos) << status();
  driver.settle();
  EXPECT_EQ(served, 3);
}

/// The viewers' windows titled `title` on `d`, also those a window manager has framed; the
/// application's own shell, which carries the program's name too, is told apart by its class.
std::vector<Window> viewerWindowsNow(Display* d, const std::string& title, Window under = 0,
                                     int depth = 0) {
  std::vector<Window> found;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned int n = 0;
  if (!XQueryTree(d, under ? under : DefaultRootWindow(d), &root, &parent, &children, &n))
    return found;
  for (unsigned int i = 0; i < n; ++i) {
    XClassHint hint{};
    if (XGetClassHint(d, children[i], &hint)) {
      const bool viewer = hint.res_name && std::string(hint.res_name) == "viewerWindow";
      XFree(hint.res_name);
      XFree(hint.res_class);
      char* name = nullptr;
      if (viewer && XFetchName(d, children[i], &name) && name) {
        if (title == name) found.push_back(children[i]);
        XFree(name);
      }
    } else if (depth < 2) {  // a frame: the window it holds lies within
      for (Window w : viewerWindowsNow(d, title, children[i], depth + 1)) found.push_back(w);
    }
  }
  if (children) XFree(children);
  return found;
}

/// The first of them, or None.
Window viewerWindowNow(Display* d, const std::string& title) {
  const std::vector<Window> all = viewerWindowsNow(d, title);
  return all.empty() ? 0 : all.front();
}

/// Waits, on the root window's events and for at most `bound`, until `done` holds.
bool untilOnRoot(Display* d, const std::function<bool()>& done,
                 std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask | PropertyChangeMask);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
    }
    if (done()) return true;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // A title is set after its window is made, without an event on the root: look again soon.
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    (void)::poll(&p, 1,
                 static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 50)));
  }
}

/// The viewer's window titled `title`, once it shows (None when none shows within the bound).
Window viewerWindowTitled(Display* d, const std::string& title) {
  Window found = 0;
  untilOnRoot(d, [&] { return (found = viewerWindowNow(d, title)) != 0; });
  return found;
}

// veldrun gives its viewers a place beside its main window; a value not of the form "+X+Y" is
// left alone, and the window manager places the window.
TEST(ViewerWindowPlace, OpensWhereVeldrunSaysAndIgnoresAMalformedPlace) {
  GuiDriver driver;
  struct Case {
    const char* value;
    bool honoured;
  };
  for (const Case& c : {Case{"+310+170", true}, Case{"+310+170x", false}, Case{"310,170", false}}) {
    ::setenv("VELDRUN_VIEWER_PLACE", c.value, 1);
    auto w = std::make_unique<ViewerWindow>(Tool::pointfield, std::nullopt, program("viewers"),
                                            std::nullopt);
    ::unsetenv("VELDRUN_VIEWER_PLACE");
    EXPECT_EQ(qw::get<Position>(w->shell(), XmNx), c.honoured ? 310 : 0) << c.value;
    EXPECT_EQ(qw::get<Position>(w->shell(), XmNy), c.honoured ? 170 : 0) << c.value;
    w->show();
    ASSERT_TRUE(driver.waitFor([&] { return qw::isViewable(w->picture()); }));
    driver.settle();  // placed
    if (!c.honoured) continue;
    // veldrun places the viewer by the size it opens at: were it larger, the window manager
    // would push it back over the main window.
    EXPECT_LE(qw::get<Dimension>(w->shell(), XmNwidth), host::kViewerWidth);
    EXPECT_LE(qw::get<Dimension>(w->shell(), XmNheight), host::kViewerHeight);
    EXPECT_GE(qw::get<Dimension>(w->shell(), XmNwidth), host::kViewerWidth - 40);
    Position x = 0, y = 0;
    XtTranslateCoords(w->shell(), 0, 0, &x, &y);
    // The window manager's frame sets the window a little right of and below its place.
    EXPECT_GE(x, 310);
    EXPECT_LE(x, 322);
    EXPECT_GE(y, 170);
    EXPECT_LE(y, 210);
  }
}

TEST(ViewerProgram, AFileItCannotReadIsSaidAndItEndsWithAFailingStatus) {
  ASSERT_TRUE(testing_support::startXvfb());
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  testing_support::Scratch dir;
  // A schema of many columns, each name checked against those before it.
  std::string wide = "Veldrun 2.0\ninput {\n  file \"wide.data\";\n";
  for (int i = 0; i < 300000; ++i) wide += "  int c" + std::to_string(i) + ";\n";
  dir.write("wide.schema", wide + "};\n");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  dir.write("fifo-rules.schema", "input {\n file \"fifo\";\n};\n");
  dir.write("zero-data.schema", "input {\n file \"/dev/zero\";\n int a;\n};\n");
  dir.write("sparse.schema", "input {\n file \"sparse\";\n};\n");
  ASSERT_EQ(::truncate(dir.write("sparse", "").c_str(), off_t{3} << 30), 0);
  std::string widths = "input {\n  file \"empty.data\";\n";
  for (int i = 0; i < 8; ++i) widths += "  fixedString(2147483647) f" + std::to_string(i) + ";\n";
  dir.write("empty.data", "");
  struct Case {
    const char* tool;
    std::string file;
    const char* says;
  };
  const Case cases[] = {
      {"rowscope", dir.write("zero.schema", "input {\ninclude \"/dev/zero\"\n};\n"),
       "/dev/zero: it is not a regular file\n"},
      {"rowscope", dir.file("wide.schema"), "wide.data"},
      {"pointfield", dir.write("wide.pointfield", "include \"wide.schema\"\nview {\n}\n"),
       "wide.data"},
      {"pointfield", dir.file("missing.pointfield"), "missing.pointfield"},
      {"geoshade", dir.write("broken.geoshade", "view map {\n\tmap outlines \"open\n"), "line 2"},
      {"rowscope", dir.write("empty.schema", ""), "neither includes a schema nor is one"},
      {"densecloud", dir.write("lost.densecloud", "include \"gone.schema\"\nview {\n}\n"),
       "gone.schema"},
      // A data or rules file that is a FIFO no program writes to, a device or a sparse file of
      // gigabytes: said at once, never waited for or read whole.
      {"rowscope", dir.write("fifo.schema", "input {\n file \"fifo\";\n int a;\n};\n"),
       "fifo: it is not a regular file"},
      {"pointfield", dir.write("zero.pointfield", "include \"zero-data.schema\"\nview {\n}\n"),
       "/dev/zero: it is not a regular file"},
      {"antecedo", dir.write("fifo.antecedo", "include \"fifo-rules.schema\"\nview {\n}\n"),
       "fifo\": it is not a regular file"},
      {"antecedo", dir.write("zero.antecedo", "include \"zero-data.schema\"\nview {\n}\n"),
       "/dev/zero\": it is not a regular file"},
      {"antecedo", dir.write("sparse.antecedo", "include \"sparse.schema\"\nview {\n}\n"),
       "it holds more than"},
      // Columns whose width no text fills are refused before room is made for one row.
      {"rowscope", dir.write("widths.schema", widths + "};\n"),
       "the column \"f0\" is a fixed string of 2147483647 characters"},
  };
  for (const Case& c : cases) {
    const std::vector<Window> before = viewerWindowsNow(d, c.tool);
    // Bounded, so that a viewer which is never told to close cannot keep the test waiting.
    auto run = std::async(std::launch::async, [&] {
      return testing_support::runProgram({c.tool, c.file}, {}, {}, std::chrono::seconds(60));
    });
    // The window tells the user; closing it, as a window manager does, ends the program. It
    // is the one of its title that was not there before (the test's own viewers are titled
    // alike).
    Window w = 0;
    untilOnRoot(d, [&] {
      for (Window now : viewerWindowsNow(d, c.tool))
        if (std::find(before.begin(), before.end(), now) == before.end()) w = now;
      return w != 0;
    });
    ASSERT_NE(w, 0U) << c.tool;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
    ASSERT_EQ(run.wait_for(std::chrono::seconds(30)), std::future_status::ready) << c.tool;
    const testing_support::ProgramRun r = run.get();
    EXPECT_EQ(r.status, 1) << c.tool << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.tool << ": " << r.err;
    // The server drops the window of a program that has ended a moment later; until then a
    // next viewer of the same name would be taken for it, and never be closed.
    ASSERT_TRUE(untilOnRoot(d, [&] {
      const std::vector<Window> now = viewerWindowsNow(d, c.tool);
      return std::find(now.begin(), now.end(), w) == now.end();
    })) << c.tool;
  }
  XCloseDisplay(d);
}

TEST(ViewerProgram, StartedWithoutStandardInputAndOutputItsDisplayTakesNeither) {
  ASSERT_TRUE(testing_support::startXvfb());
  Display* d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  testing_support::Scratch dir;
  dir.write("t.schema", "Veldrun 2.0\ninput {\n  file \"t.data\";\n  int a;\n};\n");
  dir.write("t.data", "1\n");
  host::SpawnOptions options;
  // The shell closes both and becomes the viewer, which keeps the shell's process id.
  options.argv = {"/bin/sh", "-c", "exec \"$0\" \"$1\" <&- >&-", program("rowscope"),
                  dir.file("t.schema")};
  auto viewer = host::spawn(options);
  ASSERT_TRUE(viewer.ok()) << viewer.message();
  ASSERT_NE(viewerWindowTitled(d, "rowscope: " + dir.file("t.schema")), 0U);
  for (int fd : {0, 1}) {
    std::error_code ec;
    const fs::path held = fs::read_symlink(
        "/proc/" + std::to_string(viewer->pid()) + "/fd/" + std::to_string(fd), ec);
    EXPECT_EQ(held.string(), "/dev/null") << fd;
  }
  viewer->kill(SIGTERM);
  (void)viewer->wait();
  XCloseDisplay(d);
}

TEST(ViewerProgram, TheTestSwitchRecordsArgumentsAndEnvironment) {
  testing_support::Scratch dir;
  const std::string record = dir.file("record");
  for (const char* name :
       {"pointfield", "arborlook", "geoshade", "densecloud", "antecedo", "oddsboard", "rowscope"}) {
    auto run = testing_support::runProgram({name, "some file", "-quiet"}, "",
                                           {"VELDRUN_VIEWER_RECORD=" + record, "MARK=here"});
    EXPECT_EQ(run.status, 0) << name << run.err;
    const std::string text = slurp(record);
    EXPECT_EQ(text.rfind(std::string("arg ") + name + "\narg some file\narg -quiet\n", 0), 0U)
        << text;
    EXPECT_NE(text.find("\nenv MARK=here\n"), std::string::npos) << name;
  }
  auto unwritable = testing_support::runProgram(
      {"rowscope"}, "", {"VELDRUN_VIEWER_RECORD=" + dir.file("no/such/dir/record")});
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.err.find("no/such/dir"), std::string::npos) << unwritable.err;
  auto noDisplay = testing_support::runProgram({"rowscope", "x.schema"}, "",
                                               {"VELDRUN_VIEWER_RECORD", "DISPLAY=:9999"});
  EXPECT_EQ(noDisplay.status, 1);
  EXPECT_NE(noDisplay.err.find("cannot open the display"), std::string::npos) << noDisplay.err;
}

}  // namespace
}  // namespace viewers
