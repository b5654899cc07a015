// Writes a binary PPM of the given size to the standard output: smooth colour gradients with a
// little deterministic noise, so that compressors meet the kind of data a photograph holds.
//
//   make_picture WIDTH HEIGHT > picture.ppm

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: make_picture WIDTH HEIGHT\n", stderr);
    return 1;
  }
  long w = std::atol(argv[1]), h = std::atol(argv[2]);
  if (w <= 0 || h <= 0) return 1;
  std::string header = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::fwrite(header.data(), 1, header.size(), stdout);
  std::vector<unsigned char> row(std::size_t(w) * 3);
  unsigned seed = 12345;
  for (long y = 0; y < h; ++y) {
    for (long x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      int noise = int((seed >> 16) & 7);
      row[std::size_t(x) * 3] = static_cast<unsigned char>((x * 255 / w + noise) & 0xff);
      row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>((y * 255 / h + noise) & 0xff);
      row[std::size_t(x) * 3 + 2] =
          static_cast<unsigned char>(((x + y) * 127 / (w + h) + noise) & 0xff);
    }
    std::fwrite(row.data(), 1, row.size(), stdout);
  }
  return std::ferror(stdout) ? 1 : 0;
}
