// dossier: prints the attributes of image files on the standard output, one short line per
// file, or a long block per file when there is one file or -verbose is given. Usage and errors
// go to the standard output too, as callers of the tool expect. An unreadable file is reported
// and the others are still printed; the status is 1 when any file could not be read or the report
// could not be written.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "base/StandardStreams.h"
#include "fmt/format.h"
#include "imagetools/dossier/DossierWindow.h"
#include "imagetools/dossier/PrintInfo.h"
#include "platform/pictora/Formats.h"

namespace {

void usage(const char* name) { fmt::print("Usage: {} [-gui -verbose] <imgfiles>\n", name); }

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "-gui" || a == "-gu") return dossier::runWindows(argc, argv);
  }
  int first = 1;
  bool verbose = false;
  if (argc > 1) {
    std::string_view a = argv[1];
    if (!a.empty() && std::string_view("-verbose").substr(0, a.size()) == a && a.size() > 1) {
      verbose = true;
      first = 2;
    }
  }
  if (first >= argc) {
    usage(argv[0]);
    return 1;
  }
  int files = argc - first, status = 0;
  for (int i = first; i < argc; ++i) {
    std::string name = argv[i];
    auto file = pictora::ImageFile::open(name);
    if (!file) {
      fmt::print("Could not open image file: {}\n", name);
      std::fflush(stdout);
      fmt::print(stderr, "{}\n", file.message());  // why, beside the line that says which
      status = 1;
      continue;
    }
    if (verbose && i != first) fmt::print("\n\n");
    std::fputs(dossier::printInfo(file.value(), name, name.find(':') != std::string::npos,
                                  verbose || files == 1)
                   .c_str(),
               stdout);
  }
  // A report that did not reach its reader (a full disk, a closed pipe) is a failure.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "dossier: cannot write the report: %s\n", std::strerror(errno));
    return 1;
  }
  return status;
}
