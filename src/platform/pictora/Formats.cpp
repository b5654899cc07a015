// The format database and the format-independent half of reading and writing files.

#include "platform/pictora/Formats.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "base/Files.h"
#include "fmt/format.h"

namespace pictora {

namespace {

// Built on first use and not changed afterwards, so the pointers handed out by the lookups stay
// valid and can be compared to tell formats apart, as fromBytes does.
const std::vector<Format>& database() {
  static const std::vector<Format> formats = {
      {"ORV", "ORV image", ".orv", 2, &kOrvCodec},
      {"JFIF", "JPEG (JFIF)", ".jpg", 2, &kJpegCodec},
      {"TIFF", "TIFF", ".tif", 2, &kTiffCodec},
      {"GIF", "GIF", ".gif", 2, &kGifCodec},
      {"PNG", "PNG", ".png", 2, &kPngCodec},
      {"PPM", "Portable pixmap", ".ppm", 2, &kPpmCodec},
  };
  return formats;
}

bool equalNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal takes its length from `a` alone. The casts
  // matter because tolower is undefined for negative characters.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool startsWith(std::string_view s, std::string_view prefix) {
  // A string shorter than the prefix yields a shorter substr and compares unequal, so short input
  // needs no separate check.
  return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

const Format* formatAt(std::size_t index) {
  return index < database().size() ? &database()[index] : nullptr;
}

const Format* findByFormatName(std::string_view name) {
  for (const Format& f : database())
    if (equalNoCase(f.name, name)) return &f;
  return nullptr;
}

// Looks from the last dot on, so a dot in a directory name gives a suffix containing a slash,
// which matches nothing and returns null. The table's own suffixes are tried before the other
// spellings.
const Format* findBySuffix(std::string_view path) {
  auto dot = path.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string_view suffix = path.substr(dot);
  for (const Format& f : database())
    if (equalNoCase(f.suffix, suffix)) return &f;
  // The other spellings in common use.
  static const std::pair<std::string_view, std::string_view> extra[] = {
      {".jpeg", "JFIF"}, {".jfif", "JFIF"}, {".tiff", "TIFF"},
      {".pgm", "PPM"},   {".pbm", "PPM"},   {".pnm", "PPM"}};
  for (const auto& [s, name] : extra)
    if (equalNoCase(s, suffix)) return findByFormatName(name);
  return nullptr;
}

const Format* detectFormat(std::string_view b) {
  if (startsWith(b, "ORV\x1a")) return findByFormatName("ORV");
  // The big-endian mark contains a zero byte, so its length is given explicitly; built from a
  // plain literal, the view would end after "MM".
  if (startsWith(b, "II*") || startsWith(b, std::string_view("MM\0*", 4)))
    return findByFormatName("TIFF");
  if (startsWith(b, "\x89PNG\r\n\x1a\n")) return findByFormatName("PNG");
  if (startsWith(b, "\xff\xd8\xff")) return findByFormatName("JFIF");
  if (startsWith(b, "GIF87a") || startsWith(b, "GIF89a")) return findByFormatName("GIF");
  // Accepts P4 to P6; the plain text variants P1 to P3 are not recognised.
  if (b.size() >= 2 && b[0] == 'P' && b[1] >= '4' && b[1] <= '6') return findByFormatName("PPM");
  return nullptr;
}

// Lays the request over the source's description, where None leaves the source's setting, and then
// lets the codec adjust the outcome to what it can store. The codec's `fit` has the last word, so
// the result may differ from the request.
ImageInfo grant(const Format& format, const ImageInfo& source, const FileConfig& request,
                bool& modelRefused) {
  ImageInfo want = source;
  if (request.type != DataType::None) want.type = request.type;
  if (request.order != Order::None) want.order = request.order;
  if (request.orientation != Orientation::None) want.orientation = request.orientation;
  if (request.compression != Compression::None) want.compression = request.compression;
  if (request.model != ColorModel::None && request.model != source.model) {
    want.model = request.model;
    // A new model brings its own channel count; multispectral has no fixed one and keeps the
    // source's.
    if (request.model != ColorModel::Multispectral) want.size.c = colorModelChannels(request.model);
    if (request.model != ColorModel::Palette) want.colorMap.clear();
  }
  want.page = request.page;
  modelRefused = false;
  // The flag tells the codec whether a model was asked for explicitly, which also holds when the
  // request names the model the source already has.
  format.codec->fit(want, request.model != ColorModel::None, modelRefused);
  return want;
}

// Brings the pixels to the model and type of `target`, then adopts the rest of its description.
// The size stays that of the pixels, and so does the colour map, since the indices refer to the
// map made with them.
base::Result<Image> conform(Image image, const ImageInfo& target, int ditherMode) {
  Image out;
  if (image.info.model != target.model) {
    // convertModel reads the wanted number of colours from the source image, so it must be set
    // before the call.
    image.info.paletteSize = target.paletteSize;
    auto converted = convertModel(image, target.model, ditherMode);
    if (!converted) return converted;
    out = std::move(converted.value());
  } else {
    out = std::move(image);
  }
  if (out.info.type != target.type) out = convertType(out, target.type);
  // The map and size are saved first because the assignment of `target` overwrites the whole
  // description.
  std::vector<MapEntry> map = std::move(out.info.colorMap);
  Dims size = out.info.size;
  out.info = target;
  out.info.size = size;
  if (out.info.model == ColorModel::Palette)
    out.info.colorMap = std::move(map);
  else
    out.info.colorMap.clear();
  return out;
}

base::Result<std::string> encode(const Format& format, std::span<const Image> images, int current) {
  if (images.empty()) return base::fail("no image to write");
  for (const Image& image : images)
    if (auto s = checkSize(image.info.size, image.info.type); !s) return s.error();
  return format.codec->encode(images, current);
}

base::Result<std::string> appendTo(const Format& format, std::string_view existing,
                                   const Image& image) {
  // A codec without an append function marks a format of single images; holdsSeveral makes the
  // same test, so callers can ask beforehand.
  if (!format.codec->append)
    return base::fail(fmt::format("the {} format holds one image per file", format.name));
  return format.codec->append(existing, image);
}

bool holdsSeveral(const Format& format) { return format.codec->append != nullptr; }

// Takes the format from the leading bytes unless the caller names one. A named format is refused
// if the bytes are recognised as another, but accepted if they are not recognised at all, leaving
// the codec to judge.
base::Result<ImageFile> ImageFile::fromBytes(std::string bytes, const Format* format) {
  const Format* detected = detectFormat(bytes);
  if (!format) format = detected;
  if (!format) return base::fail("unknown image file format");
  if (detected && detected != format) return base::fail(fmt::format("not a {} file", format->name));
  ImageFile file;
  file.format_ = format;
  file.bytes_ = std::move(bytes);
  auto contents = format->codec->describe(file.bytes_);
  if (!contents) return contents.error();
  if (contents->infos.empty()) return base::fail("the file holds no image");
  file.infos_ = std::move(contents->infos);
  // A recorded current image outside the list is moved to the nearest valid one; the check for an
  // empty list has to come first, as clamp needs an upper bound of at least 0.
  file.current_ = std::clamp(contents->current, 0, file.count() - 1);
  return file;
}

base::Result<ImageFile> ImageFile::open(const std::string& path, const Format* format) {
  std::string name = path;
  int wanted = -1;
  struct stat st {};
  auto colon = path.rfind(':');
  // "scan.tif:2" selects sub-image 2, counted from 0, but a file that really has that name is
  // opened as it stands. At least one character must follow the colon, because all_of accepts an
  // empty range and stoi would throw on it.
  if (::stat(path.c_str(), &st) != 0 && colon != std::string::npos && colon + 1 < path.size() &&
      std::all_of(path.begin() + long(colon) + 1, path.end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    name = path.substr(0, colon);
    // No more than nine digits are read, so the number fits an int and stoi does not throw.
    wanted = std::stoi(path.substr(colon + 1, 9));
  }
  auto bytes = base::readFile(name);
  if (!bytes) return bytes.error();
  auto file = fromBytes(std::move(bytes.value()), format);
  if (!file) return file;
  if (wanted >= 0 && !file->setCurrent(wanted))
    return base::fail(fmt::format("there is no sub-image {}", wanted));
  return file;
}

// An index out of range leaves the current image unchanged and returns false.
bool ImageFile::setCurrent(int index) {
  if (index < 0 || index >= count()) return false;
  current_ = index;
  return true;
}

base::Result<Image> ImageFile::read(int index) const {
  // A negative index means the current image, the one setCurrent or the file itself chose.
  if (index < 0) index = current_;
  if (index >= count()) return base::fail(fmt::format("there is no sub-image {}", index));
  auto image = format_->codec->decode(bytes_, index);
  if (!image) return image;
  // What the description recorded holds over what the decoder derived.
  const ImageInfo& known = info(index);
  image->info.minValue = known.minValue;
  image->info.maxValue = known.maxValue;
  image->info.scaleMin = known.scaleMin;
  image->info.scaleMax = known.scaleMax;
  return image;
}

}  // namespace pictora
