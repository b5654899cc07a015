// The printed forms of expression trees: what sessions and job files store and the grammar
// reads back.

#include <gtest/gtest.h>

#include <functional>

#include "ExpFixture.h"
#include "datalib/expr/DvArithExp.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvConvertExp.h"
#include "datalib/expr/DvLogicExp.h"
#include "datalib/expr/DvUnaryExp.h"
#include "datalib/types/DvDateTimeType.h"

using namespace exptest;

namespace {

// Takes over a newly made type: the local pointer holds it while the node is built and lets go on
// return, so callers pass a fresh type and do not release it themselves.
DvExp* cast(DvExp* e, DvDataType* to) {
  DvPtr<DvDataType> hold(to);
  return new DvConvertExp(e, to, nullptr, 0);
}

// One tree and its exact text. The tree is stored as a function because printing destroys it, and
// because no node should be built before the test runs.
struct Case {
  const char* what;
  std::function<DvExp*()> build;
  const char* printed;
};

// The expected texts are C++ literals, so each backslash of the output is doubled here: a line
// break in a name prints as a backslash and an n. Doubles show 15 significant digits, hence 12
// decimals for 100 but 14 for 2.5.
const Case kCases[] = {
    {"column", [] { return intRef("a"); }, "`a`"},
    {"column name with quote, backslash and line break", [] { return intRef("a`b\\c\nd"); },
     "`a\\`b\\\\c\\nd`"},
    {"int", [] { return new DvConstantExp(2); }, "2"},
    {"int null", [] { return new DvConstantExp(DvConstantExp::null()); }, "?"},
    {"double keeps 15 digits", [] { return new DvConstantExp(100.0); }, "100.000000000000"},
    {"text with quote", [] { return new DvConstantExp("a\"b"); }, "\"a\\\"b\""},
    {"text with line break", [] { return new DvConstantExp("a\nb"); }, "\"a\\nb\""},
    {"sum", [] { return new DvAddExp(intRef("a"), new DvConstantExp(2)); }, "(`a`+2)"},
    {"negated sum", [] { return new DvNegateExp(new DvAddExp(intRef("a"), new DvConstantExp(2))); },
     "-(`a`+2)"},
    {"negated double", [] { return new DvNegateExp(new DvConstantExp(2.5)); }, "-2.50000000000000"},
    {"operators keep their parentheses",
     [] {
       // Each binary node writes its own pair of parentheses, so the four nodes here give four
       // pairs and the text never relies on operator precedence.
       return new DvMultiplyExp(
           new DvSubtractExp(intRef("a"), intRef("b")),
           new DvBitXorExp(intRef("c"), new DvBitOrExp(intRef("d"), intRef("e"))));
     },
     "((`a`-`b`)*(`c`^(`d`|`e`)))"},
    {"bit and, complement",
     [] { return new DvBitAndExp(new DvBitNotExp(intRef("a")), intRef("b")); }, "(~`a`&`b`)"},
    {"division", [] { return new DvDivideExp(intRef("a"), intRef("b")); }, "(`a`/`b`)"},
    {"divide with zero value",
     [] { return new DvDivideExp(intRef("a"), intRef("b"), new DvConstantExp(0)); },
     "divide(`a`,`b`,0)"},
    {"modulus with text zero value, converted",
     [] { return new DvModulusExp(intRef("a"), intRef("b"), new DvConstantExp("7")); },
     "modulus(`a`,`b`,7)"},
    {"remainder", [] { return new DvModulusExp(intRef("a"), intRef("b")); }, "(`a`%`b`)"},
    {"comparisons",
     [] {
       // The logical operators follow the same rule, whereas the not in the next entry adds no
       // parentheses and leans on those of its operand.
       return new DvOrExp(new DvAndExp(new DvEqExp(intRef("a"), intRef("b")),
                                       new DvNeExp(intRef("a"), intRef("b"))),
                          new DvAndExp(new DvLtExp(intRef("a"), intRef("b")),
                                       new DvGeExp(intRef("a"), intRef("b"))));
     },
     "(((`a`==`b`)&&(`a`!=`b`))||((`a`<`b`)&&(`a`>=`b`)))"},
    {"not of not of a comparison",
     [] { return new DvNotExp(new DvNotExp(new DvLeExp(intRef("a"), intRef("b")))); },
     "!!(`a`<=`b`)"},
    {"conditional and null test",
     [] {
       // The conditional encloses all three parts in one pair, while the null test prints as a
       // function call.
       return new DvQuestionExp(new DvIsNullExp(intRef("a")), new DvConstantExp(1),
                                new DvConstantExp(2));
     },
     "(isNull(`a`)?1:2)"},
    {"implicit conversion does not show",
     [] { return new DvGtExp(intRef("i"), new DvConstantExp(2.5)); }, "(`i`>2.50000000000000)"},
    {"cast of a column", [] { return cast(intRef("i"), new DvDoubleType); }, "((double)`i`)"},
    {"cast to the interned text type", [] { return cast(textRef("s"), new DvUniqueStringType); },
     "((string)`s`)"},
    {"cast to the plain text type", [] { return cast(intRef("i"), new DvStringType); },
     "((dataString)`i`)"},
    {"cast to a type without a name", [] { return cast(intRef("i"), new DvBooleanType); }, "`i`"},
    {"text constant cast to int is the number",
     [] { return cast(new DvConstantExp("5"), new DvIntType); }, "5"},
    {"int constant cast to double stays a double",
     [] {
       // The cast has turned the constant itself into a double, so no cast is printed. The
       // decimals carry the type instead: a bare 5 would look just like the int constant. The
       // divisor remains an int and prints as 2.
       return new DvDivideExp(cast(new DvConstantExp(5), new DvDoubleType), new DvConstantExp(2));
     },
     "(5.00000000000000/2)"},
    {"cast of a text that is no number keeps the cast",
     [] { return cast(new DvConstantExp("abc"), new DvIntType); }, "((int)\"abc\")"},
    {"cast of a null text keeps the cast",
     [] { return cast(new DvConstantExp("?"), new DvDoubleType); }, "((double)\"?\")"},
    {"cast to float keeps the cast", [] { return cast(new DvConstantExp(5), new DvFloatType); },
     "((float)5)"},
    {"cast of an expression keeps the cast",
     [] {
       // The operand is a division of two ints, not a constant, so the cast stays visible outside
       // it. Without it the text would be that of the plain int division.
       return cast(new DvDivideExp(new DvConstantExp(5), new DvConstantExp(2)), new DvDoubleType);
     },
     "((double)(5/2))"},
    {"date constant reads back as a cast of its text",
     [] {
       // The format given here serves to parse the text below; the printed form has month, day,
       // year and time whatever this format says, so 1999-01-02 comes out as 01/02/1999 00:00:00.
       DvPtr<DvDataType> date(new DvDateTimeType("%Y-%M-%D"));
       std::int64_t day = 0;
       (void)date->setFromString(&day, "1999-01-02", false);
       // Both the type pointer and the day are locals that end with this function, before the tree
       // is printed.
       return new DvConstantExp(date.get(), &day);
     },
     "((date)\"01/02/1999 00:00:00\")"},
    {"no printed form", [] { return new DvStrstrExp(textRef("s"), new DvConstantExp("x")); },
     "***ERROR***"},
};

TEST(ExpPrint, PrintedForms) {
  // Printing takes ownership of the new tree and frees it, so every case stands alone and a
  // mismatch names its entry.
  for (const Case& c : kCases) EXPECT_EQ(print(c.build()), c.printed) << c.what;
}

// A node whose operand types do not fit records an error instead of failing to build. It keeps its
// children, so its text can still be shown, for example in a message about the bad expression.
TEST(ExpPrint, IncompatibleNodesStillPrint) {
  DvPtr<DvExp> neg(new DvNegateExp(textRef("s")));
  EXPECT_EQ(neg->error(), DV_INCOMPATIBLE_TYPE);
  EXPECT_EQ(neg->getString(), "-`s`");
  // Text plus int has no common addition here, unlike text plus text, and the int is not silently
  // converted to text.
  DvPtr<DvExp> sum(new DvAddExp(textRef("s"), new DvConstantExp(1)));
  EXPECT_EQ(sum->error(), DV_INCOMPATIBLE_TYPE);
  EXPECT_EQ(sum->getString(), "(`s`+1)");
  // The first error among the children travels up.
  DvPtr<DvExp> up(new DvAndExp(new DvConstantExp(1), sum.get()));
  // The constant on the left has no error, so the code comes from the sum on the right, which is
  // shared between this node and the pointer above.
  EXPECT_EQ(up->error(), DV_INCOMPATIBLE_TYPE);
}

}  // namespace
