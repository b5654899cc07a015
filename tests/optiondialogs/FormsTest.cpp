// The option forms as plain logic over a map of widget values: the slider group, the point-field
// size and axis fields, the geo-shade colour mapping and the arbor-look toggle groups.

#include <gtest/gtest.h>

#include "jobs/Recorder.h"
#include "optiondialogs/ArborlookForm.h"
#include "optiondialogs/GeoshadeForm.h"
#include "optiondialogs/PointfieldForm.h"

namespace {

using optiondialogs::FieldMap;
using optiondialogs::kPointfieldSliders;

/// A map whose slider toggles act as the forms' do.
struct SliderFields : FieldMap {
  // The handlers keep `this` and a reference to w, so the slider table must outlive the map, and a
  // copy of the map would still act on the original. The setState calls in the tests pass true
  // last and rely on the handler having run by the time they return.
  explicit SliderFields(const optiondialogs::SliderWidgets& w) {
    optiondialogs::connectSliderToggles(w, [this, &w](const char* t) {
      onToggle[t] = [this, &w, t] { optiondialogs::sliderToggled(*this, w, t); };
    });
  }
};

// Gives each test a fresh table and point-field record. The columns differ on purpose: units and
// price are plain numbers, grade is binned already and region is text, so a slider over price
// needs binning while one over grade does not.
class Forms : public ::testing::Test {
 protected:
  // Collects the warnings raised during a test, so that a case can check whether one was given.
  jobs_test::Recorder messages;
  client::VdTable table{
      {jobs_test::number("units", client::ColumnType::intType), jobs_test::number("price"),
       jobs_test::binned("grade", {"lo", "hi"}), jobs_test::text("region")},
      std::string("sales")};
  tooloptions::PointfieldOptions point;
  void SetUp() override {
    point.Init();
    // The record only borrows the table; both are members of the fixture and go away together.
    point.table = &table;
  }
};

// Slots 7 and 8 of the mappings are Slider1 and Slider2. Aggregation is on once Slider1 is mapped,
// even to a column that the table lacks. Binning is on when a mapped column that the table has is
// not binned yet: grade alone gives 0, grade with units gives 1.
TEST_F(Forms, SliderInfoFollowsTheMappings) {
  struct Case {
    const char* slider1;
    const char* slider2;
    // No value becomes a null pointer in the call, while an empty vector is passed as a list with
    // no names; the first three cases tell the two apart.
    std::optional<std::vector<std::string>> names;
    int agg, bin, manual;
    bool warned;
  };
  const Case cases[] = {
      {nullptr, nullptr, std::vector<std::string>{"year"}, 0, 0, 1, false},
      {nullptr, nullptr, std::vector<std::string>{}, 0, 0, 0, false},
      {nullptr, nullptr, std::nullopt, 0, 0, 1, false},  // no list: manual keeps its value
      {nullptr, "price", std::nullopt, 0, 0, 1, true},   // Slider2 alone
      {"grade", nullptr, std::nullopt, 1, 0, 1, false},  // binned already
      {"price", nullptr, std::nullopt, 1, 1, 1, false},
      {"grade", "units", std::nullopt, 1, 1, 1, false},  // the second needs bins
      {"gone", nullptr, std::nullopt, 1, 0, 1, false},   // not in the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.slider1 ? c.slider1 : "-") + "/" + (c.slider2 ? c.slider2 : "-"));
    point.mappings[7] = c.slider1 ? std::optional<std::string>(c.slider1) : std::nullopt;
    point.mappings[8] = c.slider2 ? std::optional<std::string>(c.slider2) : std::nullopt;
    // Set again for each case because GetSliderInfo can clear it: the case with the empty list
    // leaves 0, and the next one, with no list, must start from 1 to show that the value is kept.
    point.usingManual = 1;
    // A warning left from the case before would otherwise count for this one.
    messages.warnings.clear();
    // Only Slider1's slot is passed; Slider2 is read from the slot after it.
    optiondialogs::SliderInfo info =
        optiondialogs::GetSliderInfo(point, point, 7, c.names ? &*c.names : nullptr);
    EXPECT_EQ(point.usingAutoAgg, c.agg);
    EXPECT_EQ(point.usingAutoBin, c.bin);
    EXPECT_EQ(point.usingManual, c.manual);
    EXPECT_EQ(!messages.warnings.empty(), c.warned);
    EXPECT_EQ(info.slider1, c.slider1 ? c.slider1 : "");
  }
}

// Fill puts the record into the map, setState and setText play the user, and store writes the map
// back. The four stages share one map and one record, so each starts from what the stage before it
// stored.
TEST_F(Forms, SliderGroupShowsAndStoresOnlyWhatApplies) {
  SliderFields f(kPointfieldSliders);
  optiondialogs::PointfieldMemory memory;
  // Slider1 over a binned column: aggregation applies, binning does not.
  point.mappings[7] = "grade";
  optiondialogs::fillPointfield(f, point, nullptr, memory);
  EXPECT_TRUE(f.sensitive("averageToggle"));
  EXPECT_FALSE(f.sensitive("automaticToggle"));
  // This toggle belongs to the binning group, which does not apply to grade. It is turned on all
  // the same, to show that store passes over a group that is greyed out.
  f.setState("alldistinctvalues", true, true);
  f.setState("sumToggle", true, true);
  optiondialogs::storePointfield(f, point, nullptr);
  EXPECT_EQ(point.bin_all_distinct_values_on, 0);  // binning untouched
  EXPECT_EQ(point.bin_automatic_on, 1);
  EXPECT_EQ(point.agg_sum_on, 1);
  EXPECT_EQ(point.agg_average_on, 0);

  // Over a plain number: the empty-labelled toggle and 7 bins.
  point.mappings[7] = "price";
  optiondialogs::fillPointfield(f, point, nullptr, memory);
  EXPECT_TRUE(f.sensitive("automaticToggle"));
  // The count can be typed only while its own toggle is on, and the record still has
  // bin_automatic_on at 1 from the stage before.
  EXPECT_FALSE(f.sensitive("nvalueTextfield"));
  f.setState("nDistinctToggle", true, true);
  EXPECT_TRUE(f.sensitive("nvalueTextfield"));
  EXPECT_FALSE(f.state("automaticToggle"));
  f.setText("nvalueTextfield", "7");
  optiondialogs::storePointfield(f, point, nullptr);
  EXPECT_EQ(point.bin_n_distinct_values_on, 1);
  EXPECT_EQ(point.bin_automatic_on, 0);
  EXPECT_EQ(point.bin_all_distinct_values_on, 0);
  EXPECT_EQ(point.bin_num_distinct_values, 7);

  // A session that set two of a group shows one: the last in the filling order.
  point.bin_n_distinct_values_on = 0;
  // Automatic is filled after all distinct values, and sum after average, so with both flags of a
  // pair at 1 the later toggle turns the earlier one off.
  point.bin_all_distinct_values_on = 1;
  point.bin_automatic_on = 1;
  point.agg_average_on = 1;
  point.agg_sum_on = 1;
  optiondialogs::fillPointfield(f, point, nullptr, memory);
  EXPECT_TRUE(f.state("automaticToggle"));
  EXPECT_FALSE(f.state("alldistinctvalues"));
  EXPECT_TRUE(f.state("sumToggle"));
  EXPECT_FALSE(f.state("averageToggle"));

  // No slider: the index names drive the keys; one name sets only X.
  point.mappings[7].reset();
  point.x_slider_key = "old-x";
  // Old values that differ from anything the form shows, so the checks can tell a key that was
  // left alone from one overwritten with None.
  point.y_slider_key = "old-y";
  const std::vector<std::string> one{"year"}, two{"year", "month"};
  optiondialogs::fillPointfield(f, point, &one, memory);
  EXPECT_EQ(f.text("xSliderName"), "year");
  EXPECT_EQ(f.text("ySliderName"), "None");
  EXPECT_FALSE(f.sensitive("ySliderName"));
  optiondialogs::storePointfield(f, point, &one);
  EXPECT_EQ(point.x_slider_key, "year");
  // With one name the Y field is greyed out and shows None, which is a label and not a key, so
  // store leaves the old value.
  EXPECT_EQ(point.y_slider_key, "old-y");
  optiondialogs::fillPointfield(f, point, &two, memory);
  optiondialogs::storePointfield(f, point, &two);
  EXPECT_EQ(point.y_slider_key, "month");
}

TEST_F(Forms, PointfieldNumberFieldsFollowTheirMenus) {
  FieldMap f;
  // Keeps the numbers that the menus switch between. Fill loads it and pointfieldMenuChosen reads
  // it, so both need the same object.
  optiondialogs::PointfieldMemory memory;
  optiondialogs::fillPointfield(f, point, nullptr, memory);
  EXPECT_EQ(f.text("to_axis1_max_scale_textfield"), "100.00");
  // The menu positions are 0 for No Adjust, 1 for Max and 2 for Scale; the one text field beside
  // the menu shows the number that belongs to the choice.
  EXPECT_EQ(f.index("to_axis1_max_scale_optionMenu"), 1);
  EXPECT_EQ(f.text("to_entity_max_scale_textfield"), "");
  EXPECT_EQ(f.text("to_hide_label_distance_textfield"), "120.00");
  EXPECT_EQ(f.text("to_axis_label_size_textfield"), "10.00");
  EXPECT_EQ(f.text("to_grid_z_size_textfield"), "5.00");
  EXPECT_EQ(f.text("to_entity_label_size_textfield"), "1.00");

  // Typed 50, then Scale and back to Max: the remembered maximum shows, not 50.
  f.setText("to_axis1_max_scale_textfield", "50");
  // The menu's action is called by hand after the index is set; its last two arguments are the
  // axis number and the new choice.
  f.setIndex("to_axis1_max_scale_optionMenu", 2);
  optiondialogs::pointfieldMenuChosen(f, memory, 1, 2);
  EXPECT_EQ(f.text("to_axis1_max_scale_textfield"), "1.00");
  f.setIndex("to_axis1_max_scale_optionMenu", 1);
  optiondialogs::pointfieldMenuChosen(f, memory, 1, 1);
  EXPECT_EQ(f.text("to_axis1_max_scale_textfield"), "100.00");

  // No Adjust stores neither value; a scale keeps a small stored value while untouched.
  point.axis2_scale = 0.004F;
  // Axis 3 starts on Scale, so its field shows 0.00 for 0.004. Nobody types there, so store keeps
  // 0.004 and does not write the rounded 0.
  point.axis3_normalize = 2;
  point.axis3_scale = 0.004F;
  optiondialogs::fillPointfield(f, point, nullptr, memory);
  f.setIndex("to_axis2_max_scale_optionMenu", 0);
  optiondialogs::pointfieldMenuChosen(f, memory, 2, 0);
  f.setText("to_entity_color_mapping_textfield", "0,10,20");
  optiondialogs::storePointfield(f, point, nullptr);
  EXPECT_EQ(point.axis2_normalize, 0);
  // Under No Adjust the field belongs to neither number, so the maximum and the scale both stay as
  // they were.
  EXPECT_EQ(point.axis2_max, 100.0F);
  EXPECT_EQ(point.axis2_scale, 0.004F);
  EXPECT_EQ(point.axis3_scale, 0.004F);
  EXPECT_EQ(point.entity_color_mapping, "0 10 20");
}

TEST_F(Forms, GeoshadeStoresOneMappingTextInBoth) {
  tooloptions::GeoshadeOptions map;
  map.Init();
  map.table = &table;
  map.colors_continuous = 0;
  map.colors_discrete = 1;
  // The form has one text field for both kinds of colour. Discrete is the kind in force, so fill
  // must take the text from here.
  map.colors_discrete_mapping = "1 2";
  SliderFields f(optiondialogs::kGeoshadeSliders);
  optiondialogs::fillGeoshade(f, map, nullptr);
  EXPECT_EQ(f.index("geoshadeOptions_mapping_optionMenu"), 1);
  EXPECT_EQ(f.text("geoshadeOptions_color_mapping_textfield"), "1 2");
  EXPECT_TRUE(f.state("automaticToggle1"));
  f.setText("geoshadeOptions_color_mapping_textfield", "1,2,3");
  optiondialogs::storeGeoshade(f, map, nullptr);
  EXPECT_EQ(map.colors_continuous_mapping, "1 2 3");
  EXPECT_EQ(map.colors_discrete_mapping, "1 2 3");
  EXPECT_EQ(map.colors_discrete, 1);
  EXPECT_EQ(map.colors_continuous, 0);

  // A directory in the field wins over the resource. A bare file name gives ".", a file in the
  // root gives "/" and not an empty text, and an empty field falls back to the resource. With both
  // empty there is no directory at all.
  struct Case {
    const char* field;
    const char* resource;
    std::optional<std::string> directory;
  };
  const Case cases[] = {{"/maps/world.hierarchy", "/gfx", "/maps"},
                        {"world.hierarchy", "/gfx", "."},
                        {"/world.hierarchy", "", "/"},
                        {"", "/gfx", "/gfx"},
                        {"", "", std::nullopt}};
  for (const Case& c : cases)
    EXPECT_EQ(optiondialogs::findFileDirectory(c.field, c.resource), c.directory) << c.field;
}

TEST_F(Forms, ArborlookGroupsAndDefaults) {
  tooloptions::ArborlookOptions tree;
  tree.Init();
  FieldMap f;
  // Each handler holds its own copy of the name pointer, as the loop variable is gone by the time
  // it runs; the map is shared by reference.
  for (const char* t : optiondialogs::arborlookToggles())
    f.onToggle[t] = [&f, t] { optiondialogs::arborlookToggled(f, t); };
  optiondialogs::fillArborlook(f, tree);
  EXPECT_TRUE(f.state("to_bars_normalize_levels_toggle"));
  EXPECT_TRUE(f.state("to_disks_normalize_like_bars_toggle"));
  EXPECT_EQ(f.text("to_bars_max_height_textfield"), "1.00");
  EXPECT_EQ(f.text("to_bars_filter_textfield"), "0.00");
  EXPECT_FALSE(f.sensitive("to_bars_filter_textfield"));
  EXPECT_EQ(f.text("to_num_rows_cols_textfield"), "1");
  EXPECT_EQ(f.index("to_sort_order_optionMenu"), 0);

  // The disks keep exactly one of three; bars at most one of two; rows or columns.
  f.setState("to_disks_normalize_all_toggle1", true, true);
  EXPECT_FALSE(f.state("to_disks_normalize_like_bars_toggle"));
  // The click has turned the toggle off, so arborlookToggled has to turn it on again or none of
  // the three would be left.
  f.setState("to_disks_normalize_all_toggle1", false, true);  // clicking the set one
  EXPECT_TRUE(f.state("to_disks_normalize_all_toggle1"));
  f.setState("to_disks_normalize_like_bars_toggle", true, true);
  EXPECT_FALSE(f.state("to_disks_normalize_all_toggle1"));
  f.setState("to_bars_normalize_all_toggle", true, true);
  EXPECT_FALSE(f.state("to_bars_normalize_levels_toggle"));
  f.setState("to_fix_columns_toggle", true, true);
  EXPECT_FALSE(f.state("to_fix_rows_toggle"));
  f.setState("to_bars_filter_toggle", true, true);
  EXPECT_TRUE(f.sensitive("to_bars_filter_textfield"));

  // Text without a leading number is stored as 0, and "3x" below gives 3 from its leading digit.
  f.setText("to_bars_max_height_textfield", "abc");
  f.setText("to_num_rows_cols_textfield", "3x");
  f.setText("to_bars_color_mapping_textfield", "0,5");
  optiondialogs::storeArborlook(f, tree);
  // The record has no flag of its own for the like-bars choice here: it shows as both disk flags
  // being 0.
  EXPECT_EQ(tree.disks_normalize_all, 0);
  EXPECT_EQ(tree.disks_normalize_levels, 0);
  EXPECT_EQ(tree.bars_normalize_all, 1);
  EXPECT_EQ(tree.bars_max_height, 0.0F);
  EXPECT_EQ(tree.num_rows_cols, 3);
  EXPECT_EQ(tree.fix_cols, 1);
  EXPECT_EQ(tree.fix_rows, 0);
  EXPECT_EQ(tree.bars_mapping, "0 5");

  // Neither kind set keeps the menu as it was; after OK exactly one is set.
  f.setIndex("to_bases_color_cont_disc_optionMenu3", 1);
  // With both flags at 0 the record names no kind, so fill leaves index 1 in the menu. Store then
  // goes by the menu and writes discrete 1 and continuous 0.
  tree.bases_continuous = 0;
  tree.bases_discrete = 0;
  optiondialogs::fillArborlook(f, tree);
  EXPECT_EQ(f.index("to_bases_color_cont_disc_optionMenu3"), 1);
  optiondialogs::storeArborlook(f, tree);
  EXPECT_EQ(tree.bases_discrete, 1);
  EXPECT_EQ(tree.bases_continuous, 0);
}

}  // namespace
