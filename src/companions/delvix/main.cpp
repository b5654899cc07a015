// delvix: the mining utility that the server starts for classifier, discretisation and
// column-importance runs. Usage: delvix OPTION_FILE SCHEMA_FILE [CLASSIFIER_FILE]

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "companions/delvix/Run.h"

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  base::cleanUpOnSignals();
  if (argc < 3 || argc > 4) {
    std::cout << "Error: usage: delvix OPTION_FILE SCHEMA_FILE [CLASSIFIER_FILE]\n"
              << "Delvix exited with status 2\n";
    return 2;
  }
  delvix::RunFiles files{argv[1], argv[2], argc == 4 ? argv[3] : ""};
  int status = delvix::run(files, std::cout);
  if (status != 0) std::cout << "Delvix exited with status " << status << "\n";
  std::cout.flush();
  // A report that did not reach its reader (a full disk, a closed pipe) is a failure.
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "Error: cannot write the report: " << std::strerror(errno) << "\n";
    return status != 0 ? status : 1;
  }
  return status;
}
