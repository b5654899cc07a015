#include "platform/host/ViewerPlace.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>

#include "platform/host/ViewerStart.h"

namespace host {

Point placeBeside(const Box& main, int width, int height, int screenWidth, int screenHeight,
                  Crowded crowded, int clearTop) {
  const int maxX = std::max(0, screenWidth - width);
  const int maxY = std::max(0, screenHeight - height);
  const int besideY = std::clamp(main.y, 0, maxY);
  if (main.x + main.width + width <= screenWidth)
    return {std::max(0, main.x + main.width), besideY};
  if (main.y + main.height + height <= screenHeight)
    return {std::clamp(main.x, 0, maxX), std::max(0, main.y + main.height)};
  if (main.x - width >= 0) return {main.x - width, besideY};
  if (crowded == Crowded::rightEdge) return {maxX, besideY};
  const int x = main.x + (main.width - width) / 2;
  const int y = std::max(main.y + (main.height - height) / 2, main.y + clearTop);
  return {std::clamp(x, 0, maxX), std::clamp(y, 0, maxY)};
}

Point cascade(Point first, int nth, int width, int height, int screenWidth, int screenHeight,
              int step) {
  const int offset = std::max(0, nth) * step;
  auto along = [offset](int start, int limit) {
    if (limit <= 0) return 0;
    if (start + offset <= limit) return start + offset;
    if (start - offset >= 0) return start - offset;
    return (start + offset) % (limit + 1);
  };
  return {along(std::clamp(first.x, 0, std::max(0, screenWidth - width)), screenWidth - width),
          along(std::clamp(first.y, 0, std::max(0, screenHeight - height)), screenHeight - height)};
}

std::string formatPlace(Point place) {
  return "+" + std::to_string(place.x) + "+" + std::to_string(place.y);
}

std::optional<Point> parsePlace(std::string_view text) {
  int values[2] = {0, 0};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (int& value : values) {
    if (at == end || *at != '+') return std::nullopt;
    ++at;
    if (at == end || *at < '0' || *at > '9') return std::nullopt;
    auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc() || value > 32767) return std::nullopt;
    at = next;
  }
  if (at != end) return std::nullopt;
  return Point{values[0], values[1]};
}

namespace {
std::function<std::optional<Point>(int)>& placement() {
  static std::function<std::optional<Point>(int)> where;
  return where;
}
int runs = 0;     // the runs alive
int started = 0;  // the viewers the outermost run has started
}  // namespace

ViewerRun::ViewerRun() {
  if (runs++ == 0) started = 0;
}

ViewerRun::~ViewerRun() { --runs; }

void setViewerPlacement(std::function<std::optional<Point>(int)> where) {
  placement() = std::move(where);
}

std::vector<std::string> viewerPlaceEnvironment() {
  const auto& where = placement();
  const int nth = runs > 0 ? started++ : 0;
  if (!where) return {};
  const std::optional<Point> place = where(nth);
  if (!place) return {};
  return {std::string(kViewerPlaceVariable) + "=" + formatPlace(*place)};
}

namespace {

std::function<void()>& viewerWaitHook() {
  static std::function<void()> hook;
  return hook;
}

/// The longest stretch of a viewer's wait between two calls of the wait hook.
constexpr int kViewerWaitSliceMs = 40;

}  // namespace

void setViewerWaitHook(std::function<void()> hook) { viewerWaitHook() = std::move(hook); }

base::Status startViewer(SpawnOptions options, int waitMs) {
  const bool inRun = runs > 0;
  for (std::string& e : viewerPlaceEnvironment()) options.environment.push_back(std::move(e));
  if (!inRun) return startDetached(options);
  int ends[2] = {-1, -1};
  if (::pipe2(ends, O_CLOEXEC) != 0) return startDetached(options);  // it opens, unordered
  constexpr int kChildEnd = 3;
  options.fds.emplace_back(ends[1], kChildEnd);
  options.environment.push_back(std::string(kViewerShownVariable) + "=" +
                                std::to_string(kChildEnd));
  base::Status started = startDetached(options);
  ::close(ends[1]);  // the viewer holds the only writing end now: its end is the pipe's
  if (started) {
    // A byte once its window shows; none, and the end of the pipe, when it ends before.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      // Rounded up, and a poll that times out is asked again: a timer may end a little short
      // of the clock, and the wait is never shorter than its bound.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now())
              .count();
      if (left <= 0) break;
      const std::function<void()>& serve = viewerWaitHook();
      pollfd p{ends[0], POLLIN, 0};
      const int ready = ::poll(
          &p, 1, static_cast<int>(serve ? std::min<std::int64_t>(left, kViewerWaitSliceMs) : left));
      if (ready == 0 && serve) serve();
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      break;
    }
  }
  ::close(ends[0]);
  return started;
}

int takeViewerShown() {
  const char* value = std::getenv(kViewerShownVariable);
  if (!value) return -1;
  const std::string_view text(value);
  int fd = -1;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fd);
  ::unsetenv(kViewerShownVariable);
  if (error != std::errc() || end != text.data() + text.size() || fd < 3) return -1;
  // Only a pipe: a stray variable naming another descriptor must never have a byte written
  // into it.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return -1;
  (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

void tellViewerShown(int fd) {
  if (fd < 0) return;
  // A starter that gave up waiting has closed its end: the write then fails, and must not end
  // the viewer by SIGPIPE.
  struct sigaction ignore {
  }, before{};
  ignore.sa_handler = SIG_IGN;
  const bool ignoring = ::sigaction(SIGPIPE, &ignore, &before) == 0;
  const char shown = 1;
  while (::write(fd, &shown, 1) < 0 && errno == EINTR) {
  }
  if (ignoring) ::sigaction(SIGPIPE, &before, nullptr);
  ::close(fd);
}

}  // namespace host
