// The panel's chain of operators, the repaint throttle, the tone table, the sharpening kernel
// and the histogram scale.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "imagetools/lumen/ControlPanel.h"
#include "platform/pictora/Statistics.h"

namespace lumen {

using namespace pictora;

namespace {

/// LUMEN_SYNC_PAINT, read once: paints that need no cleanup record.
int syncPaint() {
  // A function-local static is initialised once even when threads race here. An unset variable or
  // text that is not a number gives 0, with which updateView queues its paints with cleanup.
  static const int value = [] {
    const char* v = std::getenv("LUMEN_SYNC_PAINT");
    return v ? std::atoi(v) : 0;
  }();
  return value;
}

// Seconds that a running paint is left alone before a newer change may abort it, about 83 ms.
constexpr float kPaintSlice = 1.0f / 12.0f;

}  // namespace

// Claims the paint by setting painting_ under the lock, and the claim outlives the lock until
// paintDone clears it. A second paint that starts meanwhile gets kPaintRunning and leaves the
// changed flags for later.
int ControlPanel::applyParams() {
  std::lock_guard guard(lock_);
  if (painting_) return kPaintRunning;
  painting_ = true;
  paintStart_ = host_.now();
  bool any = false;
  // Gathered now because the flags are cleared before the modified report needs the answer.
  for (bool c : slotChanged_) any = any || c;
  auto changed = [&](ParamType t) { return slotChanged_[t]; };
  if (changed(ParamAngle)) rotZoom_.angle = current_[ParamAngle];
  if (changed(ParamHorizZoom) || changed(ParamVertZoom)) {
    rotZoom_.zoomX = current_[ParamHorizZoom];
    rotZoom_.zoomY = current_[ParamVertZoom];
  }
  if (changed(ParamHorizontalFlip)) rotZoom_.flipH = int(current_[ParamHorizontalFlip]) != 0;
  if (changed(ParamVerticalFlip)) rotZoom_.flipV = int(current_[ParamVerticalFlip]) != 0;
  if (changed(ParamResampling)) rotZoom_.resampling = Resampling(int(current_[ParamResampling]));
  if (changed(ParamBicubicFamily)) {
    // The Mitchell-Netravali family: B-spline, Mitchell, Catmull-Rom.
    static const double family[3][2] = {{1, 0}, {1.0 / 3, 1.0 / 3}, {0, 0.5}};
    int f = int(current_[ParamBicubicFamily]);
    // An index outside the table leaves B and C as they were.
    if (f >= 0 && f < 3) rotZoom_.B = family[f][0], rotZoom_.C = family[f][1];
  }
  if (changed(ParamMinComponentSize)) textureHint_ = int(current_[ParamMinComponentSize]);
  if (changed(ParamSharpness) || changed(ParamKernelRadius) || changed(ParamSeparable))
    updateKernel();
  if (changed(ParamBrightness) || changed(ParamContrast) || changed(ParamHaze)) updateLut();
  if (changed(ParamSaturation)) {
    // A saturation of 1 changes nothing, so the stage is switched off instead of run.
    saturateEnabled_ = current_[ParamSaturation] != 1;
    saturation_ = current_[ParamSaturation];
  }
  if (changed(ParamNegate)) invertEnabled_ = int(current_[ParamNegate]) != 0;
  std::fill(std::begin(slotChanged_), std::end(slotChanged_), false);
  changed_ = false;
  // Only a paint that applied a change modifies the picture; a plain redraw does not.
  if (any && notifyModified_) {
    notifyModified_ = false;
    host_.modified();
  }
  return 0;
}

// With Locked the caller has already taken the lock, and this method gives it up on every path;
// the caller must not unlock again.
void ControlPanel::updateView(LockMode mode) {
  if (mode == LockMode::Unlocked) lock_.lock();
  if (!changed_) {
    lock_.unlock();
    return;
  }
  syncPaint();
  if (painting_) {
    // A change 30 ms into a paint arms a timeout for the remaining 53 ms. Further changes in that
    // time find timeoutPending_ set and add no second one.
    float t = float(host_.now() - paintStart_);
    if (t < kPaintSlice) {
      if (!timeoutPending_) {
        timeoutPending_ = true;
        host_.addTimeout(int(std::trunc((kPaintSlice - t) * 1000)));
      }
    } else if (!aborted_) {
      // Asked once per paint; aborted_ stays set until paintDone, which then starts the next paint
      // with the newest values.
      host_.abortPaint();
      aborted_ = true;
    }
    lock_.unlock();
    return;
  }
  // changed_ stays set, so the change is still waiting when deferring ends.
  if (defer_) {
    lock_.unlock();
    return;
  }
  // Released before queueing, so that applyParams on a painting thread does not have to wait for
  // this call.
  lock_.unlock();
  host_.queuePaint(syncPaint() == 0);
}

void ControlPanel::paintDone() {
  lock_.lock();
  painting_ = aborted_ = false;
  // Changes that arrived during the paint are painted now. The lock passes to updateView, which
  // releases it.
  if (changed_) {
    updateView(LockMode::Locked);
  } else {
    lock_.unlock();
  }
}

void ControlPanel::doTimeout() {
  lock_.lock();
  // Cleared first, so updateView can arm another timeout if the truncated delay fired slightly
  // early.
  timeoutPending_ = false;
  updateView(LockMode::Locked);
}

void ControlPanel::updateKernel() {
  float s = current_[ParamSharpness], r = current_[ParamKernelRadius];
  if (s == 0) {
    convEnabled_ = false;
    return;
  }
  // Softening, with sharpness below 0, takes the separable kernel whatever the toggle says.
  bool separable = current_[ParamSeparable] != 0 || s < 0;
  kernel_ = separable ? sepSharpenKernel(s, r) : sharpenKernel(s, r);
  convEnabled_ = true;
}

void ControlPanel::updateLut() {
  ++lutBuilds_;
  float b = current_[ParamBrightness], c = current_[ParamContrast], z = current_[ParamHaze];
  bool inUse = b != 0 || c != 0 || z != 0;
  double lo = source_.info.minValue, hi = source_.info.maxValue, range = hi - lo;
  // One entry per integer value: a range of 0 to 255 gives 256 entries of UChar, 0 to 4095 gives
  // 4096 of UShort. Wider ranges and other types share 4096 entries spread over the domain.
  long n = long(std::trunc(range)) + 1;
  bool integer = isIntegerType(source_.info.type) && n <= 4096;
  if (!integer) n = 4096;
  DataType type = integer && n <= 256 ? DataType::UChar : DataType::UShort;
  Lut table;
  table.init(type, std::size_t(std::max(n, 1L)));
  float M = float(std::trunc(dataMax(type)));
  float offset = 0, scale = M, zz = z, bb = b;
  // Negative haze and brightness squeeze the output instead of clipping the input. With M 255,
  // haze -0.2 gives offset 51 and scale 204; brightness -0.5 then halves the scale to 102.
  if (z < 0) {
    zz = 0;
    offset = -z * M;
    scale = M - offset;
  }
  if (b < 0) {
    bb = 0;
    scale = (b + 1) * (M - offset);
  }
  if (inUse) {
    long lowEnd = 0, highEnd = 0;
    float slope = 1;
    if (integer) {
      // With range 255, haze and brightness of 0.2 give lowEnd 51 and highEnd 204: entries up to
      // 51 go to black, those from 204 to white, with a ramp between.
      lowEnd = long(std::trunc(double(zz) * range));
      highEnd = n - long(std::trunc(range * double(bb))) - 1;
      // Ends that cross are joined, which turns the ramp into a step and keeps the slope finite.
      if (highEnd < lowEnd) highEnd = lowEnd;
      slope = highEnd == lowEnd ? 1.0f : 1.0f / float(highEnd - lowEnd);
    }
    // The exponent: contrast 0.5 gives 3 and takes a middle tone of 0.5 to 0.125, contrast -0.5
    // gives 0.5 and takes it to 0.71. The floor below keeps it positive at -1 and under.
    float q = c < 0 ? 1 + c : 1 + 4 * c;
    if (q <= 0) q = 0.0001f;
    for (long i = 0; i < n; ++i) {
      float t;
      if (integer)
        t = i < lowEnd ? 0.0f : i > highEnd ? 1.0f : float(i - lowEnd) * slope;
      else
        t = float(i) / float(n - 1);
      table.setVal(double(std::pow(t, q) * scale + offset), std::size_t(i));
    }
    if (integer) {
      table.setDomain(lo, hi);
    } else {
      // Here the clipping is done by narrowing the domain, not by flat entries, so all 4096
      // entries serve the ramp. The domain is kept at least 1 wide.
      double dlo = lo + range * zz, dhi = hi - range * bb;
      if (dhi < dlo + 1) dhi = dlo + 1;
      table.setDomain(dlo, dhi);
    }
    lut_ = std::move(table);
  }
  lutEnabled_ = inUse;
}

namespace {

// Decides whether kept parts are still valid. A setting that alters the resampled pixels but is
// not compared here would let render return stale parts.
bool sameOp(const RotZoom& a, const RotZoom& b) {
  return a.angle == b.angle && a.zoomX == b.zoomX && a.zoomY == b.zoomY && a.flipH == b.flipH &&
         a.flipV == b.flipV && a.resampling == b.resampling && a.B == b.B && a.C == b.C &&
         a.fill == b.fill;
}

bool sameRect(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

/// Parts kept for the slices of a few paints of a large window.
constexpr std::size_t kCachedParts = 256;

}  // namespace

base::Result<Image> ControlPanel::render(Rect area) const {
  Image image;
  bool found = false;
  if (accel_) {
    std::lock_guard guard(cacheLock_);
    // Kept parts belong to one rotation and zoom, so a different one empties the cache before the
    // search.
    if (!sameOp(cachedOp_, rotZoom_)) cache_.clear(), cachedOp_ = rotZoom_;
    for (const auto& [rect, part] : cache_)
      if (sameRect(rect, area)) {
        image = part;
        found = true;
        break;
      }
  }
  if (!found) {
    // Resampled without the cache lock, so slices on several threads do not wait for each other.
    auto out = pictora::rotZoom(source_, rotZoom_, area);
    if (!out) return out;
    image = std::move(out.value());
    std::lock_guard guard(cacheLock_);
    ++resamples_;
    if (accel_) {
      // Parts are appended, so the first is the oldest.
      if (cache_.size() >= kCachedParts) cache_.erase(cache_.begin());
      cache_.emplace_back(area, image);
    }
  }
  // The cache holds the part before these stages, and each stage works on the result of the one
  // before: sharpening sees toned pixels, negation comes last.
  if (lutEnabled_) image = applyLut(image, lut_);
  if (convEnabled_) image = convolve(image, kernel_);
  if (saturateEnabled_) image = saturate(image, saturation_);
  if (invertEnabled_) image = invert(image);
  return image;
}

void ControlPanel::setAccel(bool on) {
  {
    std::lock_guard guard(cacheLock_);
    accel_ = on;
    cache_.clear();
  }
  // Outside the block above, because render takes the same lock and it is not recursive.
  host_.queuePaint(false);
}

void ControlPanel::setFillColor(float red, float green, float blue) {
  {
    std::lock_guard guard(lock_);
    fill_ = {red, green, blue};
    // Kept parts need no clearing here: sameOp compares the fill, so the next render drops them.
    rotZoom_.fill = {red, green, blue};
  }
  host_.queuePaint(false);
}

void ControlPanel::sourceChanged() {
  // Needed because sameOp compares settings and cannot notice new pixels.
  std::lock_guard guard(cacheLock_);
  cache_.clear();
}

void ControlPanel::histScale(Rect area) {
  double lo = source_.info.minValue, hi = source_.info.maxValue, range = hi - lo;
  // An empty range would divide by zero when haze and brightness are worked out below.
  if (!(hi > lo)) return;
  auto visible = pictora::rotZoom(source_, rotZoom_, area);
  if (!visible) return;
  // The statistics are taken against the source's range, not one belonging to this part.
  visible->info.minValue = lo;
  visible->info.maxValue = hi;
  auto stats = imageStats(visible.value());
  if (stats.empty()) return;
  // Five percent of the pixels, rounded: 1000 pixels give 50.
  auto clip = std::uint64_t(std::trunc(0.05 * double(stats[0].total) + 0.5));
  double lowest = 0, highest = 0;
  for (std::size_t c = 0; c < stats.size(); ++c) {
    const ChannelStats& s = stats[c];
    long bins = long(s.bins.size()), low = bins - 1, high = 0;
    std::uint64_t sum = 0;
    for (long i = 0; i < bins; ++i) {
      sum += s.bins[std::size_t(i)];
      if (sum >= clip) {
        // The bin that oversteps the limit is not cut. With a clip of 50 and bins of 30 and 40,
        // the sum passes it at bin 1, so low is 0. This can reach -1, hence the clamp below.
        low = sum == clip ? i : i - 1;
        break;
      }
    }
    sum = 0;
    for (long i = bins - 1; i >= 0; --i) {
      sum += s.bins[std::size_t(i)];
      if (sum >= clip) {
        high = sum == clip ? i : i + 1;
        break;
      }
    }
    low = std::clamp(low, 0L, bins - 1), high = std::clamp(high, 0L, bins - 1);
    double lowValue = s.lowest + s.binWidth / 2 + double(low) * s.binWidth;
    double highValue = s.lowest + s.binWidth / 2 + double(high) * s.binWidth;
    if (highValue < lowValue) lowValue = highValue;
    // The widest span over the channels is kept, so a channel with a longer tail is not cut to fit
    // another.
    lowest = c == 0 ? lowValue : std::min(lowest, lowValue);
    highest = c == 0 ? highValue : std::max(highest, highValue);
  }
  // The group makes the three changes one undo step, and deferring holds the repaint until all are
  // set. On a range of 0 to 255, ends of 51 and 204 give haze 0.2 and brightness 0.2.
  record(ParamGroup, 1);
  setDefer(1);
  setParam(ParamContrast, 0, 0);
  setParam(ParamHaze, float((lowest - lo) / range), 0);
  setParam(ParamBrightness, float((hi - highest) / range), 0);
  record(ParamGroup, 0);
  setDefer(0);
}

}  // namespace lumen
