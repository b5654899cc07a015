#pragma once
// The slider group that the point-field and geo-shade forms share: which slider options apply
// to the record's mappings (`GetSliderInfo`), how the group fills itself and stores back, and
// the one-of-three binning and one-of-two aggregation toggles.
//
// A column mapped to the first slider makes the aggregation choices apply; a slider column that
// is not binned makes the binning choices apply too; with no slider mapped, the sliders come
// from the index names shared by the table's arrayed columns ("Manual").

#include <string>
#include <vector>

#include "optiondialogs/FieldValues.h"
#include "tooloptions/Sliders.h"
#include "tooloptions/ToolOptions.h"

namespace optiondialogs {

/// The widget names of one form's slider group.
struct SliderWidgets {
  const char* binLabel;
  const char* automatic;
  const char* allDistinct;
  const char* nDistinct;
  const char* nValue;
  const char* nLabel;
  const char* aggLabel;
  const char* average;
  const char* sum;
  const char* xLabel;
  const char* xName;
  const char* yLabel;
  const char* yName;
};

struct SliderInfo {
  /// The columns mapped to the two slider slots; empty when unmapped.
  std::string slider1, slider2;
  /// Whether each slider's column still has to be binned.
  bool bins1 = false, bins2 = false;
};

/// Sets the record's usingAutoAgg and usingAutoBin (and usingManual when no slider is mapped and
/// `indexNames` is given) from the mappings in slots `firstSlot` and `firstSlot + 1`. Warns when
/// only the second slider is mapped.
SliderInfo GetSliderInfo(const tooloptions::ToolOptions& record, tooloptions::SliderValues& values,
                         int firstSlot, const std::vector<std::string>* indexNames);

/// Fills the group: recomputes the flags, sets sensitivity, the slider names, and the toggles
/// (with notification, so at most one of each group ends up on) and the number of bins.
void fillSliders(FieldValues& fields, const SliderWidgets& w,
                 const tooloptions::ToolOptions& record, tooloptions::SliderValues& values,
                 int firstSlot, const std::vector<std::string>* indexNames);
/// Stores the options that the flags of the last filling make apply.
void storeSliders(const FieldValues& fields, const SliderWidgets& w,
                  tooloptions::SliderValues& values, const std::vector<std::string>* indexNames);

/// The toggle actions: `toggle` is one of the group's five toggles; it is set, its partners
/// cleared, and the number field follows.
void sliderToggled(FieldValues& fields, const SliderWidgets& w, const char* toggle);
/// Connects the five toggles of `fields` (a FieldMap or a form) to sliderToggled.
template <class Connect>
void connectSliderToggles(const SliderWidgets& w, Connect&& connect) {
  for (const char* t : {w.nDistinct, w.automatic, w.allDistinct, w.average, w.sum}) connect(t);
}

}  // namespace optiondialogs
