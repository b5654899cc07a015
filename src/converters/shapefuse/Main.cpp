// shapefuse: rewrites a map outline file so that each macro object's parts that share a
// boundary become one polygon. Every line that is not a macro object is copied as it stands.

#include <fmt/printf.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

#include "base/Files.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "base/Version.h"
#include "converters/shapefuse/Coalesce.h"

namespace {

[[noreturn]] void usage() {
  std::fputs(
      "usage: [-v] [-v] [-x <float>] [-y <float>] -i <file> [-o <file>]\n  where\n   -v\t\tprints "
      "verbose info to stdout (and even more with two -v)\n   -x <float>\tdefines "
      "margin-of-error for equivalency of X-axis\n   -y <float>\t  and Y-axis when comparing "
      "vertices (default is 0.0)\n   -i <file>\tinput Gfx File\n   -o <file>\toutput Gfx File\n",
      stderr);
  std::exit(1);
}

float margin(const char* text) {
  char* end = nullptr;
  double value = std::strtod(text, &end);
  if (end == text) usage();
  return static_cast<float>(value);
}

/// The converted file: the named output, replaced only at the end, or the standard output,
/// where the verbose lines go too, in order.
class Output {
 public:
  explicit Output(std::optional<base::ReplacingFile> file) : file_(std::move(file)) {}
  void write(std::string_view text) {
    if (file_)
      file_->write(text);
    else
      std::fwrite(text.data(), 1, text.size(), stdout);
  }
  /// The standard output (the map or the verbose lines) is checked first: when it failed, the
  /// named output is left as it was.
  [[nodiscard]] base::Status finish() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      return base::fail("standard output: ", base::errnoText());
    if (file_) return file_->commit();
    return {};
  }

 private:
  std::optional<base::ReplacingFile> file_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  base::cleanUpOnSignals();
  base::setProgramVersion(base::VersionWords::Plain);
  outlines::Coalescer::Settings settings;
  std::optional<std::string> input, output;
  for (int c; (c = ::getopt(argc, argv, "vx:y:i:o:")) != -1;) {
    switch (c) {
      case 'v':
        ++settings.verbose;
        break;
      case 'x':
        settings.deltaX = margin(optarg);
        break;
      case 'y':
        settings.deltaY = margin(optarg);
        break;
      case 'i':
        input = optarg;
        break;
      case 'o':
        output = optarg;
        break;
      default:
        break;  // getopt has said what was wrong
    }
  }
  if (settings.verbose >= 1) {
    std::fprintf(stderr, "%s\n", getVersionString());
    fmt::printf("_acceptableDeltaX/Y: %f/%f\n", settings.deltaX, settings.deltaY);
  }
  if (!input) usage();
  base::Result<std::string> text = base::readFile(*input);
  if (!text) {
    fmt::fprintf(stderr, "cannot open input file: '%s'\n%s\n", *input, text.message());
    return 1;
  }
  if (output) {
    if (base::Status distinct = base::outputIsNotAnInput(*output, {*input}); !distinct) {
      fmt::fprintf(stderr, "%s\n", distinct.message());
      return 1;
    }
  }
  // First pass: the table. A fault of the input is reported there and ends the run, before
  // anything of the output exists.
  std::optional<outlines::OutlineColumns> table;
  {
    outlines::DvGeoGfxTableReader reader;
    reader.input.setFile(*input);
    DvPtr<DvTable> read = reader.read(nullptr);
    if (read) table = outlines::OutlineColumns::of(std::move(read));
  }
  if (!table) return 1;  // a handler, if any, has been told why
  // The line pass needs one row per non-empty line; a binary data file read as a table has not.
  std::string_view all(*text);
  std::uint32_t lines = 0;
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t end = std::min(all.find('\n', pos), all.size());
    lines += end > pos;
    pos = end + 1;
  }
  if (lines != table->nRows()) {
    fmt::fprintf(stderr, "%s: not a map outline text file\n", *input);
    return 1;
  }
  std::optional<base::ReplacingFile> file;
  if (output) {
    base::Result<base::ReplacingFile> opened = base::ReplacingFile::open(*output);
    if (!opened) {
      fmt::fprintf(stderr, "cannot open output file: '%s'\n", *output);
      return 1;
    }
    file.emplace(std::move(*opened));
  }
  Output out(std::move(file));
  outlines::Coalescer coalescer(settings);

  // Second pass: row i is the i-th non-empty line, as the reader skips empty lines; those are
  // copied like every other plain line.
  const std::uint32_t rows = table->nRows();
  std::uint32_t row = 0;
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t end = all.find('\n', pos);
    std::size_t next = end == std::string_view::npos ? all.size() : end + 1;
    std::string_view line = all.substr(pos, next - pos);
    pos = next;
    if (line == "\n" || row >= rows) {
      out.write(line);
      continue;
    }
    std::span<const double> ring = table->rawVertices(row);
    if (ring.empty()) {
      out.write(coalescer.coalesceMacroObject(*table, row));
    } else {
      out.write(line);  // as it stands, a last line without its line end too
      std::size_t n = ring.size();
      if (n >= 4 && ring[0] == ring[n - 2] && ring[1] == ring[n - 1]) ring = ring.first(n - 2);
      if (auto same = outlines::findCoincidentVertices(ring))
        fmt::fprintf(stderr, "Object '%s' coincident vertices: %f/%f at %d and %d\n",
                     std::string(table->keyword(row)), ring[same->first], ring[same->first + 1],
                     same->first, same->second);
    }
    ++row;
  }
  if (base::Status done = out.finish(); !done) {
    fmt::fprintf(stderr, "cannot write output file: %s\n", done.message());
    return 1;
  }
  return 0;
}
