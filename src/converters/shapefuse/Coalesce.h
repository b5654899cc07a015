#pragma once
// Merging the parts of macro objects of an outline table along their common boundaries.
//
// A ring is the coordinates x1 y1 x2 y2 ... of a polygon, closed implicitly; positions in
// messages are positions in that array (0, 2, 4, ...). Two rings merge when they share exactly
// one run of two or more vertices, walked in opposite directions; the inner vertices of the run
// go, its two ends stay. Rings that touch at one corner or share two runs do not merge, nor do
// two rings of the same vertices; a run may cover the whole of the shorter ring. Vertices match
// within the margins, compared in single precision.
//
// Costs: finding the common run compares every vertex of one ring with every vertex of the
// other, and a macro object of m parts tries each pair, so a macro object costs about m * m
// times the product of its ring sizes; a file of many macro objects of bounded size is linear.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "converters/shapefuse/DvGeoGfxTableReader.h"

namespace outlines {

/// The columns of an outline table that the merging reads, looked up once. Holds one reference
/// to the table and one to each of the two vector types through which it reads the vectors.
struct OutlineColumns {
  DvPtr<DvTable> _gfxTable;
  DvColumn* _gfxKeywordColumn = nullptr;
  DvDataType* _gfxKeywordColumnType = nullptr;
  DvColumn* _gfxFullNameColumn = nullptr;
  DvDataType* _gfxFullNameColumnType = nullptr;
  DvColumn* _gfxRawVerticesColumn = nullptr;
  DvColumn* _gfxSubObjectsRowsColumn = nullptr;
  DvPtr<DvVariableVectorType> _vvtI, _vvtD;

  /// The columns of a table read by DvGeoGfxTableReader; empty when one is missing.
  [[nodiscard]] static std::optional<OutlineColumns> of(DvPtr<DvTable> table);
  [[nodiscard]] std::uint32_t nRows() const { return _gfxTable->nRows(); }
  [[nodiscard]] std::string_view keyword(std::uint32_t row) const;
  [[nodiscard]] std::string_view fullName(std::uint32_t row) const;
  [[nodiscard]] std::span<const double> rawVertices(std::uint32_t row) const;
  [[nodiscard]] std::span<const std::int32_t> subObjectRows(std::uint32_t row) const;
};

using Ring = std::vector<double>;

/// The longest polygon line a merge may produce, and the longest line written without a note.
inline constexpr std::size_t kLineBuffer = 4096;

/// The ring rotated to start at its leftmost vertex (the upper of equals, the first of
/// identical ones).
[[nodiscard]] Ring reorderVertices(std::span<const double> ring);
/// The ring with a last vertex equal to the first dropped, then rotated.
[[nodiscard]] Ring preparedRing(std::span<const double> ring);
/// The first two positions that hold exactly the same vertex, in the order of a pairwise scan.
[[nodiscard]] std::optional<std::pair<int, int>> findCoincidentVertices(
    std::span<const double> ring);
/// "12 " or "12.5 ": no point for an integral value, trailing zeros of six decimals removed.
void sprintVertex(std::string& out, double value);
/// One polygon line "keyword\tfullname\tN\tconcave\tx y ...\n".
[[nodiscard]] std::string sprintPolygonObject(std::string_view keyword, std::string_view fullname,
                                              std::span<const double> ring);

class Coalescer {
 public:
  struct Settings {
    int verbose = 0;
    float deltaX = 0, deltaY = 0;
    std::FILE* verboseOut = stdout;  // the converted file may go there too
    std::FILE* errorOut = stderr;
  };
  explicit Coalescer(Settings settings) : s_(settings) {}

  /// Length of the run of matching vertices from base position `a` forwards and test position
  /// `b` backwards, at most the vertex count of the shorter ring.
  [[nodiscard]] std::size_t nCommonPoints(std::size_t a, std::span<const double> base,
                                          std::size_t b, std::span<const double> test) const;
  struct Run {
    std::size_t basePos, testPos, length;
  };
  /// The first matching pair from base position `from` on.
  [[nodiscard]] std::optional<Run> seekCommonBoundary(std::span<const double> base,
                                                      std::size_t from,
                                                      std::span<const double> test) const;
  /// The merged ring of two prepared rings, when they share one boundary.
  [[nodiscard]] std::optional<Ring> coalesceObjects(std::span<const double> a,
                                                    std::span<const double> b) const;
  /// The text that replaces the line of macro object `row`: the polygons of merged groups,
  /// then the macro object's own line (or a single polygon when every part merged).
  [[nodiscard]] std::string coalesceMacroObject(const OutlineColumns& table, std::uint32_t row);

 private:
  [[nodiscard]] bool matches(double x1, double y1, double x2, double y2) const;

  Settings s_;
  std::minstd_rand names_{1};  // fixed seed: the same input gives the same names
};

}  // namespace outlines
