// Times a point field viewer from reading its file to its first picture, and reports its peak
// resident bytes:
//
//   viewer_first_picture FILE          the viewer: its typed rows, its points, its window
//   viewer_first_picture --text FILE   the yardstick, the way the viewer kept its rows before:
//                                      every value as its text and its number, a point a row
//
// prints "SECONDS PEAK_BYTES POINTS" (needs a display for the first), and for the viewer a fourth
// figure, HELD_BYTES: what its scene and window hold on the heap once painted, beyond the rows.

// clang-format off
#include "companions/viewers/ViewerWindow.h"  // Motif before the model's headers
// clang-format on

#include <malloc.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/qwframe/App.h"
#include "platform/qwframe/Xt.h"

namespace {

std::size_t heapBytes() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

long peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss * 1024L;
}

viewers::Inputs readOrExit(const std::string& file) {
  auto in = viewers::readInputs(viewers::Tool::pointfield, file);
  if (!in) {
    std::fprintf(stderr, "%s\n", in.message().c_str());
    std::exit(1);
  }
  return std::move(*in);
}

// Every value as a text and a number, and one point for each row with its label, as the viewer
// did before its rows were typed.
std::size_t keepAsText(const viewers::Inputs& in) {
  const viewers::ViewData& d = *in.data;
  std::vector<std::vector<std::string>> text(d.columns.size());
  std::vector<std::vector<double>> number(d.columns.size());
  for (std::size_t c = 0; c < d.columns.size(); ++c) {
    const std::size_t n = d.rows * d.columns[c].elements;
    text[c].resize(n);
    number[c].resize(n);
    for (std::size_t r = 0; r < d.rows; ++r)
      for (std::size_t e = 0; e < d.columns[c].elements; ++e) {
        text[c][r * d.columns[c].elements + e] = d.cell(static_cast<int>(c), r, e);
        number[c][r * d.columns[c].elements + e] = d.value(static_cast<int>(c), r, e);
      }
  }
  std::vector<viewers::Item> points;
  for (std::size_t r = 0; r < d.rows; ++r) {
    viewers::Item it;
    it.x = number[3][r];
    it.y = number[4][r];
    it.label = text[0][r];
    it.rows = {static_cast<std::uint32_t>(r)};
    points.push_back(std::move(it));
  }
  return points.size();
}

}  // namespace

int main(int argc, char** argv) {
  const auto start = std::chrono::steady_clock::now();
  auto seconds = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  if (argc == 3 && std::strcmp(argv[1], "--text") == 0) {
    viewers::Inputs in = readOrExit(argv[2]);
    std::size_t points = keepAsText(in);
    std::printf("%.3f %ld %zu\n", seconds(), peakResidentBytes(), points);
    return 0;
  }
  QwApp app("ViewerBench");
  app.openOrExit(argc, argv);
  if (app.argc() != 2) {
    std::fputs("usage: viewer_first_picture [--text] FILE\n", stderr);
    return 2;
  }
  viewers::Inputs in = readOrExit(app.argv(1));
  const double read = seconds();
  const std::size_t rows = heapBytes();
  viewers::ViewerWindow window(viewers::Tool::pointfield, std::move(in), argv[0], std::nullopt);
  const double built = seconds();
  window.show();
  while (window.paints() == 0) theApplication->processOneEvent();
  XSync(theApplication->display(), False);
  const double painted = seconds();
  std::printf("%.3f %ld %zu %zu\n", painted, peakResidentBytes(), window.scene().count(),
              heapBytes() - rows);
  std::fprintf(stderr, "read %.3f s, scene %.3f s, painted %.3f s\n", read, built - read,
               painted - built);
  return 0;
}
