#include "platform/host/ViewerPlace.h"

#include <algorithm>
#include <charconv>
#include <utility>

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

}  // namespace host
