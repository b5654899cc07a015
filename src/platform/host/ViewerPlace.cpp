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
std::function<std::optional<Point>()>& placement() {
  static std::function<std::optional<Point>()> where;
  return where;
}
}  // namespace

void setViewerPlacement(std::function<std::optional<Point>()> where) {
  placement() = std::move(where);
}

std::vector<std::string> viewerPlaceEnvironment() {
  const auto& where = placement();
  if (!where) return {};
  const std::optional<Point> place = where();
  if (!place) return {};
  return {std::string(kViewerPlaceVariable) + "=" + formatPlace(*place)};
}

}  // namespace host
