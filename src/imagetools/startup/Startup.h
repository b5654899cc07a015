#pragma once
// The start of the windowed image tools (`lumen`, "dossier -gui"): options that take no
// argument are taken out of the command line, the display is opened (with none the program
// says so and ends with status 1), and the program detaches from the shell that started it by
// forking, unless told not to. The parent process ends at once with status 0; the child keeps
// the display connection opened before the fork.

#include <initializer_list>
#include <map>
#include <string>

class QwApp;

namespace imagetools {

/// Boolean options by name ("nofork", ...): set by "-name" on the command line or by the
/// resource "*name: True".
class Flags {
 public:
  explicit Flags(std::initializer_list<const char*> names);
  /// Takes the options out of argv; call before the display is opened.
  void parse(int& argc, char** argv);
  /// Adds what the resources say; call after the display is opened.
  void readResources(QwApp& app);
  [[nodiscard]] bool operator[](const std::string& name) const;

 private:
  std::map<std::string, bool> flags_;
};

/// Forks unless `nofork`: the parent ends with status 0 and the child goes on. "Couldn't fork:
/// ..." is reported when the fork fails, and the program goes on undetached.
void detachUnless(bool nofork);

/// Takes the flags out of argv, opens the display or exits 1, then detaches unless "nofork".
void startWindowed(QwApp& app, int& argc, char** argv, Flags& flags);

}  // namespace imagetools
