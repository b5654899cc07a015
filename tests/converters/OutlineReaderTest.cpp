// The outline reader: coordinates, flattened parts, scaling, extremes, and refused input.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "converters/shapefuse/DvGeoGfxTableReader.h"

namespace {

using outlines::DvGeoGfxTableReader;
using outlines::OutlineTable;

std::vector<std::int32_t> parts(const OutlineTable& t, std::size_t row) {
  auto s = t.subObjectRows.at(row);
  return {s.begin(), s.end()};
}

TEST(OutlineReader, ColumnsOfPolygonsAndMacroObjects) {
  auto t = DvGeoGfxTableReader().read(
      "A\tFirst\t3\t\t0 0 200 0 200 100 7\n"
      "\n"
      "B\tSecond\t2\tconcave\t  0   100 +50 1e1 \n"
      "M\tPair\t0\t\tA B\n"
      "N\tNest\t0\t\tM A\n"
      "E\tEmpty\t0\t\t\n",
      "map.gfx");
  ASSERT_TRUE(t) << t.message();
  ASSERT_EQ(t->rows.size(), 5u);
  EXPECT_EQ(t->rows[1].line, 2u);
  auto raw = t->rawVertexPairs.at(0);
  EXPECT_EQ(std::vector<double>(raw.begin(), raw.end()),
            (std::vector<double>{0, 0, 200, 0, 200, 100}));
  raw = t->rawVertexPairs.at(1);
  EXPECT_EQ(std::vector<double>(raw.begin(), raw.end()), (std::vector<double>{0, 100, 50, 10}));
  EXPECT_EQ(parts(*t, 0), std::vector<std::int32_t>{0});
  EXPECT_EQ(parts(*t, 2), (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(parts(*t, 3), (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_TRUE(parts(*t, 4).empty());
  EXPECT_TRUE(t->rawVertexPairs.at(2).empty());
  // x 0..200, y 0..100: scaled by 1/200 around (100, 50).
  EXPECT_FLOAT_EQ(t->scaledVertexPairs.at(0)[0], -0.5f);
  EXPECT_FLOAT_EQ(t->scaledVertexPairs.at(0)[1], -0.25f);
  auto e = DvGeoGfxTableReader::getScaledXYminMax(*t, {});
  EXPECT_FLOAT_EQ(e.xmin, -0.5f);
  EXPECT_FLOAT_EQ(e.ymax, 0.25f);
}

TEST(OutlineReader, PresetExtremes) {
  DvGeoGfxTableReader reader;
  reader.setUnscaledXYminMax(0, 400, 0, 100);
  auto t = reader.read("A\tA\t1\t\t0 0\n", "x");
  ASSERT_TRUE(t);
  ASSERT_EQ(t->rows.size(), 2u);
  EXPECT_EQ(t->rows[1].keyword, "#EXTREMES#");
  EXPECT_EQ(t->rows[1].vertexText, "0.000000 0.000000 400.000000 100.000000");
  EXPECT_FLOAT_EQ(t->scaledVertexPairs.at(0)[0], -0.5f);
  EXPECT_FLOAT_EQ(t->scaledVertexPairs.at(0)[1], -0.125f);
}

TEST(OutlineReader, SquaresForObjectsWithoutOutlines) {
  std::vector<std::string> names = {"a", "b", "c", "d", "e"};
  OutlineTable t = DvGeoGfxTableReader::addGfxTableObjs({}, {}, names);
  ASSERT_EQ(t.rows.size(), 6u);
  EXPECT_EQ(t.rows[4].keyword, "e");
  EXPECT_EQ(t.rows[5].keyword, "#UNKNOWN#");
  EXPECT_EQ(t.rows[5].fullName, "UNKNOWN");
  EXPECT_EQ(parts(t, 5), std::vector<std::int32_t>{5});
  // Three to a column, cell 0.06, side 0.042, just right of the default extent.
  struct Corner {
    float left, top;
  } corners[] = {{-0.011f, 0.072f}, {-0.011f, 0.012f}, {-0.011f, -0.048f},
                 {0.049f, 0.072f},  {0.049f, 0.012f},  {-0.011f, 0.021f}};
  for (std::size_t r = 0; r < 6; ++r) {
    auto ring = t.scaledVertexPairs.at(r);
    ASSERT_EQ(ring.size(), 8u);
    EXPECT_NEAR(ring[0], corners[r].left, 1e-6) << r;
    EXPECT_NEAR(ring[1], corners[r].top, 1e-6) << r;
    EXPECT_NEAR(ring[2] - ring[0], 0.042f, 1e-6);
    EXPECT_NEAR(ring[1] - ring[5], 0.042f, 1e-6);
  }
  EXPECT_TRUE(DvGeoGfxTableReader::addGfxTableObjs({}, {}, {}).rows.empty());

  // Beside a table: the column is as tall as its extent and starts right of it.
  auto map = DvGeoGfxTableReader().read("A\tA\t4\t\t0 0 2 0 2 1 0 1\n", "m");
  ASSERT_TRUE(map);
  const OutlineTable* tables[] = {&*map};
  t = DvGeoGfxTableReader::addGfxTableObjs(tables, {}, std::vector<std::string>{"x"});
  auto ring = t.scaledVertexPairs.at(0);
  EXPECT_NEAR(ring[0], 0.5f + 0.5f, 1e-6);  // xmax 0.5 plus one cell of E / 1 = 0.5
  EXPECT_NEAR(ring[2] - ring[0], 0.35f, 1e-6);
}

TEST(OutlineReader, RefusedInput) {
  struct Case {
    std::string text, message;
  } cases[] = {
      {"A\tA\t2\t\t0 0 1 x1\n", "m.gfx: line 1: item 4: 'x1' fails to parse"},
      {"A\tA\t2\t\t0 0 1\n", "m.gfx: line 1: 2 vertex pairs declared, 3 numbers given"},
      {"A\tA\t2\t\n", "m.gfx: line 1: 4 fields where 5 are expected"},
      {"A\tA\t2\t\t1 2 3 4\t\n", "m.gfx: line 1: 6 fields where 5 are expected"},
      {"A\tA\t-1\t\t\n", "m.gfx: line 1: '-1' is not a number of vertex pairs"},
      {"A\tA\t1.5\t\t\n", "m.gfx: line 1: '1.5' is not a number of vertex pairs"},
      {"A\tA\t1\t\t0 0\n\nM\tM\t0\t\tA Q\n", "m.gfx: line 3: unknown subobject 'Q'"},
      {"M\tM\t0\t\tA\nA\tA\t1\t\t0 0\n", "m.gfx: line 1: subobject 'A' is defined later"},
      {"M\tM\t0\t\tM\n", "m.gfx: line 1: macro object M contains itself as subobject"},
  };
  for (const Case& c : cases) {
    auto t = DvGeoGfxTableReader().read(c.text, "m.gfx");
    ASSERT_FALSE(t) << c.text;
    EXPECT_EQ(t.message(), c.message);
  }
  // Each level naming the one before twice doubles the parts: bounded, not exhausted.
  std::string text = "A\tA\t1\t\t0 0\n";
  for (int i = 1; i <= 30; ++i)
    text += fmt::format("L{0}\tL{0}\t0\t\t{1} {1}\n", i, i == 1 ? "A" : fmt::format("L{}", i - 1));
  auto t = DvGeoGfxTableReader().read(text, "deep");
  ASSERT_FALSE(t);
  EXPECT_NE(t.message().find("too many subobjects"), std::string::npos);
}

}  // namespace
