#include "widgets/StatLayout.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

void ColumnStatistics::setMinMax(double min, double max) {
  minimum = min;
  maximum = max;
  reconcileRange();
}

void ColumnStatistics::setQuartileBoundaries(const std::array<double, 5>& boundaries) {
  quartiles = boundaries;
  reconcileRange();
}

void ColumnStatistics::reconcileRange() {
  if (!quartiles) return;
  std::array<double, 5>& q = *quartiles;
  minimum = minimum ? std::min(*minimum, q[0]) : q[0];
  maximum = maximum ? std::max(*maximum, q[4]) : q[4];
  q[0] = *minimum;
  q[4] = *maximum;
}

namespace statlayout {

std::array<float, 5> boundaryY(const Frame& f, const std::array<double, 5>& q, double minimum,
                               double maximum) {
  double range = maximum - minimum;
  std::array<float, 5> y{};
  auto step = [&](double d) {
    return range == 0 ? 0.0f : static_cast<float>(d / range * f.plotHeight());
  };
  y[0] = f.plotBottom() + step(q[0] - minimum);
  for (std::size_t k = 1; k < 5; ++k) y[k] = y[k - 1] + step(q[k] - q[k - 1]);
  return y;
}

std::array<float, 5> labelY(std::array<float, 5> y) {
  for (bool moved = true; moved;) {
    moved = false;
    for (std::size_t k = 1; k < 5; ++k) {
      if (y[k] < y[k - 1] + kLabelGap) {
        y[k] += kLabelGap;
        moved = true;
        break;
      }
    }
  }
  return y;
}

void avoidLine(std::span<float> at, float drop, float lineY, float floor, const FontMetrics& font) {
  // At these positions a text's top, or its bottom, is 2 pixels from the line.
  const float under = lineY - 2 - font.ascent + drop;
  const float over = lineY + 2 + font.descent + drop;
  for (std::size_t k = 0; k < at.size(); ++k) {
    if (at[k] <= under || at[k] >= over) continue;
    const bool room = under >= floor && (k == 0 || under >= at[k - 1] + kLabelGap);
    if (room && at[k] - under <= over - at[k]) {
      at[k] = under;
      continue;
    }
    at[k] = over;
    for (std::size_t j = k + 1; j < at.size(); ++j) at[j] = std::max(at[j], at[j - 1] + kLabelGap);
    return;
  }
}

std::array<bool, 5> valueLabels(const std::array<double, 5>& q) {
  std::array<bool, 5> shown{};
  for (std::size_t k = 0; k < 5; ++k) shown[k] = k == 0 || q[k] != q[k - 1];
  return shown;
}

std::array<double, 5> rangeLevels(double minimum, double maximum) {
  double range = maximum - minimum;
  double start = range == 0 ? minimum - 2 : minimum;
  double step = range == 0 ? 1 : range / 4;
  std::array<double, 5> levels{};
  for (int i = 0; i < 5; ++i) levels[static_cast<std::size_t>(i)] = start + i * step;
  return levels;
}

float valueY(const Frame& f, double v, double minimum, double maximum) {
  double range = maximum - minimum;
  if (range == 0) return f.plotBottom() + f.plotHeight() / 2;
  return f.plotBottom() + static_cast<float>((v - minimum) / range * f.plotHeight());
}

float barLimit(const Frame& f, const std::vector<std::pair<std::string, double>>& buckets) {
  bool same = std::all_of(buckets.begin(), buckets.end(),
                          [&](const auto& b) { return b.second == buckets.front().second; });
  return same ? f.boxRight() + 0.25f * kBoxWidth : 0.75f * f.width;
}

float barLength(const Frame& f, double count, double largest, float limit) {
  float length = largest > 0 ? static_cast<float>(count / largest) * (limit - f.boxLeft()) : 0;
  return std::max(length, 1.0f);
}

FontMetrics FontMetrics::fixed(float width, float ascent, float descent) {
  FontMetrics m;
  m.advance.fill(width);
  m.ascent = ascent;
  m.descent = descent;
  return m;
}

float FontMetrics::width(std::string_view text) const {
  float w = 0;
  for (unsigned char c : text) w += advance[c];
  return w;
}

std::string drawnText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
    bool whole = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; whole && k < length; ++k)
      whole = (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
    if (!whole) {
      out.push_back('?');
      ++i;
      continue;
    }
    const unsigned code =
        length == 2 ? ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu)
                    : lead;
    out.push_back(length <= 2 && code <= 0xFF && code >= (length == 2 ? 0x80u : 0u)
                      ? static_cast<char>(code)
                      : '?');
    i += static_cast<std::size_t>(length);
  }
  return out;
}

std::string fitName(std::string name, float pixels, const FontMetrics& font) {
  if (font.width(name) <= pixels) return name;
  // The longest head that leaves room for the dots, measured once along the name, so that a
  // name of thousands of characters costs no more than its length on every redraw.
  const float room = pixels - font.width("...");
  if (room < 0) return {};
  float used = 0;
  std::size_t keep = 0;
  while (keep < name.size()) {
    const float next = used + font.advance[static_cast<unsigned char>(name[keep])];
    if (next > room) break;
    used = next;
    ++keep;
  }
  name.resize(keep);
  return name + "...";
}

std::optional<std::size_t> bucketAt(const Frame& f, std::size_t buckets, float y) {
  const float below = f.plotTop() - y;  // rows run downward from the plot's top
  if (below < 0) return std::nullopt;
  const auto row = static_cast<std::size_t>(below / kRowHeight);
  if (row >= buckets) return std::nullopt;
  return row;
}

std::vector<std::string> wholeLines(const std::string& text, float pixels,
                                    const FontMetrics& font) {
  std::vector<std::string> lines{std::string()};
  for (char c : text) {
    if (!lines.back().empty() && font.width(lines.back() + c) > pixels) lines.emplace_back();
    lines.back() += c;
  }
  return lines;
}

Placed placeText(const Frame& f, std::string text, float x, float y, const FontMetrics& font) {
  if (x > f.boxLeft()) return {std::move(text), x + 2, y - 2};
  const float start = std::max(kEdge, x - 2 - font.width(text));
  return {std::move(text), start, y - 3};
}

bool overlap(const Placed& a, const Placed& b, const FontMetrics& font) {
  const bool across = a.x < b.x + font.width(b.text) && b.x < a.x + font.width(a.text);
  const bool down =
      a.y - font.descent < b.y + font.ascent && b.y - font.descent < a.y + font.ascent;
  return across && down;
}

bool crosses(const Placed& text, float x0, float x1, float y, const FontMetrics& font) {
  const bool across =
      std::min(x0, x1) < text.x + font.width(text.text) && text.x < std::max(x0, x1);
  return across && y > text.y - font.descent - 1 && y < text.y + font.ascent + 1;
}

float clearOf(const Frame& f, const Placed& text, const std::vector<Placed>& taken,
              const FontMetrics& font) {
  auto fits = [&](float y) {
    Placed moved{text.text, text.x, y};
    return std::none_of(taken.begin(), taken.end(),
                        [&](const Placed& t) { return overlap(moved, t, font); });
  };
  if (fits(text.y)) return text.y;
  // The nearest free baseline lies just above or just below one of the texts in the way.
  std::vector<float> candidates;
  for (const Placed& t : taken) {
    candidates.push_back(t.y + font.height());
    candidates.push_back(t.y - font.height());
  }
  std::sort(candidates.begin(), candidates.end(),
            [&](float a, float b) { return std::fabs(a - text.y) < std::fabs(b - text.y); });
  for (float y : candidates)
    if (y >= f.plotBottom() - 3 && y + font.height() <= f.plotTop() + 7 && fits(y)) return y;
  return text.y;
}

std::string numberText(double v) {
  double magnitude = std::fabs(v);
  int decimals = v == std::trunc(v) || magnitude >= 10000 ? 0
                 : magnitude >= 1000                      ? 1
                 : magnitude >= 100                       ? 2
                 : magnitude >= 10                        ? 3
                                                          : 4;
  std::string text = fmt::format("{:.{}f}", v, decimals);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

float bucketsHeight(std::size_t buckets) {
  return kTopMargin + kBottomMargin + kRowHeight * static_cast<float>(buckets) + 1;
}

}  // namespace statlayout
