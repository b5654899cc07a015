#pragma once
// The processing panel of one image view, without its widgets: the eighteen parameter slots,
// their undo history, the chain of operators between the view's image and the screen, the
// repaint throttle, and the tone table, sharpening kernel and histogram scale.
//
// The panel talks to the outside through two interfaces that the window layer implements and
// the tests fake: PanelView (what the widgets show) and PaintHost (the view's painting and the
// event loop's timeouts). A parameter change flows one way: `setParam` records it for undo,
// stores it, refreshes the widgets and asks for a repaint; `applyParams`, run at the start of
// every paint, pushes the changed values into the operators.
//
// Threads: `applyParams` and `paintDone` may run on a painting thread; they and `setParam`,
// `updateView` and `doTimeout` share one recursive lock. Undo lists are touched on the main
// thread only. The source image is borrowed and must outlive the panel.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "imagetools/lumen/Params.h"
#include "platform/pictora/Operators.h"

namespace lumen {

/// What the panel's widgets and its process window show.
class PanelView {
 public:
  virtual ~PanelView() = default;
  virtual void showText(std::string_view field, const std::string& text) = 0;
  /// A wheel's or the dial's position.
  virtual void showValue(std::string_view widget, int value) = 0;
  /// A toggle's state, without running its callback.
  virtual void showToggle(std::string_view widget, bool on) = 0;
  virtual void showChoice(std::string_view menu, std::string_view item) = 0;
  /// Activates or deactivates a menu item ("undoButton", "minComp16", ...).
  virtual void setItemActive(std::string_view item, bool active) = 0;
  virtual void setSensitive(std::string_view widget, bool sensitive) = 0;
};

/// The view's painting and the event loop, as the panel uses them.
class PaintHost {
 public:
  virtual ~PaintHost() = default;
  /// Seconds on a steady clock.
  virtual double now() = 0;
  /// Calls the panel's `doTimeout` after `milliseconds`, on the main thread.
  virtual void addTimeout(int milliseconds) = 0;
  /// Aborts the running paint; its completion still reaches `paintDone`.
  virtual void abortPaint() = 0;
  /// Queues a paint of the view; with `cleanup`, the host frees the paint's record when done.
  virtual void queuePaint(bool cleanup) = 0;
  /// Tells the viewer window that the image was modified.
  virtual void modified() = 0;
};

/// The status that `applyParams` gives for a paint that starts while another is running.
inline constexpr int kPaintRunning = 41;

class ControlPanel {
 public:
  enum class LockMode { Unlocked = 0, Locked = 1 };
  enum BicubicFamily { BSpline = 0, Mitchell = 1, CatmullRom = 2 };
  /// Undo records kept at most.
  static constexpr std::size_t kUndoLimit = 100;

  ControlPanel(const pictora::Image& source, PanelView& view, PaintHost& host);
  ControlPanel(const ControlPanel&) = delete;
  ControlPanel& operator=(const ControlPanel&) = delete;

  // ---- parameters and undo
  /// Flags: 1 makes no undo record, 2 leaves the text field, 4 leaves the other widget.
  void setParam(ParamType type, float value, int flags);
  void record(ParamType type, float value);
  void undo();
  void redo();
  void reset();
  void negate(int on) { setParam(ParamNegate, float(on), 0); }
  void greyscale() { setParam(ParamSaturation, 0, 0); }
  void setDefer(int on);
  void updateUndoMenuItems();
  /// Shows slot `t` as it stands on its widgets, changing nothing: for a window that opens
  /// after changes were made.
  void refreshSlot(ParamType t);
  /// Called once by the process window: greys out what the image has no use for.
  void attachWindow();
  /// Armed by the viewer window at creation and after each save; the next applied change
  /// reports `modified` once and disarms it.
  void armModified() { notifyModified_ = true; }
  /// True while armed: no change was applied since the last `armModified`.
  [[nodiscard]] bool armed() const { return notifyModified_; }

  [[nodiscard]] float value(ParamType t) const { return current_[t]; }
  [[nodiscard]] float recorded(ParamType t) const { return recorded_[t]; }
  [[nodiscard]] std::size_t undoCount() const { return undo_.size(); }
  [[nodiscard]] std::size_t redoCount() const { return redo_.size(); }
  [[nodiscard]] bool parametersChanged() const { return changed_; }

  // ---- chain and repaint
  /// The pre-render step: pushes changed slots into the operators. 0, or kPaintRunning.
  int applyParams();
  void updateView(LockMode mode);
  /// The end of a paint that `applyParams` started, completed or aborted.
  void paintDone();
  void doTimeout();
  /// The visible part `area` (in the rotation-zoom image's coordinates) through the chain.
  [[nodiscard]] base::Result<pictora::Image> render(pictora::Rect area) const;
  /// Sets contrast, haze and brightness from the histogram of the visible `area`, one group.
  void histScale(pictora::Rect area);
  /// Acceleration: while on, the rotated and zoomed parts of the picture are kept between
  /// paints, so a change of tone, sharpening or colour alone does not resample again. Off
  /// computes every paint from the source. Repaints either way.
  void setAccel(bool on);
  [[nodiscard]] bool accel() const { return accel_; }
  /// The colour outside the rotated picture, each 0 to 1; repaints. Not undoable.
  void setFillColor(float red, float green, float blue);
  [[nodiscard]] std::array<float, 3> fillColor() const { return fill_; }
  /// The source's pixels changed in place (another frame or channel): forgets kept parts.
  void sourceChanged();
  /// Parts resampled since the last `sourceChanged`, for the tests.
  [[nodiscard]] int resamples() const { return resamples_; }

  // What the chain holds, for the window layer and the tests.
  [[nodiscard]] const pictora::RotZoom& rotZoom() const { return rotZoom_; }
  [[nodiscard]] bool lutEnabled() const { return lutEnabled_; }
  [[nodiscard]] const pictora::Lut& lut() const { return lut_; }
  [[nodiscard]] bool convolutionEnabled() const { return convEnabled_; }
  [[nodiscard]] const pictora::Kernel& kernel() const { return kernel_; }
  [[nodiscard]] bool saturationEnabled() const { return saturateEnabled_; }
  [[nodiscard]] bool invertEnabled() const { return invertEnabled_; }
  [[nodiscard]] int textureHint() const { return textureHint_; }
  [[nodiscard]] int lutBuilds() const { return lutBuilds_; }
  [[nodiscard]] bool painting() const { return painting_; }

  /// The tone table and kernel from the current slots (run by applyParams).
  void updateLut();
  void updateKernel();

 private:
  struct ParamValue {
    ParamType type;
    float oldValue, newValue;
  };

  void refresh(ParamType type, float value, int flags);
  void updateZoom(ParamType changed);
  void showZoom(ParamType t);
  void freeRedo() { redo_.clear(); }

  const pictora::Image& source_;
  PanelView& view_;
  PaintHost& host_;
  std::recursive_mutex lock_;

  float current_[kParamCount];
  float recorded_[kParamCount];
  bool slotChanged_[kParamCount] = {};
  bool changed_ = false;
  bool defer_ = false;
  float zoomRatio_ = 1;
  std::deque<ParamValue> undo_;  // oldest first
  std::deque<ParamValue> redo_;  // next to redo first
  bool notifyModified_ = false;

  // Repaint state.
  bool painting_ = false, aborted_ = false, timeoutPending_ = false;
  double paintStart_ = 0;

  // The chain: rotation and zoom, tone table, sharpening, saturation, negation.
  pictora::RotZoom rotZoom_;
  bool lutEnabled_ = false;
  pictora::Lut lut_;
  bool convEnabled_ = false;
  pictora::Kernel kernel_;
  bool saturateEnabled_ = false;
  double saturation_ = 1;
  bool invertEnabled_ = false;
  int textureHint_ = 0;
  int lutBuilds_ = 0;
  std::array<float, 3> fill_ = {0, 0, 0};

  // Acceleration: resampled parts by area, valid for `cachedOp_` on the current source.
  bool accel_ = true;
  mutable std::mutex cacheLock_;
  mutable std::vector<std::pair<pictora::Rect, pictora::Image>> cache_;
  mutable pictora::RotZoom cachedOp_;
  mutable int resamples_ = 0;
};

}  // namespace lumen
