// veldrun2sas: exports a schema-described tab-separated data file to SAS by writing a DATA step
// that reads the file and running SAS on it. Every message goes to the error stream.

#include <fmt/format.h>

#include <cstdlib>

#include "base/Files.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "config/SchemaParser.h"
#include "converters/veldrun2sas/SasExport.h"

namespace {

// Turns a schema and the tab-separated file it describes into a SAS program and has SAS run it.
// main goes straight down a chain in which each step feeds the next: the schema yields the column
// list and the data file, the file is measured against the number of columns, and names, kinds and
// lengths together make the program text. Index i means the same schema variable in fullNames,
// shortNames and lengths->field. A check that fails ends the run before the program file is
// written.
struct Options {
  std::optional<std::string> namesFile;
  bool keepProgram = false;
};

[[noreturn]] void PrintHelp() {
  fmt::print(stderr,
             "\n   {0} <Veldrun file> <SAS libref.datafile> [opts...]\n\n"
             "    opts:\n"
             "       -svsc\n"
             "          Save the script sent to SAS.\n"
             "       -names <namefile>\n"
             "          Save trimmed column names in <namefile>.\n"
             "    example:\n"
             "       {0} cars sasuser.cars\n\n",
             "veldrun2sas");
  std::exit(0);
}

/// Options follow the two positional arguments; false for one it does not know.
bool ParseArgs(int argc, char** argv, Options& options) {
  options = {};
  // Starts at 3 because main has already made sure that argv[1] and argv[2] exist; with argc 3 the
  // loop does not run and the defaults stand.
  for (int i = 3; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-names") {
      // PrintHelp does not return, so the ++i below cannot step past the last argument.
      if (i + 1 >= argc) PrintHelp();
      options.namesFile = argv[++i];
    } else if (arg == "-svsc") {
      options.keepProgram = true;
    } else {
      return false;
    }
  }
  return true;
}

struct Schema {
  std::string dataFile;
  DvPtr<config::CfVarList> variables;
};

std::optional<Schema> ReadSchema(const std::string& path) {
  config::SchemaParser parser;
  // Both tests are needed before inputSpec is dereferenced below.
  if (!parser.parseFile(path) || !parser.inputSpec) return std::nullopt;
  if (!parser.inputSpec->fileName) {
    fmt::print(stderr, "{}: the schema names no data file.\n", path);
    return std::nullopt;
  }
  return Schema{
      sas::resolveDataFile(*parser.inputSpec->fileName, parser.inputSpec->searchDirectories),
      parser.inputSpec->variables};
}

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  base::cleanUpOnSignals();
  Options options;
  if (argc < 3 || !ParseArgs(argc, argv, options)) PrintHelp();
  // The first argument is given without its extension: "cars" reads "cars.schema".
  std::string schemaPath = std::string(argv[1]) + ".schema";
  std::string dataSet = argv[2];
  if (!sas::CheckSASDatafileName(dataSet)) return 1;
  std::optional<Schema> schema = ReadSchema(schemaPath);
  if (!schema) return 1;
  if (options.namesFile) {
    // The names file gets replaced further down, so a path that is also the schema or the data
    // file has to be refused before anything is written.
    if (auto distinct =
            base::outputIsNotAnInput(*options.namesFile, {schemaPath, schema->dataFile});
        !distinct) {
      fmt::print(stderr, "{}\n", distinct.message());
      return 1;
    }
  }
  const config::CfVarList& vars = *schema->variables;
  if (!sas::allColumnsSupported(vars)) return 1;
  // Must come before FindLengths, which would take the binary bytes for text and complain about
  // column counts instead.
  if (sas::IsVeldrunBinary(schema->dataFile)) {
    fmt::print(stderr, "'{}' appears to be in Veldrun binary format.\n", schema->dataFile);
    fmt::print(stderr, "Only Veldrun ASCII format is supported.\n");
    return 1;
  }
  std::optional<sas::Lengths> lengths = sas::FindLengths(schema->dataFile, vars.count());
  if (!lengths) return 1;

  std::vector<std::string> fullNames;
  for (std::size_t i = 0; i < vars.count(); ++i) fullNames.emplace_back(vars.at(i)->name().view());
  std::vector<std::string> shortNames = sas::ShortenVarNames(fullNames);
  // A names file that cannot be written does not stop the run, but the run has failed.
  bool namesFailed = false;
  if (options.namesFile) {
    base::Status written =
        base::replaceFile(*options.namesFile, sas::namesFileText(fullNames, shortNames));
    if (!written) {
      fmt::print(stderr, "Warning: couldn't write names file '{}'.\n{}\n", *options.namesFile,
                 written.message());
      namesFailed = true;
    }
  }

  std::vector<sas::ProgramColumn> columns;
  for (std::size_t i = 0; i < vars.count(); ++i)
    columns.push_back({fullNames[i], shortNames[i],
                       sas::columnKind(*vars.at(i)) == sas::ColumnKind::String, lengths->field[i]});
  std::string program = sas::sasProgramText(dataSet, schema->dataFile, columns, *lengths);
  if (!base::replaceFile(sas::kProgramFile, program)) {
    fmt::print(stderr, "Couldn't open '{}' to write SAS script.\n", sas::kProgramFile);
    return 1;
  }
  int status = sas::runSasAndCleanUp(options.keepProgram);
  // SAS has already run by now, so a failed names file changes only the exit status, from 0 to 1.
  return namesFailed ? 1 : status;
}
