// The viewers' model: the tolerant reading of options files, the data with its arrays, the
// scenes of the tools, and the filter and request that a selection becomes.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "base/Ink.h"
#include "companions/viewers/Coverage.h"
#include "companions/viewers/Labels.h"
#include "companions/viewers/OptionsFile.h"
#include "companions/viewers/Picture.h"
#include "companions/viewers/Record.h"
#include "companions/viewers/Request.h"
#include "companions/viewers/Scene.h"
#include "companions/viewers/SceneParts.h"
#include "session/HistoryParse.h"
#include "support/TestSupport.h"
#include "tooloptions/ToolFile.h"

namespace viewers {
namespace {

TEST(OptionsFile, StatementsReadTolerantly) {
  const std::string text =
      "Veldrun 2.0\n# comment\ninclude \"d.schema\"\n\nview {\n"
      "\taxis `a\\`b`, label \"x \\\"y\\\"\", max 100, color \"#a5a5ff\";\n"
      "\tentity label `tab\\011nl\\nback\\\\`, label color ;\n"
      "\tmessage ;\n\tslider null enum `m_k`;\n"
      "\texecute \"rm -rf /\";\n}\nitems on;\n";
  auto f = parseOptions(text, "/dir/x.pointfield");
  ASSERT_TRUE(f) << f.message();
  EXPECT_EQ(f->include, "/dir/d.schema");
  const Block* v = f->block("view");
  ASSERT_NE(v, nullptr);
  const Statement* axis = v->find("axis");
  ASSERT_NE(axis, nullptr);
  EXPECT_EQ(axis->name(), "a`b");
  EXPECT_EQ(axis->clause("label"), "x \"y\"");
  EXPECT_EQ(axis->clause("max"), "100");
  EXPECT_EQ(axis->clause("scale"), std::nullopt);
  const Statement* label = v->find("entity label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->name(), "tab\tnl\nback\\");
  EXPECT_EQ(label->clause("label color"), std::nullopt);  // empty value
  EXPECT_NE(v->find("message"), nullptr);
  EXPECT_EQ(v->find("slider null enum")->name(), "m_k");
  // A statement after the block joins it rather than failing the file.
  EXPECT_NE(v->find("items on"), nullptr);

  EXPECT_EQ(parseOptions("include \"/abs/s.schema\"", "rel/x")->include, "/abs/s.schema");
  EXPECT_EQ(parseOptions("include \"s.schema\"", "x")->include, "s.schema");
  auto broken = parseOptions("view {\n axis `open\n}", "y");
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.message().find("line 2"), std::string::npos) << broken.message();
}

TEST(OptionsFile, AFifoOrADeviceNamedAsTheFileIsRefusedAtOnce) {
  testing_support::Scratch dir;
  const std::string fifo = dir.file("x.pointfield");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    auto f = readOptionsFile(path);  // a read that waited for a writer would hang here
    ASSERT_FALSE(f) << path;
    EXPECT_NE(f.message().find("it is not a regular file"), std::string::npos) << f.message();
  }
}

TEST(OptionsFile, EveryByteOfANameReadsBackAsTheWriterQuotedIt) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const std::string& name : {all, std::string("a`b"), std::string("\\351"), std::string()}) {
    for (char quote : {'`', '"'}) {
      auto tokens = tokenize(tooloptions::escapedName(name, quote));
      ASSERT_TRUE(tokens) << tokens.message();
      ASSERT_EQ(tokens->size(), 1U);
      EXPECT_EQ((*tokens)[0].text, name);
    }
  }
}

TEST(Tools, ChosenByTheProgramName) {
  const std::pair<const char*, Tool> cases[] = {
      {"pointfield", Tool::pointfield}, {"/usr/bin/densecloud", Tool::densecloud},
      {"arborlook", Tool::arborlook},   {"./geoshade", Tool::geoshade},
      {"antecedo", Tool::antecedo},     {"oddsboard", Tool::oddsboard},
      {"rowscope", Tool::rowscope},     {"viewers", Tool::rowscope},
  };
  for (auto [name, tool] : cases) {
    EXPECT_EQ(toolOfName(name), tool) << name;
    if (std::string_view(name).find('/') == std::string_view::npos &&
        std::string_view(name) != "viewers") {
      EXPECT_STREQ(toolName(tool), name);
    }
  }
}

// A table of sales by region with an array over months (a null month in front), a bin column
// (bin numbers in the data file)
// and texts that need escaping, and a history section.
class Data : public ::testing::Test {
 protected:
  testing_support::Scratch dir;
  void SetUp() override {
    dir.write("s.schema",
              "Veldrun 2.0\ninput {\n file \"s.data\";\n"
              " enum string `size_k` {\"small\", \"big\"};\n"
              " enum string `month_k` {\"jan\", \"feb\"};\n"
              " string `region`;\n int `n`;\n double `price`;\n enum `size_k``size`;\n"
              " int`sales`[ null enum `month_k` ];\n}\n"
              "history {\n\npreferences { dont_include_nulls, dont_use_binary_files }\n"
              "datafile {\n server { \"localhost\" \"\" }\n \"src.schema\" }\n"
              "transformations {\n}\n\n}\n");
    dir.write("s.data",
              "north\t1\t0.1\t0\t5\t6\t7\n"
              "so\"uth\t2\t1.5238016528925615\t1\t8\t9\t10\n"
              "west\t?\t2\t1\t?\t1\t2\n");
  }
  ViewData load() {
    auto d = loadViewData(dir.file("s.schema"));
    EXPECT_TRUE(d) << d.message();
    return d ? std::move(*d) : ViewData{};
  }
};

TEST_F(Data, ColumnsArraysAndSliders) {
  ViewData d = load();
  ASSERT_EQ(d.rows, 3U);
  ASSERT_TRUE(d.history);
  const int sales = d.find("sales");
  ASSERT_GE(sales, 0);
  const Column& c = d.columns[static_cast<std::size_t>(sales)];
  ASSERT_EQ(c.dims.size(), 1U);
  EXPECT_EQ(c.dims[0].index, "month_k");
  EXPECT_TRUE(c.dims[0].nullEntry);
  EXPECT_EQ(c.dims[0].labels.size(), 3U);
  EXPECT_EQ(c.elements, 3U);
  EXPECT_EQ(d.columns[static_cast<std::size_t>(d.find("size"))].labels,
            (std::vector<std::string>{"small", "big"}));
  // The slider over month_k picks the element; other indexes leave the first.
  EXPECT_EQ(d.element(sales, {"month_k"}, {2}), 2U);
  EXPECT_EQ(d.element(sales, {"other"}, {2}), 0U);
  EXPECT_EQ(d.element(sales, {"month_k"}, {9}), 0U);
  EXPECT_EQ(d.value(sales, 1, 2), 10);
  EXPECT_EQ(d.cell(sales, 2, 0), "?");
  EXPECT_TRUE(std::isnan(d.value(d.find("n"), 2, 0)));
  EXPECT_EQ(sliderDims(d, {}).size(), 1U);
  EXPECT_TRUE(sliderDims(d, {"n"}).empty());

  auto missing = loadViewData(dir.file("none.schema"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.message().find("none.schema"), std::string::npos);
  dir.write("bad.schema", "input { file \"bad.data\"; int a; };\n");
  dir.write("bad.data", "x\n");
  auto bad = loadViewData(dir.file("bad.schema"));
  ASSERT_FALSE(bad);
  EXPECT_NE(bad.message().find("bad.data"), std::string::npos) << bad.message();
}

TEST_F(Data, FiltersCompareWhatTheViewKeysBy) {
  ViewData d = load();
  const int region = d.find("region"), n = d.find("n"), price = d.find("price"),
            size = d.find("size"), sales = d.find("sales");
  struct Case {
    const char* what;
    std::vector<int> columns;
    std::vector<Pick> picks;
    const char* filter;
  };
  const Case cases[] = {
      {"an int", {n}, {{0, {}, {}}}, "(`n`==1)"},
      {"a real reads back exactly", {price}, {{1, {}, {}}}, "(`price`==1.5238016528925615)"},
      {"a real in its shortest digits", {price}, {{0, {}, {}}}, "(`price`==0.1)"},
      {"a whole real stays a real", {price}, {{2, {}, {}}}, "(`price`==2.0)"},
      {"a text with a quote", {region}, {{1, {}, {}}}, "(`region`==\"so\\\"uth\")"},
      {"a bin by its label", {size}, {{1, {}, {}}}, "(`size`==\"big\")"},
      {"a null", {n}, {{2, {}, {}}}, "isNull(`n`)"},
      {"an array by its index name", {sales}, {{0, {2}, {}}}, "(`month_k`==\"feb\")"},
      {"the null entry of an index", {sales}, {{0, {0}, {}}}, "isNull(`month_k`)"},
      {"two tests of a row",
       {region, size},
       {{0, {}, {}}},
       "((`region`==\"north\")&&(`size`==\"small\"))"},
      {"rows joined, repeats once",
       {size},
       {{0, {}, {}}, {1, {}, {}}, {2, {}, {}}},
       "((`size`==\"small\")||(`size`==\"big\"))"},
      {"a pick's own columns", {region}, {{0, {}, {size}}}, "(`size`==\"small\")"},
      {"a shared test written once",
       {size, region},
       {{0, {}, {}}, {1, {}, {}}, {2, {}, {}}},
       "(((`size`==\"big\")&&((`region`==\"so\\\"uth\")||(`region`==\"west\")))||"
       "((`size`==\"small\")&&(`region`==\"north\")))"},
      {"a row that another one covers",
       {size, region},
       {{2, {}, {}}, {1, {}, {size}}},
       "(`size`==\"big\")"},
  };
  for (const Case& c : cases) {
    Selection sel{c.columns, {"month_k"}, c.picks};
    auto f = selectionFilter(d, sel);
    ASSERT_TRUE(f) << c.what << ": " << f.message();
    EXPECT_EQ(*f, c.filter) << c.what;
  }
  EXPECT_FALSE(selectionFilter(d, Selection{{n}, {}, {}}));
  EXPECT_FALSE(selectionFilter(d, Selection{{n}, {}, {{7, {}, {}}}}));
}

// Every point of a point field over a few hundred orders, keyed by units, price, product and
// region: written one by one the filter is longer than the session grammar reads as one string.
TEST_F(Data, ASelectionOfEveryPointFitsInARequest) {
  std::string rows;
  const char* products[] = {"apple", "pear", "plum", "fig", "kiwi"};
  const char* regions[] = {"north", "south", "east", "west"};
  for (int i = 0; i < 453; ++i)
    rows += fmt::format("{}\t{}\t{}\t{:.2f}\n", regions[i % 4], products[i % 5], 2 + i % 8,
                        0.5 + 0.01 * i);
  dir.write("p.data", rows);
  dir.write("p.schema",
            "Veldrun 2.0\ninput {\n file \"p.data\";\n string `region`;\n string `product`;\n"
            " int `units`;\n double `price`;\n}\nhistory {\n\npreferences { "
            "dont_include_nulls, dont_use_binary_files }\ndatafile {\n server { \"localhost\" \"\" "
            "}\n \"src.schema\" }\ntransformations {\n}\n\n}\n");
  auto d = loadViewData(dir.file("p.schema"));
  ASSERT_TRUE(d) << d.message();
  Selection all{
      {d->find("units"), d->find("price"), d->find("product"), d->find("region")}, {}, {}};
  for (std::size_t r = 0; r < d->rows; ++r) all.picks.push_back({r, {}, {}});
  auto f = selectionFilter(*d, all);
  ASSERT_TRUE(f) << f.message();
  EXPECT_LT(f->size(), 20000U);
  EXPECT_NE(f->find("(`price`==2.83)"), std::string::npos);
  auto text = requestText(*d, *f, false);
  ASSERT_TRUE(text) << text.message();
  session::HistoryParse parser;
  ASSERT_TRUE(parser.parseString(*text));
  EXPECT_EQ(parser.drill_selection, *f);

  // A selection that no form brings within the limit is refused here, saying why.
  std::string many;
  for (int i = 0; i < 6000; ++i) many += fmt::format("r{}\t{}\n", i, i);
  dir.write("m.data", many);
  dir.write("m.schema", "Veldrun 2.0\ninput {\n file \"m.data\";\n string `name`;\n int `n`;\n}\n");
  auto m = loadViewData(dir.file("m.schema"));
  ASSERT_TRUE(m) << m.message();
  Selection every{{m->find("name")}, {}, {}};
  for (std::size_t r = 0; r < m->rows; ++r) every.picks.push_back({r, {}, {}});
  auto refused = selectionFilter(*m, every);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.message().find("Select fewer values"), std::string::npos) << refused.message();
}

TEST_F(Data, TheRequestParsesAsADrillThrough) {
  ViewData d = load();
  for (bool dataOnly : {false, true}) {
    auto text = requestText(d, "(`region`==\"so\\\"uth\")", dataOnly);
    ASSERT_TRUE(text) << text.message();
    EXPECT_EQ(text->rfind("history {", 0), 0U) << *text;
    session::HistoryParse parser;
    ASSERT_TRUE(parser.parseString(*text)) << *text;
    EXPECT_EQ(parser.drill_selection, "(`region`==\"so\\\"uth\")");
    EXPECT_EQ(parser.data_only, dataOnly);
  }
  d.history.reset();
  auto none = requestText(d, "x", false);
  ASSERT_FALSE(none);
  EXPECT_NE(none.message().find("no history"), std::string::npos);

  auto path = writeRequestFile("request text");
  ASSERT_TRUE(path) << path.message();
  EXPECT_EQ(testing_support::slurp(*path), "request text");
  struct stat file {
  }, parent{};
  ASSERT_EQ(::stat(path->c_str(), &file), 0);
  ASSERT_EQ(::stat(std::filesystem::path(*path).parent_path().c_str(), &parent), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600U);
  EXPECT_EQ(parent.st_mode & 0777, 0700U);
  // The next request goes beside it, under a name of its own; a directory that went is made anew.
  auto next = writeRequestFile("next");
  ASSERT_TRUE(next) << next.message();
  EXPECT_NE(*next, *path);
  EXPECT_EQ(std::filesystem::path(*next).parent_path(), std::filesystem::path(*path).parent_path());
  std::filesystem::remove_all(std::filesystem::path(*path).parent_path());
  auto again = writeRequestFile("again");
  ASSERT_TRUE(again) << again.message();
  EXPECT_EQ(testing_support::slurp(*again), "again");
  std::filesystem::remove_all(std::filesystem::path(*again).parent_path());
}

TEST_F(Data, ScenesOfThePointFieldAndTheMap) {
  dir.write("p.pointfield",
            "Veldrun 2.0\ninclude \"s.schema\"\nview {\n\tentity label `region`;\n"
            "\tcolor `size`, legend on;\n\taxis `n`, label \"count\", max 100;\n\taxis `sales`;\n"
            "\tslider null enum `month_k`;\n}\n");
  auto in = readInputs(Tool::pointfield, dir.file("p.pointfield"));
  ASSERT_TRUE(in) << in.message();
  Scene s = buildScene(*in, {2});
  ASSERT_EQ(s.sliders.size(), 1U);
  EXPECT_EQ(s.sliders[0].index, "month_k");
  ASSERT_EQ(s.points.size(), 2U);  // the row without an x value is not drawn
  EXPECT_EQ(s.points[0].label, "north");
  EXPECT_FALSE(s.noDrill);
  // The second point is higher at feb (9 against 6) and further right (n 2 against 1).
  EXPECT_GT(s.points[1].y, s.points[0].y);
  EXPECT_GT(s.points[1].x, s.points[0].x);
  EXPECT_EQ(s.legend.size(), 2U);
  EXPECT_EQ(s.axes, (std::vector<std::string>{"count", "sales"}));
  auto f = selectionFilter(*in->data, selectionOf(s, {1}, {2}));
  ASSERT_TRUE(f) << f.message();
  EXPECT_EQ(*f, "((`n`==2)&&(`month_k`==\"feb\")&&(`region`==\"so\\\"uth\")&&(`size`==\"big\"))");

  dir.write("m.gfx", "north\tNorth\t4\t\t0 0 1 0 1 1 0 1\nwest\tWest\t4\t\t1 0 2 0 2 1 1 1\n");
  dir.write("m.geoshade",
            "include \"s.schema\"\nview map {\n\tmap outlines \"m.gfx\";\n\tentity `region`;\n"
            "\theight `sales`;\n\tcolor `n`;\n}\n");
  auto map = readInputs(Tool::geoshade, dir.file("m.geoshade"));
  ASSERT_TRUE(map) << map.message();
  Scene m = buildScene(*map, {1});
  ASSERT_EQ(m.items.size(), 2U);            // "so\"uth" has no outline
  EXPECT_EQ(m.items[0].label, "north: 6");  // jan, after the null entry
  EXPECT_EQ(m.items[0].outline.size(), 4U);
  ASSERT_EQ(m.notes.size(), 1U);
  EXPECT_TRUE(m.legend.empty());  // the colour statement asks for none
  EXPECT_EQ(*selectionFilter(*map->data, selectionOf(m, {1}, {1})),
            "((`region`==\"west\")&&(`month_k`==\"jan\"))");

  dir.write("broken.geoshade", "include \"s.schema\"\nview map {\n\tmap outlines \"no.gfx\";\n}\n");
  auto broken = readInputs(Tool::geoshade, dir.file("broken.geoshade"));
  ASSERT_FALSE(broken);
  EXPECT_NE(broken.message().find("no.gfx"), std::string::npos);
}

// Prices of products by order size, as the slider job makes them: a cell that no order fell
// into is missing ("?"). A missing place or size leaves the row out, and the status line says
// how many; a missing colour is grey, and the legend says what grey means.
TEST(PointField, AMissingValueIsNeverDrawnAsANumber) {
  testing_support::Scratch dir;
  dir.write("m.schema",
            "Veldrun 2.0\ninput {\n file \"m.data\";\n enum string `size_k` {\"small\", \"big\"};\n"
            " string `product`;\n double `price`[ enum `size_k` ];\n int `units`;\n}\n");
  dir.write("m.data", "apples\t0.5\t?\t3\nplums\t?\t1.2\t4\nfigs\t2\t2.5\t?\n");
  struct Case {
    const char* view;
    int slider;
    std::vector<std::string> drawn;  // the products, in the rows' order
    std::string note;
    bool greyMissing;  // a colour is missing: its point is grey, and the legend says so
  };
  const Case cases[] = {
      {"axis `product`;\n\taxis `price`;",
       0,
       {"apples", "figs"},
       "1 row with no value (\"?\") of price",
       false},
      {"axis `product`;\n\taxis `price`;",
       1,
       {"plums", "figs"},
       "1 row with no value (\"?\") of price",
       false},
      {"axis `price`;\n\taxis `product`;",
       1,
       {"plums", "figs"},
       "1 row with no value (\"?\") of price",
       false},
      {"axis `product`;\n\taxis `price`;\n\tsize `units`;",
       0,
       {"apples"},
       "2 rows with no value (\"?\") of price or units",
       false},
      {"axis `product`;\n\taxis `price`;\n\tcolor `units`, legend on;",
       1,
       {"plums", "figs"},
       "1 row with no value (\"?\") of price",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} at {}", c.view, c.slider));
    dir.write("m.pointfield", fmt::format("include \"m.schema\"\nview {{\n\tentity label "
                                          "`product`;\n\tslider `size_k`;\n\t{}\n}}\n",
                                          c.view));
    auto in = readInputs(Tool::pointfield, dir.file("m.pointfield"));
    ASSERT_TRUE(in) << in.message();
    const Scene s = buildScene(*in, {c.slider});
    std::vector<std::string> drawn, grey;
    for (const Item& it : s.points) {
      drawn.push_back(it.label);
      if (it.shade < 0) grey.push_back(it.label);
    }
    EXPECT_EQ(drawn, c.drawn);
    EXPECT_EQ(s.notes, std::vector<std::string>{c.note});
    if (c.greyMissing) {
      EXPECT_EQ(grey, std::vector<std::string>{"figs"});
    }
    const bool said = std::any_of(s.legend.begin(), s.legend.end(),
                                  [](const auto& l) { return l.second == "? missing"; });
    EXPECT_EQ(said, c.greyMissing);
    EXPECT_FALSE(s.curve);
  }
  // A chosen point is named by the values it shows, at the slider's position.
  const Scene s = buildScene(*readInputs(Tool::pointfield, dir.file("m.pointfield")), {1});
  ASSERT_EQ(s.points.size(), 2U);
  EXPECT_EQ(itemSaid(s, *readInputs(Tool::pointfield, dir.file("m.pointfield")), 0, {1}),
            "product plums, price 1.2, units 4");
  // A number axis with no value at all is captioned by no number: no 0 at either end.
  dir.write("m.data", "apples\t?\t?\t3\nplums\t?\t?\t4\n");
  const Scene none = buildScene(*readInputs(Tool::pointfield, dir.file("m.pointfield")), {0});
  EXPECT_TRUE(none.points.empty());
  ASSERT_EQ(none.ranges.size(), 2U);
  EXPECT_EQ(none.ranges[1], (std::pair<std::string, std::string>{}));
  EXPECT_FALSE(none.spans[1].numbers);
}

// A classifier's lift curve as delvix writes it: a curve through its points in the file's
// order, its axes captioned in words, beside the dashed line of rows taken at random from
// (0, 0) to (100, 100), which says what it is. A learning curve is a curve too, without it.
TEST(PointField, ValuesSpanningMoreThanTheLargestNumberAreDrawnAndCaptioned) {
  // From -1.7e308 to 1e308 the span is past the largest double: each value still has its place,
  // none is said to be missing, and the axis is captioned at its ends.
  testing_support::Scratch dir;
  dir.write("w.schema",
            "Veldrun 2.0\ninput {\n file \"w.data\";\n string `name`;\n"
            " double `v`;\n double `c`;\n}\n");
  dir.write("w.data", "a\t1e308\t-1e308\nb\t-1.7e308\t1.7e308\nc\t0\t0\n");
  dir.write("w.pointfield",
            "include \"w.schema\"\nview {\n\tcolor `c`;\n\taxis `name`;\n"
            "\taxis `v`;\n}\n");
  auto in = readInputs(Tool::pointfield, dir.file("w.pointfield"));
  ASSERT_TRUE(in) << in.message();
  const Scene s = buildScene(*in, {});
  EXPECT_TRUE(s.notes.empty()) << s.notes.front();
  ASSERT_EQ(s.points.size(), 3U);
  std::map<double, double> upByAcross;  // a, b, c from the left
  for (const Item& it : s.points) upByAcross[it.x] = it.y;
  std::vector<double> up;
  for (const auto& [x, y] : upByAcross) up.push_back(y);
  EXPECT_NEAR(up[0], 0.95, 1e-6);
  EXPECT_NEAR(up[1], 0.05, 1e-6);
  EXPECT_NEAR(up[2], 0.05 + 0.9 * 1.7 / 2.7, 1e-6);
  for (const Item& it : s.points) EXPECT_GE(it.shade, 0) << it.y;  // each coloured by its c
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  const Picture p = layoutPicture(s, 700, 500, m);
  std::set<std::string> texts;
  for (const DrawnLabel& l : p.labels) texts.insert(l.text);
  EXPECT_TRUE(texts.count("1e+308") && texts.count("-1.7e+308"));
}

TEST(PointField, ADateAxisRunsInTimeAcrossYears) {
  // Written month first, the dates of two years would sort 01/05/2025 before 06/01/2024. A
  // missing date takes no slot and draws no point, where it stood as a point of a "?" date.
  testing_support::Scratch dir;
  dir.write("d.schema",
            "Veldrun 2.0\ninput {\n file \"d.data\";\n date `sold`;\n"
            " double `price`;\n}\n");
  dir.write("d.data",
            "12/30/2024 00:00:00\t1\n?\t4\n01/05/2025 00:00:00\t2\n"
            "06/01/2024 00:00:00\t3\n01/05/2025 00:00:00\t5\n");
  dir.write("d.pointfield", "include \"d.schema\"\nview {\n\taxis `sold`;\n\taxis `price`;\n}\n");
  auto in = readInputs(Tool::pointfield, dir.file("d.pointfield"));
  ASSERT_TRUE(in) << in.message();
  const Scene s = buildScene(*in, {});
  std::vector<std::pair<double, std::string>> ticks = s.ticks;
  std::sort(ticks.begin(), ticks.end());
  std::vector<std::string> days;
  for (const auto& [at, text] : ticks) days.push_back(text.substr(0, 10));
  EXPECT_EQ(days, (std::vector<std::string>{"06/01/2024", "12/30/2024", "01/05/2025"}));
  EXPECT_EQ(s.notes, std::vector<std::string>{"1 row with no value (\"?\") of sold"});
  // Each point stands over its own date: the price of 3 left of 1, left of 2 and 5.
  std::map<double, double> across;  // price to place
  for (const Item& it : s.points) across[it.y] = it.x;
  ASSERT_EQ(across.size(), 4U);
  std::vector<double> byPrice;
  for (const auto& [y, x] : across) byPrice.push_back(x);
  EXPECT_LT(byPrice[2], byPrice[0]);  // 06/01/2024 before 12/30/2024
  EXPECT_LT(byPrice[0], byPrice[1]);  // 12/30/2024 before 01/05/2025
  EXPECT_EQ(byPrice[1], byPrice[3]);
}

TEST(PointField, AClassifiersCurveIsJoinedInOrderAndSaysWhatIsGood) {
  testing_support::Scratch dir;
  auto curve = [&](const std::string& columns, const std::string& rows) {
    dir.write("c.pointfield",
              "Veldrun 2.0\ninput {\n\toptions separator '|';\n"
              "\tfile \"c.pointfield.data\";\n" +
                  columns + "};\n");
    dir.write("c.pointfield.data", rows);
    auto in = readInputs(Tool::pointfield, dir.file("c.pointfield"));
    EXPECT_TRUE(in) << in.message();
    return in ? buildScene(*in, {}) : Scene{};
  };
  const Scene lift = curve("\tdouble `percent_of_rows`;\n\tdouble `percent_of_target`;\n",
                           "0|0\n10|35\n30|70\n60|90\n100|100\n");
  EXPECT_TRUE(lift.curve);
  ASSERT_EQ(lift.points.size(), 5U);
  for (std::size_t i = 1; i < lift.points.size(); ++i)
    EXPECT_GT(lift.points[i].x, lift.points[i - 1].x);
  EXPECT_EQ(lift.axes, (std::vector<std::string>{"percent of rows taken, best scores first",
                                                 "percent of the lift value's rows among them"}));
  ASSERT_EQ(lift.guides.size(), 1U);
  const Scene::Guide& g = lift.guides[0];
  EXPECT_NEAR(g.x0, lift.points[0].x, 1e-6);
  EXPECT_NEAR(g.y0, lift.points[0].y, 1e-6);
  EXPECT_NEAR(g.x1, lift.points[4].x, 1e-6);
  EXPECT_NEAR(g.y1, lift.points[4].y, 1e-6);
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  const Picture p = layoutPicture(lift, 700, 500, m);
  const auto said = std::find_if(p.labels.begin(), p.labels.end(),
                                 [&](const DrawnLabel& l) { return l.text == g.caption; });
  // Whole, at the default size.
  ASSERT_NE(said, p.labels.end());
  // Under the line, clear of the curve above it.
  const double u = p.frame.u(said->box.x), v = p.frame.v(said->box.y);
  EXPECT_LT(v, g.y0 + (g.y1 - g.y0) * (u - g.x0) / (g.x1 - g.x0));

  const Scene learning = curve("\tdouble `records`;\n\tdouble `error`;\n\tdouble `deviation`;\n",
                               "20|31.5|2\n40|25|1.5\n80|22|1\n");
  EXPECT_TRUE(learning.curve);
  EXPECT_EQ(learning.axes, (std::vector<std::string>{"records", "error"}));
  EXPECT_TRUE(learning.guides.empty());
}

// Each option that the options forms write, one at a time in the writer's own words, against
// the same view without it.
TEST_F(Data, EveryOptionOfThePointFieldAndTheDensityCloudShows) {
  auto scene = [&](Tool tool, const std::string& lines) {
    const char* name = tool == Tool::pointfield ? "o.pointfield" : "o.densecloud";
    dir.write(name, "Veldrun 2.0\ninclude \"s.schema\"\nview {\n" + lines + "}\n");
    auto in = readInputs(tool, dir.file(name));
    EXPECT_TRUE(in) << in.message();
    return in ? buildScene(*in, {}) : Scene{};
  };
  // The view with the statements that `lines` says anew left out.
  auto with =
      [](std::string base, const std::string& lines,
         std::vector<std::string> heads = {"\taxis", "\tentity label", "\tsize", "\tcolor"}) {
        for (const std::string& head : heads)
          if (lines.find(head) != std::string::npos)
            for (std::size_t at; (at = base.find(head)) != std::string::npos;)
              base.erase(at, base.find('\n', at) + 1 - at);
        return base + lines;
      };
  const std::string points =
      "\tentity label `region`;\n\tsize `price`;\n\taxis `n`, color \"#a5a5ff\";\n"
      "\taxis `price`, color \"#a5a5ff\";\n\tcolor `n`, legend on;\n";
  const Scene plain = scene(Tool::pointfield, points);
  ASSERT_EQ(plain.points.size(), 2U);  // the row without an n is not drawn
  EXPECT_EQ(plain.style.shape, Style::Shape::cube);
  EXPECT_EQ(plain.style.gridAcross, 0);
  struct Case {
    const char* what;
    std::string lines;
    std::function<bool(const Scene&)> shows;
  };
  const Case cases[] = {
      {"extend on", "\taxis `n`, extend on, color \"#a5a5ff\";\n\taxis `price`;\n",
       [](const Scene& s) { return s.ranges[0].first == "0"; }},
      {"axis colour", "\taxis `n`, color \"red\";\n\taxis `price`, color \"#00ff00\";\n",
       [](const Scene& s) {
         return s.style.axisColours == std::vector<std::string>{"red", "#00ff00"};
       }},
      {"axis label", "\taxis `n`, label \"count\", color \"#a5a5ff\";\n\taxis `price`;\n",
       [](const Scene& s) { return s.axes[0] == "count"; }},
      {"label colour", "\tentity label `region`, label color \"blue\";\n",
       [](const Scene& s) { return s.style.labelColour == "blue"; }},
      {"colour list", "\tcolor `n`, colors \"red\" \"blue\", legend on;\n",
       [](const Scene& s) {
         return s.style.palette == std::vector<std::string>{"red", "blue"};
       }},
      {"colour scale", "\tcolor `n`, scale 0 10, legend on;\n",
       [](const Scene& s) {
         return std::abs(s.points[0].shade - 0.1) < 1e-6 && s.legend.back().second == "10";
       }},
      {"colour buckets", "\tcolor `n`, buckets 1.5, legend on;\n",
       [](const Scene& s) {
         return std::abs(s.points[0].shade - 0.25) < 1e-6 &&
                std::abs(s.points[1].shade - 0.75) < 1e-6 && s.legend.front().second == "< 1.5" &&
                !s.style.blend;
       }},
      {"legend off", "\tcolor `n`, legend off;\n", [](const Scene& s) { return s.legend.empty(); }},
      {"size max", "\tsize `price`, max 2;\n",
       [&](const Scene& s) { return s.points[1].w > 1.9 * plain.points[1].w; }},
      {"size scale", "\tsize `price`, scale 0.5;\n",
       [&](const Scene& s) { return s.points[1].w < 0.6 * plain.points[1].w; }},
      {"size legend", "\tsize `price`, legend on;\n",
       [](const Scene& s) {
         return std::any_of(s.legend.begin(), s.legend.end(),
                            [](const auto& l) { return l.second == "size 0.1"; });
       }},
      {"summary", "\tsummary `price`, color \"blue\", legend on;\n",
       [](const Scene& s) {
         return s.style.summaryColour == "blue" && std::abs(s.points[0].summary) < 1e-6 &&
                s.points[1].summary > 0.5 && s.legend.back().second == "bar: price";
       }},
      {"message", "\tmessage \"Sales by region\";\n",
       [](const Scene& s) { return s.style.message == "Sales by region"; }},
      {"label size", "\toptions entity label size 1.5;\n",
       [](const Scene& s) { return s.style.labelSize == 1.5; }},
      {"axis label size", "\toptions axis label size 15;\n",
       [](const Scene& s) { return s.style.axisSize == 1.5; }},
      {"grid colour", "\toptions grid color \"white\";\n",
       [](const Scene& s) { return s.style.gridColour == "white" && s.style.gridAcross == 20; }},
      {"grid size", "\toptions grid size 10 25 5;\n",
       [](const Scene& s) { return s.style.gridAcross == 10 && s.style.gridUp == 4; }},
      {"bar", "\toptions entity shape bar;\n",
       [](const Scene& s) { return s.style.shape == Style::Shape::bar; }},
      {"diamond", "\toptions entity shape diamond;\n",
       [](const Scene& s) { return s.style.shape == Style::Shape::diamond; }},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(c.shows(scene(Tool::pointfield, with(points, c.lines)))) << c.what;

  const std::string cloud =
      "\taxis `size`, color \"#a5a5ff\";\n"
      "\taxis `region`, color \"#a5a5ff\";\n\tcolor `n`, legend on;\n";
  const Scene flat = scene(Tool::densecloud, cloud);
  ASSERT_EQ(flat.items.size(), 3U);
  EXPECT_EQ(flat.style.splat, Style::Splat::linear);
  const Case clouds[] = {
      {"opacity", "\topacity `price`;\n",
       [](const Scene& s) { return s.items[0].opacity < 0.2 && s.items[2].opacity == 1; }},
      {"summary", "\tsummary `price`, color \"blue\", legend on;\n",
       [](const Scene& s) { return s.items[2].summary == 1 && s.style.summaryColour == "blue"; }},
      {"colour scale", "\tcolor `n`, scale 0 4, legend on;\n",
       [](const Scene& s) { return std::abs(s.items[0].shade - 0.25) < 1e-6; }},
      {"colour list", "\tcolor `n`, colors \"red\" \"blue\", legend on;\n",
       [](const Scene& s) { return s.style.palette.size() == 2; }},
      {"axis label", "\taxis `size`, label \"how big\", color \"red\";\n\taxis `region`;\n",
       [](const Scene& s) { return s.axes[0] == "how big" && s.style.axisColours[0] == "red"; }},
      {"grid", "\toptions grid size 5 50 5;\n", [](const Scene& s) { return s.style.gridUp == 2; }},
      {"axis label size", "\toptions axis label size 22;\n",
       [](const Scene& s) { return s.style.axisSize == 2; }},
      {"constant", "\toptions shape constant;\n",
       [](const Scene& s) { return s.style.splat == Style::Splat::constant; }},
      {"gaussian", "\toptions shape gaussian;\n",
       [](const Scene& s) { return s.style.splat == Style::Splat::gaussian; }},
      {"sphere", "\toptions shape sphere;\n",
       [](const Scene& s) { return s.style.splat == Style::Splat::sphere; }},
      {"texture", "\toptions shape texture;\n",
       [](const Scene& s) { return s.style.splat == Style::Splat::texture; }},
      {"message", "\tmessage \"cells\";\n",
       [](const Scene& s) { return s.style.message == "cells"; }},
  };
  for (const Case& c : clouds)
    EXPECT_TRUE(c.shows(scene(Tool::densecloud, with(cloud, c.lines)))) << "density: " << c.what;

  dir.write("m.gfx", "north\tNorth\t4\t\t0 0 1 0 1 1 0 1\nwest\tWest\t4\t\t1 0 2 0 2 1 1 1\n");
  auto map = [&](const std::string& lines) {
    dir.write("o.geoshade",
              "include \"s.schema\"\nview map {\n\tmap outlines \"m.gfx\";\n"
              "\tentity `region`;\n" +
                  with("\theight `sales`;\n\tcolor `n`;\n", lines, {"\theight", "\tcolor `"}) +
                  "}\n");
    auto in = readInputs(Tool::geoshade, dir.file("o.geoshade"));
    EXPECT_TRUE(in) << in.message();
    return in ? buildScene(*in, {1}) : Scene{};
  };
  ASSERT_EQ(map("").items.size(), 2U);
  const Case maps[] = {
      {"colour list", "\tcolor colors \"gray\" \"green\";\n",
       [](const Scene& s) {
         // A number column runs through the colours; buckets take them in turn.
         return s.style.palette == std::vector<std::string>{"gray", "green"} && s.style.blend;
       }},
      {"scale", "\tcolor `n`,scale 0 4, legend on;\n",
       [](const Scene& s) {
         return std::abs(s.items[0].shade - 0.25) < 1e-6 && s.legend.back().second == "4";
       }},
      {"normalize on", "\tcolor `n`,scale 0 4, legend on, normalize on;\n",
       [](const Scene& s) { return std::abs(s.items[0].shade - 0.05) < 1e-6; }},
      {"height legend", "\theight `sales`, legend on;\n",
       [](const Scene& s) { return s.legend.back().second == "sales 1 to 9"; }},
      {"title", "\ttitle \"Sales by region\";\n",
       [](const Scene& s) { return s.axes[0] == "Sales by region"; }},
      {"message", "\tmessage \"regions\";\n",
       [](const Scene& s) { return s.style.message == "regions"; }},
  };
  for (const Case& c : maps) EXPECT_TRUE(c.shows(map(c.lines))) << "map: " << c.what;

  // The tree: sizes, then regions; `total` sums n (small 1; big 2, with west's none).
  auto tree = [&](const std::string& sort, const std::string& view) {
    dir.write("o.arborlook",
              "include \"s.schema\"\nhierarchy\n{\n    levels `size`, `region`;\n"
              "    aggregate\n    {\n\t`total` = sum `n`;\n\t`most` = max `price`;\n    }\n" +
                  sort + "}\n\nview hierarchy landscape\n{\n" + view + "}\n");
    auto in = readInputs(Tool::arborlook, dir.file("o.arborlook"));
    EXPECT_TRUE(in) << in.message();
    return in ? buildScene(*in, {}) : Scene{};
  };
  // Counted, each region is one row: the longest of its level, half the longest size.
  const Scene levelled = tree("", "    height `rows`, normalize levels, max 1;\n");
  ASSERT_EQ(levelled.items.size(), 6U);
  EXPECT_DOUBLE_EQ(levelled.items[1].h, 0.5);  // small: 1 row against big's 2
  EXPECT_DOUBLE_EQ(levelled.items[2].h, 1);    // north
  // The root, alone on its level, is the longest there: its bar runs the whole of its room.
  EXPECT_DOUBLE_EQ(levelled.items[0].h, 1);
  const TextMetrics sixEach{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10,
                            3};
  const Picture drawn = layoutPicture(levelled, 700, 450, sixEach);
  EXPECT_EQ(nodeBar(drawn, levelled.items[0]).w, drawn.barRoom);
  const Case trees[] = {
      {"normalize", "    height `rows`, normalize, max 1;\n",
       [](const Scene& s) { return s.items[2].h == 0.5 && s.items[0].h == 1; }},
      {"scale", "    height `total`, scale 0.25;\n",
       [](const Scene& s) { return s.items[3].h == 0.25; }},
      {"filter", "    height `total`, normalize levels, max 1, filter > 60%;\n",
       [](const Scene& s) { return s.items.size() == 3U; }},  // the root, big and its south
      {"height legend", "    height `total`, normalize levels, max 1, legend on;\n",
       [](const Scene& s) { return s.legend.size() == 1U; }},
      {"colour", "    height `total`;\n    color `most`, colors \"red\" \"blue\", legend on;\n",
       [](const Scene& s) {
         return s.style.palette.size() == 2U && s.legend.size() == 2U && s.items[3].shade == 1 &&
                s.items[1].shade < 0.1;
       }},
      {"line colour", "    height `total`;\n    options line color \"red\";\n",
       [](const Scene& s) { return s.style.gridColour == "red"; }},
      {"bar label colour", "    height `total`;\n    options bar label color \"blue\";\n",
       [](const Scene& s) { return s.style.labelColour == "blue"; }},
      {"bar label size", "    height `total`;\n    options bar label size 1.5;\n",
       [](const Scene& s) { return s.style.labelSize == 1.5; }},
      {"message", "    height `total`;\n    message \"tree\";\n",
       [](const Scene& s) { return s.style.message == "tree"; }},
  };
  for (const Case& c : trees) EXPECT_TRUE(c.shows(tree("", c.lines))) << "tree: " << c.what;
  // Sorted by their totals, largest first: big (2) above small (1) either way, the regions
  // of big by their totals rather than their names.
  const Scene sorted = tree("    sort `total`, ascending;\n", "    height `total`;\n");
  EXPECT_GT(sorted.items[1].y, sorted.items[3].y);  // small (1) above big (2)
  const Scene down = tree("    sort `total`, descending;\n", "    height `total`;\n");
  EXPECT_GT(down.items[3].y, down.items[1].y);
  // By the key, as a default file asks: the sizes by name, up or down; and each region its own
  // colour, a node over several regions grey.
  auto node = [](const Scene& s, const std::string& label) {
    for (const Item& it : s.items)
      if (it.label.rfind(label + " (", 0) == 0) return it;
    ADD_FAILURE() << "no node " << label;
    return Item{};
  };
  const Scene byKey = tree("    key `region` sort;\n    sort key, ascending;\n",
                           "    height `total`;\n    color key, legend on;\n");
  EXPECT_GT(node(byKey, "big").y, node(byKey, "small").y);
  const Scene byKeyDown =
      tree("    key `region` sort;\n    sort key, descending;\n", "    height `total`;\n");
  EXPECT_LT(node(byKeyDown, "big").y, node(byKeyDown, "small").y);
  EXPECT_LT(node(byKey, "big").shade, 0);
  std::set<double> regionShades;
  for (const Item& it : byKey.items)
    if (it.depth == 2) regionShades.insert(it.shade);
  EXPECT_EQ(regionShades.size(), 3U);
  EXPECT_GE(*regionShades.begin(), 0);
  EXPECT_EQ(byKey.legend.size(), 3U);
}

TEST(Scenes, ATreesFiguresAreSaidToTheUnitFromAMillionUp) {
  // The sums of a tree of big orders: every digit of a sum in the millions is said, where six
  // significant ones said 5.50286e+06 of 5502870.
  testing_support::Scratch dir;
  dir.write("b.schema",
            "Veldrun 2.0\ninput {\n file \"b.data\";\n string `region`;\n"
            " int `units`;\n double `price`;\n}\n");
  dir.write("b.data", "north\t4000000\t1.25\nnorth\t1502863\t2\nsouth\t7\t0.125\n");
  dir.write("b.arborlook",
            "include \"b.schema\"\nhierarchy\n{\n    levels `region`;\n    aggregate\n    {\n"
            "\t`total` = sum `units`;\n\t`paid` = sum `price`;\n    }\n}\n\n"
            "view hierarchy landscape\n{\n    height `total`;\n    color `total`, legend on;\n}\n");
  auto in = readInputs(Tool::arborlook, dir.file("b.arborlook"));
  ASSERT_TRUE(in) << in.message();
  const Scene s = buildScene(*in, {});
  std::set<std::string> labels;
  for (const Item& it : s.items) labels.insert(it.label);
  EXPECT_EQ(labels, (std::set<std::string>{"all (5502870)", "north (5502863)", "south (7)"}));
  ASSERT_FALSE(s.legend.empty());
  EXPECT_EQ(s.legend.back().second, "5502863");
  dir.write("p.arborlook",
            "include \"b.schema\"\nhierarchy\n{\n    levels `region`;\n"
            "    aggregate\n    {\n\t`paid` = sum `price`;\n    }\n}\n\n"
            "view hierarchy landscape\n{\n    height `paid`;\n}\n");
  auto paid = readInputs(Tool::arborlook, dir.file("p.arborlook"));
  ASSERT_TRUE(paid) << paid.message();
  std::set<std::string> small;
  for (const Item& it : buildScene(*paid, {}).items) small.insert(it.label);
  EXPECT_EQ(small, (std::set<std::string>{"all (3.375)", "north (3.25)", "south (0.125)"}));
}

TEST(Scenes, AFileWithoutRowsSaysSoInPlaceOfAnEmptyPicture) {
  testing_support::Scratch dir;
  dir.write("e.schema",
            "Veldrun 2.0\ninput {\n file \"e.data\";\n string `region`;\n"
            " int `units`;\n}\n");
  dir.write("e.data", "");
  dir.write("e.rules-schema", "Veldrun 2.0\ninput {\n file \"e.rules\";\n}\n");
  dir.write("e.rules", "# no rule met the bounds\n");
  struct Case {
    Tool tool;
    std::string file;
    std::string empty;  // the file said to hold nothing
  };
  const Case cases[] = {
      {Tool::pointfield,
       dir.write("e.pointfield",
                 "include \"e.schema\"\nview {\n\taxis `region`;\n\taxis `units`;\n}\n"),
       "the data file " + dir.file("e.data") + " holds no rows"},
      {Tool::densecloud,
       dir.write("e.densecloud",
                 "include \"e.schema\"\nview {\n\taxis `region`;\n\taxis `units`;\n}\n"),
       "the data file " + dir.file("e.data") + " holds no rows"},
      {Tool::arborlook,
       dir.write("e.arborlook", "include \"e.schema\"\nhierarchy {\n levels `region`;\n}\n"),
       "the data file " + dir.file("e.data") + " holds no rows"},
      {Tool::rowscope, dir.file("e.schema"),
       "the data file " + dir.file("e.data") + " holds no rows"},
      {Tool::antecedo, dir.write("e.antecedo", "include \"e.rules-schema\"\nview {\n}\n"),
       "the rules file " + dir.file("e.rules") + " holds no rules"},
  };
  for (const Case& c : cases) {
    auto in = readInputs(c.tool, c.file);
    ASSERT_TRUE(in) << c.file << ": " << in.message();
    const Scene s = buildScene(*in, {});
    ASSERT_FALSE(s.notes.empty()) << c.file;
    EXPECT_EQ(s.notes.front(), c.empty) << c.file;
  }
}

TEST(Scenes, ATreesLevelOfNumbersOrDatesGoesByValue) {
  // Siblings by the key: numbers by value (2 above 9 above 10, where as texts 10 came first),
  // dates in time, a missing value last; descending turns them over.
  testing_support::Scratch dir;
  struct Case {
    const char* column;
    const char* rows;
    std::vector<std::string> down;  // the leaves from the top
  };
  const Case cases[] = {
      {"int", "10\n2\n?\n9\n", {"2", "9", "10", "?"}},
      {"date",
       "01/05/2025 00:00:00\n12/30/2024 00:00:00\n?\n06/01/2024 00:00:00\n",
       {"06/01/2024 00:00:00", "12/30/2024 00:00:00", "01/05/2025 00:00:00", "?"}},
  };
  for (const Case& c : cases) {
    dir.write("k.schema",
              fmt::format("Veldrun 2.0\ninput {{\n file \"k.data\";\n {} `k`;\n}}\n", c.column));
    dir.write("k.data", c.rows);
    for (const char* sort : {"", "    sort key, ascending;\n", "    sort key, descending;\n"}) {
      SCOPED_TRACE(fmt::format("{} {}", c.column, sort));
      dir.write("k.arborlook",
                fmt::format("include \"k.schema\"\nhierarchy\n{{\n    levels `k`;\n{}}}\n", sort));
      auto in = readInputs(Tool::arborlook, dir.file("k.arborlook"));
      ASSERT_TRUE(in) << in.message();
      std::vector<Item> leaves = buildScene(*in, {}).items;
      leaves.erase(leaves.begin());  // the root
      std::sort(leaves.begin(), leaves.end(),
                [](const Item& a, const Item& b) { return a.y > b.y; });
      std::vector<std::string> shown;
      for (const Item& it : leaves) shown.push_back(it.label.substr(0, it.label.rfind(" (")));
      std::vector<std::string> expected = c.down;
      if (std::string_view(sort).find("descending") != std::string_view::npos)
        std::reverse(expected.begin(), expected.end());
      EXPECT_EQ(shown, expected);
    }
  }
}

TEST_F(Data, DensityCellsByTheirAxesShadedByTheMeanColour) {
  dir.write("c.densecloud",
            "include \"s.schema\"\nview {\n\taxis `size`, color \"#a5a5ff\";\n"
            "\taxis `region`;\n\tcolor `n`, legend on;\n}\n");
  auto in = readInputs(Tool::densecloud, dir.file("c.densecloud"));
  ASSERT_TRUE(in) << in.message();
  Scene s = buildScene(*in, {});
  ASSERT_EQ(s.items.size(), 3U);
  EXPECT_EQ(s.items[0].label, "small, north: 1 rows, mean 1");
  EXPECT_DOUBLE_EQ(s.items[0].shade, 0);
  EXPECT_DOUBLE_EQ(s.items[1].shade, 1);
  EXPECT_DOUBLE_EQ(s.items[2].shade, -1);  // its only row has no colour value
  // Three of the six cells hold no rows and are left white, as the legend's first swatch says.
  EXPECT_EQ(s.legend, (std::vector<std::pair<double, std::string>>{
                          {kEmptyShade, "no rows"}, {0.0, "1"}, {1.0, "2"}}));
  // Two bins across, each half the width; the three regions upwards, in their sorted order.
  EXPECT_DOUBLE_EQ(s.items[0].w, 0.5);
  EXPECT_EQ(s.ticks.size(), 2U);
  EXPECT_EQ(s.sideTicks.size(), 3U);
  EXPECT_EQ(*selectionFilter(*in->data, selectionOf(s, {2}, {})),
            "((`size`==\"big\")&&(`region`==\"west\"))");
  // Without a colour, by their number of rows: the shades run from the fewest a cell holds.
  dir.write("n.densecloud", "include \"s.schema\"\nview {\n\taxis `size`;\n\taxis `size`;\n}\n");
  const Scene counted = buildScene(*readInputs(Tool::densecloud, dir.file("n.densecloud")), {});
  ASSERT_EQ(counted.items.size(), 2U);
  EXPECT_DOUBLE_EQ(counted.items[0].shade, 0);  // the one small row
  EXPECT_DOUBLE_EQ(counted.items[1].shade, 1);  // the two big ones
  EXPECT_EQ(counted.legend, (std::vector<std::pair<double, std::string>>{
                                {kEmptyShade, "no rows"}, {0.0, "1 row"}, {1.0, "2 rows"}}));

  // A slider over a plain binned column: the cloud holds only the rows of the chosen bin, and
  // a selection says which bin it was.
  dir.write("d.densecloud",
            "include \"s.schema\"\nview {\n\tslider  `size`;\n\taxis `region`;\n\taxis `n`;\n}\n");
  auto sliding = readInputs(Tool::densecloud, dir.file("d.densecloud"));
  ASSERT_TRUE(sliding) << sliding.message();
  Scene small = buildScene(*sliding, {0}), big = buildScene(*sliding, {1});
  ASSERT_EQ(small.sliders.size(), 1U);
  EXPECT_EQ(small.sliders[0].labels, (std::vector<std::string>{"small", "big"}));
  ASSERT_EQ(small.items.size(), 1U);
  EXPECT_EQ(small.items[0].label, "north, 1: 1 rows");
  ASSERT_EQ(big.items.size(), 2U);
  EXPECT_EQ(*selectionFilter(*sliding->data, selectionOf(big, {0}, {1})),
            "((`region`==\"so\\\"uth\")&&(`n`==2)&&(`size`==\"big\"))");

  // An unbinned number column steps through its values by value, a date column in time (where
  // their texts would put 2025 before June 2024), a missing one last; a slider naming no column
  // of the data is said and left out.
  struct Unbinned {
    const char* column;
    const char* rows;
    std::vector<std::string> steps;
    const char* first;  // the cell at the first step
  };
  const Unbinned unbinned[] = {
      {"int `k`", "a\t10\nb\t9\na\t?\nb\t9\n", {"9", "10", "?"}, "b, b: 2 rows"},
      {"date `k`",
       "a\t12/30/2024 00:00:00\nb\t01/05/2025 00:00:00\na\t?\nb\t06/01/2024 00:00:00\n",
       {"06/01/2024 00:00:00", "12/30/2024 00:00:00", "01/05/2025 00:00:00", "?"},
       "b, b: 1 rows"},
  };
  for (const Unbinned& u : unbinned) {
    SCOPED_TRACE(u.column);
    dir.write("t.schema", fmt::format("Veldrun 2.0\ninput {{\n file \"t.data\";\n string `g`;\n"
                                      " {};\n}}\n",
                                      u.column));
    dir.write("t.data", u.rows);
    dir.write("t.densecloud",
              "include \"t.schema\"\nview {\n\tslider  `k`;\n\tslider  `nope`;\n\taxis `g`;\n"
              "\taxis `g`;\n}\n");
    auto byValue = readInputs(Tool::densecloud, dir.file("t.densecloud"));
    ASSERT_TRUE(byValue) << byValue.message();
    const Scene first = buildScene(*byValue, {0});
    ASSERT_EQ(first.sliders.size(), 1U);
    EXPECT_EQ(first.sliders[0].labels, u.steps);
    ASSERT_EQ(first.items.size(), 1U);
    EXPECT_EQ(first.items[0].label, u.first);
    EXPECT_EQ(first.notes, std::vector<std::string>{"slider nope, not a column of the data"});
  }
}

TEST_F(Data, TheHierarchyTreeAndTheTableFallback) {
  dir.write("h.arborlook",
            "include \"s.schema\"\nhierarchy\n{\n    levels `size`, `region`;\n"
            "    aggregate\n    {\n\t`total` = sum `n`;\n    }\n}\n\n"
            "view hierarchy landscape\n{\n    height `total`, scale 1;\n}\n");
  auto in = readInputs(Tool::arborlook, dir.file("h.arborlook"));
  ASSERT_TRUE(in) << in.message();
  Scene t = buildScene(*in, {});
  // The root, two sizes and three regions under them.
  ASSERT_EQ(t.items.size(), 6U);
  EXPECT_FALSE(t.items[0].parent);
  EXPECT_EQ(t.items[1].label, "small (1)");
  EXPECT_EQ(t.items[3].label, "big (2)");
  EXPECT_GT(t.items[3].y, t.items[1].y);  // in the order of their keys, downwards
  EXPECT_LT(t.items[1].x, t.items[4].x);  // levels across
  EXPECT_EQ(t.items[4].depth, 2);
  EXPECT_EQ(*selectionFilter(*in->data, selectionOf(t, {3}, {})), "(`size`==\"big\")");
  EXPECT_EQ(*selectionFilter(*in->data, selectionOf(t, {4}, {})),
            "((`size`==\"big\")&&(`region`==\"so\\\"uth\"))");

  dir.write("bad.arborlook", "include \"s.schema\"\nhierarchy { levels `gone`; }\nview { }\n");
  auto bad = readInputs(Tool::arborlook, dir.file("bad.arborlook"));
  ASSERT_TRUE(bad);
  Scene fallback = buildScene(*bad, {});
  EXPECT_TRUE(fallback.table);
  EXPECT_EQ(fallback.cells.size(), 3U);
  EXPECT_EQ(fallback.cells[1][0], "so\"uth");
  EXPECT_EQ(fallback.cells[0][4], "5 6 7");
  EXPECT_EQ(fallback.notes.size(), 1U);
}

using Legend = std::vector<std::pair<double, std::string>>;

TEST(Scenes, AMeasureThatIsNotANumberHasNoBarAndTheStatusLineSaysSo) {
  testing_support::Scratch dir;
  dir.write("r.antecedo-schema", "Veldrun 2.0\ninput {\n     file \"r.rules\";\n\n}\n\n");
  dir.write("r.rules",
            "1\t1\t8.0000\tabc\t 35.97\tproduct=figs\tcustomer=shop\n"
            "1\t1\tnan\t 20.00\tinf\tproduct=plums\tcustomer=market\n");
  dir.write("r.antecedo", "Veldrun 2.0\ninclude \"r.antecedo-schema\"\nview {\n}\n");
  auto rules = readInputs(Tool::antecedo, dir.file("r.antecedo"));
  ASSERT_TRUE(rules) << rules.message();
  const Scene r = buildScene(*rules, {});
  ASSERT_EQ(r.items.size(), 6U);
  // Bars by rule, then measure: the numbers run against the largest that is a number.
  const double widths[] = {1, 0, 1, 0, 1, 0};
  const char* labels[] = {"8.0000", "abc", " 35.97", "nan", " 20.00", "inf"};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(r.items[i].w, widths[i]) << i;
    EXPECT_EQ(r.items[i].label, labels[i]) << i;
  }
  EXPECT_EQ(r.cells[0][3], "abc");
  ASSERT_EQ(r.notes.size(), 1U);
  EXPECT_EQ(r.notes[0], "3 measures are not numbers, shown without bars");
}

// A rules schema names its rules file; "-" there is a file of that name, never the viewer's
// standard input, which a viewer started from a terminal would wait on for good.
TEST(Scenes, ARulesFileNamedDashIsAFileAndNotTheStandardInput) {
  testing_support::Scratch dir;
  dir.write("r.antecedo-schema", "Veldrun 2.0\ninput {\n     file \"-\";\n}\n");
  dir.write("r.antecedo", "Veldrun 2.0\ninclude \"r.antecedo-schema\"\nview {\n}\n");
  int rules[2];
  ASSERT_EQ(::pipe(rules), 0);
  const std::string line = "1\t1\t8.0000\t 50.00\t 35.97\tproduct=figs\tcustomer=shop\n";
  ASSERT_EQ(::write(rules[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
  ::close(rules[1]);
  const int saved = ::dup(STDIN_FILENO);
  ::dup2(rules[0], STDIN_FILENO);
  ::close(rules[0]);
  const std::filesystem::path start = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());  // the names are then without a folder
  auto read = readInputs(Tool::antecedo, "r.antecedo");
  std::filesystem::current_path(start);
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.message(),
            "The rules file - cannot be read: cannot open \"-\": No such file or directory");
  dir.write("-", line);
  std::filesystem::current_path(dir.path());
  read = readInputs(Tool::antecedo, "r.antecedo");
  std::filesystem::current_path(start);
  EXPECT_TRUE(read) << read.message();
}

TEST(Scenes, RulesEvidenceAndFilesWithoutHistory) {
  testing_support::Scratch dir;
  dir.write("r.antecedo-schema", "Veldrun 2.0\ninput {\n     file \"r.rules\";\n\n}\n\n");
  dir.write("r.rules",
            "1\t1\t8.9936\t 46.15\t 35.97\tproduct=figs\tcustomer=shop\n# a comment\n"
            "1\t1\t4.5000\t 23.00\t 30.00\tproduct=plums\tcustomer=market\n");
  dir.write("r.antecedo", "Veldrun 2.0\ninclude \"r.antecedo-schema\"\nview {\n}\n");
  auto rules = readInputs(Tool::antecedo, dir.file("r.antecedo"));
  ASSERT_TRUE(rules) << rules.message();
  Scene r = buildScene(*rules, {});
  ASSERT_EQ(r.cells.size(), 2U);
  EXPECT_EQ(r.cells[1][0], "product=plums");
  EXPECT_EQ(r.items.size(), 6U);
  EXPECT_DOUBLE_EQ(r.items[0].w, 1.0);  // the larger prevalence fills its column
  EXPECT_NEAR(r.items[3].w, 4.5 / 8.9936, 1e-12);
  EXPECT_TRUE(r.noDrill);
  // The options of the rule table, each against the plain one.
  auto ruled = [&](const std::string& view) {
    dir.write("o.antecedo", "Veldrun 2.0\ninclude \"r.antecedo-schema\"\nview {\n" + view + "}\n");
    auto in = readInputs(Tool::antecedo, dir.file("o.antecedo"));
    EXPECT_TRUE(in) << in.message();
    return in ? buildScene(*in, {}) : Scene{};
  };
  struct RuleCase {
    const char* what;
    std::string view;
    std::function<bool(const Scene&)> shows;
  };
  const RuleCase ruleCases[] = {
      // "max N" and "scale N" size a landscape's bars: in the table each column of bars runs
      // against its largest, whatever N.
      {"height", "    height predictability, max 20, legend on;\n",
       [](const Scene& s) {
         return s.items[1].w == 1 && std::abs(s.items[4].w - 23 / 46.15) < 1e-9 &&
                s.header[3] == "predictability *" && s.notes.empty();
       }},
      {"colour", "    color prevalence, colors \"#0000ff\" \"#ff0000\", scale 0 10, legend on;\n",
       [](const Scene& s) {
         return std::abs(s.items[0].shade - 0.89936) < 1e-9 && s.style.palette.size() == 2U &&
                s.style.blend;
       }},
      {"items off", "    items off;\n",
       [](const Scene& s) { return s.header.size() == 3U && s.cells[0][0] == "8.9936"; }},
      {"item colours", "    item colors \"red\" \"blue\";\n",
       [](const Scene& s) {
         return s.style.itemColours == std::vector<std::string>{"red", "blue"};
       }},
      {"grid", "    grid  color \"#202020\";\n",
       [](const Scene& s) { return s.style.gridUp == 1 && s.style.gridColour == "#202020"; }},
      {"message", "    message \"rules\";\n",
       [](const Scene& s) { return s.style.message == "rules"; }},
      // As the user typed it, unquoted, it stands whole.
      {"plain message", "    message Sales (2024), by region;\n",
       [](const Scene& s) { return s.style.message == "Sales (2024), by region"; }},
      {"no legend", "    height predictability, max 100;\n    color prevalence;\n",
       [](const Scene& s) { return s.legend.empty(); }},
      {"height legend", "    height predictability, scale 2, legend on;\n",
       [](const Scene& s) {
         return s.legend == Legend{{-1, "predictability: a full bar is 46.15"}} &&
                s.items[1].w == 1;
       }},
      {"height legend label", "    height expected, legend label \"How \\\"sure\\\"\";\n",
       [](const Scene& s) {
         return s.legend == Legend{{-1, "How \"sure\": a full bar is 35.97"}};
       }},
      // The colour statement's label stands as the form wrote it, quoted or not.
      // In buckets a value takes the colour of the last mapping value at or below it; through a
      // scale each mapping value is its own colour, however far apart the values lie.
      {"colour legend",
       "    color prevalence, colors \"blue\" \"green\" \"red\", buckets 0 5 10, legend on;\n",
       [](const Scene& s) {
         return s.legend ==
                    Legend{{-1, "prevalence"}, {0.5 / 3, "0"}, {1.5 / 3, "5"}, {2.5 / 3, "10"}} &&
                s.items[0].shade == 1.5 / 3 && s.items[3].shade == 0.5 / 3 && !s.style.blend;
       }},
      {"colour scale", "    color prevalence, colors \"blue\" \"green\" \"red\", scale 0 5 50;\n",
       [](const Scene& s) {
         return std::abs(s.items[0].shade - (1 + 3.9936 / 45) / 2) < 1e-12 &&
                std::abs(s.items[3].shade - 0.45) < 1e-12 && s.style.blend;
       }},
      // The colour's label stands as the form wrote it: unquoted, commas and signs and all.
      {"colour legend label",
       "    color prevalence, scale 0 10, legend label Share (%), of rules;\n",
       [](const Scene& s) {
         return s.legend == Legend{{-1, "Share (%), of rules"}, {0, "0"}, {1, "10"}};
       }},
      {"quoted colour legend label", "    color prevalence, legend label \"Share\";\n",
       [](const Scene& s) {
         return s.legend == Legend{{-1, "Share"}, {0, "0"}, {1, "8.9936"}};
       }},
      // What the viewer cannot use is said, and left out.
      {"bad values",
       "    height pred_div_expect, legend on;\n    color prevalence, scale 0 x 10, legend on;\n",
       [](const Scene& s) {
         return s.notes ==
                    std::vector<std::string>{"height pred_div_expect, not a measure of the rules",
                                             "colour mapping value x, not a number"} &&
                s.legend == Legend{{-1, "prevalence"}, {0, "0"}, {1, "10"}} &&
                s.header[3] == "predictability";
       }},
  };
  for (const RuleCase& c : ruleCases) EXPECT_TRUE(c.shows(ruled(c.view))) << "rules: " << c.what;
  // The legend's texts are placed like the table's, on a line of their own under the rows, each
  // colour with its swatch; a window too low for every rule still shows the legend.
  const Scene keyed = ruled(
      "    height predictability, max 50, legend label \"Predictability\";\n"
      "    color prevalence, colors \"blue\" \"red\", scale 0 10, legend label \"Prevalence\";\n");
  const TextMetrics letters{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10,
                            3};
  for (int height : {420, 60}) {
    const Picture p = layoutPicture(keyed, 620, height, letters);
    std::vector<std::string> texts;
    for (const DrawnLabel& l : p.labels) {
      texts.push_back(l.text);
      EXPECT_TRUE(l.box.within({0, 0, 620, height})) << l.text;
      for (const DrawnLabel& o : p.labels)
        EXPECT_TRUE(&o == &l || !o.box.intersects(l.box)) << l.text << " / " << o.text;
      for (const Swatch& w : p.swatches) EXPECT_FALSE(w.box.intersects(l.box)) << l.text;
    }
    for (const char* t : {"Predictability: a full bar is 46.15", "Prevalence", "0", "10"})
      EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t << " at " << height;
    ASSERT_EQ(p.swatches.size(), 2U);
    EXPECT_DOUBLE_EQ(p.swatches[1].shade, 1);
    EXPECT_GT(p.swatches[0].box.y, p.rowHeight * static_cast<int>(p.shownRows + 1));
  }
  dir.write("r.rules", "1\t1\t8.9\n");
  auto cut = readInputs(Tool::antecedo, dir.file("r.antecedo"));
  ASSERT_FALSE(cut);
  EXPECT_NE(cut.message().find("line 1"), std::string::npos);

  dir.write("e.oddsboard",
            "Veldrun 2.0\ninput {\n\toptions separator '|';\n\tfile \"e.data\";\n"
            "\tstring `column`;\n\tstring `bin`;\n\tstring `class`;\n"
            "\tdouble `log_probability`;\n};\n");
  dir.write("e.data",
            "a|x|no|-0.5\na|y|no|-1\na|x|yes|-2\nb|z|yes|0\nc|all values|no|0\n"
            "c|all values|yes|0\n");
  auto odds = readInputs(Tool::oddsboard, dir.file("e.oddsboard"));
  ASSERT_TRUE(odds) << odds.message();
  Scene no = buildScene(*odds, {0}), yes = buildScene(*odds, {1});
  ASSERT_EQ(no.sliders.size(), 1U);
  EXPECT_EQ(no.sliders[0].labels, (std::vector<std::string>{"no", "yes"}));
  ASSERT_EQ(no.items.size(), 3U);
  EXPECT_NEAR(no.items[0].w, std::exp(-0.5), 1e-12);
  EXPECT_EQ(no.items[0].value, "0.607");
  EXPECT_EQ(no.sideTicks[0].second, "x");
  ASSERT_EQ(yes.items.size(), 3U);
  EXPECT_EQ(yes.groups.size(), 3U);                // a heading for each column
  EXPECT_GT(yes.groups[1].first, yes.items[1].y);  // over its values
  EXPECT_TRUE(no.noDrill);                         // a classifier's view holds no history
  // One bin for every class (no cut point found) is a grey bar that says it weighs nothing;
  // a single value that only one class has is evidence like any other.
  const std::string none =
      "1 for every class: all its values in one bin, so it carries no evidence";
  for (const Scene* k : {&no, &yes}) {
    EXPECT_EQ(k->items.back().value, none);
    EXPECT_EQ(k->items.back().shade, -1);
    EXPECT_EQ(k->sideTicks.back().second, "all values");
  }
  EXPECT_EQ(yes.items[1].value, "1");
  EXPECT_EQ(yes.items[1].shade, 1);
  // The note goes inside its bar, whole at the smallest window; a short value stays at the end.
  const TextMetrics sixes{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  for (int width : {620, 1000}) {
    const Picture p = layoutPicture(yes, width, 300, sixes);
    const Box bar = itemBox(p, yes.items.back()), one = itemBox(p, yes.items[1]);
    int found = 0;
    for (const DrawnLabel& l : p.labels) {
      found += l.text == none && l.box.within(bar);
      if (l.text == "1" && l.box.y < one.y + one.h && l.box.y + l.box.h > one.y) {
        EXPECT_GE(l.box.x, one.x + one.w) << width;
        ++found;
      }
    }
    EXPECT_EQ(found, 2) << width;
  }

  EXPECT_FALSE(readInputs(Tool::pointfield, dir.write("plain.txt", "nothing here\n")));

  // A confusion matrix: a cell for each pair, shaded by its count and showing it.
  dir.write("c.pointfield",
            "Veldrun 2.0\ninput {\n\toptions separator '|';\n\tfile \"c.data\";\n"
            "\tstring `actual`;\n\tstring `predicted`;\n\tdouble `weight`;\n};\n");
  dir.write("c.data", "no|?|0\nno|no|453\nno|yes|12\nyes|?|0\nyes|no|30\nyes|yes|27\n");
  auto confusion = readInputs(Tool::pointfield, dir.file("c.pointfield"));
  ASSERT_TRUE(confusion) << confusion.message();
  Scene c = buildScene(*confusion, {});
  ASSERT_EQ(c.items.size(), 6U);
  std::vector<std::string> values;
  for (const Item& it : c.items) {
    EXPECT_EQ(it.shape, Item::Cell);
    values.push_back(it.value);
  }
  EXPECT_EQ(values, (std::vector<std::string>{"0", "453", "12", "0", "30", "27"}));
  // Shaded by the logarithm of the count, so that 12, 27 and 453 stand at least two steps of
  // the sixteen shades apart; a 0 is empty, and the legend says so.
  EXPECT_DOUBLE_EQ(c.items[1].shade, 1);
  EXPECT_DOUBLE_EQ(c.items[0].shade, kEmptyShade);
  EXPECT_NEAR(c.items[4].shade, std::log(31.0) / std::log(454.0), 1e-12);
  EXPECT_GE(c.items[5].shade - c.items[2].shade, 2.0 / 16);
  EXPECT_GE(c.items[1].shade - c.items[5].shade, 2.0 / 16);
  ASSERT_GE(c.legend.size(), 3U);
  EXPECT_EQ(c.legend.front(), (std::pair<double, std::string>{kEmptyShade, "0"}));
  EXPECT_EQ(c.legend.back(), (std::pair<double, std::string>{1.0, "453"}));
  for (std::size_t i = 1; i + 1 < c.legend.size(); ++i)  // each stop in its count's shade
    EXPECT_NEAR(c.legend[i].first, std::log1p(std::stod(c.legend[i].second)) / std::log(454.0),
                1e-12);
  EXPECT_LT(c.items[1].x, c.items[4].x);  // actual across: "no" left of "yes"
  EXPECT_LT(c.items[1].y, c.items[2].y);  // predicted upwards: "no" below "yes"
  EXPECT_DOUBLE_EQ(c.items[1].x, c.items[2].x);
  const TextMetrics fixed{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  Picture shown = layoutPicture(c, 640, 440, fixed);
  std::size_t counts = 0;
  for (const DrawnLabel& l : shown.labels)
    counts += std::find(values.begin(), values.end(), l.text) != values.end();
  EXPECT_GE(counts, 6U);
  // Weights under 1 (a weighted test set) are told apart as well: the larger is the darker.
  dir.write("c.data", "no|no|0.8\nno|yes|0.2\nyes|no|0\nyes|yes|0.5\n");
  confusion = readInputs(Tool::pointfield, dir.file("c.pointfield"));
  ASSERT_TRUE(confusion) << confusion.message();
  c = buildScene(*confusion, {});
  ASSERT_EQ(c.items.size(), 4U);
  EXPECT_DOUBLE_EQ(c.items[0].shade, 1);
  EXPECT_LT(c.items[1].shade, c.items[3].shade);
  EXPECT_LT(c.items[3].shade, c.items[0].shade);
  EXPECT_DOUBLE_EQ(c.items[2].shade, kEmptyShade);
  EXPECT_EQ(c.legend.back(), (std::pair<double, std::string>{1.0, "0.8"}));
}

TEST(Labels, CutToTheirRoomAndNeverOnTopOfOneAnother) {
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  EXPECT_EQ(elide("apples", 36, m), "apples");
  EXPECT_EQ(elide("apples", 35, m), "ap...");
  EXPECT_EQ(elide("apples", 20, m), "");
  EXPECT_EQ(elide("\xc3\xa9t\xc3\xa9s", 30, m), "\xc3\xa9...");  // not inside a letter

  LabelPlacer placer(m, {0, 0, 100, 50});
  EXPECT_TRUE(placer.place("first", 10, {20}));
  EXPECT_TRUE(placer.place("second", 12, {20, 35}));  // the first line is taken
  EXPECT_EQ(placer.labels().back().box.y, 25);
  EXPECT_FALSE(placer.place("third", 14, {20, 35}));  // no line is free
  EXPECT_TRUE(placer.place("edge", 98, {47}, LabelPlacer::Anchor::Centre));
  EXPECT_EQ(placer.labels().back().box.x, 76);  // slid back inside
  EXPECT_TRUE(placer.place("a long caption", 50, {12}, LabelPlacer::Anchor::Left, 40));
  EXPECT_EQ(placer.labels().back().text, "a l...");
  EXPECT_EQ(placer.labels().back().full, "a long caption");

  // Many long captions along a narrow axis and up its side: some are cut or left out, none
  // covers another, all stay in the picture; a tree's deep levels likewise.
  Scene s;
  s.tool = Tool::pointfield;
  s.axes = {"across", "up"};
  for (int i = 0; i < 40; ++i) {
    s.ticks.emplace_back((i + 0.5) / 40, fmt::format("category number {}", i));
    s.sideTicks.emplace_back((i + 0.5) / 40, fmt::format("level {}", i));
  }
  s.legend = {{0, "lowest value of all"}, {1, "highest value of all"}};
  Scene tree;
  tree.tool = Tool::arborlook;
  for (int i = 0; i < 60; ++i) {
    Item n;
    n.shape = Item::Node;
    n.label = fmt::format("a node with a long caption {}", i);
    if (i > 0) n.parent = static_cast<std::size_t>((i - 1) / 2);
    tree.items.push_back(n);
  }
  parts::layoutTree(tree.items, false);
  for (const Scene* scene : {&s, &tree})
    for (auto [w, h] : {std::pair{300, 200}, std::pair{900, 600}}) {
      Picture p = layoutPicture(*scene, w, h, m);
      ASSERT_FALSE(p.labels.empty());
      for (std::size_t i = 0; i < p.labels.size(); ++i) {
        EXPECT_TRUE(p.labels[i].box.within({0, 0, w, h})) << p.labels[i].text;
        for (std::size_t j = i + 1; j < p.labels.size(); ++j)
          EXPECT_FALSE(p.labels[i].box.intersects(p.labels[j].box))
              << p.labels[i].text << " / " << p.labels[j].text << " at " << w;
      }
    }
  // Wide enough, the tree's levels stand apart by their widest caption.
  Picture wide = layoutPicture(tree, 2000, 600, m);
  ASSERT_GE(wide.levelLeft.size(), 3U);
  EXPECT_GE(wide.levelLeft[2] - wide.levelLeft[1], 6 * 28);
}

TEST(Labels, ATreesLevelsShareTheWidthSoOnlyTheWidestCaptionsAreCut) {
  // A classifier's tree: the root, two price splits, and under each a long and a shorter split
  // of the customer. The captions, by the lines drawn for each node: "1" whole on one line, "2"
  // whole on two, "c" cut (and then saying all of itself under the pointer).
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  Scene tree;
  tree.tool = Tool::arborlook;
  const std::pair<const char*, int> nodes[] = {
      {"all rows: no", -1},       {"price <= 2.44: no", 0},
      {"price > 2.44: no", 0},    {"customer = restaurant: yes", 1},
      {"customer = shop: no", 1}, {"customer = restaurant: yes", 2},
      {"customer = shop: no", 2}};
  for (auto [label, parent] : nodes) {
    Item n;
    n.shape = Item::Node;
    n.label = label;
    if (parent >= 0) n.parent = static_cast<std::size_t>(parent);
    tree.items.push_back(n);
  }
  parts::layoutTree(tree.items, false);
  struct Case {
    int width, height;
    const char* shown;  // node by node
  };
  const Case cases[] = {
      {700, 400, "1111111"},  // room for all on one line
      {440, 400, "1112222"},  // the customers on two lines, which the others need not take
      {440, 120, "2221111"},  // leaves too close for two lines: the others take them instead
      {300, 400, "222c2c2"},  // only the widest cut, to the width the others leave
      {300, 120, "222cccc"},  // the price splits keep theirs whole while the leaves are cut
  };
  for (const Case& c : cases) {
    const Picture p = layoutPicture(tree, c.width, c.height, m);
    std::string shown;
    for (std::size_t i = 0; i < tree.items.size(); ++i) {
      std::vector<const DrawnLabel*> lines;
      std::string text;
      for (const DrawnLabel& l : p.labels)
        if (l.item == static_cast<int>(i)) {
          text += (lines.empty() ? "" : " ") + l.text;
          lines.push_back(&l);
        }
      const bool whole = text == tree.items[i].label;
      shown += whole ? static_cast<char>('0' + lines.size()) : 'c';
      for (const DrawnLabel* l : lines)
        EXPECT_EQ(l->full, whole ? "" : tree.items[i].label) << c.width << "x" << c.height;
    }
    EXPECT_EQ(shown, c.shown) << c.width << "x" << c.height;
    for (std::size_t i = 0; i < p.labels.size(); ++i) {
      EXPECT_TRUE(p.labels[i].box.within({0, 0, c.width, c.height})) << p.labels[i].text;
      for (std::size_t j = i + 1; j < p.labels.size(); ++j)
        EXPECT_FALSE(p.labels[i].box.intersects(p.labels[j].box))
            << p.labels[i].text << " / " << p.labels[j].text << " at " << c.width;
    }
  }
}

TEST(Labels, ACaptionPastTheWidestIsCutThereAndTheOthersStandWholeOnOneLine) {
  // A classifier's tree of 15 levels drawn at the size it asks for: three nodes a level, the
  // third going on, and one test of 90 letters. That one is cut at kWidestCaption letters; every
  // other caption stays whole on one line beside a bar of its usual length, where the long one had
  // them broken in two (the root's too) and the bars shortened to the least.
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  Scene tree;
  tree.tool = Tool::arborlook;
  const std::string longest = "combination = " + std::string(76, 'x');
  auto add = [&](const std::string& label, std::optional<std::size_t> parent) {
    Item n;
    n.shape = Item::Node;
    n.label = label;
    n.parent = parent;
    tree.items.push_back(n);
  };
  add("all rows: no", std::nullopt);
  std::size_t parent = 0;
  for (int depth = 1; depth < 15; ++depth) {
    for (int k = 0; k < 3; ++k)
      add(depth == 2 && k == 0 ? longest : fmt::format("price <= {}.44 #{}: no", depth, k), parent);
    parent = tree.items.size() - 1;
  }
  parts::layoutTree(tree.items, false);
  for (auto [width, height] : {std::pair{620, 420}, std::pair{1016, 740}}) {
    const auto [w, h] = treeSize(tree, width, height, Fonts{m, m, m});
    const Picture p = layoutPicture(tree, w, h, m);
    for (std::size_t i = 0; i < tree.items.size(); ++i) {
      std::vector<const DrawnLabel*> lines;
      for (const DrawnLabel& l : p.labels)
        if (l.item == static_cast<int>(i)) lines.push_back(&l);
      ASSERT_FALSE(lines.empty()) << tree.items[i].label << " at " << width;
      if (tree.items[i].label == longest) {  // on a line or two, its end cut
        EXPECT_TRUE(lines.back()->text.ends_with("...")) << lines.back()->text;
        for (const DrawnLabel* l : lines) {
          EXPECT_LE(m.width(l->text), m.width(std::string(kWidestCaption, 'n')));
          EXPECT_EQ(l->full, longest);
        }
      } else {
        ASSERT_EQ(lines.size(), 1U) << tree.items[i].label << " at " << width;
        EXPECT_EQ(lines[0]->text, tree.items[i].label) << width;
      }
    }
    EXPECT_GT(p.barRoom, 12) << width;  // the bars keep their length
  }
}

TEST(PlotLayout, NumberAxesAreCaptionedAtRoundStepsWhereTheirValuesStand) {
  // The captions of a number axis are the multiples of one round step (1, 2 or 5 times a power
  // of ten) that fall on the axis, each centred on the pixel where a point of its value is
  // drawn, at a tick with a line across the plot, clear of the next with air between; at any
  // size, over ranges wide, narrow and far from 0. A column of one value says it once, where
  // its points are.
  testing_support::Scratch dir;
  dir.write("e.schema",
            "Veldrun 2.0\ninput {\n file \"e.data\";\n double `across`;\n double `up`;\n}\n");
  dir.write("e.pointfield", "include \"e.schema\"\nview {\n\taxis `across`;\n\taxis `up`;\n}\n");
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  const std::pair<double, double> ranges[] = {
      {2, 17}, {0.41, 3.7}, {-3, 7}, {1000000, 1000005}, {0, 0.003}, {-250000, 12}, {5, 5}};
  for (auto [lo, hi] : ranges) {
    dir.write("e.data", fmt::format("{}\t{}\n{}\t{}\n{}\t{}\n", lo, hi, (lo + hi) / 2, lo, hi,
                                    (lo + hi) / 2));
    const Scene s = buildScene(*readInputs(Tool::pointfield, dir.file("e.pointfield")), {});
    ASSERT_EQ(s.points.size(), lo == hi ? 1U : 3U);
    for (auto [width, height] : {std::pair{700, 500}, {1000, 700}, {560, 300}}) {
      SCOPED_TRACE(fmt::format("{} to {} at {}x{}", lo, hi, width, height));
      const Picture p = layoutPicture(s, width, height, m);
      for (bool across : {true, false}) {
        // The pixel of a value along the axis, from where the items of the lowest and the
        // highest value are drawn.
        const Item& low = s.points[across || lo == hi ? 0 : 1];
        const Item& high = s.points[lo == hi ? 0 : across ? 2 : 0];
        const double lowAt = across ? p.frame.x(low.x) : p.frame.y(low.y);
        const double highAt = across ? p.frame.x(high.x) : p.frame.y(high.y);
        const double lowValue = lo, highValue = hi;
        std::vector<std::pair<double, const DrawnLabel*>> captions;
        for (const DrawnLabel& l : p.labels) {
          const bool below = l.box.y > p.frame.bottom, left = l.box.x + l.box.w < p.frame.left;
          char* end = nullptr;
          const double v = std::strtod(l.text.c_str(), &end);
          if ((across ? below : left) && end != l.text.c_str() && *end == 0)
            captions.emplace_back(v, &l);
        }
        std::sort(captions.begin(), captions.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_GE(captions.size(), lo == hi ? 1U : 3U) << (across ? "across" : "up");
        for (const auto& [v, l] : captions) {
          const double at =
              lo == hi ? lowAt : lowAt + (highAt - lowAt) * (v - lowValue) / (highValue - lowValue);
          const int centre = across ? l->box.x + l->box.w / 2 : l->box.y + l->box.h / 2;
          EXPECT_LE(std::abs(centre - at), 2) << l->text;
          EXPECT_TRUE(std::any_of(p.ticks.begin(), p.ticks.end(), [&](const Tick& t) {
            return t.across == across && t.grid && std::abs(t.at - at) <= 1;
          })) << l->text;
        }
        if (lo == hi) {
          EXPECT_EQ(itemSaid(s, *readInputs(Tool::pointfield, dir.file("e.pointfield")), 0, {}),
                    "across 5, up 5 (3 rows)");
          EXPECT_EQ(captions.size(), 1U);
          EXPECT_EQ(captions[0].second->text, "5");
          continue;
        }
        const double step = captions[1].first - captions[0].first;
        const double power = std::pow(10, std::floor(std::log10(step) + 1e-9));
        const double times = std::round(step / power);
        EXPECT_TRUE(times == 1 || times == 2 || times == 5) << step;
        for (std::size_t i = 1; i < captions.size(); ++i) {
          EXPECT_NEAR(captions[i].first - captions[i - 1].first, step, step * 1e-6);
          const Box& a = captions[i - 1].second->box;
          const Box& b = captions[i].second->box;
          EXPECT_GT(across ? b.x - (a.x + a.w) : a.y - (b.y + b.h), 0)
              << captions[i - 1].second->text << " against " << captions[i].second->text;
        }
        // The next step down would crowd them: the captions are as many as fit.
        EXPECT_LE(captions.size(), across ? (width / 64) + 2 : (height / 32) + 2);
      }
    }
  }
}

TEST(PlotLayout, BottomCaptionsGainWithRoom) {
  // Nine long bin captions along the bottom: as the picture widens, none that showed whole is
  // cut or left out (a wide picture once put them on one line, cut, where a narrower one had
  // shown them whole on two).
  Scene bins;
  bins.tool = Tool::densecloud;
  bins.axes = {"units", "price"};
  const double edges[] = {0,       4.11111, 5.22222, 6.33333, 7.44444,
                          8.55556, 9.66667, 10.7778, 11.8889, 13};
  for (int i = 0; i < 9; ++i)
    bins.ticks.emplace_back((i + 0.5) / 9, fmt::format("{:g}-{:g}", edges[i], edges[i + 1]));
  const TextMetrics wide{[](std::string_view t) { return 7 * static_cast<int>(t.size()); }, 10, 3};
  std::size_t before = 0;
  for (int width = 600; width <= 2000; width += 25) {
    std::size_t whole = 0;
    for (const DrawnLabel& l : layoutPicture(bins, width, 500, wide).labels)
      whole += l.full.empty() && l.text.find('-') != std::string::npos;
    EXPECT_GE(whole, before) << width;
    before = std::max(before, whole);
  }
  EXPECT_EQ(before, 9U);
}

// The colours' legend of many categories: as many entries as stand clear of the upward axis's
// caption, each swatch beside its own text and over none, in the categories' order from the
// first; where any is left out, the legend says how many of all it shows. A thousand products
// once showed the first ten, the rest left out without a word and a swatch under the caption.
TEST(PlotLayout, TheLegendSaysHowManyOfItsColoursItShows) {
  testing_support::Scratch dir;
  dir.write("l.schema",
            "Veldrun 2.0\ninput {\n file \"l.data\";\n string `product`;\n int `units`;\n"
            " double `price`;\n}\n");
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  // With the sizes' legend too, its range shows at every width and only colours are counted.
  for (auto [products, sized] : {std::pair{3, false}, std::pair{40, false}, std::pair{40, true}}) {
    std::string data;
    for (int i = 0; i < products; ++i) data += fmt::format("item{:03}\t{}\t{}\n", i, i % 7, i);
    dir.write("l.data", data);
    dir.write("l.pointfield",
              "include \"l.schema\"\nview {\n\tcolor `product`, legend on;\n\taxis `units`;\n"
              "\taxis `price`, label \"the price of one unit, in pounds\";\n" +
                  std::string(sized ? "\tsize `units`, legend on;\n" : "") + "}\n");
    const Scene s = buildScene(*readInputs(Tool::pointfield, dir.file("l.pointfield")), {});
    for (int width : {620, 700, 1024, 1600}) {
      SCOPED_TRACE(fmt::format("{} products{} at {}", products, sized ? " sized" : "", width));
      const Picture p = layoutPicture(s, width, 500, m);
      std::vector<std::string> shown;
      std::string note;
      std::vector<std::string> sizes;
      for (const DrawnLabel& l : p.labels) {
        if (l.text.rfind("item", 0) == 0) shown.push_back(l.text);
        if (l.text == "size 0" || l.text == "to 6") sizes.push_back(l.text);
        if (l.text.find(" shown") != std::string::npos) note = l.text;
        for (const Swatch& w : p.swatches) EXPECT_FALSE(w.box.intersects(l.box)) << l.text;
        for (const DrawnLabel& o : p.labels) {
          if (&o != &l) {
            EXPECT_FALSE(o.box.intersects(l.box)) << l.text << " on " << o.text;
          }
        }
      }
      EXPECT_EQ(sizes.size(), sized ? 2U : 0U);
      ASSERT_EQ(shown.size() + sizes.size(), p.swatches.size());
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.front(), "item000");
      EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
      if (products == 3 && width >= 700) {
        EXPECT_EQ(shown.size(), 3U);
        EXPECT_EQ(note, "");
      } else if (products == 40) {
        EXPECT_EQ(note, fmt::format("{} of 40 shown", shown.size()));
      }
      // Spread over the run of colours: the last product shows where all twelve do.
      if (products == 40 && shown.size() == 12) {
        EXPECT_EQ(shown.back(), "item039");
      }
      if (products == 40 && width == 1600) {
        EXPECT_EQ(shown.size(), 12U);
      }
    }
  }
}

// A stack of labelled points closer together than a line of text, and a few apart: each label
// that shows is nearer to its own point than to any other, or joined to it by a leader that
// runs from the point to the text, passes no other point and crosses no other leader; no label
// covers a point; apart, every point has its label beside it.
TEST(PlotLayout, EachLabelIsPlainlyItsOwnPoints) {
  Scene s;
  s.tool = Tool::pointfield;
  s.axes = {"across", "up"};
  s.style.shape = Style::Shape::cube;
  auto point = [&](double x, double y, std::string label) {
    Item it;
    it.x = x;
    it.y = y;
    it.w = it.h = 0.012;
    it.label = std::move(label);
    s.points.push_back(std::move(it));
  };
  const char* regions[] = {"north", "south", "east", "west", "middle", "far west"};
  for (int i = 0; i < 6; ++i) point(0.3, 0.4 + 0.008 * i, regions[i]);
  point(0.97, 0.99, "corner");
  for (int i = 0; i < 4; ++i) point(0.6 + 0.1 * i, 0.2 + 0.2 * i, fmt::format("apart {}", i));
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  std::size_t leaders = 0;
  for (auto [w, h] : {std::pair{300, 200}, std::pair{620, 420}, std::pair{1000, 700}}) {
    const Picture p = layoutPicture(s, w, h, m);
    for (const PointLabel& l : p.pointLabels) leaders += l.leader;
    const std::string at = fmt::format(" at {}x{}", w, h);
    auto centre = [&](std::size_t i) {
      return std::pair{p.frame.x(s.points[i].x), p.frame.y(s.points[i].y)};
    };
    auto away = [](const Box& b, std::pair<int, int> c) {
      const int dx = std::max({b.x - c.first, 0, c.first - (b.x + b.w - 1)});
      const int dy = std::max({b.y - c.second, 0, c.second - (b.y + b.h - 1)});
      return std::hypot(dx, dy);
    };
    std::set<std::size_t> shown;
    for (const PointLabel& l : p.pointLabels) {
      const DrawnLabel& text = p.labels.at(l.label);
      EXPECT_EQ(text.full.empty() ? text.text : text.full, s.points[l.item].label) << at;
      shown.insert(l.item);
      for (std::size_t i = 0; i < s.points.size(); ++i) {
        const int r = pointRadius(p, s.points[i]);
        const auto [cx, cy] = centre(i);
        EXPECT_FALSE(text.box.intersects({cx - r, cy - r, 2 * r, 2 * r}))
            << text.text << " covers " << s.points[i].label << at;
      }
      if (!l.leader) {
        const double own = away(text.box, centre(l.item));
        for (std::size_t i = 0; i < s.points.size(); ++i) {
          if (i != l.item) {
            EXPECT_LT(own, away(text.box, centre(i)))
                << text.text << " is as near to " << s.points[i].label << at;
          }
        }
        continue;
      }
      const auto [cx, cy] = centre(l.item);
      EXPECT_LE(std::hypot(l.x0 - cx, l.y0 - cy), pointRadius(p, s.points[l.item]) + 2) << at;
      EXPECT_LE(away(text.box, {l.x1, l.y1}), 1.5) << text.text << at;
      // The leader, walked a pixel at a time, meets no other point.
      const int steps = std::max(std::abs(l.x1 - l.x0), std::abs(l.y1 - l.y0));
      for (std::size_t i = 0; i < s.points.size(); ++i) {
        if (i == l.item) continue;
        const int r = pointRadius(p, s.points[i]);
        const auto [qx, qy] = centre(i);
        for (int k = 0; k <= steps; ++k) {
          const int x = l.x0 + (l.x1 - l.x0) * k / std::max(1, steps);
          const int y = l.y0 + (l.y1 - l.y0) * k / std::max(1, steps);
          EXPECT_FALSE(x >= qx - r && x < qx + r && y >= qy - r && y < qy + r)  // as painted
              << "the leader of " << text.text << " meets " << s.points[i].label << at;
        }
      }
      // Nor does it run under a text, one placed before it or after.
      for (const DrawnLabel& o : p.labels)
        for (int k = 0; k <= steps; ++k) {
          const int x = l.x0 + (l.x1 - l.x0) * k / std::max(1, steps);
          const int y = l.y0 + (l.y1 - l.y0) * k / std::max(1, steps);
          EXPECT_FALSE(x >= o.box.x && x < o.box.x + o.box.w && y >= o.box.y &&
                       y < o.box.y + o.box.h)
              << "the leader of " << text.text << " runs under " << o.text << at;
        }
    }
    // The leaders of the stack cross none of one another.
    auto side = [](int ax, int ay, int bx, int by, int cx, int cy) {
      const long v =
          static_cast<long>(bx - ax) * (cy - ay) - static_cast<long>(by - ay) * (cx - ax);
      return (v > 0) - (v < 0);
    };
    auto apart = [&](const PointLabel& a, int x, int y, int u, int v) {
      return side(a.x0, a.y0, a.x1, a.y1, x, y) * side(a.x0, a.y0, a.x1, a.y1, u, v) >= 0;
    };
    for (const PointLabel& a : p.pointLabels)
      for (const PointLabel& b : p.pointLabels)
        if (&a != &b && a.leader && b.leader) {
          EXPECT_TRUE(apart(a, b.x0, b.y0, b.x1, b.y1) || apart(b, a.x0, a.y0, a.x1, a.y1))
              << "the leaders of " << p.labels[a.label].text << " and " << p.labels[b.label].text
              << " cross" << at;
        }
    for (std::size_t i = 7; i < s.points.size(); ++i) EXPECT_TRUE(shown.count(i)) << i << at;
    if (w >= 620) {
      EXPECT_GE(shown.size(), 10U) << at;  // most of the stack too
    }
  }
  EXPECT_GT(leaders, 0U);  // the stack needs them
}

using base::contrast;
using base::kReadable;
using base::readableOn;
using base::Rgb;

// A text colour too light (or too dark) for its ground is drawn in the same hue until it reads
// by 4.5 to 1, and no further; one that reads stays as given.
TEST(Ink, ATextColourThatWouldNotReadIsDrawnDarkerInItsOwnHue) {
  const Rgb white{1, 1, 1}, black{0, 0, 0}, tint{0xcf / 255.0, 0xe2 / 255.0, 0xf8 / 255.0};
  const Rgb gray{190 / 255.0, 190 / 255.0, 190 / 255.0};  // X's "gray"
  EXPECT_LT(contrast(gray, white), 2);
  struct Case {
    Rgb ink, ground;
    bool kept;
  } cases[] = {
      {gray, white, false},        {gray, tint, false},         {{1, 1, 0}, white, false},
      {{1, 0.5, 0}, white, false}, {{0, 0, 1}, white, true},    {black, white, true},
      {white, black, true},        {{0, 0, 0.3}, black, false},
  };
  for (const Case& c : cases) {
    const Rgb out = readableOn(c.ink, c.ground);
    const std::string what = fmt::format("{} {} {} on {} {} {}", c.ink.r, c.ink.g, c.ink.b,
                                         c.ground.r, c.ground.g, c.ground.b);
    EXPECT_GE(contrast(out, c.ground), kReadable) << what;
    if (c.kept) {
      EXPECT_EQ(out, c.ink) << what;
      continue;
    }
    EXPECT_LT(contrast(out, c.ground), kReadable + 0.05) << what;  // no darker than it must be
    if (luminance(c.ground) > 0.5) {
      // The same hue: each channel scaled alike, so a grey stays grey and yellow yellow.
      const double k = std::max({c.ink.r, c.ink.g, c.ink.b}) / std::max({out.r, out.g, out.b});
      EXPECT_NEAR(out.r * k, c.ink.r, 1e-9) << what;
      EXPECT_NEAR(out.g * k, c.ink.g, 1e-9) << what;
      EXPECT_NEAR(out.b * k, c.ink.b, 1e-9) << what;
    }
  }
}

// Boxes and discs laid over one another, some running off the grid: the runs give each pixel
// the colour of the last shape over it, once, and leave the uncovered pixels out.
TEST(Coverage, EachPixelShowsTheLastShapeOverIt) {
  constexpr int kW = 40, kH = 30;
  Coverage cover(kW, kH);
  std::vector<std::uint32_t> want(kW * kH, 0);
  unsigned seed = 7;
  auto next = [&](int n) {
    seed = seed * 1103515245 + 12345;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
  };
  for (int i = 0; i < 80; ++i) {
    const int x = next(50) - 5, y = next(40) - 5, size = next(9) + 1;
    const auto c = static_cast<std::uint32_t>(next(5) + 1);
    if (i % 2) {
      cover.box(x, y, size, size + 1, c);
    } else {
      cover.disc(x, y, size, c);
    }
    for (int py = 0; py < kH; ++py)
      for (int px = 0; px < kW; ++px) {
        const double dx = px + 0.5 - x, dy = py + 0.5 - y;
        const bool in = i % 2 ? px >= x && px < x + size && py >= y && py < y + size + 1
                              : dx * dx + dy * dy <= size * size;
        if (in) want[py * kW + px] = c;
      }
  }
  std::vector<std::uint32_t> got(kW * kH, 0);
  std::size_t runs = 0;
  cover.runs([&](int x, int y, int length, std::uint32_t c) {
    ++runs;
    ASSERT_GT(length, 0);
    ASSERT_NE(c, 0U);
    for (int px = x; px < x + length; ++px) {
      ASSERT_EQ(got[y * kW + px], 0U) << px << "," << y << " in two runs";
      got[y * kW + px] = c;
    }
  });
  EXPECT_EQ(got, want);
  EXPECT_LT(runs, static_cast<std::size_t>(kW * kH / 2));  // runs, not pixels one by one
  EXPECT_GT(std::count(want.begin(), want.end(), 0U), 0);
}

TEST(Record, ArgumentsAndEnvironmentOneALine) {
  const char* env[] = {"A=1", "B=two\nlines", nullptr};
  EXPECT_EQ(recordText({"pointfield", "x\\y", "-quiet"}, const_cast<char**>(env)),
            "arg pointfield\narg x\\\\y\narg -quiet\nenv A=1\nenv B=two\\nlines\n");
}

}  // namespace
TEST(TableLayout, EveryColumnOfTheRulesShowsAtEachWidth) {
  // The rules of the sales example, the height's measure marked: from the smallest window to a
  // wide one, each heading shows, whole or in its short form with the whole one under the
  // pointer, the "*" kept; the measures' numbers show whole and the three bars fit.
  Scene s;
  s.tool = Tool::antecedo;
  s.table = true;
  s.header = {"LHS", "RHS", "prevalence", "predictability *", "expected"};
  for (const char* lhs : {"product=figs", "product=cherries", "product=plums"})
    s.cells.push_back({lhs, "customer=restaurant", "8.9936", " 46.15", " 35.97"});
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  const std::string bars[] = {"prevalence", "predictability", "expected"};
  for (int width : {560, 590, 673, 1000}) {
    const Picture p = layoutPicture(s, width, 300, m);
    std::vector<const DrawnLabel*> heads;
    for (const DrawnLabel& l : p.labels) {
      EXPECT_TRUE(l.box.within({0, 0, width, 300})) << l.text << " at " << width;
      if (l.baseline == p.rowHeight - 4) heads.push_back(&l);
      if (l.column >= 2) {
        EXPECT_TRUE(l.full.empty()) << l.text << " at " << width;
      }
    }
    ASSERT_EQ(heads.size(), 8U) << width;  // five columns' headings and three bars'
    for (std::size_t c = 0; c < 8; ++c) {
      const std::string whole = c < 5 ? s.header[c] : bars[c - 5];
      EXPECT_EQ(heads[c]->full.empty() ? heads[c]->text : heads[c]->full, whole) << width;
      EXPECT_EQ(heads[c]->text.find("..."), std::string::npos) << heads[c]->text << " at " << width;
    }
    EXPECT_TRUE(heads[3]->text.ends_with(" *")) << heads[3]->text << " at " << width;
    EXPECT_EQ(std::count_if(p.labels.begin(), p.labels.end(),
                            [](const DrawnLabel& l) { return l.column == 4; }),
              3)
        << width;
    EXPECT_LE(p.barsLeft + 3 * p.barSpan, width) << width;
    for (std::size_t i = 0; i < p.labels.size(); ++i)
      for (std::size_t j = i + 1; j < p.labels.size(); ++j)
        EXPECT_FALSE(p.labels[i].box.intersects(p.labels[j].box))
            << p.labels[i].text << " / " << p.labels[j].text << " at " << width;
  }
  // Wide, nothing is shortened.
  for (const DrawnLabel& l : layoutPicture(s, 1000, 300, m).labels)
    EXPECT_TRUE(l.full.empty()) << l.text;
}

TEST(TableLayout, ATableOfManyRowsCostsLittleBeyondItsDataAndShowsEachRow) {
  // The record viewer of 200,000 rows: its texts are made for the rows shown, so the table adds
  // next to nothing to the rows the data library keeps, where a text a cell and an item a row
  // took some 35 MB.
  testing_support::Scratch dir;
  constexpr std::size_t kRows = 200000;
  std::string data;
  for (std::size_t r = 0; r < kRows; ++r)
    data += fmt::format("{}\tr{}\t{}.25\n", r, r % 10, r % 500);
  dir.write("big.data", data);
  dir.write("big.schema",
            "Veldrun 2.0\ninput {\n file \"big.data\";\n int `id`;\n string `region`;\n"
            " double `price`;\n}\n");
  auto in = readInputs(Tool::rowscope, dir.file("big.schema"));
  ASSERT_TRUE(in) << in.message();
  const std::size_t before = mallinfo2().uordblks;
  const Scene s = buildScene(*in, {});
  const std::size_t after = mallinfo2().uordblks;
  EXPECT_LT(after - std::min(after, before), std::size_t{2} << 20);
  ASSERT_TRUE(s.table);
  ASSERT_EQ(s.cells.size(), kRows);
  EXPECT_EQ(s.count(), kRows);
  EXPECT_EQ(s.cells[kRows - 1], (std::vector<std::string>{"199999", "r9", "499.25"}));
  // Scrolled to the end, the last row shows; chosen, it is the row a filter picks.
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  const Picture end = layoutPicture(s, 620, 300, m, kRows);
  EXPECT_EQ(end.firstRow + end.shownRows, kRows);
  EXPECT_TRUE(std::any_of(end.labels.begin(), end.labels.end(),
                          [](const DrawnLabel& l) { return l.text == "199999"; }));
  const Selection sel = selectionOf(s, {kRows - 1}, {});
  ASSERT_EQ(sel.picks.size(), 1U);
  EXPECT_EQ(sel.picks[0].row, kRows - 1);
  auto filter = selectionFilter(*in->data, sel);
  ASSERT_TRUE(filter) << filter.message();
  EXPECT_NE(filter->find("(`id`==199999)"), std::string::npos) << *filter;
}

TEST(TableLayout, ATableWhoseLastRowsAreWiderStillShowsEachColumnThere) {
  // Short cells on the first pages, wide ones at the end (a growing id, a long note): the table
  // is as wide as the end needs, where the first rows alone set its width and the columns past
  // the right edge of the last page were left out without a sign.
  Scene s;
  s.table = true;
  constexpr int kColumns = 12;
  for (int c = 0; c < kColumns; ++c) s.header.push_back(fmt::format("c{}", c));
  for (int r = 0; r < 1000; ++r) {
    Cells::Row row;
    for (int c = 0; c < kColumns; ++c)
      row.push_back(r < 900 ? "x" : fmt::format("wide-value-{}-{}", r, c));
    s.cells.push_back(std::move(row));
  }
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  const auto [width, height] = pictureSize(s, 620, 300, Fonts{m, m, m});
  const Picture end = layoutPicture(s, width, height, m, 1000);
  ASSERT_EQ(end.firstRow + end.shownRows, 1000U);
  for (int c = 0; c < kColumns; ++c) {
    const std::string last = fmt::format("wide-value-999-{}", c);
    EXPECT_TRUE(std::any_of(end.labels.begin(), end.labels.end(), [&](const DrawnLabel& l) {
      return l.text == last && l.full.empty() && l.box.x + l.box.w <= end.width;
    })) << last;
  }
}

TEST(TableLayout, ScrolledToTheEndTheLastPageIsFull) {
  // Scrolled past its end, a table still fills the window with its last rows; one shorter than
  // the window shows all of them from the first.
  Scene s;
  s.table = true;
  s.header = {"n"};
  for (int i = 0; i < 100; ++i) s.cells.push_back({std::to_string(i)});
  const TextMetrics m{[](std::string_view t) { return 6 * static_cast<int>(t.size()); }, 10, 3};
  const Picture top = layoutPicture(s, 620, 300, m);
  ASSERT_LT(top.shownRows, 100U);
  for (std::size_t first : {99U, 100U, 500U}) {
    const Picture end = layoutPicture(s, 620, 300, m, first);
    EXPECT_EQ(end.shownRows, top.shownRows) << first;
    EXPECT_EQ(end.firstRow + end.shownRows, 100U) << first;
  }
  s.cells.resize(4);
  const Picture few = layoutPicture(s, 620, 300, m, 3);
  EXPECT_EQ(few.firstRow, 0U);
  EXPECT_EQ(few.shownRows, 4U);
}

}  // namespace viewers
