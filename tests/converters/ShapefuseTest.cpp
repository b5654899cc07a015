// Merging rings, and shapefuse run on small maps and on generated grids of adjoining squares.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <sstream>

#include "ReadOutlines.h"
#include "base/Version.h"
#include "converters/shapefuse/Coalesce.h"
#include "datalib/io/DvBinaryFile.h"
#include "datalib/tables/DvRowInfo.h"
#include "support/TestSupport.h"

namespace {

using namespace outlines;
using testing_support::program;
using testing_support::ProgramRun;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::slurp;

std::string square(const std::string& name, double x, double y) {
  return fmt::format("{0}\t{0}\t4\t\t{1} {2} {3} {2} {3} {4} {1} {4}\n", name, x, y, x + 1, y + 1);
}

TEST(Rings, OrderFormatAndCoincidence) {
  EXPECT_EQ(reorderVertices(std::vector<double>{1, 0, 0, 0, 0, 1, 0, 1, 1, 1}),
            (Ring{0, 1, 0, 1, 1, 1, 1, 0, 0, 0}));
  std::string s;
  for (double v : {-3.0, 2.25, 12.5, 1e-7}) sprintVertex(s, v);
  EXPECT_EQ(s, "-3 2.25 12.5 0. ");
  EXPECT_EQ(sprintPolygonObject("K", "Full", std::vector<double>{0, 1, 2, 3}),
            "K\tFull\t2\tconcave\t0 1 2 3\n");
  EXPECT_EQ(findCoincidentVertices(std::vector<double>{0, 0, 5, 5, 1, 1, 5, 5, 0, 0}),
            (std::pair<int, int>(0, 8)));
  EXPECT_EQ(findCoincidentVertices(std::vector<double>{0, 0, 5, 5, 1, 1, 5, 5}),
            (std::pair<int, int>(2, 6)));
  EXPECT_FALSE(findCoincidentVertices(std::vector<double>{0, 0, 1, 0, 1, 1}));
}

TEST(Rings, MergeOnlyOneSharedBoundary) {
  Coalescer c({});
  Ring a = preparedRing(std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1});
  Ring b = preparedRing(std::vector<double>{1, 0, 2, 0, 2, 1, 1, 1});
  EXPECT_EQ(c.coalesceObjects(a, b), (Ring{0, 1, 0, 0, 1, 0, 2, 0, 2, 1, 1, 1}));
  EXPECT_EQ(c.coalesceObjects(b, a), (Ring{0, 1, 0, 0, 1, 0, 2, 0, 2, 1, 1, 1}));
  Ring corner = preparedRing(std::vector<double>{1, 1, 2, 1, 2, 2, 1, 2});
  EXPECT_FALSE(c.coalesceObjects(a, corner));
  EXPECT_FALSE(c.coalesceObjects(a, a));  // the same ring twice: no end to the common run
  // A square in the mouth of a C shares two separate runs with it.
  Ring mouth =
      preparedRing(std::vector<double>{0, 0, 3, 0, 3, 1, 2, 1, 1, 1, 1, 2, 2, 2, 3, 2, 3, 3, 0, 3});
  Ring plug = preparedRing(std::vector<double>{2, 1, 3, 1, 3, 2, 2, 2});
  EXPECT_FALSE(c.coalesceObjects(mouth, plug));
  // A cell that fills a notch shares its whole ring in one run: the notch closes.
  Ring notched = preparedRing(std::vector<double>{0, 0, 3, 0, 3, 2, 2, 2, 2, 1, 1, 1, 1, 2, 0, 2});
  Ring cell = preparedRing(std::vector<double>{1, 1, 2, 1, 2, 2, 1, 2});
  EXPECT_EQ(c.coalesceObjects(notched, cell), (Ring{0, 2, 0, 0, 3, 0, 3, 2, 2, 2, 1, 2}));
  EXPECT_EQ(c.coalesceObjects(cell, notched), (Ring{0, 2, 0, 0, 3, 0, 3, 2, 2, 2, 1, 2}));
  Ring near = preparedRing(std::vector<double>{1.0005, 0, 2, 0, 2, 1, 1.0005, 1});
  EXPECT_FALSE(c.coalesceObjects(a, near));
  Coalescer loose({0, 0.001f, 0.0f});
  EXPECT_TRUE(loose.coalesceObjects(a, near));
}

ProgramRun shapefuse(const Scratch& s, const std::string& map, std::vector<std::string> args = {}) {
  std::vector<std::string> argv = {program("shapefuse"), "-i", s.write("in.gfx", map)};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv);
}

TEST(Shapefuse, MacroObjects) {
  Scratch s;
  std::string ab = square("A", 0, 0) + square("B", 1, 0);
  ProgramRun r = shapefuse(s, ab + "M\tPair\t0\t\tA B\n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, ab + "M\tPair\t6\tconcave\t0 1 0 0 1 0 2 0 2 1 1 1\n");

  // Only A and C share an edge; the nested macro object is named by its parts.
  std::string abc = square("A", 0, 0) + square("B", 5, 5) + square("C", 1, 0);
  r = shapefuse(s, abc + "N\tInner\t0\t\tB C\nM\tAll\t0\t\tA N\n", {"-o", s.file("out.gfx")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string out = slurp(s.file("out.gfx"));
  const std::string innerLine = "N\tInner\t0\t\tB C\n";
  std::size_t inner = out.find(innerLine);
  ASSERT_NE(inner, std::string::npos) << out;
  std::istringstream rest(out.substr(inner + innerLine.size()));
  std::string polygon, macro;
  std::getline(rest, polygon);
  std::getline(rest, macro);
  std::string name = polygon.substr(0, polygon.find('\t'));
  EXPECT_EQ(name.rfind("__A", 0), 0u);
  EXPECT_EQ(polygon, name + "\t" + name + "_C\t6\tconcave\t0 1 0 0 1 0 2 0 2 1 1 1");
  EXPECT_EQ(macro, "M\tAll\t0\t\t" + name + " B");
  // The same input gives the same names.
  EXPECT_EQ(shapefuse(s, abc + "N\tInner\t0\t\tB C\nM\tAll\t0\t\tA N\n").out, out);

  // Touching corners do not merge; an empty macro object keeps five fields.
  std::string corner = square("A", 0, 0) + square("D", 1, 1);
  r = shapefuse(s, corner + "M\tM\t0\t\tA  D\nE\tE\t0\t\t\n");
  EXPECT_EQ(r.out, corner + "M\tM\t0\t\tA D\nE\tE\t0\t\t\n");
}

TEST(Shapefuse, CoincidentVerticesAndVerboseOutput) {
  Scratch s;
  std::string map = "P\tP\t5\t\t0 0 1 0 1 1 0 0 5 5\nQ\tQ\t3\t\t0 0 1 0 0 0\n";
  ProgramRun r = shapefuse(s, map);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, map);
  EXPECT_EQ(r.err, "Object 'P' coincident vertices: 0.000000/0.000000 at 0 and 6\n");

  // B pinches at (2, 1); merged with A the pinch stays, the merge too. The indented copy of
  // the note goes to the standard output at every verbosity, where the map may be going.
  std::string ab =
      square("A", 0, 0) + "B\tB\t8\t\t1 0 2 0 2 1 3 1 3 2 2 2 2 1 1 1\n" + "M\tPair\t0\t\tA B\n";
  r = shapefuse(s, ab);
  EXPECT_EQ(r.status, 0);
  const std::string note = "CoincidentVertices: '__A";
  EXPECT_NE(r.err.find("\n" + note), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\n  " + note), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("M\tPair\t10\tconcave\t"), std::string::npos) << r.out;
  r = shapefuse(s, ab, {"-v"});
  base::setProgramVersion(base::VersionWords::Plain);
  EXPECT_EQ(r.err.rfind(std::string(getVersionString()) + "\n", 0), 0u) << r.err;
  EXPECT_EQ(r.out.rfind("_acceptableDeltaX/Y: 0.000000/0.000000\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("  CoincidentVertices: '__A"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("    All subobjects coalesce!\nM\tPair\t10\t"), std::string::npos);
}

TEST(Shapefuse, LastLineAndSecondSearchAsTheyStand) {
  Scratch s;
  // A last line without its line end is copied without one.
  std::string map = square("A", 0, 0) + "P\tP\t3\t\t0 0 1 0 0 1";
  ProgramRun r = shapefuse(s, map);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, map);
  // T touches the square at two single corners: after the first run of one vertex the second
  // search still runs, and at -v -v its match is shown before the refusal.
  std::string corners = fmt::format("{}T\tT\t5\t\t2 0 4 0 4 2 2 2 3 1\nM\tM\t0\t\tA T\n",
                                    "A\tA\t4\t\t0 0 2 0 2 2 0 2\n");
  r = shapefuse(s, corners, {"-v", "-v"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("    (4)2.000000/0.000000 matches (4)2.000000/0.000000\n"
                       "    (6)2.000000/2.000000 matches (0)2.000000/2.000000\n"
                       "    Multiple common boundaries!  Ignore match.\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("M\tM\t0\t\tA T\n"), std::string::npos);
}

TEST(Shapefuse, MergedLinesHaveACap) {
  Scratch s;
  std::string a = "A\tA\t304\t\t0 0 1 0 1 1 0 1";
  for (int k = 1; k <= 300; ++k) a += fmt::format(" -{}.123456 0.5", k);
  std::string map = a + "\n" + square("B", 1, 0) + "M\tM\t0\t\tA B\n";
  ProgramRun r = shapefuse(s, map, {"-v"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("' + 'B' is too big.  Not coalescing.\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nM\tM\t0\t\tA B\n"), std::string::npos);
}

TEST(Shapefuse, RefusedRuns) {
  Scratch s;
  std::string map = square("A", 0, 0);
  s.write("same.gfx", map);
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{}, "usage: [-v] [-v]"},
      {{"-i", s.file("same.gfx"), "-x", "wide"}, "usage: [-v] [-v]"},
      {{"-i", s.file("none.gfx")}, "cannot open input file: '" + s.file("none.gfx") + "'\n"},
      {{"-i", s.file("same.gfx"), "-o", s.file("same.gfx")}, "output file '"},
      {{"-i", s.file("same.gfx"), "-o", s.file("no/dir.gfx")}, "cannot open output file: '"},
      {{"-i", s.write("bad.gfx", "A\tA\t1\t\tz 0\n"), "-o", s.file("out.gfx")},
       s.file("bad.gfx") + ": line 1: item 1: 'z' fails to parse\n"},
      {{"-i", s.write("long.gfx", "A\tA\t1\t\t0 0" + std::string(1 << 20, ' ') + "\n"), "-o",
        s.file("out.gfx")},
       s.file("long.gfx") + ": line 1 Out of memory: the line is too long; a line may hold at most "
                            "1048576 bytes, its line feed included\n"},
      {{"-i", s.path(), "-o", s.file("out.gfx")},
       "cannot open input file: '" + s.path() + "'\ncannot open \"" + s.path() +
           "\": it is a directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {program("shapefuse")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ProgramRun r = runProgram(argv);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
  }
  EXPECT_EQ(slurp(s.file("same.gfx")), map);
  EXPECT_NE(::access(s.file("out.gfx").c_str(), F_OK), 0);
}

// A binary data file of the five outline columns is a table for the reader, but has no lines to
// rewrite: refused, and nothing written.
TEST(Shapefuse, RefusesABinaryDataFile) {
  Scratch s;
  auto read = testing_support::readOutlines(s.write("text.gfx", square("A", 0, 0)));
  ASSERT_TRUE(read.table) << read.error;
  auto fields = dvMake<DvTable>();
  for (unsigned c = 0; c < 5; ++c) fields->addColumn(read.table->_gfxTable->column(c));
  auto sink = dvMake<DvBinaryFileSink>(s.path());
  auto layout = dvMake<DvRowInfo>(fields.get());
  ASSERT_EQ(sink->init_specialized(s.file("map.bin"), layout.get()), 0);
  std::vector<void*> values(5);
  for (unsigned c = 0; c < 5; ++c) values[c] = fields->column(c)->storage()->datap(0);
  ASSERT_EQ(sink->accept(values.data()), 0);
  ASSERT_EQ(sink->flush(), 0);
  sink.reset();
  ProgramRun r =
      runProgram({program("shapefuse"), "-i", s.file("map.bin"), "-o", s.file("out.gfx")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, s.file("map.bin") + ": not a map outline text file\n");
  EXPECT_NE(::access(s.file("out.gfx").c_str(), F_OK), 0);
}

double area(std::span<const double> ring) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); i += 2) {
    std::size_t j = (i + 2) % ring.size();
    sum += ring[i] * ring[j + 1] - ring[j] * ring[i + 1];
  }
  return std::fabs(sum) / 2;
}

// Blocks of k x k adjoining squares, one macro object each, and one macro object of two blocks
// far apart: every block becomes one polygon with the block's area and no vertex inside it.
TEST(Shapefuse, GridsKeepAreaAndOuterBorderOnly) {
  Scratch s;
  const int k = 4, blocks = 3;
  std::string map, macros;
  for (int b = 0; b < blocks; ++b) {
    std::string parts;
    for (int i = 0; i < k * k; ++i) {
      std::string name = fmt::format("s{}_{}", b, i);
      map += square(name, b * 10 + i % k, i / k);
      parts += (i ? " " : "") + name;
    }
    macros += fmt::format("B{0}\tBlock {0}\t0\t\t{1}\n", b, parts);
  }
  macros += "Two\tTwo\t0\t\tB0 B2\n";
  ProgramRun r = shapefuse(s, map + macros, {"-o", s.file("out.gfx")});
  ASSERT_EQ(r.status, 0) << r.err;
  testing_support::ReadOutlines read = testing_support::readOutlines(s.file("out.gfx"));
  ASSERT_TRUE(read.table) << read.error;
  const OutlineColumns& table = *read.table;
  int polygons = 0;
  for (std::uint32_t row = 0; row < table.nRows(); ++row) {
    std::string keyword(table.keyword(row));
    if (keyword.rfind("s", 0) == 0) continue;
    if (keyword == "Two") {
      EXPECT_EQ(table.subObjectRows(row).size(), 2u);
      continue;
    }
    ++polygons;
    auto ring = table.rawVertices(row);
    EXPECT_DOUBLE_EQ(area(ring), k * k) << keyword;
    double x0 = std::floor(ring[0] / 10) * 10;
    for (std::size_t i = 0; i < ring.size(); i += 2) {
      bool onBorder = ring[i] == x0 || ring[i] == x0 + k || ring[i + 1] == 0 || ring[i + 1] == k;
      EXPECT_TRUE(onBorder) << keyword << " has an inner vertex " << ring[i] << " " << ring[i + 1];
    }
  }
  EXPECT_EQ(polygons, blocks + 2);  // three blocks, and the two new polygons of "Two"
}

}  // namespace

namespace {

TEST(Shapefuse, ExampleMapGivesItsCheckedInResult) {
  std::string dir = VELDRUN_EXAMPLES "/shapefuse/";
  ProgramRun r = runProgram({program("shapefuse"), "-i", dir + "regions.gfx"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, slurp(dir + "regions.fused.gfx"));
}

}  // namespace
