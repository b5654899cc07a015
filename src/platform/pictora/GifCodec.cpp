// GIF through giflib, over memory. The frames of a file are the frames (z) of one palette image,
// each drawn over the one before it on the logical screen. Frames whose colour maps differ
// give an RGB image instead.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "fmt/format.h"
#include "platform/pictora/Formats.h"

namespace pictora {

namespace {

// Read position that readInput advances through giflib's UserData pointer; pos never passes
// bytes.size(), so the remaining count cannot wrap below zero.
struct Input {
  std::string_view bytes;
  std::size_t pos = 0;
};

// Copies at most what is left. At the end of the data it returns fewer bytes than asked, which
// giflib treats as a read failure, so a truncated file ends in an error.
int readInput(GifFileType* gif, GifByteType* out, int n) {
  auto* in = static_cast<Input*>(gif->UserData);
  std::size_t k = std::min<std::size_t>(std::size_t(n), in->bytes.size() - in->pos);
  std::memcpy(out, in->bytes.data() + in->pos, k);
  in->pos += k;
  return int(k);
}

struct Closer {
  void operator()(GifFileType* g) const {
    int error = 0;
    DGifCloseFile(g, &error);
  }
};

// GifErrorString returns null for a code it does not know, hence the fallback text.
base::Error gifError(int code) {
  const char* text = GifErrorString(code);
  return base::fail(fmt::format("GIF: {}", text ? text : "the file is corrupt"));
}

// The open GIF keeps a pointer to `input`, so a Loaded must stay at one address from load() until
// it is destroyed.
struct Loaded {
  std::unique_ptr<GifFileType, Closer> gif;
  Input input;
};

base::Status load(std::string_view bytes, Loaded& l) {
  l.input.bytes = bytes;
  int error = 0;
  l.gif.reset(DGifOpen(&l.input, readInput, &error));
  if (!l.gif) return gifError(error);
  GifFileType* g = l.gif.get();
  // The logical screen is checked as soon as the header is known, before DGifSlurp decodes all the
  // frames.
  if (auto s = checkSize({g->SWidth, g->SHeight, 1, 1}, DataType::UChar); !s) return s.error();
  if (DGifSlurp(g) != GIF_OK) return gifError(g->Error);
  if (g->ImageCount < 1) return base::fail("the GIF file holds no image");
  return {};
}

// Two absent maps count as equal, an absent and a present one do not. Colours are compared by
// content, since frames may carry separate copies of the same map.
bool sameMaps(const ColorMapObject* a, const ColorMapObject* b) {
  if (!a || !b) return a == b;
  return a->ColorCount == b->ColorCount &&
         std::memcmp(a->Colors, b->Colors, sizeof(GifColorType) * std::size_t(a->ColorCount)) == 0;
}

// A frame's own map takes precedence over the file's global one; the result is null when neither
// exists.
const ColorMapObject* mapOf(const GifFileType* g, int frame) {
  const ColorMapObject* local = g->SavedImages[frame].ImageDesc.ColorMap;
  return local ? local : g->SColorMap;
}

ImageInfo infoOf(const GifFileType* g) {
  ImageInfo info;
  bool shared = true;
  // Comparing each frame with frame 0 is enough because equality is transitive. A single frame is
  // always shared, giving one palette channel; a mismatch gives three RGB channels.
  for (int i = 1; i < g->ImageCount; ++i) shared = shared && sameMaps(mapOf(g, 0), mapOf(g, i));
  info.size = {g->SWidth, g->SHeight, g->ImageCount, shared ? 1 : 3};
  info.model = shared ? ColorModel::Palette : ColorModel::Rgb;
  info.type = DataType::UChar;
  info.compression = Compression::Lzw;
  info.page = {info.size.x, info.size.y, 1, info.size.c};
  if (shared && mapOf(g, 0)) {
    const ColorMapObject* m = mapOf(g, 0);
    // Multiplying by 257 spreads 0..255 over 0..65535 exactly: 255 becomes 65535 and 128 becomes
    // 32896, which encode's shift by 8 turns back into 128.
    for (int i = 0; i < m->ColorCount; ++i)
      info.colorMap.push_back({std::uint16_t(m->Colors[i].Red * 257),
                               std::uint16_t(m->Colors[i].Green * 257),
                               std::uint16_t(m->Colors[i].Blue * 257)});
  }
  return info;
}

base::Result<Contents> describe(std::string_view bytes) {
  Loaded l;
  if (auto s = load(bytes, l); !s) return s.error();
  ImageInfo info = infoOf(l.gif.get());
  // load() checked one frame of one channel; this covers all frames and, for differing maps, three
  // channels.
  if (auto s = checkSize(info.size, info.type); !s) return s.error();
  return Contents{{std::move(info)}, 0};
}

// The index is unused because describe reports a single sub-image, with the frames along z.
base::Result<Image> decode(std::string_view bytes, int) {
  Loaded l;
  if (auto s = load(bytes, l); !s) return s.error();
  const GifFileType* g = l.gif.get();
  auto image = Image::create(infoOf(g));
  if (!image) return image;
  int w = g->SWidth, h = g->SHeight, c = image->info.size.c;
  std::size_t frame = std::size_t(w) * std::size_t(h) * std::size_t(c);
  std::uint8_t* out = image->bytes().data();
  for (int f = 0; f < g->ImageCount; ++f) {
    std::uint8_t* canvas = out + frame * std::size_t(f);
    // Later frames start as a copy of the finished previous frame, so frames must be built in
    // order. The first starts as the background index, or in RGB as the zeros that Image::create
    // left.
    if (f > 0)
      std::memcpy(canvas, canvas - frame, frame);
    else if (c == 1)
      std::memset(canvas, g->SBackGroundColor, frame);
    const SavedImage& s = g->SavedImages[f];
    const ColorMapObject* map = mapOf(g, f);
    for (int y = 0; y < s.ImageDesc.Height; ++y)
      for (int x = 0; x < s.ImageDesc.Width; ++x) {
        int X = s.ImageDesc.Left + x, Y = s.ImageDesc.Top + y;
        // A frame may reach past the screen; those pixels are dropped. With Left 3 and Width 4 on
        // a screen 5 wide, only x = 0 and 1 are drawn.
        if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
        GifByteType v =
            s.RasterBits[std::size_t(y) * std::size_t(s.ImageDesc.Width) + std::size_t(x)];
        std::uint8_t* p =
            canvas + (std::size_t(Y) * std::size_t(w) + std::size_t(X)) * std::size_t(c);
        // A palette image stores the index itself. In RGB, an index outside the map leaves the
        // pixel already on the canvas.
        if (c == 1) {
          *p = v;
        } else if (map && v < map->ColorCount) {
          p[0] = map->Colors[v].Red, p[1] = map->Colors[v].Green, p[2] = map->Colors[v].Blue;
        }
      }
  }
  return image;
}

void fit(ImageInfo& info, bool requested, bool& refused) {
  if (info.model != ColorModel::Palette) {
    // Only a model the caller asked for counts as refused; one inherited from the source is
    // changed to a palette silently.
    refused = requested;
    info.model = ColorModel::Palette;
  }
  info.size.c = 1;
  info.type = DataType::UChar;
  info.order = Order::Interleaved;
  info.orientation = Orientation::TopLeft;
  info.compression = Compression::Lzw;
  info.page = {info.size.x, info.size.y, 1, 1};
  if (info.paletteSize <= 0 || info.paletteSize > 256) info.paletteSize = 256;
}

int writeOutput(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)
      ->append(reinterpret_cast<const char*>(data), std::size_t(n));
  return n;
}

base::Result<std::string> encode(std::span<const Image> images, int) {
  const Image& image = images[0];
  if (images.size() > 1) return base::fail("the GIF format holds one image per file");
  const ImageInfo& i = image.info;
  if (i.size.x > 65535 || i.size.y > 65535)
    return base::fail("the GIF format holds at most 65535 x 65535");
  // The table size is rounded up to a power of two, at least 2, with `bits` as its exponent: 5
  // colours give 8 entries and 3 bits. The entries beyond the image's own stay black.
  int colours = 2, bits = 1;
  while (colours < int(i.colorMap.size())) colours *= 2, ++bits;
  if (colours > 256) return base::fail("a GIF colour map holds at most 256 colours");
  std::vector<GifColorType> entries(std::size_t(colours), GifColorType{0, 0, 0});
  for (std::size_t k = 0; k < i.colorMap.size(); ++k)
    entries[k] = {GifByteType(i.colorMap[k][0] >> 8), GifByteType(i.colorMap[k][1] >> 8),
                  GifByteType(i.colorMap[k][2] >> 8)};
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, writeOutput, &error);
  if (!gif) return gifError(error);
  ColorMapObject* map = GifMakeMapObject(colours, entries.data());
  // From here `ok` carries the first failure: later steps are skipped, but control still reaches
  // the cleanup below.
  bool ok = map && EGifPutScreenDesc(gif, i.size.x, i.size.y, bits, 0, map) == GIF_OK;
  std::size_t frame = std::size_t(i.size.x) * std::size_t(i.size.y);
  std::vector<GifPixelType> row(std::size_t(i.size.x));
  for (int z = 0; ok && z < i.size.z; ++z) {
    ok = EGifPutImageDesc(gif, 0, 0, i.size.x, i.size.y, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < i.size.y; ++y) {
      const std::uint8_t* src =
          image.bytes().data() + frame * std::size_t(z) + std::size_t(y) * std::size_t(i.size.x);
      // EGifPutLine takes a non-const buffer, so each row is copied out of the const image first.
      std::copy(src, src + i.size.x, row.begin());
      ok = EGifPutLine(gif, row.data(), i.size.x) == GIF_OK;
    }
  }
  // The code is read now because closing frees `gif`.
  int code = gif->Error;
  GifFreeMapObject(map);
  // The close runs even after a failure, to release the encoder. Its own error is reported only
  // when nothing failed earlier.
  if (EGifCloseFile(gif, &error) != GIF_OK && ok) ok = false, code = error;
  if (!ok) return gifError(code);
  return out;
}

}  // namespace

// The null append marks a format of one sub-image per file.
const Codec kGifCodec = {describe, decode, fit, encode, nullptr};

}  // namespace pictora
