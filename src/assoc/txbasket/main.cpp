// txbasket: flat records to a transaction file and an item name file.

#include <fmt/format.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "assoc/formats/Cli.h"
#include "assoc/formats/TransactionFile.h"
#include "assoc/txbasket/Convert.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "base/UniqueFd.h"
#include "base/Version.h"

namespace {

// Turns flat records into a transaction file and a file of item names. The command line is read
// into one `Settings`, which `run` then only reads. `run` checks that the outputs clash with no
// other file, opens input and outputs, parses the format text, and passes a record source, the
// item table and the transaction writer to one of two conversions. Both outputs are prepared and
// committed only after the conversion has succeeded. A failure at any step becomes the exit status
// that `main` returns.
struct Settings {
  bool quiet = false;
  std::string input;
  std::string output;
  int itemWidth = 4;
  txbasket::BinSettings bins;
  float fillFraction = 0.8f;
  std::string formatFile;
  std::string nameFile;
};

// Returns 1 so that a caller can pass the result straight on as the exit status; `-help` takes the
// same way out.
int usage() {
  std::fputs(
      "Command Options:\n"
      " [option_format] (default_values)  <description>\n"
      " [-help]                           <Prints this message>\n"
      " [-ifile %s]     (stdin)           <Input data file>\n"
      " [-ofile %s]     (stdout)          <Output data file>\n"
      " [-isize %d]     (4)               <Item size in output file>\n"
      " [-prec %d]      (9)               <Precision for floating point numbers>\n"
      " format_file\n name_file\n",
      stderr);
  return 1;
}

/// Reads the options; 0 when the run goes on, else the exit status.
int readCommandLine(int argc, char** argv, Settings& s) {
  using assoc::sameWord;
  if (argc < 3) return usage();
  int i = 1;
  // The last two arguments are left alone as the format and name files. An option is read only
  // while more than two arguments remain, so `value()` always finds one to take and cannot run
  // past `argv`.
  while (argc - i > 2) {
    std::string_view opt = argv[i++];
    auto value = [&]() -> const char* { return argv[i++]; };
    if (sameWord(opt, "-help")) return usage();
    // Unlike `-help`, this does not end the run: reading goes on and the two file names are still
    // required.
    if (sameWord(opt, "-version")) {
      std::fprintf(stderr, "%s\n", getVersionString());
    } else if (sameWord(opt, "-ncopy")) {
      s.quiet = true;
    } else if (sameWord(opt, "-ifile")) {
      s.input = value();
    } else if (sameWord(opt, "-ofile")) {
      s.output = value();
    } else if (sameWord(opt, "-isize")) {
      s.itemWidth = assoc::leadingInt(value());
      if (s.itemWidth != 2 && s.itemWidth != 4) {
        std::fprintf(stderr, ">>>! Item size expected to be one of (%d, %d)\n", 2, 4);
        return usage();
      }
    } else if (sameWord(opt, "-prec")) {
      s.bins.precision = assoc::leadingInt(value());
      if (s.bins.precision < 0 || s.bins.precision > 9) {
        std::fputs(">>>! Precision expected to be in [0, 9]\n", stderr);
        return usage();
      }
    } else if (sameWord(opt, "-nsamp")) {
      s.bins.samples = assoc::leadingInt(value());
      if (s.bins.samples <= 30) {
        std::fputs(">>>! Number of samples must be > 30\n", stderr);
        return usage();
      }
    } else if (sameWord(opt, "-hfrac")) {
      s.fillFraction = static_cast<float>(assoc::leadingDouble(value()));
      // The test is written as a negated range so that a NaN, for which both comparisons are
      // false, is refused as well. The value is narrowed to float first, so it is compared in the
      // same precision as the bounds.
      if (!(s.fillFraction >= 0.1f && s.fillFraction <= 1.0f)) {
        std::fputs(">>>! Hash Table fraction must be in [0.1, 1]\n", stderr);
        return usage();
      }
    } else {
      return usage();
    }
  }
  // An option's value may have used up one of the two file names. With `-isize 4 fmt`, `argc` is
  // 4; after the option `i` is 3, one argument is left, and the usage text is shown.
  if (argc - i < 2) return usage();
  s.formatFile = argv[i];
  s.nameFile = argv[i + 1];
  return 0;
}

int run(const Settings& s) {
  // All the clash checks run before any file is opened, so a bad combination of names is refused
  // while the existing files are still untouched.
  if (auto distinct = base::outputsAreDistinct(s.output, s.nameFile); !distinct)
    return assoc::failWith(distinct.message());
  for (const std::string& output : {s.output, s.nameFile}) {
    if (auto distinct = base::outputIsNotAnInput(output, {s.input, s.formatFile}); !distinct)
      return assoc::failWith(distinct.message());
    if (s.input.empty())
      if (auto distinct = base::outputIsNotTheStandardInput(output); !distinct)
        return assoc::failWith(distinct.message());
  }
  // Keeps an opened input file alive until `run` returns. The record source gets only the plain
  // number in `in` and does not close it; for the standard input `owned` stays empty.
  base::UniqueFd owned;
  int in = STDIN_FILENO;
  if (!s.input.empty()) {
    auto opened = assoc::openInput(s.input);
    if (!opened) return assoc::failWith(opened.message());
    owned = std::move(*opened);
    in = owned.get();
  }
  auto out = assoc::OutputFile::open(s.output);
  if (!out) return assoc::failWith(out.message());
  // Goes to the error stream because the standard output may be carrying the transaction file.
  if (!s.quiet) std::fprintf(stderr, "%s\n\n", getVersionAndCopyright());

  auto formatText = assoc::readInput(s.formatFile);
  if (!formatText) return assoc::failWith(formatText.message());
  auto names = assoc::OutputFile::open(s.nameFile);
  if (!names) return assoc::failWith(names.message());
  auto format = txbasket::parseFormat(*formatText);
  if (!format) return assoc::failWith(format.message());

  // The header must go out ahead of the first record, and it is made with the same item width that
  // `writer` uses for the records.
  out->write(assoc::makeTxHeader(s.itemWidth));
  // The table and the writer borrow the file writers inside `names` and `out`, so those two must
  // outlive them.
  txbasket::ItemTable items(names->out(), s.fillFraction);
  txbasket::TransactionWriter writer(out->out(), s.itemWidth);
  const std::string inputName = s.input.empty() ? "standard input" : s.input;
  base::Result<std::uint64_t> records = std::uint64_t{0};
  // The parsed format decides the conversion. The bin settings (precision and samples) go only to
  // the one-per-column conversion; in the other they have no effect.
  if (const auto* f1 = std::get_if<txbasket::Format1>(&*format)) {
    auto source = txbasket::makeRecordSource(in, inputName, f1->layout, f1->recordSize);
    records = txbasket::convertOnePerRecord(*f1, *source, items, writer);
  } else {
    const auto& f2 = std::get<txbasket::Format2>(*format);
    auto source = txbasket::makeRecordSource(in, inputName, f2.layout, f2.recordSize);
    records = txbasket::convertOnePerColumn(f2, *source, items, writer, s.bins);
  }
  // A failed conversion leaves here, before either output is prepared or committed.
  if (!records) return assoc::failWith(records.message());
  // The two files belong together: both are written out before either replaces its old self.
  for (assoc::OutputFile* file : {&*out, &*names})
    if (auto st = file->prepare(); !st) return assoc::failWith(st.message());
  if (auto st = out->commit(); !st) return assoc::failWith(st.message());
  if (auto st = names->commit(); !st) return assoc::failWith(st.message());
  if (!s.quiet) {
    // With the transaction file on the standard output the summary goes to the error stream.
    std::FILE* to = s.output.empty() ? stderr : stdout;
    std::fprintf(to,
                 "\nRecords Processed: %llu \nFiles Created:\n   Output Data File: %s \n   Name "
                 "File: %s\n\n",
                 static_cast<unsigned long long>(*records),
                 s.output.empty() ? "(standard output)" : s.output.c_str(), s.nameFile.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first, before any file is opened or message printed; when it fails the program ends with
  // status 1.
  if (!base::openClosedStandardStreams()) return 1;
  assoc::reportWriteSignalsAsErrors();
  base::cleanUpOnSignals();
  base::setProgramVersion(base::VersionWords::Stilvane);
  Settings settings;
  // Zero means that the settings are complete; any other value is already the exit status.
  if (int status = readCommandLine(argc, argv, settings); status != 0) return status;
  return run(settings);
}
