#include "jobs/RunFiles.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/Messages.h"

namespace jobs {

std::string baseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool plainRunName(std::string_view name, std::string_view what) {
  if (!name.empty() && name.find('/') == std::string_view::npos) return true;
  reportError(
      fmt::format("The {} name \"{}\" cannot be used: a name of a run's files must not "
                  "be empty or hold \"/\".",
                  what, name));
  return false;
}

std::string openFailure(std::string_view situation, std::string_view path, int error) {
  std::string text = fmt::format("{}\nError opening output file \"{}\"", situation, path);
  if (error != 0) text += "\n     " + base::errnoText(error);
  return text;
}

std::string openFailure(std::string_view situation, std::string_view path,
                        const base::Error& reason) {
  if (reason.code != 0) return openFailure(situation, path, reason.code);
  return fmt::format("{}\nError opening output file \"{}\"\n     {}", situation, path,
                     reason.message);
}

bool EarlierResults::moveAside(const std::string& path) {
  base::SignalsHeld held;  // moved and registered as one step
  Entry e;
  e.path = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {  // not a result: it must neither be hidden nor pass for one
      errno = EISDIR;
      return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::size_t cut = slash == std::string::npos ? 0 : slash + 1;
    e.aside = path.substr(0, cut) + "." + path.substr(cut) + ".earlier";
    if (::rename(path.c_str(), e.aside.c_str()) != 0) return false;
    e.putBack = base::SignalCleanup::restoring(e.aside, e.path);
  }
  e.removeNew = base::SignalCleanup::removing(e.path);
  entries_.push_back(std::move(e));
  return true;
}

void EarlierResults::keepNew() {
  for (Entry& e : entries_) {
    e.removeNew.release();
    e.putBack.release();
    if (!e.aside.empty()) ::unlink(e.aside.c_str());
  }
  entries_.clear();
}

EarlierResults::~EarlierResults() {
  // The entries go before the files are put back: a signal between the steps would otherwise
  // remove the earlier file just put back in its place.
  base::SignalsHeld held;
  for (Entry& e : entries_) {
    e.removeNew.release();
    e.putBack.release();
    ::unlink(e.path.c_str());
    if (!e.aside.empty()) (void)::rename(e.aside.c_str(), e.path.c_str());
  }
}

std::optional<JobFile> JobFile::open(const std::string& path, std::string_view situation) {
  base::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.valid()) {
    reportError(openFailure(situation, path, errno));
    return std::nullopt;
  }
  return JobFile(base::FileWriter(std::move(fd), path));
}

bool JobFile::finish(std::string_view text) {
  writer_.write(text);
  // A job file lives only until its job has run (or, after a failure, for a look): it is not
  // forced to disk before it is sent.
  if (base::Status s = writer_.finish(base::Sync::none); !s) {
    reportError(s.message());
    return false;
  }
  return true;
}

}  // namespace jobs
