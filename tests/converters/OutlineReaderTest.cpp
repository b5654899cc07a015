// The outline reader: coordinates, flattened parts, scaling, extremes, and refused input.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ReadOutlines.h"
#include "datalib/types/DvStringTypes.h"
#include "support/TestSupport.h"

namespace {

using outlines::DvGeoGfxTableReader;
using outlines::OutlineColumns;
using outlines::vectorAt;
using testing_support::readOutlines;
using testing_support::Scratch;

std::vector<std::int32_t> parts(const OutlineColumns& t, std::uint32_t row) {
  auto s = t.subObjectRows(row);
  return {s.begin(), s.end()};
}

// The span holds x and y in turn and does not own them, so the table must outlive it.
std::span<const float> scaledAt(const OutlineColumns& t, std::uint32_t row) {
  return vectorAt<float>(t._gfxTable->findColumn("_geoGfxScaledVertexPairs"), row);
}

TEST(OutlineReader, ColumnsOfPolygonsAndMacroObjects) {
  Scratch s;
  // Rows come out as A 0, B 1, M 2, N 3 and E 4, the empty line taking none. With 0 pairs the last
  // field names other objects, as in M and N, or nothing, as in E. B tries the number forms: runs
  // of blanks, a plus sign and an exponent.
  auto read = readOutlines(s.write("map.gfx",
                                   "A\tFirst\t3\t\t0 0 200 0 200 100 7\n"
                                   "\n"
                                   "B\tSecond\t2\tconcave\t  0   100 +50 1e1 \n"
                                   "M\tPair\t0\t\tA B\n"
                                   "N\tNest\t0\t\tM A\n"
                                   "E\tEmpty\t0\t\t\n"));
  ASSERT_TRUE(read.table) << read.error;
  const OutlineColumns& t = *read.table;
  ASSERT_EQ(t.nRows(), 5u);
  const char* names[] = {"geoGfxKeywordNames",       "geoGfxFullNames",
                         "geoGfxNumVertexPairs",     "geoGfxShapeHints",
                         "geoGfxVertexPairsStrings", "_geoGfxRawVertexPairs",
                         "_geoGfxSubObjectRows",     "_geoGfxScaledVertexPairs"};
  ASSERT_EQ(t._gfxTable->nColumns(), 8u);
  for (unsigned c = 0; c < 8; ++c) EXPECT_EQ(t._gfxTable->column(c)->name().view(), names[c]);
  EXPECT_TRUE(dvCast<DvUniqueStringType>(t._gfxKeywordColumnType));
  EXPECT_EQ(t.keyword(1), "B");
  EXPECT_EQ(t.fullName(1), "Second");
  // Three pairs are declared, so the seventh number, 7, is left out. Too few numbers, by contrast,
  // are refused.
  auto raw = t.rawVertices(0);
  EXPECT_EQ(std::vector<double>(raw.begin(), raw.end()),
            (std::vector<double>{0, 0, 200, 0, 200, 100}));
  raw = t.rawVertices(1);
  EXPECT_EQ(std::vector<double>(raw.begin(), raw.end()), (std::vector<double>{0, 100, 50, 10}));
  EXPECT_EQ(parts(t, 0), std::vector<std::int32_t>{0});
  EXPECT_EQ(parts(t, 2), (std::vector<std::int32_t>{0, 1}));
  // N names M and A: M is replaced by its parts 0 and 1, then A adds 0 again. The order is kept
  // and a repeat is not removed.
  EXPECT_EQ(parts(t, 3), (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_TRUE(parts(t, 4).empty());
  EXPECT_TRUE(t.rawVertices(2).empty());
  EXPECT_TRUE(scaledAt(t, 2).empty());
  // x 0..200, y 0..100: scaled by 1/200 around (100, 50).
  EXPECT_FLOAT_EQ(scaledAt(t, 0)[0], -0.5f);
  EXPECT_FLOAT_EQ(scaledAt(t, 0)[1], -0.25f);
  auto e = DvGeoGfxTableReader::getScaledXYminMax(t._gfxTable.get(), {});
  EXPECT_FLOAT_EQ(e.xmin, -0.5f);
  // (100 - 50) / 200 = 0.25. Both axes share the scale of the wider one, so the shape is not
  // stretched.
  EXPECT_FLOAT_EQ(e.ymax, 0.25f);
  e = DvGeoGfxTableReader::getUnscaledXYminMax(t._gfxTable.get());
  EXPECT_EQ(e.xmax, 200);
  EXPECT_EQ(e.ymin, 0);
}

TEST(OutlineReader, PresetExtremes) {
  Scratch s;
  DvGeoGfxTableReader reader;
  EXPECT_STREQ(reader.typeName(), "GeoGfxTableReader");
  EXPECT_TRUE(dvCast<DvFileTableReader>(static_cast<DvBase*>(&reader)));
  // The setter takes the x range and then the y range, while the text of the extra row has both
  // minima before both maxima.
  reader.setUnscaledXYminMax(0, 400, 0, 100);
  auto read = readOutlines(s.write("x", "A\tA\t1\t\t0 0\n"), reader);
  ASSERT_TRUE(read.table) << read.error;
  const OutlineColumns& t = *read.table;
  ASSERT_EQ(t.nRows(), 2u);
  EXPECT_EQ(t.keyword(1), "#EXTREMES#");
  DvColumn* text = t._gfxTable->findColumn("geoGfxVertexPairsStrings");
  EXPECT_STREQ(DvStringType::textOf(text->storage()->datap(1)),
               "0.000000 0.000000 400.000000 100.000000");
  // The preset extent counts, not the lone point: 1/400 around (200, 50) gives (0 - 200) / 400 =
  // -0.5 and (0 - 50) / 400 = -0.125.
  EXPECT_FLOAT_EQ(scaledAt(t, 0)[0], -0.5f);
  EXPECT_FLOAT_EQ(scaledAt(t, 0)[1], -0.125f);
}

/// A table of names in its first column, as objects without outlines come.
DvPtr<DvTable> namesTable(std::initializer_list<const char*> names) {
  auto table = dvMake<DvTable>();
  auto type = dvMake<DvUniqueStringType>();
  auto storage = dvMake<DvDataColumnStorage>(type.get(), 8);
  // Each name is written at index nItems(), one past the last, and the storage grows by it.
  for (const char* name : names)
    EXPECT_EQ(type->setFromString(storage->datap(storage->nItems()), name, false), DV_OK);
  table->addColumn(dvMake<DvColumn>(DvName("geoGfxKeywordNames"), storage.get()).get());
  return table;
}

TEST(OutlineReader, SquaresForObjectsWithoutOutlines) {
  DvPtr<DvTable> table = namesTable({"a", "b", "c", "d", "e"});
  DvGeoGfxTableReader::addGfxTableObjs({}, {}, table.get());
  ASSERT_EQ(table->nRows(), 6u);
  DvColumn* full = table->findColumn("geoGfxFullNames");
  ASSERT_TRUE(full);
  EXPECT_STREQ(DvStringType::textOf(table->column(0)->storage()->datap(5)), "#UNKNOWN#");
  EXPECT_STREQ(DvStringType::textOf(full->storage()->datap(4)), "e");
  EXPECT_STREQ(DvStringType::textOf(full->storage()->datap(5)), "UNKNOWN");
  auto t = OutlineColumns::of(table);
  ASSERT_TRUE(t);
  EXPECT_EQ(parts(*t, 5), std::vector<std::int32_t>{5});
  EXPECT_TRUE(t->rawVertices(5).empty());
  // Three to a column, cell 0.06, side 0.042, just right of the default extent.
  struct Corner {
    float left, top;
  } corners[] = {{-0.011f, 0.072f}, {-0.011f, 0.012f}, {-0.011f, -0.048f},
                 {0.049f, 0.072f},  {0.049f, 0.012f},  {-0.011f, 0.021f}};
  // Rows 0 to 4 stand in column r / 3 at place r % 3. Row 4 is in column 1, so its left is -0.011
  // + 0.06 = 0.049, and at place 1, so its top is 0.072 - 0.06 = 0.012. Row 5, #UNKNOWN#, is
  // outside this grid: its top of 0.021 is half the side, which centres it on y = 0.
  for (std::uint32_t r = 0; r < 6; ++r) {
    auto ring = scaledAt(*t, r);
    // Four corners of two floats, from the top left; index 2 is the x of the right side and 5 the
    // y of the bottom.
    ASSERT_EQ(ring.size(), 8u);
    EXPECT_NEAR(ring[0], corners[r].left, 1e-6) << r;
    EXPECT_NEAR(ring[1], corners[r].top, 1e-6) << r;
    EXPECT_NEAR(ring[2] - ring[0], 0.042f, 1e-6);
    EXPECT_NEAR(ring[1] - ring[5], 0.042f, 1e-6);
  }
  DvPtr<DvTable> empty = namesTable({});
  DvGeoGfxTableReader::addGfxTableObjs({}, {}, empty.get());
  // Without names nothing is added, not even the #UNKNOWN# row.
  EXPECT_EQ(empty->nColumns(), 1u);
  EXPECT_EQ(empty->nRows(), 0u);

  // Beside a table: the column is as tall as its extent and starts right of it.
  Scratch s;
  auto map = readOutlines(s.write("m", "A\tA\t4\t\t0 0 2 0 2 1 0 1\n"));
  ASSERT_TRUE(map.table) << map.error;
  DvTable* tables[] = {map.table->_gfxTable.get()};
  table = namesTable({"x"});
  DvGeoGfxTableReader::addGfxTableObjs(tables, {}, table.get());
  auto ring = scaledAt(*OutlineColumns::of(table), 0);
  EXPECT_NEAR(ring[0], 0.5f + 0.5f, 1e-6);  // xmax 0.5 plus one cell of E / 1 = 0.5
  // The side is 0.7 of a cell, as 0.042 is of 0.06: 0.7 x 0.5 = 0.35.
  EXPECT_NEAR(ring[2] - ring[0], 0.35f, 1e-6);
}

TEST(OutlineReader, RefusedInput) {
  Scratch s;
  std::string m = s.file("m.gfx");
  // The last text needs its length of 25: built from the literal alone, the string would stop at
  // the zero byte and hold two correct lines.
  struct Case {
    std::string text, message;
  } cases[] = {
      {"A\tA\t2\t\t0 0 1 x1\n", m + ": line 1: item 4: 'x1' fails to parse"},
      {"A\tA\t2\t\t0 0 1\n", m + ": line 1: 2 vertex pairs declared, 3 numbers given"},
      {"A\tA\t-1\t\t\n", m + ": line 1: '-1' is not a number of vertex pairs"},
      // Record numbers count non-empty lines, as the field errors of the text reader do.
      {"A\tA\t1\t\t0 0\n\nM\tM\t0\t\tA Q\n", m + ": line 2: unknown subobject 'Q'"},
      {"M\tM\t0\t\tA\nA\tA\t1\t\t0 0\n", m + ": line 1: subobject 'A' is defined later"},
      {"M\tM\t0\t\tM\n", m + ": line 1: macro object M contains itself as subobject"},
      // The fields themselves are the text reader's: its message with the line and a caret.
      {"A\tA\t2\t\n", m + ": line 1 "},
      {"A\tA\t2\t\t1 2 3 4\tx\n", m + ": line 1 "},
      {"A\tA\t1.5\t\t\n", m + ": line 1 "},
      {std::string("A\tA\t1\t\t0 0\nB\tB\t1\t\t0 0\0 9\n", 25), m + ": line 2 "},
  };
  for (const Case& c : cases) {
    s.write("m.gfx", c.text);
    auto read = readOutlines(m);
    ASSERT_FALSE(read.table) << c.text;
    EXPECT_EQ(read.error.rfind(c.message, 0), 0u) << read.error;
    // A message ending in a blank belongs to the text reader; only its start and the caret are
    // checked, not its wording.
    if (c.message.back() == ' ') {
      EXPECT_NE(read.error.find('^'), std::string::npos) << read.error;
    }
  }
  // Each level naming the one before twice doubles the parts: bounded, not exhausted.
  std::string text = "A\tA\t1\t\t0 0\n";
  // L1 has 2 parts, L2 has 4, and L30 would have 2^30, over a thousand million from a file of 31
  // lines.
  for (int i = 1; i <= 30; ++i)
    text += fmt::format("L{0}\tL{0}\t0\t\t{1} {1}\n", i, i == 1 ? "A" : fmt::format("L{}", i - 1));
  auto read = readOutlines(s.write("deep", text));
  ASSERT_FALSE(read.table);
  EXPECT_NE(read.error.find("too many subobjects"), std::string::npos);
}

}  // namespace
