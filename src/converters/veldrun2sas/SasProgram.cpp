// The SAS program, and running SAS on it with the clean-up that follows.

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>

#include "converters/veldrun2sas/SasExport.h"
#include "platform/host/Process.h"

namespace sas {
namespace {

constexpr std::size_t kLabelLength = 40;
constexpr std::size_t kInputLineBreak = 66;
constexpr int kRecordRoom = 10;

}  // namespace

std::string sasQuoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out.push_back('\'');
    out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

std::string sasProgramText(const std::string& dataSet, const std::string& dataFile,
                           const std::vector<ProgramColumn>& columns, const Lengths& lengths) {
  std::string text = fmt::format("data {};\n", dataSet);
  for (const ProgramColumn& c : columns) {
    text += "attrib " + c.shortName;
    // SAS refuses a character length of 0, which a column of empty fields would get.
    if (c.isString) text += fmt::format(" length=${}", std::max(c.length, 1));
    std::string_view label(c.fullName);
    text += " label=" + sasQuoted(label.substr(0, std::min(kLabelLength, label.size()))) + ";\n";
  }
  // SAS takes a run of tabs as one separator unless dsd is given, which would shift every later
  // value of a line with an empty field into the wrong column.
  text += fmt::format("infile {} lrecl={}{} missover delimiter='09'x;\n", sasQuoted(dataFile),
                      lengths.longestLine + kRecordRoom, lengths.emptyField ? " dsd" : "");
  text += "input";
  std::size_t written = 5;
  for (const ProgramColumn& c : columns) {
    std::string item = " " + c.shortName + (c.isString ? " $" : " ??");
    text += item;
    written += item.size();
    if (written >= kInputLineBreak) {
      text += "\n";
      written = 0;
    }
  }
  text += ";\n";
  for (const ProgramColumn& c : columns)
    if (c.isString) text += fmt::format("if {0}='?' then {0}=' ';\n", c.shortName);
  text += "run;\n";
  return text;
}

int runSasAndCleanUp(bool keepProgram) {
  const char* fromEnvironment = std::getenv("VELDRUN_SAS");
  std::string sasProgram =
      fromEnvironment && *fromEnvironment ? fromEnvironment : std::string(kDefaultSas);
  host::SpawnOptions options;
  options.argv = {sasProgram, kProgramFile};
  options.program = sasProgram;
  options.nullInput = true;
  base::Result<host::ExitStatus> ended = host::run(options);
  if (!ended) {
    fmt::print(stderr, "Couldn't run SAS ('{}'): {}\n", sasProgram, ended.message());
    fmt::print(stderr, "The SAS program is kept in '{}'.\n", kProgramFile);
    return 1;
  }
  // 0 is success and 1 success with warnings; SAS says 2 for errors, and anything else (a
  // signal, a higher code) is no success either.
  if (ended->signal == 0 && (ended->code == 0 || ended->code == 1)) {
    if (keepProgram)
      fmt::print(stderr, "Leaving script '{}'.\n", kProgramFile);
    else
      ::unlink(kProgramFile);
    ::unlink(kLogFile);
    return 0;
  }
  if (ended->signal == 0 && ended->code == 2)
    fmt::print(stderr, "SAS error running '{}' script.\n", kProgramFile);
  else
    fmt::print(stderr, "SAS ended with {} running '{}' script.\n", ended->describe(), kProgramFile);
  fmt::print(stderr, "SAS error log in '{}'.\n", kLogFile);
  return 1;
}

}  // namespace sas
