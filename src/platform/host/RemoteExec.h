#pragma once
// Remote execution: starting a command on a server host and talking to it over two channels.
//
// A RemoteProcess owns the data channel (the command's standard input and output), the auxiliary
// channel (its error output, and the way to interrupt it) and, for a command started on this
// machine, the child itself. Two ways yield one:
// - `startEmbedded` starts a local program as a child over two socket pairs, giving it the data
//   channel as descriptors 0 and 1 and the auxiliary channel as descriptor 2, as the remote
//   execution service does. No password is involved.
// - `rexecCommand` speaks the remote execution ("exec") protocol to a host: it connects with a
//   time-out, so a refused or unreachable host fails within seconds, accepts the service's
//   auxiliary connection only from the host it called, and sends login, password and command.
//   The service carries the password in the clear.
// Both channels are close-on-exec. Failures are returned as texts; nothing is printed.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "base/UniqueFd.h"
#include "platform/host/Process.h"

namespace host {

class RemoteProcess {
 public:
  RemoteProcess() = default;
  RemoteProcess(base::UniqueFd data, base::UniqueFd aux, Child child = {});
  RemoteProcess(RemoteProcess&&) noexcept = default;
  RemoteProcess& operator=(RemoteProcess&&) noexcept;
  /// Closes both channels; an embedded child is given two seconds to end, then killed.
  ~RemoteProcess();

  [[nodiscard]] int dataFd() const { return data_.get(); }
  [[nodiscard]] int auxFd() const { return aux_.get(); }
  [[nodiscard]] bool embedded() const { return child_.running(); }
  /// Writes `bytes` on the auxiliary channel; the service turns each into a signal.
  [[nodiscard]] base::Status interrupt(std::string_view bytes) const;
  /// Closes both channels and marks them closed; reaps an embedded child.
  void close();

 private:
  base::UniqueFd data_;
  base::UniqueFd aux_;
  Child child_;
};

/// The login name of the user running this process.
[[nodiscard]] std::string currentUser();
/// True for "localhost" and for this machine's own name.
[[nodiscard]] bool isThisMachine(std::string_view hostName);
/// True when a command for `login` on `hostName` runs as a child here, without a password: the
/// host is this machine and the login is empty or the current user's.
[[nodiscard]] bool runsEmbedded(std::string_view hostName, std::string_view login);

/// Starts `argv` (argv[0] the program's path) as a child over two socket pairs.
[[nodiscard]] base::Result<RemoteProcess> startEmbedded(const std::vector<std::string>& argv);

struct RexecRequest {
  std::string host;
  std::uint16_t port = 512;  // in host order
  std::string login;
  std::string password;
  std::string command;
  std::chrono::milliseconds connectTimeout{5000};
  std::chrono::milliseconds answerTimeout{30000};
};

/// Runs `request.command` through the host's remote execution service.
[[nodiscard]] base::Result<RemoteProcess> rexecCommand(const RexecRequest& request);

/// `text` quoted for a POSIX shell: in single quotes, each single quote written as '\''.
[[nodiscard]] std::string shellQuote(std::string_view text);

}  // namespace host
