// Stored layouts: orientation and dimension order.

#include "platform/pictora/Layout.h"

#include <cstring>

namespace pictora {

namespace {

/// Calls `f(storedIndex, memoryIndex)` for every sample of one frame, in stored order.
template <class F>
void walkFrame(const ImageInfo& info, F&& f) {
  // w and h are the displayed size, while s below is the size of the stored grid, in which r and
  // col count.
  int w = info.size.x, h = info.size.y, channels = info.size.c;
  Point s = storedSize(info.orientation, w, h);
  std::size_t at = 0;
  // Index in the interleaved, displayed layout of the sample at stored row r, column col, channel
  // c.
  auto memory = [&](int r, int col, int c) {
    Point d = storedToDisplay(info.orientation, w, h, r, col);
    return (std::size_t(d.y) * std::size_t(w) + std::size_t(d.x)) * std::size_t(channels) +
           std::size_t(c);
  };
  // The three cases differ only in loop nesting. For a 2 x 1 RGB image stored upper left, both
  // Sequential and Separate visit memory indices 0, 3, 1, 4, 2, 5; with more rows, Sequential
  // repeats that per row and Separate finishes a whole channel first.
  switch (info.order) {
    case Order::Sequential:
      for (int r = 0; r < s.y; ++r)
        for (int c = 0; c < channels; ++c)
          for (int col = 0; col < s.x; ++col) f(at++, memory(r, col, c));
      break;
    case Order::Separate:
      for (int c = 0; c < channels; ++c)
        for (int r = 0; r < s.y; ++r)
          for (int col = 0; col < s.x; ++col) f(at++, memory(r, col, c));
      break;
    default:
      for (int r = 0; r < s.y; ++r)
        for (int col = 0; col < s.x; ++col)
          for (int c = 0; c < channels; ++c) f(at++, memory(r, col, c));
  }
}

}  // namespace

bool storedAsDisplayed(const ImageInfo& info) {
  // With one channel all the orders give the same sequence, so only the orientation matters then.
  return (info.orientation == Orientation::TopLeft || info.orientation == Orientation::None) &&
         ((info.order != Order::Sequential && info.order != Order::Separate) || info.size.c == 1);
}

namespace {

// N is the sample size in bytes. Making it a template argument gives memcpy a constant length in
// the innermost loop.
template <std::size_t N>
void moveSamples(const ImageInfo& info, const std::uint8_t* from, std::uint8_t* to,
                 bool toStoredSide) {
  std::size_t frame = std::size_t(info.size.x) * info.size.y * info.size.c;
  for (int z = 0; z < info.size.z; ++z) {
    const std::uint8_t* src = from + std::size_t(z) * frame * N;
    std::uint8_t* dst = to + std::size_t(z) * frame * N;
    // One walk serves both directions; the flag only decides which index belongs to the source.
    walkFrame(info, [&](std::size_t stored, std::size_t memory) {
      if (toStoredSide)
        std::memcpy(dst + stored * N, src + memory * N, N);
      else
        std::memcpy(dst + memory * N, src + stored * N, N);
    });
  }
}

// Sizes other than 2, 4 and 8 are moved as single bytes, which covers bit samples too.
void move(const ImageInfo& info, const std::uint8_t* from, std::uint8_t* to, bool toStoredSide) {
  switch (sampleBytes(info.type)) {
    case 2:
      moveSamples<2>(info, from, to, toStoredSide);
      break;
    case 4:
      moveSamples<4>(info, from, to, toStoredSide);
      break;
    case 8:
      moveSamples<8>(info, from, to, toStoredSide);
      break;
    default:
      moveSamples<1>(info, from, to, toStoredSide);
  }
}

}  // namespace

std::vector<std::uint8_t> toStored(const Image& image) {
  auto in = image.bytes();
  // The layouts agree, so a plain copy replaces the walk over every sample.
  if (storedAsDisplayed(image.info)) return {in.begin(), in.end()};
  std::vector<std::uint8_t> out(in.size());
  move(image.info, in.data(), out.data(), true);
  return out;
}

void fromStored(Image& image, const std::uint8_t* stored) {
  // image.info must already name the stored layout and size, because it decides how many bytes are
  // read from stored.
  auto out = image.bytes();
  if (storedAsDisplayed(image.info)) {
    std::memcpy(out.data(), stored, out.size());
    return;
  }
  move(image.info, stored, out.data(), false);
}

// count should be a whole number of runs, since packedSize counts only complete ones.
std::vector<std::uint8_t> packBits(const std::uint8_t* samples, std::size_t count,
                                   std::size_t perRow) {
  std::vector<std::uint8_t> out(packedSize(count, perRow), 0);
  std::size_t rowBytes = (perRow + 7) / 8;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t row = i / perRow, col = i % perRow;
    // With perRow 10 a row takes 2 bytes. Sample 13 is row 1, column 3, so it sets 0x10 in byte 2.
    // Nonzero values other than 1 set the bit as well.
    if (samples[i]) out[row * rowBytes + col / 8] |= std::uint8_t(0x80u >> (col % 8));
  }
  return out;
}

void unpackBits(const std::uint8_t* packed, std::size_t count, std::size_t perRow,
                std::uint8_t* samples) {
  std::size_t rowBytes = (perRow + 7) / 8;
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t row = i / perRow, col = i % perRow;
    // The inverse of packBits: for column 3 the byte is shifted right by 4, which brings 0x10 down
    // to 1. The padding bits at the end of a row are never read.
    samples[i] = (packed[row * rowBytes + col / 8] >> (7 - col % 8)) & 1;
  }
}

}  // namespace pictora
