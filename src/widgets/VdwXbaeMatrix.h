#pragma once
// VdwXbaeMatrix: one matrix widget as a component whose redisplay its owner may suspend while
// it refills many cells. Suspensions nest; only the outermost pair switches redisplay off and
// on. With `cover`, an unpainted window lies over the matrix meanwhile, so the user keeps
// seeing the old picture instead of cells changing one by one.

#include <X11/Intrinsic.h>

#include <memory>

#include "platform/qwframe/Component.h"
#include "widgets/BuilderInterface.h"

class VdwXbaeMatrix : public QwComponent {
 public:
  VdwXbaeMatrix(const char* name, Widget parent);
  static std::unique_ptr<VdwXbaeMatrix> CreateVdwXbaeMatrix(const char* name, Widget parent);
  static VdwBuilderInterface RegisterVdwXbaeMatrixInterface();
  const char* className() const override { return "VdwXbaeMatrix"; }

  /// Begins one suspension; `cover` lays the cover window over a realized matrix.
  void disableRedisplay(bool cover);
  /// Ends one suspension, or all of them with `force`.
  void enableRedisplay(bool force);

  [[nodiscard]] int suspensions() const { return count_; }
  [[nodiscard]] bool covered() const { return covered_; }

 private:
  int count_ = 0;
  Window cover_ = 0;
  bool covered_ = false;
};
