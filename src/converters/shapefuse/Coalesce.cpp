// Rings of outline objects: rotation, coincident vertices, common boundaries, merging, and the
// rewriting of a macro object's line.

#include "converters/shapefuse/Coalesce.h"

#include <fmt/format.h>
#include <fmt/printf.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace outlines {
namespace {

// The part lists hold signed rows while the table's accessors take unsigned ones; the rows passed
// here come out of subObjectRows.
std::string_view keywordOf(const OutlineColumns& t, std::int32_t row) {
  return t.keyword(static_cast<std::uint32_t>(row));
}

std::string_view textOf(DvColumn* column, DvDataType* type, std::uint32_t row) {
  return type->stringValue(column->storage()->datap(row), SV_PLAIN, nullptr);
}

}  // namespace

// The column pointers are plain pointers into the table, so the reference kept in _gfxTable is
// what keeps them usable. The accessors use them unchecked, which is why a result exists only when
// all four lookups succeed.
std::optional<OutlineColumns> OutlineColumns::of(DvPtr<DvTable> table) {
  OutlineColumns c;
  c._gfxKeywordColumn = table->findColumn("geoGfxKeywordNames");
  c._gfxFullNameColumn = table->findColumn("geoGfxFullNames");
  c._gfxRawVerticesColumn = table->findColumn("_geoGfxRawVertexPairs");
  c._gfxSubObjectsRowsColumn = table->findColumn("_geoGfxSubObjectRows");
  if (!c._gfxKeywordColumn || !c._gfxFullNameColumn || !c._gfxRawVerticesColumn ||
      !c._gfxSubObjectsRowsColumn)
    return std::nullopt;
  c._gfxKeywordColumnType = c._gfxKeywordColumn->type();
  c._gfxFullNameColumnType = c._gfxFullNameColumn->type();
  c._vvtI = dvMake<DvVariableVectorType>(dvMake<DvIntType>().get());
  c._vvtD = dvMake<DvVariableVectorType>(dvMake<DvDoubleType>().get());
  // Moved last, because the lookups above still go through the parameter.
  c._gfxTable = std::move(table);
  return c;
}

std::string_view OutlineColumns::keyword(std::uint32_t row) const {
  return textOf(_gfxKeywordColumn, _gfxKeywordColumnType, row);
}

std::string_view OutlineColumns::fullName(std::uint32_t row) const {
  return textOf(_gfxFullNameColumn, _gfxFullNameColumnType, row);
}

// The count is in doubles, twice the number of vertices. The span views the column's own storage,
// so it must not outlive the table. A macro object's row gives an empty span, since the reader
// stores coordinates for polygon rows only.
std::span<const double> OutlineColumns::rawVertices(std::uint32_t row) const {
  void* v = _gfxRawVerticesColumn->storage()->datap(row);
  return {static_cast<const double*>(_vvtD->data(v)), _vvtD->nElements(v)};
}

// The reader has already flattened nested macro objects, so these are rows of polygons; a
// polygon's row lists just itself.
std::span<const std::int32_t> OutlineColumns::subObjectRows(std::uint32_t row) const {
  void* v = _gfxSubObjectsRowsColumn->storage()->datap(row);
  return {static_cast<const std::int32_t*>(_vvtI->data(v)), _vvtI->nElements(v)};
}

// Both comparisons are strict, so the first of identical vertices wins. The ring 1 0 0 0 0 1 1 1
// has two leftmost vertices, (0,0) and (0,1); the upper one wins and the result is 0 1 1 1 1 0 0
// 0. The walking direction is kept, which the merging depends on. An empty ring comes back empty,
// as the remainder by n is then not reached.
Ring reorderVertices(std::span<const double> ring) {
  std::size_t n = ring.size() / 2, best = 0;
  for (std::size_t i = 1; i < n; ++i) {
    double x = ring[2 * i], y = ring[2 * i + 1];
    if (x < ring[2 * best] || (x == ring[2 * best] && y > ring[2 * best + 1])) best = i;
  }
  Ring out;
  out.reserve(2 * n);
  for (std::size_t k = 0; k < n; ++k) {
    std::size_t i = (best + k) % n;
    out.push_back(ring[2 * i]);
    out.push_back(ring[2 * i + 1]);
  }
  return out;
}

// The closing vertex has to go before the rotation, which would move it inside the ring, where it
// would look like a real coincidence. The bound of four coordinates keeps a ring of one vertex
// from being compared with itself and emptied.
Ring preparedRing(std::span<const double> ring) {
  std::size_t n = ring.size();
  if (n >= 4 && ring[0] == ring[n - 2] && ring[1] == ring[n - 1]) ring = ring.first(n - 2);
  return reorderVertices(ring);
}

// The results are positions in the coordinate array, twice the vertex numbers. For 5 5 1 1 5 5 1 1
// the sort puts the pair at 2 and 6 first, but the pair at 0 and 4 replaces it because it starts
// earlier.
std::optional<std::pair<int, int>> findCoincidentVertices(std::span<const double> ring) {
  // Sorted by vertex and then by position, equal vertices stand together in order; the pair a
  // pairwise scan finds first is the group with the smallest first position, and its second.
  std::vector<std::uint32_t> order;
  // A vertex with a NaN is left out: it equals nothing, and it would break the strict ordering
  // that std::sort requires.
  for (std::uint32_t i = 0; i < ring.size() / 2; ++i)
    if (!std::isnan(ring[2 * i]) && !std::isnan(ring[2 * i + 1])) order.push_back(i);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (ring[2 * a] != ring[2 * b]) return ring[2 * a] < ring[2 * b];
    if (ring[2 * a + 1] != ring[2 * b + 1]) return ring[2 * a + 1] < ring[2 * b + 1];
    return a < b;
  });
  std::optional<std::pair<int, int>> found;
  for (std::size_t k = 0; k + 1 < order.size(); ++k) {
    std::uint32_t a = order[k], b = order[k + 1];
    bool same = ring[2 * a] == ring[2 * b] && ring[2 * a + 1] == ring[2 * b + 1];
    bool groupStart = k == 0 || ring[2 * order[k - 1]] != ring[2 * a] ||
                      ring[2 * order[k - 1] + 1] != ring[2 * a + 1];
    if (same && groupStart && (!found || static_cast<int>(2 * a) < found->first))
      found = std::pair<int, int>(static_cast<int>(2 * a), static_cast<int>(2 * b));
  }
  return found;
}

void sprintVertex(std::string& out, double value) {
  if (value == std::rint(value)) {
    out += fmt::sprintf("%.0f ", value);
    return;
  }
  // 12.5 is printed as 12.500000 and cut back to 12.5. The point stops the loop, so zeros before
  // it stay, as in 100.5.
  std::string text = fmt::sprintf("%.6f", value);
  while (!text.empty() && text.back() == '0') text.pop_back();
  out += text;
  out += ' ';
}

std::string sprintPolygonObject(std::string_view keyword, std::string_view fullname,
                                std::span<const double> ring) {
  std::string line = fmt::format("{}\t{}\t{}\tconcave\t", keyword, fullname, ring.size() / 2);
  for (double v : ring) sprintVertex(line, v);
  // sprintVertex leaves a blank after the last coordinate; it is turned into the line end.
  line.back() = '\n';
  return line;
}

// The difference is taken in double and then narrowed, so that it is compared at the margin's own
// precision. A margin of 0.7 is stored as about 0.69999999, and a difference of 0.7 would exceed
// it without the cast. The margins are inclusive, and a NaN matches nothing.
bool Coalescer::matches(double x1, double y1, double x2, double y2) const {
  return static_cast<float>(std::fabs(x1 - x2)) <= s_.deltaX &&
         static_cast<float>(std::fabs(y1 - y2)) <= s_.deltaY;
}

// The walk goes forwards in base and backwards in test, as neighbours with the same orientation
// pass their common edge in opposite directions. Both positions must be even and inside their
// rings, and both wrap around. The bound ends the walk when every vertex of the shorter ring
// matches.
std::size_t Coalescer::nCommonPoints(std::size_t a, std::span<const double> base, std::size_t b,
                                     std::span<const double> test) const {
  std::size_t nb = base.size(), nt = test.size();
  std::size_t bound = std::min(nb, nt) / 2, count = 0;
  while (count < bound && matches(base[a], base[a + 1], test[b], test[b + 1])) {
    if (s_.verbose >= 2) {
      fmt::fprintf(s_.verboseOut, "    (%d)%f/%f matches (%d)%f/%f", static_cast<int>(a), base[a],
                   base[a + 1], static_cast<int>(b), test[b], test[b + 1]);
      bool exact = base[a] == test[b] && base[a + 1] == test[b + 1];
      std::fputs(exact ? "\n" : " ***\n", s_.verboseOut);
    }
    ++count;
    a = (a + 2) % nb;
    // Adding nt before subtracting keeps the unsigned position from going below zero: with nt 8,
    // position 0 steps to 6.
    b = (b + nt - 2) % nt;
  }
  return count;
}

// Only the first test vertex that matches the first matching base vertex is tried; no longer run
// is looked for. A start at or past the end of base gives an empty result.
std::optional<Coalescer::Run> Coalescer::seekCommonBoundary(std::span<const double> base,
                                                            std::size_t from,
                                                            std::span<const double> test) const {
  for (std::size_t a = from; a + 1 < base.size(); a += 2)
    for (std::size_t b = 0; b + 1 < test.size(); b += 2)
      if (matches(base[a], base[a + 1], test[b], test[b + 1]))
        return Run{a, b, nCommonPoints(a, base, b, test)};
  return std::nullopt;
}

// Two unit squares show the steps. Base 0 1 1 1 1 0 0 0 and test 1 1 2 1 2 0 1 0 first match at
// base 2 and test 0, with a run of two. The result takes (0,1) (1,1) from base, (2,1) (2,0) from
// test and (1,0) (0,0) from base again. Both rings must come from preparedRing, because the choice
// of base reads only their first vertices.
std::optional<Ring> Coalescer::coalesceObjects(std::span<const double> a,
                                               std::span<const double> b) const {
  if (a.size() < 2 || b.size() < 2) return std::nullopt;
  std::span<const double> base = a, test = b;
  // Base becomes the ring whose first vertex is further left, or higher at equal x. With exact
  // matching, its first vertex can then be shared only if both rings start at the same point.
  if (b[0] < a[0] || (b[0] == a[0] && a[1] < b[1])) {
    std::swap(base, test);
    if (s_.verbose >= 2) fmt::fprintf(s_.verboseOut, "    swap 'base' and 'test'\n");
  }
  if (s_.verbose >= 2)
    fmt::fprintf(s_.verboseOut, "    base has %d vertices, test has %d\n",
                 static_cast<int>(base.size()), static_cast<int>(test.size()));
  std::optional<Run> run = seekCommonBoundary(base, 0, test);
  if (!run) return std::nullopt;
  std::size_t ia = run->basePos, ib = run->testPos, c = run->length;
  // A run that covers both rings whole (the same vertices, walked the other way) would leave a
  // ring of two vertices: such rings lie on each other and are not merged. A run that covers
  // only the shorter ring (a cell that fills a notch) merges like any other.
  if (2 * c == base.size() && 2 * c == test.size()) return std::nullopt;
  // The second search runs even after a run of one vertex, so that its matches are shown.
  const bool another = seekCommonBoundary(base, ia + 2 * c, test).has_value();
  if (c == 1 || another) {
    if (s_.verbose >= 1)
      fmt::fprintf(s_.verboseOut, "    Multiple common boundaries!  Ignore match.\n");
    return std::nullopt;
  }
  std::size_t nt = test.size();
  Ring out;
  // Both rings lose the run and its two ends are put back once: 8 + 8 - 4 * 2 + 4 = 12 coordinates
  // for the two squares.
  out.reserve(base.size() + nt - 4 * c + 4);
  if (s_.verbose >= 2)
    fmt::fprintf(s_.verboseOut, "      nNewVertices:%d\n",
                 static_cast<int>(base.size() + nt - 4 * c + 4));
  std::size_t copied = 0;
  auto copy = [&](std::span<const double> from, std::size_t pos, const char* tag) {
    out.push_back(from[pos]);
    out.push_back(from[pos + 1]);
    if (s_.verbose >= 2) {
      if (copied % 2 == 0) std::fputs("      ", s_.verboseOut);
      fmt::fprintf(s_.verboseOut, "  (%s:%d) %f %f", tag, static_cast<int>(pos), from[pos],
                   from[pos + 1]);
      if (copied % 2 == 1) std::fputs("\n", s_.verboseOut);
    }
    ++copied;
  };
  // Base is copied up to and including the first vertex of the run. Where the margins let the
  // rings differ, base's version of the run's ends is the one kept.
  for (std::size_t p = 0; p <= ia; p += 2) copy(base, p, "b");
  // The run went backwards from ib, so test's remaining vertices begin just after ib and go
  // forwards. There are none when the run covers the whole of test.
  for (std::size_t k = 0, p = (ib + 2) % nt; k < nt / 2 - c; ++k, p = (p + 2) % nt)
    copy(test, p, "t");
  // Base resumes at the last vertex of the run, dropping those between. The run cannot wrap past
  // the end of base: base[0] would then match too, and the search would have started the run
  // there.
  for (std::size_t p = ia + 2 * c - 2; p + 1 < base.size(); p += 2) copy(base, p, "b2");
  if (s_.verbose >= 2 && copied % 2 == 1) std::fputs("\n", s_.verboseOut);
  return out;
}

// Takes the parts in order and lets each one absorb later parts until a full pass merges nothing.
// What remains decides the output: one polygon under the macro object's own names, or a macro line
// that names single parts and merged groups.
std::string Coalescer::coalesceMacroObject(const OutlineColumns& table, std::uint32_t row) {
  const std::string_view keyword = table.keyword(row), fullName = table.fullName(row);
  std::span<const std::int32_t> listed = table.subObjectRows(row);
  // A copy, because merged parts are erased from the list while the loops run.
  std::vector<std::int32_t> parts(listed.begin(), listed.end());
  if (s_.verbose >= 2) {
    fmt::fprintf(s_.verboseOut, "Object '%s' has %d subobjects:\n", std::string(keyword),
                 static_cast<int>(parts.size()));
    for (std::size_t k = 0; k < parts.size(); ++k) {
      fmt::fprintf(s_.verboseOut, " %s", std::string(keywordOf(table, parts[k])));
      if (k % 10 == 9) std::fputs("\n", s_.verboseOut);
    }
    if (parts.size() % 10 != 0) std::fputs("\n", s_.verboseOut);
  }
  std::string line = fmt::format("{}\t{}\t0\t\t", keyword, fullName);
  std::string extra;
  // Only notes an overlong line; the text is returned uncut.
  auto checked = [&](std::string polygon) {
    if (polygon.size() > kLineBuffer - 1)
      fmt::fprintf(s_.errorOut, "outBuf is %d bytes!\n", static_cast<int>(polygon.size()));
    return polygon;
  };
  for (std::size_t v = 0; v < parts.size(); ++v) {
    Ring base = preparedRing(table.rawVertices(static_cast<std::uint32_t>(parts[v])));
    // One number is drawn per remaining part, merged or not, so names depend on the order in which
    // macro objects are processed. For a part A, the first number, 48271, gives __Abc8f.
    std::string name = fmt::format("__{}{:x}", keywordOf(table, parts[v]), names_());
    std::string fullname = name;
    int merges = 0;
    // A part refused once may touch the ring after it has grown, so the pass is repeated after any
    // merge.
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t j = v + 1; j < parts.size();) {
        std::string testName(keywordOf(table, parts[j]));
        if (s_.verbose >= 1)
          fmt::fprintf(s_.verboseOut, "  Try coalescing '%s' and '%s'\n", name, testName);
        Ring test = preparedRing(table.rawVertices(static_cast<std::uint32_t>(parts[j])));
        std::optional<Ring> joined = coalesceObjects(base, test);
        if (joined) {
          // Coincident vertices are reported but do not stop the merge.
          if (auto same = findCoincidentVertices(*joined)) {
            auto [p, q] = *same;
            const char* format =
                "CoincidentVertices: '%s' + '%s' at indices %d and %d match: %f/%f\n";
            // Both copies are written at every verbosity; the indented one goes to the
            // standard output, where the converted file may be going too.
            fmt::fprintf(s_.errorOut, format, fullname, testName, p, q, (*joined)[p],
                         (*joined)[p + 1]);
            std::fputs("  ", s_.verboseOut);
            fmt::fprintf(s_.verboseOut, format, fullname, testName, p, q, (*joined)[p],
                         (*joined)[p + 1]);
          }
          // From 3997 bytes on, the joined line counts as too big. It is measured with the full
          // name as it stands before the test part's name is appended.
          if (sprintPolygonObject(name, fullname, *joined).size() + 100 > kLineBuffer) {
            if (s_.verbose >= 1)
              fmt::fprintf(s_.verboseOut, "  '%s' + '%s' is too big.  Not coalescing.\n", fullname,
                           testName);
            // Resetting sends the pair down the same path as a failed merge, leaving base as it
            // was.
            joined.reset();
          }
        }
        if (!joined) {
          ++j;
          continue;
        }
        base = std::move(*joined);
        ++merges;
        merged = true;
        fullname += "_" + testName;
        if (s_.verbose >= 2) fmt::fprintf(s_.verboseOut, "    newBaseFullname:'%s'\n", fullname);
        // The next part moves into position j, so j is not advanced after a merge.
        parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(j));
      }
    }
    // One part left means that v is 0 and that extra is still empty, so this polygon alone
    // replaces the line. A macro object listing a single part ends here too.
    if (parts.size() == 1) {
      if (s_.verbose >= 1) fmt::fprintf(s_.verboseOut, "    All subobjects coalesce!\n");
      return checked(sprintPolygonObject(keyword, fullName, base));
    }
    if (merges > 0) {
      if (s_.verbose >= 1) fmt::fprintf(s_.verboseOut, "    Only some subobjects coalesce!\n");
      extra += checked(sprintPolygonObject(name, fullname, base));
      line += name + " ";
    } else {
      line += std::string(keywordOf(table, parts[v])) + " ";
    }
  }
  // The blank after the last part becomes the line end; a macro object without parts keeps
  // its empty fifth field, so that the line still has five.
  if (parts.empty())
    line += '\n';
  else
    line.back() = '\n';
  // The merged polygons come first, because the reader refuses a macro object whose subobjects are
  // defined on later lines.
  return extra + line;
}

}  // namespace outlines
