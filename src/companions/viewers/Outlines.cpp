/*
 * Turns a map's outline table into named outlines made of rings of x, y points, going from an
 * outline's row through its list of part rows to the points those rows hold.
 */
#include <fmt/format.h>

#include "companions/viewers/Scene.h"
#include "converters/shapefuse/DvGeoGfxTableReader.h"
#include "datalib/core/DvError.h"

namespace viewers {

// Appends to `in.outlines`; both failures return before the first append, so `in` is then
// unchanged.
base::Status readOutlines(const std::string& path, Inputs& in) {
  std::string messages;
  DvPtr<DvTable> table;
  {
    DvErrorHandlerScope collect([&](const char* text) { messages.append(text ? text : ""); });
    auto reader = dvMake<outlines::DvGeoGfxTableReader>();
    reader->input.setFile(path);
    table = reader->read(nullptr);
  }
  if (!table) return base::fail("The map outlines ", path, " cannot be read: ", messages);
  DvColumn* keyword = table->findColumn(DvName("geoGfxKeywordNames"));
  DvColumn* name = table->findColumn(DvName("geoGfxFullNames"));
  DvColumn* parts = table->findColumn(DvName("_geoGfxSubObjectRows"));
  DvColumn* points = table->findColumn(DvName("_geoGfxScaledVertexPairs"));
  if (!keyword || !name || !parts || !points)
    return base::fail("The map outlines ", path, " lack the columns of an outline table.");
  auto text = [](DvColumn* c, std::uint32_t r) {
    const char* t = c->type()->stringValue(c->storage()->datap(r), SV_PLAIN, nullptr);
    return std::string(t ? t : "");
  };
  for (std::uint32_t r = 0; r < table->nRows(); ++r) {
    Inputs::Outline o;
    o.keyword = text(keyword, r);
    o.name = text(name, r);
    if (o.keyword.starts_with('#')) continue;  // the reader's own rows
    // Each part is a row number in this same table, and its points are read from that row, not
    // from `r`.
    for (std::int32_t part : outlines::vectorAt<std::int32_t>(parts, r)) {
      if (part < 0 || static_cast<std::uint32_t>(part) >= table->nRows()) continue;
      auto xy = outlines::vectorAt<float>(points, static_cast<std::uint32_t>(part));
      std::vector<std::pair<double, double>> ring;
      // Coordinates lie flat as x, y, x, y: five floats give two points and the odd fifth is
      // dropped.
      for (std::size_t i = 0; i + 1 < xy.size(); i += 2) ring.emplace_back(xy[i], xy[i + 1]);
      if (!ring.empty()) o.rings.push_back(std::move(ring));
    }
    // An outline left without rings is still kept, with its keyword and name.
    in.outlines.push_back(std::move(o));
  }
  return {};
}

}  // namespace viewers
