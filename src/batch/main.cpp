// veldrun_batch: replays a saved session file without the window system.
//
//   veldrun_batch [-s serverPassword] [-d databasePassword] <file-name>.veldrun
//
// Passwords given on the command line leave it at once: the program puts them into the
// environment and runs its own file again with "-e" in their place, and the new process reads
// and clears those variables. Everything is reported on the console; the exit status is 0 when
// the session's destination was produced and 1 on every failure.

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/Messages.h"
#include "base/OutOfMemory.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "base/Version.h"
#include "jobs/Runs.h"
#include "session/HistoryParse.h"
#include "tooloptions/GeoshadeOptions.h"

namespace {

constexpr const char* kServerVariable = "_VeldrunSPas";
constexpr const char* kDatabaseVariable = "_VeldrunDPas";

int usage(const char* name) {
  std::fprintf(stderr,
               "Error: usage %s [-s serverPassword] [-d databasePassword] <file-name>.veldrun\n",
               name);
  std::fflush(stderr);
  return 1;
}

/// Overwrites a text in place, so the bytes are gone from the process's memory and listings.
void wipe(char* text) {
  if (text != nullptr) std::memset(text, 0, std::strlen(text));
}

/// Takes a password out of the environment, overwriting it there and leaving the variable empty
/// for every program started later.
std::optional<std::string> takeFromEnvironment(const char* variable) {
  char* value = std::getenv(variable);
  std::optional<std::string> password;
  if (value != nullptr) {
    password = value;
    wipe(value);
  }
  ::setenv(variable, "", 1);
  return password;
}

/// The session file's name without its directory and without a final ".veldrun".
std::string outputName(const std::string& file) {
  std::size_t slash = file.rfind('/');
  std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
  constexpr std::string_view suffix = ".veldrun";
  if (name.size() > suffix.size() && name.ends_with(suffix))
    name.resize(name.size() - suffix.size());
  return name;
}

int fail(std::string_view message) {
  reportError(message);
  return 1;
}

/// The files that a session names by a relative path are looked for beside the session, as the
/// main window does when it opens it (its schema file, a map's outlines and objects); the
/// results still arrive in the current directory.
void findFilesBesideSession(session::HistoryParse& parser, const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return;
  // By the session's folder in full, as the window names a source in the sessions it writes:
  // the history that the results carry then names the same files wherever it is read.
  std::error_code error;
  std::string folder =
      std::filesystem::absolute(file.substr(0, slash + 1), error).lexically_normal().string();
  if (error) folder = file.substr(0, slash + 1);
  if (!folder.ends_with('/')) folder += '/';
  auto anchor = [&folder](std::string& name) {
    if (!name.empty() && name.front() != '/') name = folder + name;
  };
  if (parser.source_info && parser.source_info->table_type == client::TableType::clientFile &&
      parser.source_info->source_text)
    anchor(*parser.source_info->source_text);
  // A map file names its outlines relative to where it is written, here.
  if (auto* map = parser.destination ? dynamic_cast<tooloptions::GeoshadeOptions*>(
                                           parser.destination->tool_options)
                                     : nullptr) {
    anchor(map->geo_outlines_file);
    anchor(map->geo_entities_file);
  }
}

int replay(const std::string& file, const std::optional<std::string>& serverPassword,
           const std::optional<std::string>& databasePassword) {
  // No hooks: a connection made here reports on the console by itself.
  session::HistoryParse parser;
  // The session may come through a pipe; what it includes is read only from regular files.
  parser.readAnyKindOfFile();
  if (serverPassword) parser.setServerPassword(*serverPassword);
  if (databasePassword) parser.setDBPassword(*databasePassword);
  if (!parser.parseFile(file)) return fail("Error parsing history file\n");
  // Told before any login: nothing of the run could be shown here.
  if (parser.destination && parser.destination->kind == jobs::dest_kind::STATS_DEST)
    return fail(
        "The destination of this session is the statistics window, which only veldrun can show."
        "\nOpen the session in veldrun, or give it another destination there (a data file, for "
        "one).\n");
  findFilesBesideSession(parser, file);
  const bool executed = parser.executeHistory(nullptr);
  std::unique_ptr<client::VdConnection> made = parser.takeConnection();
  // A source that the session names but that did not open fails the replay, as does a step
  // that no longer fits: it would change what the run produces. Nothing is run then.
  if (!executed || (parser.source_info && !parser.history.source) || parser.dropped_ops > 0)
    return fail("Error executing history\n");
  if (!parser.history.source || parser.connection == nullptr)
    return fail("Specified .veldrun file had no specified data source.\n");
  if (!parser.destination) return fail("Specified .veldrun file had no specified destination.\n");

  std::optional<std::string> status, output;
  if (!jobs::run_history(parser.history, *parser.destination, *parser.connection, status, output,
                         outputName(file), parser.use_binary_files, parser.include_nulls, nullptr))
    return fail("\n\nHistory execution failed.\n");
  if (status) reportStatus(*status);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  base::installBatchOutOfMemoryHandler();
  base::setProgramVersion(base::VersionWords::Switchyard);
  const char* name = argc > 0 ? argv[0] : "veldrun_batch";

  bool fromEnvironment = false;
  std::optional<std::string> serverPassword, databasePassword;
  std::vector<char*> given;  // the arguments that hold passwords
  int option;
  while ((option = ::getopt(argc, argv, "es:d:")) != -1) {
    if (option == 'e') {
      fromEnvironment = true;
    } else if (option == 's' || option == 'd') {
      (option == 's' ? serverPassword : databasePassword) = optarg;
      given.push_back(optarg);
    } else {
      return usage(name);
    }
  }
  if (argc - optind != 1) return usage(name);
  std::string file = argv[optind];

  if (!given.empty()) {
    if (serverPassword) ::setenv(kServerVariable, serverPassword->c_str(), 1);
    if (databasePassword) ::setenv(kDatabaseVariable, databasePassword->c_str(), 1);
    for (char* argument : given) wipe(argument);
    // The program's own file, whatever name it was started under or what PATH holds now.
    std::string self = "-e";
    char* again[] = {const_cast<char*>(name), self.data(), file.data(), nullptr};
    ::execv("/proc/self/exe", again);
    // Not replaced: go on here, with the arguments already blanked.
    if (serverPassword) ::setenv(kServerVariable, "", 1);
    if (databasePassword) ::setenv(kDatabaseVariable, "", 1);
  } else if (fromEnvironment) {
    serverPassword = takeFromEnvironment(kServerVariable);
    databasePassword = takeFromEnvironment(kDatabaseVariable);
  }
  // A write past the file-size limit or into a closed pipe fails like a full disk, and an
  // interrupt removes what was half received and puts moved-aside results back.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  base::cleanUpOnSignals();
  return replay(file, serverPassword, databasePassword);
}
