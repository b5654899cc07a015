#include "companions/ferrant/RunInducer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/Files.h"
#include "base/UniqueFd.h"
#include "companions/ferrant/Abort.h"
#include "companions/ferrant/Companion.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/Job.h"
#include "config/SchemaParser.h"
#include "fmt/format.h"
#include "platform/host/PathSearch.h"
#include "platform/host/Process.h"

namespace ferrant {

namespace {

/// The options that name a file delvix reads or writes in the scratch area, and those that name
/// a stored classifier of the server directory.
constexpr std::string_view kScratchOptions[] = {"CLASSIFIER_NAME",
                                                "CONFUSION_MAT_POINTFIELD_NAME",
                                                "LEARN_CURVE_POINTFIELD_NAME",
                                                "LIFT_CURVE_POINTFIELD_NAME",
                                                "LOSS_FILE",
                                                "OUTPUT_FILE",
                                                "VIZ_NAME"};
constexpr std::string_view kHomeOptions[] = {"TEST_CLASSIFIER_IN", "TEST_CLASSIFIER_OUT"};

/// Checks that every file the options name stays where it belongs, and gives the last value
/// of `key` (delvix takes the last), or empty.
base::Result<std::string> checkOptions(const std::string& text, std::string_view key) {
  std::string found;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + at, end - at);
    at = end + 1;
    auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = line.substr(0, eq), value = line.substr(eq + 1);
    bool outside = false;
    for (std::string_view option : kScratchOptions)
      outside |= name == option && !value.empty() && !scratchName(value);
    for (std::string_view option : kHomeOptions)
      outside |= name == option && !value.empty() && !confinedName(value);
    if (outside)
      return base::fail(fmt::format(
          "run_inducer: the option {} names a file outside the server's directory", name));
    if (name == key) found = value;
  }
  return found;
}

/// Links a kept classifier into the scratch area for delvix to read, unless one was sent.
void linkKept(const std::string& name, const std::string& scratch, const std::string& home) {
  if (::access((scratch + "/" + name).c_str(), F_OK) != 0 &&
      ::access((home + "/" + name).c_str(), R_OK) == 0)
    (void)::symlink((home + "/" + name).c_str(), (scratch + "/" + name).c_str());
}

/// Keeps a classifier that delvix wrote in the scratch area; removes a link or a failed one.
base::Status keepBuilt(const std::string& name, bool success, const std::string& scratch,
                       const std::string& home) {
  std::string built = scratch + "/" + name;
  struct stat st {};
  bool regular = ::lstat(built.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (success && regular) {
    if (!confinedName(name)) {  // a scratch name: the server's own files begin with a dot
      ::unlink(built.c_str());
      return base::fail(fmt::format(
          "The classifier \"{}\" cannot be stored: its name may not begin with a dot.", name));
    }
    if (std::rename(built.c_str(), (home + "/" + name).c_str()) != 0)
      return base::fail("The classifier could not be stored.");
  } else {
    ::unlink(built.c_str());
  }
  return {};
}

}  // namespace

base::Result<InducerResult> runInducer(const RunInducer& run, const std::string& scratch,
                                       const std::string& home) {
  auto schema = scratchName(run.schemaFile);
  auto options = scratchName(run.optionFile);
  std::optional<std::string> classifier;
  if (run.classifierFile) {
    classifier = scratchName(*run.classifierFile + ".class");
    if (!classifier)
      return base::fail(
          fmt::format("\"{}\" is not a file name of this server.", *run.classifierFile));
  }
  if (!schema || !options)
    return base::fail("run_inducer: the schema and option files must be plain names.");
  // delvix reads the data file that the schema names: it must lie beside the schema, in the
  // scratch area, as the data file of a job's input must.
  auto schemaText = base::readFile(scratch + "/" + *schema);
  if (!schemaText)
    return base::fail(fmt::format("run_inducer: the schema \"{}\" was not received.", *schema));
  config::SchemaParser parsed;
  std::string errors;
  if (!parsed.parseString(
          *schemaText, [&](std::string_view e) { errors += e; },
          config::SchemaParser::Table::leftOut))
    return base::fail(
        fmt::format("run_inducer: the schema \"{}\" is not valid:\n{}", *schema, errors));
  if (parsed.dataFileName && !scratchName(*parsed.dataFileName))
    return base::fail(fmt::format("run_inducer: the data file \"{}\" must lie beside its schema",
                                  *parsed.dataFileName));
  auto optionText = base::readFile(scratch + "/" + *options);
  if (!optionText)
    return base::fail(
        fmt::format("run_inducer: the option file \"{}\" was not received.", *options));
  auto testIn = checkOptions(*optionText, "TEST_CLASSIFIER_IN");
  if (!testIn) return base::fail(testIn.message());
  auto testOut = checkOptions(*optionText, "TEST_CLASSIFIER_OUT");
  if (!testOut) return base::fail(testOut.message());
  std::vector<std::string> results;
  for (const std::string& name : run.outputFiles) {
    auto plain = scratchName(name);
    if (!plain) return base::fail(fmt::format("\"{}\" is not a file name of this server.", name));
    // An old result is never sent for a new one, nor the data file of an old view.
    ::unlink((scratch + "/" + *plain).c_str());
    ::unlink((scratch + "/" + *plain + ".data").c_str());
    results.push_back(*plain);
  }
  // A stored classifier that the options test or refit is read from the kept ones.
  if (classifier && confinedName(*classifier)) linkKept(*classifier, scratch, home);
  if (!testIn->empty()) linkKept(*testIn, scratch, home);

  auto program = host::findCompanion("delvix");
  if (!program) return base::fail("The program delvix is not installed beside ferrant.");
  const std::string report = scratch + "/delvix.report";
  base::UniqueFd out(::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (!out.valid()) return base::fail("run_inducer: the report of delvix could not be kept.");
  host::SpawnOptions spawn;
  spawn.argv = {"delvix", *options, *schema};
  if (classifier) spawn.argv.push_back(*classifier);
  spawn.program = *program;
  spawn.directory = scratch;
  spawn.nullInput = true;
  spawn.fds = {{out.get(), 1}, {out.get(), 2}};
  dieWithServer(spawn);
  auto child = host::spawn(spawn);
  if (!child) return base::fail(child.message());
  addAbortChild(child->pid());
  host::ExitStatus status = child->wait();
  removeAbortChild(child->pid());
  out.reset();
  InducerResult result;
  auto text = base::readFile(report);
  ::unlink(report.c_str());
  result.output = text ? *text : std::string();
  if (!status.success() && result.output.find("Delvix exited with status") == std::string::npos)
    result.output += fmt::format("\nError: delvix ended with {}\nDelvix exited with status {}\n",
                                 status.describe(), status.code ? status.code : 1);
  if (!testIn->empty()) {  // a link to a kept classifier goes; a sent one stays for its job
    struct stat st {};
    std::string read = scratch + "/" + *testIn;
    if (::lstat(read.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) ::unlink(read.c_str());
  }
  for (const std::string* name :
       std::initializer_list<const std::string*>{classifier ? &*classifier : nullptr, &*testOut})
    if (name && !name->empty() && *name != *testIn)
      if (auto kept = keepBuilt(*name, status.success(), scratch, home); !kept) return kept.error();
  // A view or point field names its data file beside it. The client asks for the evidence view
  // alone, so every data file of a returned result goes with it, unless it was asked for.
  for (const std::string& name : results) {
    if (::access((scratch + "/" + name).c_str(), R_OK) != 0) continue;
    result.resultFiles.push_back(name);
    std::string data = name + ".data";
    if (std::find(results.begin(), results.end(), data) == results.end() &&
        ::access((scratch + "/" + data).c_str(), R_OK) == 0)
      result.resultFiles.push_back(data);
  }
  return result;
}

}  // namespace ferrant
