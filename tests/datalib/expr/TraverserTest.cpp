// The walk of expression trees and the rewrites for binned, renamed and retyped columns.

#include <gtest/gtest.h>

#include <cstdio>

#include "ExpFixture.h"
#include "datalib/expr/DvArithExp.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvExpTraverser.h"
#include "datalib/expr/DvLogicExp.h"

using namespace exptest;

namespace {

// Builds small expression trees and checks what four traversers make of them, mostly through the
// text that getString prints. The first two only read a tree: one lists its nodes, the other looks
// up the label a column is compared with. The two pushers rewrite it. They change a tree in place
// below its top, but the top node may itself be replaced, so callers must go on with the returned
// expression and not with the root they passed in.
DvExp* label(const char* text) { return new DvConstantExp(text); }
DvExp* bin() { return ref("bin", new DvUniqueStringType); }

TEST(Traverser, WalksDepthFirstAndStopsWithThePathOnTheStack) {
  DvPtr<DvExp> e(
      new DvAndExp(new DvEqExp(intRef("a"), new DvConstantExp(1)), new DvNotExp(intRef("b"))));
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  DebugTraverser debug(out);
  EXPECT_EQ(debug.traverse(e.get()), 0);
  // open_memstream guarantees the buffer and its size only after a flush or close, so the stream
  // is closed before the text is read. The buffer then belongs to the caller, who frees it.
  std::fclose(out);
  EXPECT_STREQ(text,
               "level 0, AndExp:\"((`a`==1)&&!`b`)\"\n"
               "level 1, EqExp:\"(`a`==1)\"\n"
               "level 2, ColumnNameExp:\"`a`\"\n"
               "level 2, ConstantExp:\"1\"\n"
               "level 1, NotExp:\"!`b`\"\n"
               "level 2, ColumnNameExp:\"`b`\"\n");
  std::free(text);
}

TEST(Traverser, FindsTheLabelAColumnIsComparedWith) {
  // The expected value is the label's raw text, so a quote inside it comes back unescaped. An
  // empty string means that no label was found, whether the column is missing, stands alone or is
  // compared with a number.
  struct {
    DvExp* e;
    const char* column;
    const char* value;
  } cases[] = {
      {new DvEqExp(bin(), label("b\"2")), "bin", "b\"2"},
      {new DvAndExp(new DvConstantExp(1), new DvLtExp(label("low"), bin())), "bin", "low"},
      {bin(), "bin", ""},
      // A number is no label: 123 does not pass for the label 2.
      {new DvEqExp(intRef("bin"), new DvConstantExp(123)), "bin", ""},
      // Only the first reference counts.
      {new DvAndExp(new DvNotExp(bin()), new DvEqExp(bin(), label("x"))), "bin", ""},
      {new DvEqExp(bin(), label("x")), "other", ""},
  };
  for (auto& c : cases) {
    // The table holds bare pointers, so each tree gets its owner here before it is used.
    DvPtr<DvExp> hold(c.e);
    DvBinSearcher searcher;
    EXPECT_EQ(searcher.get_comparison_value(c.e, c.column), c.value) << c.e->getString();
  }
}

// The bin runs from 10 to 20, open below and closed above, so a value of 10 belongs to the bin
// before it and 20 to this one. The first bin has no lower limit and the last no upper one. A test
// that would need the absent limit becomes a constant: nothing lies above the last bin, so
// "greater" gives 0 there, and everything is at most the last bin, so "less or equal" gives 1.
TEST(Traverser, RevertsABinComparisonToARangeTest) {
  enum Bin { First, Middle, Last };
  struct {
    DvExp* e;
    Bin bin;
    const char* printed;
  } cases[] = {
      {new DvGtExp(bin(), label("m")), Middle, "(`src`>20.0000000000000)"},
      {new DvGtExp(bin(), label("m")), Last, "0"},
      {new DvLtExp(bin(), label("m")), First, "0"},
      {new DvLtExp(bin(), label("m")), Middle, "(`src`<=10.0000000000000)"},
      {new DvLeExp(bin(), label("m")), Last, "1"},
      {new DvLeExp(bin(), label("m")), Middle, "(`src`<=20.0000000000000)"},
      {new DvGeExp(bin(), label("m")), First, "1"},
      {new DvGeExp(bin(), label("m")), Middle, "(`src`>10.0000000000000)"},
      {new DvEqExp(bin(), label("m")), Last, "(`src`>10.0000000000000)"},
      {new DvEqExp(bin(), label("m")), First, "(`src`<=20.0000000000000)"},
      {new DvEqExp(bin(), label("m")), Middle,
       "((`src`>10.0000000000000)&&(`src`<=20.0000000000000))"},
      {new DvNeExp(bin(), label("m")), Middle,
       "((`src`<=10.0000000000000)||(`src`>20.0000000000000))"},
      // Label on the left: read as the column compared with the label.
      {new DvEqExp(label("m"), bin()), First, "(`src`<=20.0000000000000)"},
      {new DvLtExp(label("m"), bin()), Middle, "(`src`>20.0000000000000)"},
  };
  for (auto& c : cases) {
    // Keeps the original tree alive beside the result, because the failure message below still
    // prints it.
    DvPtr<DvExp> root(c.e);
    DvPtr<DvExp> result;
    DvBinPusher pusher;
    ASSERT_EQ(pusher.revert_one_bin_exp(c.e, result, "bin", "src", "m", 10, 20, c.bin == First,
                                        c.bin == Last),
              1);
    EXPECT_EQ(result->getString(), c.printed) << c.e->getString() << " bin " << c.bin;
  }
}

TEST(Traverser, RevertsOnlyTheFirstMatchingComparison) {
  DvPtr<DvExp> root(new DvOrExp(new DvEqExp(bin(), label("m")), new DvNeExp(bin(), label("m"))));
  // Both passes work on the same root. The first turns the equality into a range test and leaves
  // the inequality alone; the second finds the inequality, now the first match left. The bin is
  // the last one, so the upper limit 2 appears in neither text.
  for (const char* expected : {"((`src`>1.00000000000000)||(`bin`!=\"m\"))",
                               "((`src`>1.00000000000000)||(`src`<=1.00000000000000))"}) {
    DvPtr<DvExp> result;
    DvBinPusher pusher;
    EXPECT_EQ(pusher.revert_one_bin_exp(root.get(), result, "bin", "src", "m", 1, 2, false, true),
              1);
    EXPECT_EQ(result.get(), root.get());
    EXPECT_EQ(root->getString(), expected);
  }
  DvPtr<DvExp> result;
  DvBinPusher pusher;
  // With both comparisons rewritten, no reference to the bin column is left, and the return value
  // 0 reports that nothing was replaced.
  EXPECT_EQ(pusher.revert_one_bin_exp(root.get(), result, "bin", "src", "m", 1, 2, false, true), 0);
  // A number constant is no label.
  DvPtr<DvExp> number(new DvEqExp(intRef("bin"), new DvConstantExp(2)));
  EXPECT_EQ(pusher.revert_one_bin_exp(number.get(), result, "bin", "src", "2", 1, 2, false, false),
            0);
}

TEST(Traverser, RenamesAndRetypesAColumn) {
  struct {
    DvExp* e;
    dvDataTypeEnum to, from;
    const char* printed;
  } cases[] = {
      {textRef("x"), dvIntTE, dvStringTE, "`y`"},
      // A text compared with the column becomes a number of the new type.
      {new DvEqExp(textRef("x"), label("5")), dvIntTE, dvStringTE, "(`y`==5)"},
      {new DvEqExp(intRef("x"), new DvConstantExp(5)), dvStringTE, dvIntTE,
       "(`y`==((dataString)5))"},
      // A type that cannot take the constant stops the rewrite there.
      {new DvAndExp(new DvEqExp(intRef("x"), new DvConstantExp(5)), new DvNotExp(intRef("x"))),
       dvFixedStringTE, dvIntTE, "((`y`==5)&&!`x`)"},
      {new DvAddExp(intRef("x"), intRef("z")), dvIntTE, dvIntTE, "(`y`+`z`)"},
  };
  for (auto& c : cases) {
    DvPtr<DvExp> root(c.e);
    DvNameTypePusher pusher;
    // The new name comes before the old one, and the new type before the old one. The result is
    // read instead of the root, since in the first case the root is the renamed column itself.
    DvPtr<DvExp> result = pusher.rewrite_exp_for_change_name_type(c.e, "y", "x", c.to, c.from);
    EXPECT_EQ(result->getString(), c.printed);
  }
}

TEST(Traverser, EveryReplacedPlaceSharesOneReference) {
  // The backtick belongs to the column's name, so the match must be made on the raw name and not
  // on its printed, quoted form.
  DvPtr<DvExp> root(new DvAddExp(intRef("x`"), new DvMultiplyExp(intRef("x`"), intRef("z"))));
  DvNameTypePusher pusher;
  DvPtr<DvExp> result =
      pusher.rewrite_exp_for_change_name_type(root.get(), "y", "x`", dvIntTE, dvIntTE);
  EXPECT_EQ(result.get(), root.get());
  // Pointers are compared, not texts: both places hold the same node, so a later change to that
  // node would show in both.
  EXPECT_EQ(root->getChild(0), root->getChild(1)->getChild(0));
  EXPECT_EQ(root->getString(), "(`y`+(`y`*`z`))");
}

}  // namespace
