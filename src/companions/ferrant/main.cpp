// ferrant: the mining server. Started by the client (directly, or by the host's remote
// execution service) as "ferrant -s -remoteuser NAME", with the data channel on descriptors 0
// and 1 and the auxiliary channel on descriptor 2. NAME is only shown; it grants nothing.

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "base/StandardStreams.h"
#include "client/VdNetConn.h"
#include "companions/ferrant/Abort.h"
#include "companions/ferrant/Companion.h"
#include "companions/ferrant/Home.h"
#include "companions/ferrant/Server.h"
#include "datalib/core/DvError.h"

namespace {

bool writeLine(std::string_view line) {
  return ::write(1, line.data(), line.size()) == static_cast<ssize_t>(line.size());
}

int refuse(std::string_view why) {
  std::cerr << "ferrant: " << why << "\n";
  writeLine("-" + std::string(why) + "\r\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  if (argc > 1 && std::string_view(argv[1]) == "-child")
    return ferrant::startChild(std::span(argv + 2, static_cast<std::size_t>(argc - 2)));
  ::signal(SIGPIPE, SIG_IGN);
  // A file that reaches the size limit fails its write, and so only its job, like a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
  bool serve = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-s")
      serve = true;
    else if (arg == "-remoteuser" && i + 1 < argc)
      ++i;
    else
      return refuse("Usage: ferrant -s -remoteuser NAME");
  }
  if (!serve) return refuse("Usage: ferrant -s -remoteuser NAME");
  // The client's frames are read from descriptor 0. A directory there fails every read, which
  // would look like the end of the input: the server would end at once, with status 0.
  if (struct stat st{}; ::fstat(0, &st) == 0 && S_ISDIR(st.st_mode))
    return refuse("No Service: the client's channel, descriptor 0, is a directory");
  // An error of the data library outside a job is shown, never the end of the server.
  dvSetErrorHandler([](const char* text) { std::cerr << "ferrant: " << text << "\n"; });
  auto home = ferrant::serverHome();
  if (!home) return refuse("No Service: " + home.message());
  // The ODBC library reads the user's data sources from $ODBCINI, else .odbc.ini in the home
  // that the password file gives, and makes that file when it is missing. Without either, it
  // is pointed at a file of the server's own.
  const passwd* user = ::getpwuid(::getuid());
  if (!std::getenv("ODBCINI") &&
      (!user || !user->pw_dir ||
       ::access((std::string(user->pw_dir) + "/.odbc.ini").c_str(), F_OK) != 0))
    ::setenv("ODBCINI", (*home + "/.odbc.ini").c_str(), 1);
  auto scratch = ferrant::makeScratchArea(*home);
  if (!scratch) return refuse("No Service: " + scratch.message());
  // The scratch area is removed on the way out, by whichever thread ends the process; one that a
  // killed server left is removed here.
  ferrant::startAbortWatch(scratch->path);
  ferrant::removeStaleScratchAreas(*home);
  if (!writeLine("+Go\r\n")) ferrant::exitServer(1);
  // From here the frames go out on descriptor 0, the data channel's socket. Standard output
  // becomes the error stream, so that no diagnostic of a library can run into the frames.
  std::fflush(stdout);
  ::dup2(2, 1);
  client::NetConn conn{base::UniqueFd(::dup(0)), base::UniqueFd()};
  ferrant::Server server(conn, *home, scratch->path);
  ferrant::exitServer(server.run());
}
