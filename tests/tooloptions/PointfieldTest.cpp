/*
 * Checks the text a Pointfield option record writes for its view section, the escaping of names
 * and texts, and the column checks made for mapping slots. Tests fill a fake column table and the
 * record, call write() and compare the result with the expected section or look for parts of it.
 * Refusals are read from the fixture's list of shown errors. Writing can change the record, since
 * slider keys do not outlive a successful write, so the order of writes and checks matters.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Fixture.h"
#include "tooloptions/PointfieldOptions.h"
#include "tooloptions/ToolFile.h"

namespace {

using namespace tooloptions;

using namespace tooltest;

// The reference p names the record that write() works on, so a value set through p shows up in the
// output.
struct Pointfield : ::testing::Test, Writer<PointfieldOptions> {
  PointfieldOptions& p = record;
};

TEST(ToolFile, NamesAreEscapedSoTheLexerReadsThemBack) {
  EXPECT_EQ(escapedName("a`b"), "`a\\`b`");
  // A newline has a short escape, while other control bytes and bytes above 126 become three octal
  // digits: tab is 9, so \011, and 0xe9 is 233, so \351.
  EXPECT_EQ(escapedName("t\tr\r\xe9\nb\\s"), "`t\\011r\\015\\351\\nb\\\\s`");
  EXPECT_EQ(escapedName(""), "``");
  EXPECT_EQ(escapedText("say \"hi\""), "\"say \\\"hi\\\"\"");
}

TEST_F(Pointfield, OneAxisWritesOnlyItsStatement) {
  table.columns = {plain("x")};
  p.mappings[0] = "x";
  EXPECT_EQ(write(), std::string(kHeader) +
                         "#\n# the view section\n#\n\nview {\n"
                         "\taxis `x`, max 100, color \"#a5a5ff\";\n"
                         "}\n\n");
}

TEST_F(Pointfield, EveryStatementInOrder) {
  table.columns = {array("sales", {"year", "month"}, true), array("cost", {"year", "month"})};
  // The c of cost is spelled \x63 because a hex escape takes every hex digit that follows, so
  // \x1bcost would not give an escape byte and then a c. Slots 1 and 2 stay empty.
  p.SetMappings("sales\x1b\x1b\x1b\x63ost\x1bsales\x1b\x63ost\x1bsales", 27);
  p.SetOptions(
      "size_normalize:2|entity_scale:0.25|size_legend_on:1|entity_color_list:\"red\" "
      "\"blue\"|entity_color_continuous:0|entity_color_legend_on:0|entity_color_mapping:0 10 "
      "20|axis1_label:S \"x\"|axis1_normalize:2|axis1_scale:3|axis1_extend:1|axis1_color:|"
      "summary_legend_on:1|message:\"m\"|execute:\"e\"|entity_label_size:1.5|"
      "hide_label_distance:120|axis_label_size:12|grid_color:\"white\"|grid_z_size:6|"
      "entity_shape:3|",
      '|');
  // Both arrays share year and month, yet each index gives one slider. Normalize value 2 leaves
  // out the max part, an empty colour still writes its keyword, and setting the z grid size alone
  // writes all three sizes.
  EXPECT_EQ(write(), std::string(kHeader) +
                         "#\n# the view section\n#\n\nview {\n"
                         "\tslider null enum `year`;\n"
                         "\tslider null enum `month`;\n"
                         "\tentity label `cost`, label color \"grey\";\n"
                         "\tsize `cost`, scale 0.25, legend on;\n"
                         "\tcolor `sales`, colors \"red\" \"blue\", buckets 0 10 20, legend off;\n"
                         "\taxis `sales`, label \"S \\\"x\\\"\", scale 3, extend on, color ;\n"
                         "\tsummary `sales`, color \"red\", legend on;\n"
                         "\tmessage \"m\";\n"
                         "\texecute \"e\";\n"
                         "\toptions entity label size 1.5;\n"
                         "\toptions axis label size 12;\n"
                         "\toptions grid color \"white\";\n"
                         "\toptions grid size 5 5 6;\n"
                         "\toptions entity shape bar;\n"
                         "}\n\n");
  EXPECT_EQ(p.x_slider_key, "");
  EXPECT_EQ(p.y_slider_key, "");
}

TEST_F(Pointfield, SliderKeysAreWrittenOnceAndSizeWithoutColumn) {
  table.columns = {plain("x")};
  p.mappings[0] = "x";
  p.SetOptions("x_slider_key:k`1|size_normalize:1|entity_max:1.0000001|entity_shape:2|", '|');
  // The first output is kept in a string because a second write would no longer contain the
  // slider.
  std::string first = write();
  EXPECT_NE(first.find("\tslider `k\\`1`;\n\tsize max 1;\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\toptions entity shape diamond;\n"), std::string::npos);
  EXPECT_EQ(write().find("slider"), std::string::npos);
}

TEST_F(Pointfield, DifferentArrayIndexesRefuseTheWrite) {
  // Index lists must agree in length and in order: the same two names swapped are refused as well.
  for (auto other : {std::vector<std::string>{"year"}, {"month", "year"}}) {
    table.columns = {array("a", {"year", "month"}), array("b", other)};
    p.x_slider_key = "kept";
    EXPECT_EQ(write(0), kHeader);
    // A refused write leaves the slider key in place, unlike a successful one.
    EXPECT_EQ(p.x_slider_key, "kept");
  }
  EXPECT_EQ(shown.errors,
            std::vector<std::string>(
                2, "For Pointfield, you cannot map two columns with different array indexes."));
}

TEST_F(Pointfield, AFailedWriteIsAnError) {
  table.columns = {plain("x")};
  p.mappings[0] = "x";
  std::ostringstream out;
  // With badbit set every insertion fails, which imitates a failing file without needing one.
  out.setstate(std::ios::badbit);
  EXPECT_EQ(p.WriteOptions(out), 0);
  EXPECT_EQ(shown.errors.size(), 1U);
}

TEST_F(Pointfield, SliderSlotsTakeNoSharedOrArrayColumn) {
  const char* taken = "Sorry, a column mapped to a slider cannot be mapped to another variable.";
  p.mappings[2] = "a";
  p.mappings[8] = "s";
  // Exclusion works both ways: slot 7 refuses a column held by slot 2, and slot 2 refuses one held
  // by slider slot 8. A null result means the mapping is accepted.
  EXPECT_STREQ(p.CheckMapping(7, plain("a")), taken);
  EXPECT_STREQ(p.CheckMapping(2, plain("s")), taken);
  EXPECT_EQ(p.CheckMapping(1, plain("b")), nullptr);
  EXPECT_STREQ(p.CheckMapping(7, array("arr", {"i"})),
               "Sorry, you cannot map an array to a slider.");
  EXPECT_EQ(p.CheckMapping(7, plain("b")), nullptr);
  // The same call passed one step earlier; an array in the table is enough to make slot 7 refuse a
  // plain column.
  table.columns = {array("arr", {"i"})};
  EXPECT_NE(std::string(p.CheckMapping(7, plain("b"))).find("slider will already be created"),
            std::string::npos);
}

TEST_F(Pointfield, ResetKeepsNineSlots) {
  p.mappings[3] = "x";
  p.axis2_max = 9;
  // Init puts the axis maximum back to 100 but leaves the mappings alone.
  p.Init();
  EXPECT_EQ(p.mappings.size(), 9U);
  EXPECT_EQ(p.mappings[3], "x");
  EXPECT_EQ(p.axis2_max, 100.0F);
  // Nine slots need eight separators: three before x in slot 3 and five after it.
  EXPECT_EQ(p.GetMappings('|'), "|||x|||||");
}

}  // namespace
