#include <gtest/gtest.h>

#include <random>

#include "config/ExpressionParser.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/expr/DvArithExp.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvConvertExp.h"
#include "datalib/expr/DvLogicExp.h"
#include "datalib/expr/DvUnaryExp.h"
#include "datalib/tables/DvColumn.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace {

using config::ExpressionParser;

/// Columns a (int), b (double), s (dataString), `date` (int), v (an array keyed by Month).
config::ColumnScope scope() {
  return {{"a", 0, 0, {}},
          {"b", 2, 2, {}},
          {"s", 3, 3, {}},
          {"date", 0, 0, {}},
          {"v", 1, 1, {"Month"}},
          {"n", 13, 1, {}},
          {"mean radius", 0, 0, {}},
          {"mean", 0, 0, {}},
          {"gr\xc3\xb6\xc3\x9f"
           "e",
           0,
           0,
           {}}};
}

std::string parsed(const std::string& text) {
  ExpressionParser p;
  p.setCurrentTable(scope());
  if (!p.parseString(text)) return "error: " + p.errorText.value_or("");
  return p.result->getString();
}

TEST(ExpressionParser, PrecedenceAndAssociativity) {
  struct Case {
    const char* text;
    const char* printed;
  };
  const Case cases[] = {
      {"a + b * 2", "(`a`+(`b`*2))"},
      {"a - 1 - 2", "((`a`-1)-2)"},
      {"-a * 2", "(-`a`*2)"},
      {"a & 1 == 1", "(`a`&(1==1))"},
      {"a ? 1 : b ? 2 : 3", "(`a`?1:(`b`?2:3))"},
      {"a || a && !a", "(`a`||(`a`&&!`a`))"},
      {"10 / 3", "(10/3)"},
      {"divide(a, b, 0)", "divide(`a`,`b`,0.00000000000000)"},
      {"isNull(s)", "isNull(`s`)"},
      {"(double) a", "((double)`a`)"},
      {"`date` + 1", "(`date`+1)"},
      {"n + 1.5", "(`n`+1.50000000000000)"},
      // A cast of a cast of a constant prints as one literal, which reads back the same.
      {"(double)(double)57 * a", "(57.0000000000000*`a`)"},
      {"(int)(double)\"5\" + a", "(5+`a`)"},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.printed) << c.text;
  // `a & 1 == 1` above: equality binds tighter than a bitwise and.
}

TEST(ExpressionParser, NamesAndTheirErrors) {
  ExpressionParser p;
  p.setCurrentTable(scope());
  ASSERT_TRUE(p.parseString("a + b"));
  ASSERT_TRUE(p.parseString("isNull(Month) || a > 0")) << p.errorText.value_or("");
  EXPECT_EQ(p.usedColumnNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.usedValueNames, std::vector<std::string>{"Month"});

  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"zz + 1", "Column name \"zz\" is not valid for expression.\n"},
      // A keyword where a value belongs says how a column named like it is written.
      {"date + 1",
       "syntax error: date is a word of the expression language; a column named like it is "
       "written in back quotes, as in `date`\n"},
      {"a > 1 && key", "as in `key`\n"},
      // So does a column's name of a blank, a sign or an accented letter typed bare.
      {"a > 1 && gr\xc3\xb6\xc3\x9f"
       "e < 2",
       "Column name \"gr\" is not valid for expression. The column gr\xc3\xb6\xc3\x9f"
       "e is "
       "written in back quotes, `gr\xc3\xb6\xc3\x9f"
       "e`, as is every name with a blank, a sign or "
       "an accented letter in it.\n"},
      {"gr + 1", "Column name \"gr\" is not valid for expression.\n"},
      {"a + )", "\n\nsyntax error\n"},
      {"a +", "End of input: syntax error\n"},
      {"(enum Color) a", "could not find enum  \"Color\"\n"},
      {"s * 2", "Incompatible type\n"},
      {"", "End of input: syntax error\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(p.parseString(c.text));
    EXPECT_FALSE(p.result);
    ASSERT_TRUE(p.errorText);
    EXPECT_TRUE(p.errorText->ends_with(c.message)) << *p.errorText;
  }
  EXPECT_FALSE(p.parseString(std::string(100000, '(') + "1" + std::string(100000, ')')));
  EXPECT_TRUE(p.errorText->ends_with("expression nested too deeply\n"));
  EXPECT_FALSE(p.parseString(std::string(100000, '-') + "1"));
  // A name of a table given earlier is known, but has no type in the current table.
  p.setCurrentTable({{"other", 0, 0, {}}});
  EXPECT_FALSE(p.parseString("a + other"));
  EXPECT_TRUE(p.errorText->ends_with("Type for column \"a\" not found.\n")) << *p.errorText;
}

// A fixed-string type holds a value of its width, so a cast to a width no text can fill is refused
// before the type is made, as a schema refuses such a column: 2 GB went to a cast of
// fixedString(2147483647) before its operand was found not to convert.
TEST(ExpressionParser, ACastToAFixedStringWiderThanAnyTextIsRefused) {
  ExpressionParser p;
  p.setCurrentTable(scope());
  const std::string refused = " characters; at most 40959 are allowed\n";
  EXPECT_FALSE(p.parseString("(fixedString(40959)) s"));  // the width holds; the operand does not
  ASSERT_TRUE(p.errorText);
  EXPECT_TRUE(p.errorText->ends_with("Incompatible type\n")) << *p.errorText;
  for (const std::string width : {"40960", "2147483647", "3333333333334"}) {
    SCOPED_TRACE(width);
    EXPECT_FALSE(p.parseString("(fixedString(" + width + ")) s"));
    ASSERT_TRUE(p.errorText);
    EXPECT_TRUE(p.errorText->ends_with("a cast to a fixed string of " + width + refused))
        << *p.errorText;
  }
}

TEST(ExpressionParser, ADateIsATextCastToADateAndReadsBackAsPrinted) {
  ExpressionParser p;
  p.setCurrentTable({{"sold", 6, 6, {}}, {"s", 3, 3, {}}});
  const std::pair<const char*, const char*> cases[] = {
      {"sold >= (date)\"06/01/2024\"", "(`sold`>=((date)\"06/01/2024 00:00:00\"))"},
      {"sold < ((date)\"12/31/1999 23:59:58\")", "(`sold`<((date)\"12/31/1999 23:59:58\"))"},
      {"(date)\"02/29/2024\" == sold", "(((date)\"02/29/2024 00:00:00\")==`sold`)"},
  };
  for (const auto& [text, printed] : cases) {
    ASSERT_TRUE(p.parseString(text)) << text << p.errorText.value_or("");
    const std::string back = p.result->getString();
    EXPECT_EQ(back, printed);
    ASSERT_TRUE(p.parseString(back)) << back << p.errorText.value_or("");
    EXPECT_EQ(p.result->getString(), back);
  }
  // What is no date, or a date compared with a text, says how a date is written.
  const std::pair<const char*, const char*> refused[] = {
      {"sold > (date)\"June\"", "The date \"June\" is not of the form month/day/year"},
      {"sold > (date)\"13/01/2024\"", "The date \"13/01/2024\" is not of the form"},
      {"sold == \"06/01/2024\"", "write the date as (date)\"06/01/2024\""},
      {"s == (date)\"06/01/2024\"", "A date is compared with a date, not with a text"},
  };
  for (const auto& [text, message] : refused) {
    EXPECT_FALSE(p.parseString(text)) << text;
    EXPECT_NE(p.errorText.value_or("").find(message), std::string::npos) << *p.errorText;
  }
  // A fault is reported where it lies, once, not again by every operator above it.
  p.setCurrentTable(scope());
  EXPECT_FALSE(p.parseString("(s * 2 + 1) > 3 && a > 0"));
  const std::string text = p.errorText.value_or("");
  EXPECT_EQ(text.find("Incompatible type"), text.rfind("Incompatible type")) << text;
}

TEST(ExpressionParser, CastsToAKeyOfTheKeyList) {
  config::SchemaParser schema;
  ASSERT_TRUE(schema.parseString("input { enum string Color { red, blue }; };"));
  ExpressionParser p;
  p.setCurrentTable(scope());
  p.keys = schema.keys;
  ASSERT_TRUE(p.parseString("(enum Color) a")) << p.errorText.value_or("");
  EXPECT_TRUE(p.result->resultType()->is<DvKeyIndexType>());
}

/// Random trees over a (int) and b (double), built with the library's own nodes.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}
  DvPtr<DvExp> make(int depth) {
    int pick = static_cast<int>(random_() % (depth <= 0 ? 4 : 22));
    auto sub = [&] { return make(depth - 1); };
    switch (pick) {
      case 0:
        return dvMake<DvConstantExp>(static_cast<int>(random_() % 41) - 20);
      case 1:
        return dvMake<DvConstantExp>(static_cast<double>(random_() % 1000) / 8.0);
      case 2:
        return dvMake<DvColumnNameExp>(DvName("a"), dvMake<DvIntType>().get());
      case 3:
        return dvMake<DvColumnNameExp>(DvName("b"), dvMake<DvDoubleType>().get());
      case 4:
        return dvMake<DvAddExp>(sub().get(), sub().get());
      case 5:
        return dvMake<DvSubtractExp>(sub().get(), sub().get());
      case 6:
        return dvMake<DvMultiplyExp>(sub().get(), sub().get());
      case 7:
        return dvMake<DvDivideExp>(sub().get(), sub().get(), nullptr);
      case 8:
        return dvMake<DvModulusExp>(sub().get(), sub().get(), sub().get());
      case 9:
        return dvMake<DvNegateExp>(sub().get());
      case 10:
        return dvMake<DvNotExp>(sub().get());
      case 11:
        return dvMake<DvAndExp>(sub().get(), sub().get());
      case 12:
        return dvMake<DvOrExp>(sub().get(), sub().get());
      case 13:
        return dvMake<DvLtExp>(sub().get(), sub().get());
      case 14:
        return dvMake<DvEqExp>(sub().get(), sub().get());
      case 15:
        return dvMake<DvGeExp>(sub().get(), sub().get());
      case 16:
        return dvMake<DvQuestionExp>(sub().get(), sub().get(), sub().get());
      case 17:
        return dvMake<DvIsNullExp>(sub().get());
      case 18: {
        DvPtr<DvDataType> t = random_() % 2 ? DvPtr<DvDataType>(dvMake<DvIntType>())
                                            : DvPtr<DvDataType>(dvMake<DvDoubleType>());
        return dvMake<DvConvertExp>(sub().get(), t.get(), nullptr, 0);
      }
      case 19:
        return dvMake<DvBitAndExp>(make(0).get(), make(0).get());
      case 20:
        return dvMake<DvBitNotExp>(make(0).get());
      default:
        return dvMake<DvConstantExp>(DvConstantExp::null());
    }
  }

 private:
  std::mt19937 random_;
};

DvPtr<DvTable> rows() {
  auto table = DvTable::create(DvName("generated"), 2);
  auto ints = dvMake<DvDataColumnStorage>(dvMake<DvIntType>().get(), 4);
  auto reals = dvMake<DvDataColumnStorage>(dvMake<DvDoubleType>().get(), 4);
  const int a[] = {3, -7, 0, 12};
  const double b[] = {0.5, -2.25, 0, 100};
  for (unsigned r = 0; r < 4; ++r) {
    (void)ints->type()->setFromInt(ints->datap(r), a[r]);
    (void)reals->type()->setFromDouble(reals->datap(r), b[r]);
  }
  table->addColumn(dvMake<DvColumn>(DvName("a"), ints.get()).get());
  table->addColumn(dvMake<DvColumn>(DvName("b"), reals.get()).get());
  return table;
}

TEST(ExpressionParser, EveryPrintedTreeParsesBackToAnEqualTreeWithAnEqualValue) {
  DvPtr<DvTable> table = rows();
  // Division by zero and overflow are reported while a value is computed; the values still
  // come out, and both trees must give the same ones.
  DvErrorHandlerScope quiet([](const char*) {});
  int compared = 0;
  for (unsigned seed = 0; seed < 400; ++seed) {
    DvPtr<DvExp> tree = Generator(seed).make(4);
    std::string printed = tree->getString();
    ExpressionParser p;
    p.setCurrentTable({{"a", 0, 0, {}}, {"b", 2, 2, {}}});
    bool ok = p.parseString(printed);
    if (tree->error() != 0) {
      EXPECT_FALSE(ok) << printed;  // the same type conflict is found again
      continue;
    }
    ASSERT_TRUE(ok) << printed << "\n" << p.errorText.value_or("");
    ASSERT_EQ(p.result->getString(), printed);
    for (unsigned r = 0; r < 4; ++r) {
      const DvDataType* t1 = tree->resultType();
      const DvDataType* t2 = p.result->resultType();
      std::string v1 = t1->stringValue(tree->evaluate(table.get(), r));
      std::string v2 = t2->stringValue(p.result->evaluate(table.get(), r));
      EXPECT_EQ(v1, v2) << printed << " row " << r;
    }
    ++compared;
  }
  EXPECT_GT(compared, 200);
}

}  // namespace
