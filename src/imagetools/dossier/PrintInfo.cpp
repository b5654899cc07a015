// dossier's report of one file.

#include "imagetools/dossier/PrintInfo.h"

#include "fmt/printf.h"

namespace dossier {

using namespace pictora;

// Builds the whole report as one string and leaves the printing to the caller. The short form
// returns at once with one line from the current sub-image's info. The long form writes a header
// for the file, then one block per sub-image, fetched by index through info(k), so no other
// sub-image has to be made current.
std::string printInfo(ImageFile& file, const std::string& name, bool onlyCurrent, bool longForm) {
  const ImageInfo& now = file.info();
  std::string_view format = file.format().name;
  if (!longForm)
    return fmt::format("{}:\t{} format ({} {}x{})\n", name, format, colorModelName(now.model),
                       now.size.x, now.size.y);
  std::string out = fmt::format("Image file:\t\t{}\nFile format:\t\t{}\n", name, format);
  // Counted over the whole file, so a report limited to the current sub-image still gives its
  // number.
  bool several = file.count() > 1;
  if (several) out += fmt::format("Number of sub-images:\t{}\n", file.count());
  int current = file.current();
  // A half-open range: with current 2 of 5, onlyCurrent runs 2 to 3 and gives one block, otherwise
  // 0 to 5.
  int from = onlyCurrent ? current : 0, to = onlyCurrent ? current + 1 : file.count();
  for (int k = from; k < to; ++k) {
    const ImageInfo& i = file.info(k);
    if (several)
      out += fmt::format("\nSub-image:\t\t{}{}\n", k,
                         !onlyCurrent && k == current ? "\t\t(default)" : "");
    out += fmt::format("Dimensions (w,h,z,c):\t{}, {}, {}, {}\n", i.size.x, i.size.y, i.size.z,
                       i.size.c);
    out += fmt::format("Page Size (w,h,z,c):\t{}, {}, {}, {}\n", i.page.x, i.page.y, i.page.z,
                       i.page.c);
    out += fmt::format("Data type:\t\t{}\n", dataTypeName(i.type));
    out += fmt::format("Dimension order:\t{}\n", orderName(i.order));
    out += fmt::format("Color model:\t\t{}\n", colorModelName(i.model));
    if (i.model == ColorModel::Palette)
      out += fmt::format("Color map entries:\t{}\n", i.colorMap.size());
    out += fmt::format("Coordinate space:\t{}\n", orientationName(i.orientation));
    // The %g form keeps six significant digits and drops trailing zeros: 255 prints as 255,
    // 1234567 as 1.23457e+06.
    out += fmt::sprintf("Statistical Min/Max:\t%g - %g\n", i.minValue, i.maxValue);
    out += fmt::sprintf("Display Min/Max:\t%g - %g\n", i.scaleMin, i.scaleMax);
    if (i.compression != Compression::Uncompressed)
      out += fmt::format("Data Compression:\t{}\n", compressionName(i.compression));
    if (!i.description.empty()) out += fmt::format("Image description:\t{}\n", i.description);
  }
  return out;
}

}  // namespace dossier
