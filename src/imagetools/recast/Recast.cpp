// recast: copies an image file, or a region of it, into a new file or as a new sub-image of an
// existing one, changing format, data type, colour model, order, orientation, compression, page
// size and value range as asked. Everything is checked before the destination is touched; the
// new file is written beside it and renamed into place, so a refusal, a cut input or a full
// disk leaves an existing destination whole. Messages go to the error stream; the exit status
// is 0 only when the destination was written.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "base/Files.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "fmt/format.h"
#include "platform/pictora/Formats.h"
#include "platform/pictora/Statistics.h"

using namespace pictora;

namespace {

// What the command line asked for, before anything is checked against the input. An unset optional
// means the option was not given, which is different from a given 0: `-m 0` sets a minimum of 0,
// while no `-m` keeps the input's. A null `format` is settled in `run`.
struct Settings {
  const Format* format = nullptr;
  FileConfig config;
  Dims origin, size;
  std::optional<Dims> page;
  bool append = false, statsRange = false;
  std::optional<double> minimum, maximum;
  std::optional<int> quality;
  int paletteSize = 0;
  int dither = 1;
};

void say(const std::string& text) { std::fputs(text.c_str(), stderr); }

/// Reads "%d,%d,%d,%d": the numbers present replace the defaults, in order.
Dims readFour(const char* text, Dims d) {
  // Filling the array first makes the scan count unnecessary: sscanf stops at the first mismatch
  // and leaves the remaining entries alone. "64,32" over {0,0,1,0} gives {64,32,1,0}, and text
  // without a leading number changes nothing.
  int v[4] = {d.x, d.y, d.z, d.c};
  int n = std::sscanf(text, "%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3]);
  (void)n;
  return {v[0], v[1], v[2], v[3]};
}

void listFormats() {
  // The table is walked without a count; a null from `formatAt` ends it.
  for (std::size_t i = 0; const Format* f = formatAt(i); ++i)
    if (f->access == 1 || f->access == 2) say(fmt::format("\t{}\n", f->name));
}

/// Parses the options; false when any was wrong (each wrong word has been reported).
bool parse(int argc, char** argv, Settings& s) {
  bool ok = true;
  // Generic in `field` so that one helper serves enumerations of different types, each code being
  // cast to the field's own type. An unknown word leaves the field unchanged and parsing goes on,
  // so one run reports all the wrong words.
  auto word = [&](const std::vector<Term>& terms, const char* arg, const std::string& message,
                  auto& field) {
    if (auto code = lookupWord(terms, arg)) {
      field = static_cast<std::remove_reference_t<decltype(field)>>(*code);
    } else {
      say(message);
      ok = false;
    }
  };
  int c;
  // The leading "+" stops getopt at the first word that is no option, so options must stand before
  // the file names, and `optind` then points at the input name.
  while ((c = getopt(argc, argv, "+ac:f:hm:o:p:s:t:C:M:O:P:Dn:T:q:")) != -1) {
    // `optarg` is null for options without an argument, and a std::string must not be built from
    // null.
    std::string arg = optarg ? optarg : "";
    switch (c) {
      case 'a':
        s.append = true;
        break;
      case 'c':
        word(orientationTerms(), optarg,
             fmt::format("Unknown orientation: {}. Use \"[t|b][l|r]\" or \"[l|r][t|b]\".\n", arg),
             s.config.orientation);
        break;
      case 'f':
        s.format = findByFormatName(arg);
        if (!s.format) {
          say(fmt::format("Unknown file format name: {}.  Use one of:\n", arg));
          listFormats();
          ok = false;
        }
        break;
      case 'h':
        // The last of `-h`, `-m` and `-M` decides. `-m 5 -h` uses the statistics, because
        // `valueRange` looks at them first; `-h -m 5` clears this flag and uses the limit.
        s.statsRange = true;
        break;
      case 'm':
        s.minimum = std::atof(optarg);
        s.statsRange = false;
        break;
      case 'M':
        s.maximum = std::atof(optarg);
        s.statsRange = false;
        break;
      case 'o':
        // Starts from the current origin, so a repeated option overrides only the numbers it
        // gives: `-o 5,6 -o 9` leaves 9,6.
        s.origin = readFour(optarg, s.origin);
        break;
      case 's':
        s.size = readFour(optarg, s.size);
        break;
      case 'p':
        // Unlike origin and size, each `-p` starts afresh, with a depth of 1 and channels 0, which
        // `run` later replaces by the output's channel count.
        s.page = readFour(optarg, {0, 0, 1, 0});
        break;
      case 't':
        word(dataTypeTerms(), optarg,
             fmt::format("Unknown data type: {}.\nUse \"bit\", \"[u]char\", \"[u]short\", "
                         "\"[u]long\", \"float\" or \"double\".\n",
                         arg),
             s.config.type);
        break;
      case 'C':
        word(colorModelTerms(), optarg,
             fmt::format("Unknown color model: {}.\nUse \"rgb\", \"rgba\", \"abgr\", "
                         "\"l[uminance]\", \"grey\"\n\"luminance-alpha\", \"la\", \"negative\"\n"
                         "    \"palette\", \"hsv\", \"cmy\" or \"cmyk\".\n",
                         arg),
             s.config.model);
        break;
      case 'O':
        word(orderTerms(), optarg,
             fmt::format("Unknown order: {}. Use \"interleaved\", \"separate\" or "
                         "\"sequential\".\n",
                         arg),
             s.config.order);
        break;
      case 'P':
        word(compressionTerms(), optarg,
             fmt::format("Unknown compression type: {}.\nUse \"none\", \"fax3\", \"fax4\", "
                         "\"lzw\", \"macrle\", \"orvrle\", \"jpeg\" or \"zip\".\n",
                         arg),
             s.config.compression);
        break;
      case 'D':
        s.dither = 2;
        break;
      case 'n':
        s.paletteSize = std::atoi(optarg);
        break;
      case 'T': {
        int r = 0, g = 0, b = 0;  // accepted and read, but the copy does not use it
        (void)std::sscanf(optarg, "%d,%d,%d", &r, &g, &b);
        break;
      }
      case 'q': {
        // The fraction is cut off before the range test: 99.9 is taken as 99, while 0.5 becomes 0
        // and is refused, as is text that holds no number.
        int q = int(std::atof(optarg));
        if (q < 1 || q > 100) {
          say(fmt::format("Quality value {} must be between 1 and 100.\n", q));
          ok = false;
        } else {
          s.quality = q;
        }
        break;
      }
      default:
        ok = false;  // getopt has said why
    }
  }
  return ok;
}

void usage(const char* name) {
  say(
      fmt::format("Usage: {} [-f<format> -t<data-type> -O<order> -p<page w,h,z,c>\n"
                  "\t-c<orientation> -o<origin w,h,z,c> -s<size w,h,z,c> -C<color-model>\n"
                  "\t-m<min-value> -M<max-value> -h -P<compression-type>\n"
                  "\t-D -n<#colors> -q<quality> <in-file> <out-file>\n",
                  name));
}

/// The output's value and display ranges (minimum, maximum, display minimum, maximum).
std::array<double, 4> valueRange(const Settings& s, const ImageInfo& in,
                                 const std::optional<std::vector<ChannelStats>>& stats,
                                 const ImageInfo& out, int copiedFrom, int copied) {
  std::array<double, 4> r;
  // Statistics win over given limits, and limits over the input's own ranges. Only the last case
  // keeps a display range that differs from the value range.
  if (stats) {
    double lo = 0, hi = 0;
    // Seeds the range from the first channel, so that the initial zeros do not count: a single
    // channel of 10 to 200 gives 10 to 200, not 0 to 200.
    bool first = true;
    // Only the input channels that the copy reads: a grey input made RGB has one.
    for (int c = copiedFrom; c < copiedFrom + copied && c < in.size.c; ++c) {
      const ChannelStats& st = (*stats)[std::size_t(c)];
      lo = first ? st.min : std::min(lo, st.min);
      hi = first ? st.max : std::max(hi, st.max);
      first = false;
    }
    r = {lo, hi, lo, hi};
  } else if (s.minimum || s.maximum) {
    // A limit that was not given comes from the input: `-m 10` on values 0 to 255 gives 10 to 255,
    // for display too.
    double lo = s.minimum.value_or(in.minValue), hi = s.maximum.value_or(in.maxValue);
    r = {lo, hi, lo, hi};
  } else {
    r = {in.minValue, in.maxValue, in.scaleMin, in.scaleMax};
  }
  // Integer output gets whole limits, cut toward zero: 0.5 to 200.9 becomes 0 to 200, and -1.5
  // becomes -1.
  if (isIntegerType(out.type) && out.type != DataType::Bit)
    for (double& v : r) v = std::trunc(v);
  return r;
}

int run(int argc, char** argv) {
  Settings s;
  bool ok = parse(argc, argv, s);
  if (!ok || argc - optind < 2) {
    usage(argv[0]);
    return 1;
  }
  std::string inName = argv[optind], outName = argv[optind + 1];
  // Adding a sub-image to the input itself is a use; replacing the input by its copy is not.
  if (!s.append) {
    if (auto distinct = base::outputIsNotAnInput(outName, {inName}); !distinct) {
      say(distinct.message() + "\n");
      return 1;
    }
  }

  auto file = ImageFile::open(inName);
  // A failed open is carried on as a failed read, so one branch reports both.
  base::Result<Image> read = file ? file->read() : base::Result<Image>(file.error());
  if (!read) {
    say(fmt::format("Couldn't open image file {}: {}\n", inName, read.message().substr(0, 400)));
    return 1;
  }
  Image input = std::move(read.value());
  // A copy, because `input` may be moved from below, while the value range and the warnings still
  // need the attributes of the uncropped input.
  const ImageInfo inInfo = input.info;
  const ImageInfo& in = inInfo;

  ColorModel model = s.config.model;
  // Compared only when both a model and a channel count were given and the model has a fixed
  // number of channels; `-C rgb -s 0,0,0,1` is refused here.
  if (model != ColorModel::None && s.size.c != 0 && colorModelChannels(model) != 0 &&
      colorModelChannels(model) != s.size.c) {
    say("Number of channels doesn't match color model\n");
    return 1;
  }
  // A zero extent means the rest of the input past the origin: a width of 100 with origin 20 gives
  // 80. Channels stay 0 for now, so the next check sees only a count that was asked for.
  Dims region = {s.size.x ? s.size.x : in.size.x - s.origin.x,
                 s.size.y ? s.size.y : in.size.y - s.origin.y,
                 s.size.z ? s.size.z : in.size.z - s.origin.z, s.size.c};
  // Two channels from origin 2 of a three-channel input need four, so they are refused.
  if (region.c != 0 && in.size.c < region.c + s.origin.c) {
    say("Not enough channels in input image\n");
    return 1;
  }
  Dims cropSize = region;
  if (cropSize.c == 0) cropSize.c = in.size.c - s.origin.c;
  // Statistics come from the whole input, before the region is taken out of it.
  std::optional<std::vector<ChannelStats>> stats;
  // Has to run before `input` is moved into `cropped`.
  if (s.statsRange) stats = imageStats(input);
  // A region equal to the whole input skips `crop` and hands the image on by move.
  bool whole = s.origin == Dims{} && cropSize == in.size;
  auto cropped = whole ? base::Result<Image>(std::move(input)) : crop(input, s.origin, cropSize);
  if (!cropped) {
    say(fmt::format("Region {},{},{},{} of size {}x{}x{}x{} lies outside the input image.\n",
                    s.origin.x, s.origin.y, s.origin.z, s.origin.c, cropSize.x, cropSize.y,
                    cropSize.z, cropSize.c));
    return 1;
  }

  // The destination: checked and prepared, but nothing written yet.
  const Format* format = s.format;
  std::string existing;
  if (s.append) {
    // A file that opens but whose format holds only one image is turned into a failure, so that
    // both cases share one message.
    auto target = ImageFile::open(outName, format);
    if (target && !holdsSeveral(target->format()))
      target = base::fail("the format holds one image per file");
    if (!target) {
      say(fmt::format("Couldn't append to file {}: {}\n", outName, target.message()));
      return 1;
    }
    // The existing file's own format replaces the requested one, since the new image must be
    // encoded to match the bytes already there.
    format = &target->format();
    existing = target->bytes();
  }
  // Reached without a format only when neither `-f` nor `-a` supplied one; the output name's
  // suffix is tried first, then ORV.
  if (!format) format = findBySuffix(outName);
  if (!format) format = findByFormatName("ORV");
  auto output = base::ReplacingFile::open(outName);
  if (!output) {
    say(fmt::format("Couldn't {} file {}: {}\n", s.append ? "append to" : "create", outName,
                    output.message()));
    return 1;
  }

  FileConfig config = s.config;
  if (s.page) config.page = *s.page;
  ImageInfo source = cropped->info;
  source.paletteSize = s.paletteSize;
  bool modelRefused = false;
  // `granted` describes the output as the format will hold it. The checks below compare it with
  // the request instead of testing the format themselves.
  ImageInfo granted = grant(*format, source, config, modelRefused);

  // Follows `grant` because rounding depends on the type granted, not the one asked for. Channels
  // are counted in the uncropped input, as the statistics are.
  auto range = valueRange(s, inInfo, stats, granted, s.origin.c, cropSize.c);
  granted.minValue = range[0], granted.maxValue = range[1];
  granted.scaleMin = range[2], granted.scaleMax = range[3];
  if (s.quality && format->name == "JFIF") granted.quality = *s.quality;
  if (granted.model == ColorModel::Palette && s.paletteSize != 0)
    granted.paletteSize = s.paletteSize;

  // Collected rather than returned at once, so that a refused model and a refused page size are
  // both reported.
  bool failed = false;
  if (modelRefused) {
    say("File format doesn't support requested color model.\n");
    failed = true;
  }
  std::string prefix = "Warning:";
  // Only the first warning carries the word "Warning:"; the later ones are indented beneath it.
  auto warn = [&](std::string_view what, std::string_view name) {
    say(fmt::format("{} converting {} to {}.\n", prefix, what, name));
    prefix = "        ";
  };
  // Code 0 means nothing was requested, and then the input's attribute is the one expected. A
  // warning thus appears when the output departs from the request or, without one, from the input;
  // the copy still goes ahead.
  auto want = [](auto requested, auto input) { return int(requested) != 0 ? requested : input; };
  if (want(config.model, in.model) != granted.model)
    warn("color model", colorModelName(granted.model));
  if (want(config.orientation, in.orientation) != granted.orientation)
    warn("orientation", orientationName(granted.orientation));
  if (want(config.order, in.order) != granted.order) warn("data order", orderName(granted.order));
  if (want(config.type, in.type) != granted.type) warn("data type", dataTypeName(granted.type));
  if (want(config.compression, in.compression) != granted.compression)
    warn("compression type", compressionName(granted.compression));
  // Only a warning: `-M 300` with unsigned char output, which ends at 255, is reported and still
  // copied.
  if (granted.minValue < dataMin(granted.type) || granted.maxValue > dataMax(granted.type))
    say(fmt::format("{} data range exceeds output data type.\n", prefix));
  if (s.page) {
    Dims asked = *s.page;
    if (asked.c == 0) asked.c = granted.size.c;
    if (!(asked == granted.page)) {
      say("File format doesn't support requested page size.\n");
      failed = true;
    }
  }
  if (failed) return 1;  // the destination was never touched

  auto conformed = conform(std::move(cropped.value()), granted, s.dither);
  // Holds the complete new file, including the old contents when appending, so nothing is written
  // until conversion and encoding have both succeeded.
  base::Result<std::string> bytes =
      !conformed ? base::Result<std::string>(conformed.error())
      : s.append ? appendTo(*format, existing, conformed.value())
                 : encode(*format, std::span<const Image>(&conformed.value(), 1));
  base::Status written = bytes ? base::Status() : base::Status(bytes.error());
  if (written) {
    output->write(bytes.value());
    written = output->commit();
  }
  if (!written) {
    say(fmt::format("Error performing copy operation: {};\n\t output probably invalid.\n",
                    written.message()));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first because a newly opened file takes the lowest free descriptor: with the error
  // stream closed, an image file could become descriptor 2 and receive the messages.
  if (!base::openClosedStandardStreams()) return 1;
  base::cleanUpOnSignals();
  return run(argc, argv);
}
