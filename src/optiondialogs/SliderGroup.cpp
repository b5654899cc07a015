/*
 * Decides which slider choices apply to a record, shows them in a form's widgets and copies the
 * user's choices back. The flags usingManual, usingAutoBin and usingAutoAgg carry that decision
 * between the steps: fillSliders has them recomputed, and storeSliders only reads them, so a store
 * relies on an earlier fill of the same values. A toggle action changes the form alone; the record
 * sees it at the next store.
 */
#include "optiondialogs/SliderGroup.h"

#include <string_view>

#include "base/Messages.h"

namespace optiondialogs {

SliderInfo GetSliderInfo(const tooloptions::ToolOptions& record, tooloptions::SliderValues& values,
                         int firstSlot, const std::vector<std::string>* indexNames) {
  // usingManual is not reset here and changes only when no slider is mapped and names are given,
  // so fillSliders clears it before the call.
  values.usingAutoAgg = 0;
  values.usingAutoBin = 0;
  SliderInfo info;
  // A slot outside the mappings or without a value reads as an empty name; a negative slot becomes
  // a huge index and fails the same test.
  auto slot = [&](int i) {
    const auto index = static_cast<std::size_t>(i);
    return index < record.mappings.size() && record.mappings[index] ? *record.mappings[index]
                                                                    : std::string();
  };
  info.slider1 = slot(firstSlot);
  info.slider2 = slot(firstSlot + 1);
  if (info.slider1.empty() && info.slider2.empty()) {
    if (indexNames) values.usingManual = indexNames->empty() ? 0 : 1;
    return info;
  }
  // Only the second slider is mapped: both automatic flags stay 0, so neither the binning nor the
  // aggregation choices apply.
  if (info.slider1.empty()) {
    reportWarning(
        "Warning: To create automatic sliders, you must map a column to Slider1.\nA mapping to "
        "Slider2 alone is not valid.");
    return info;
  }
  values.usingAutoAgg = 1;
  // A name that matches no column, or a record without a table, counts as needing no bins.
  auto needsBins = [&](const std::string& name) {
    if (name.empty() || !record.table) return false;
    const client::VdTable_column* found = nullptr;
    for (const auto& c : record.table->columns)
      if (c.name == name) found = &c;  // with two equal names the later wins
    return found && found->compat.dv_type != 8;
  };
  info.bins1 = needsBins(info.slider1);
  info.bins2 = needsBins(info.slider2);
  if (info.bins1 || info.bins2) values.usingAutoBin = 1;
  return info;
}

void fillSliders(FieldValues& f, const SliderWidgets& w, const tooloptions::ToolOptions& record,
                 tooloptions::SliderValues& v, int firstSlot,
                 const std::vector<std::string>* indexNames) {
  v.usingManual = 0;
  v.usingAutoBin = 0;
  v.usingAutoAgg = 0;
  (void)GetSliderInfo(record, v, firstSlot, indexNames);
  for (const char* name : {w.binLabel, w.automatic, w.allDistinct, w.nDistinct, w.nLabel, w.nValue})
    f.setSensitive(name, v.usingAutoBin != 0);
  for (const char* name : {w.average, w.sum, w.aggLabel}) f.setSensitive(name, v.usingAutoAgg != 0);

  // With one index name the count is 1: the x widgets show it, while the y name reads "None" and
  // is insensitive.
  const std::size_t count = v.usingManual && indexNames ? indexNames->size() : 0;
  f.setText(w.xName, count >= 1 ? (*indexNames)[0] : "None");
  f.setText(w.yName, count >= 2 ? (*indexNames)[1] : "None");
  f.setSensitive(w.xLabel, count >= 1);
  f.setSensitive(w.xName, count >= 1);
  f.setSensitive(w.yLabel, count >= 2);
  f.setSensitive(w.yName, count >= 2);

  // The first loop enabled this field from usingAutoBin alone; this narrower condition must come
  // after it to take effect.
  f.setSensitive(w.nValue,
                 !v.bin_all_distinct_values_on && v.bin_n_distinct_values_on && v.usingAutoBin);
  f.setState(w.nDistinct, v.bin_n_distinct_values_on != 0, true);
  f.setState(w.allDistinct, v.bin_all_distinct_values_on != 0, true);
  f.setState(w.automatic, v.bin_automatic_on != 0, true);
  f.setState(w.average, v.agg_average_on != 0, true);
  f.setState(w.sum, v.agg_sum_on != 0, true);
  f.setText(w.nValue, std::to_string(v.bin_num_distinct_values));
}

void storeSliders(const FieldValues& f, const SliderWidgets& w, tooloptions::SliderValues& v,
                  const std::vector<std::string>* indexNames) {
  // Each group is stored only when its flag is set, so choices that do not apply keep their
  // earlier values in the record. The number of bins is likewise kept unless its own toggle is on.
  if (v.usingAutoBin) {
    v.bin_all_distinct_values_on = f.state(w.allDistinct) ? 1 : 0;
    v.bin_n_distinct_values_on = f.state(w.nDistinct) ? 1 : 0;
    v.bin_automatic_on = f.state(w.automatic) ? 1 : 0;
    if (v.bin_n_distinct_values_on) v.bin_num_distinct_values = storedInteger(f.text(w.nValue));
  }
  if (v.usingAutoAgg) {
    v.agg_sum_on = f.state(w.sum) ? 1 : 0;
    v.agg_average_on = f.state(w.average) ? 1 : 0;
  }
  if (v.usingManual && indexNames) {
    if (indexNames->size() == 1) {
      v.x_slider_key = (*indexNames)[0];
    } else if (indexNames->size() >= 2) {
      v.x_slider_key = (*indexNames)[0];
      v.y_slider_key = (*indexNames)[1];
    }
  }
}

void sliderToggled(FieldValues& f, const SliderWidgets& w, const char* toggle) {
  // The view makes the comparisons below go by the characters, not by the pointers' addresses.
  const std::string_view t = toggle;
  if (t == w.nDistinct || t == w.automatic || t == w.allDistinct) {
    for (const char* name : {w.nDistinct, w.automatic, w.allDistinct})
      f.setState(name, t == name, false);
    // The field holds a number only while the "n bins" toggle is on; it stays dead while the
    // group does not apply.
    f.setSensitive(w.nValue, t == w.nDistinct && f.sensitive(w.nDistinct));
    return;
  }
  // Every name outside the binning three lands here, so one that is neither average nor sum would
  // clear both.
  f.setState(w.average, t == w.average, false);
  f.setState(w.sum, t == w.sum, false);
}

}  // namespace optiondialogs
