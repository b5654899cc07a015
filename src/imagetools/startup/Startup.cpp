// Shared start-up of the windowed image tools.

#include "imagetools/startup/Startup.h"

#include <X11/Intrinsic.h>
#include <X11/Xresource.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "base/Messages.h"
#include "platform/qwframe/App.h"

namespace imagetools {

// Only names registered here are recognised later; `operator[]` answers false for others.
Flags::Flags(std::initializer_list<const char*> names) {
  for (const char* n : names) flags_[n] = false;
}

void Flags::parse(int& argc, char** argv) {
  int out = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // The whole word must match, so "--nofork" and a lone "-" stay in argv.
    auto it = a.size() > 1 && a[0] == '-' ? flags_.find(std::string(a.substr(1))) : flags_.end();
    if (it != flags_.end())
      it->second = true;
    else
      argv[out++] = argv[i];
  }
  // The kept words have been moved down in place: {"lumen", "-nofork", "a"} leaves argc at 2, with
  // the closing null restored.
  argc = out;
  argv[argc] = nullptr;
}

void Flags::readResources(QwApp& app) {
  XrmDatabase db = XtDatabase(app.display());
  for (auto& [name, on] : flags_) {
    std::string resName = app.name() + "." + name;
    std::string cls = app.appClass() + "." + name;
    // Resource classes start with a capital by X custom: for class "Lumen", "nofork" is looked up
    // as "Lumen.Nofork".
    cls[app.appClass().size() + 1] =
        char(std::toupper(static_cast<unsigned char>(cls[app.appClass().size() + 1])));
    char* type = nullptr;
    XrmValue value{};
    if (XrmGetResource(db, resName.c_str(), cls.c_str(), &type, &value) && value.addr) {
      std::string_view v(value.addr);
      // Resources only switch a flag on; "False" does not undo a command-line option.
      if (v == "True" || v == "true" || v == "on" || v == "yes") on = true;
    }
  }
}

bool Flags::operator[](const std::string& name) const {
  auto it = flags_.find(name);
  return it != flags_.end() && it->second;
}

void startWindowed(QwApp& app, int& argc, char** argv, Flags& flags) {
  flags.parse(argc, argv);
  app.openOrExit(argc, argv);
  // Must precede the detaching, since "nofork" may come from a resource.
  flags.readResources(app);
  detachUnless(flags["nofork"]);
}

void detachUnless(bool nofork) {
  if (nofork) return;
  pid_t pid = fork();
  // `_exit` skips the exit handlers, which could otherwise disturb the connection shared with the
  // child.
  if (pid > 0) _exit(0);  // the child owns the display connection now
  if (pid < 0) reportError(std::string("Couldn't fork: ") + std::strerror(errno));
}

}  // namespace imagetools
