// Evaluation of expression trees, row by row and in blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>

#include "ExpFixture.h"
#include "datalib/expr/DvArithExp.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvConvertExp.h"
#include "datalib/expr/DvLogicExp.h"
#include "datalib/expr/DvUnaryExp.h"

using namespace exptest;

namespace {

constexpr int N = DvIntType::kNull;

/// A column of `type` holding the values with exactly these bytes (NaNs of any pattern).
template <class T>
DvColumn* bitsColumn(const char* name, DvDataType* type, const std::vector<T>& values) {
  auto* storage = new DvDataColumnStorage(type, 0);
  for (std::size_t i = 0; i < values.size(); ++i)
    std::memcpy(storage->datap(static_cast<std::uint32_t>(i)), &values[i], sizeof(T));
  return new DvColumn(DvName(name), storage);
}

/// Every comparison of every pair of `values`, in every null mode, column against column and
/// with a constant on either side or both, gives in a block what the type's comparison
/// function gives for the pair.
template <class T>
void expectComparisonsAsTheirFunction(DvDataType* type, const std::vector<T>& values) {
  DvPtr<DvDataType> hold(type);
  std::vector<T> a, b;  // every pair, row by row
  for (T x : values) {
    for (T y : values) {
      a.push_back(x);
      b.push_back(y);
    }
  }
  DvPtr<DvTable> t = table({bitsColumn("a", type, a), bitsColumn("b", type, b)});
  auto n = static_cast<unsigned>(a.size());
  DvEvalState state;
  state.table = t.get();
  for (dvCompareNullsType nulls : {dvNullsUnknown, dvNullsFirst, dvNullsAsZero}) {
    DvCompareFunc f = type->compareFunc(dvCompareOrder, nulls);
    auto make = [&](int op, DvExp* l, DvExp* r) -> DvCompareExp* {
      switch (op) {
        case 0:
          return new DvEqExp(l, r, nulls);
        case 1:
          return new DvNeExp(l, r, nulls);
        case 2:
          return new DvGtExp(l, r, nulls);
        case 3:
          return new DvGeExp(l, r, nulls);
        case 4:
          return new DvLtExp(l, r, nulls);
        default:
          return new DvLeExp(l, r, nulls);
      }
    };
    // The left and right values of the rows against the block the node gives for them.
    auto check = [&](DvCompareExp* e, const std::vector<T>& left, const std::vector<T>& right) {
      DvPtr<DvExp> held(e);
      ASSERT_EQ(e->error(), 0);
      DvBlock got = e->evaluateBlock(state, 0, n);
      for (unsigned r = 0; r < n; ++r) {
        int v = f(&left[r], &right[r]);
        int want = v == kDvUnknownCompare ? N : e->compare(v);
        ASSERT_EQ(*static_cast<const std::int32_t*>(got.at(r)), want)
            << e->opString() << " nulls " << nulls << " row " << r << ": " << left[r] << ", "
            << right[r];
      }
    };
    // Both columns; each value as a constant on the left, then on the right; each pair as two
    // constants.
    for (int op = 0; op < 6; ++op) {
      check(make(op, ref("a", type), ref("b", type)), a, b);
      for (T c : values) {
        std::vector<T> cs(n, c);
        check(make(op, new DvConstantExp(type, &c), ref("b", type)), cs, b);
        check(make(op, ref("a", type), new DvConstantExp(type, &c)), a, cs);
        for (T d : values)
          check(make(op, new DvConstantExp(type, &c), new DvConstantExp(type, &d)), cs,
                std::vector<T>(n, d));
      }
    }
  }
}

class ExpEval : public ::testing::Test {
 protected:
  // i: 1 2 ? 4 0    d: 0.5 1.5 2.5 ? 4.5    s: Apple b ? Dd apple
  DvPtr<DvTable> t =
      table({ints("i", {"1", "2", "?", "4", "0"}), doubles("d", {"0.5", "1.5", "2.5", "?", "4.5"}),
             texts("s", {"Apple", "b", "?", "Dd", "apple"})});

  std::vector<int> intsOf(DvExp* e) {
    DvPtr<DvExp> hold(e);
    std::vector<int> out;
    for (unsigned r = 0; r < t->nRows(); ++r) out.push_back(intAt(e, t.get(), r));
    return out;
  }
  std::vector<double> realsOf(DvExp* e) {
    DvPtr<DvExp> hold(e);
    std::vector<double> out;
    for (unsigned r = 0; r < t->nRows(); ++r) {
      const void* v = e->evaluate(t.get(), r);
      out.push_back(DvDoubleType::isNullDouble(v) ? -999 : *static_cast<const double*>(v));
    }
    return out;
  }
};

TEST_F(ExpEval, ArithmeticWidensAndKeepsNulls) {
  EXPECT_EQ(realsOf(new DvAddExp(intRef("i"), doubleRef("d"))),
            (std::vector<double>{1.5, 3.5, -999, -999, 4.5}));
  EXPECT_EQ(intsOf(new DvMultiplyExp(intRef("i"), new DvConstantExp(3))),
            (std::vector<int>{3, 6, N, 12, 0}));
  EXPECT_EQ(intsOf(new DvModulusExp(new DvConstantExp(-7), new DvConstantExp(2))),
            (std::vector<int>{-1, -1, -1, -1, -1}));
}

TEST_F(ExpEval, DivisionByZeroReportsUnlessAZeroValueIsGiven) {
  Reports reports;
  EXPECT_EQ(intsOf(new DvDivideExp(new DvConstantExp(8), intRef("i"))),
            (std::vector<int>{8, 4, N, 2, N}));
  EXPECT_TRUE(reports.has(DV_DIVIDE_BY_ZERO));
  reports.texts.clear();
  EXPECT_EQ(intsOf(new DvDivideExp(new DvConstantExp(8), intRef("i"), new DvConstantExp(-1))),
            (std::vector<int>{8, 4, N, 2, -1}));
  EXPECT_TRUE(reports.texts.empty());
}

TEST_F(ExpEval, TextThatDoesNotConvertIsNull) {
  Reports reports;
  DvPtr<DvDataType> to(new DvIntType);
  DvPtr<DvTable> numbers = table({texts("n", {"12", "x1", "?"})});
  DvPtr<DvExp> e(new DvConvertExp(textRef("n"), to.get(), nullptr, 0));
  EXPECT_EQ((std::vector<int>{intAt(e.get(), numbers.get(), 0), intAt(e.get(), numbers.get(), 1),
                              intAt(e.get(), numbers.get(), 2)}),
            (std::vector<int>{12, N, N}));
  EXPECT_TRUE(reports.has(DV_BAD_INTEGER));
}

TEST_F(ExpEval, OverflowIsReported) {
  Reports reports;
  DvPtr<DvExp> big(new DvAddExp(new DvConstantExp(2147483647), new DvConstantExp(1)));
  (void)big->evaluate(t.get(), 0);
  EXPECT_TRUE(reports.has(DV_INTEGER_OVERFLOW));
  DvPtr<DvExp> huge(new DvMultiplyExp(new DvConstantExp(1e308), new DvConstantExp(10.0)));
  (void)huge->evaluate(t.get(), 0);
  EXPECT_TRUE(reports.has(DV_FLOAT_OVERFLOW));
}

TEST_F(ExpEval, ComparisonsAndNullModes) {
  EXPECT_EQ(intsOf(new DvGtExp(intRef("i"), new DvConstantExp(1.5))),
            (std::vector<int>{0, 1, N, 1, 0}));
  // Mode 1: a null is below everything; mode 2: a null counts as zero.
  EXPECT_EQ(intsOf(new DvLtExp(intRef("i"), new DvConstantExp(1), dvNullsFirst)),
            (std::vector<int>{0, 0, 1, 0, 1}));
  EXPECT_EQ(intsOf(new DvEqExp(intRef("i"), new DvConstantExp(0), dvNullsAsZero)),
            (std::vector<int>{0, 0, 1, 0, 1}));
  // Text equality is by bytes.
  EXPECT_EQ(intsOf(new DvEqExp(textRef("s"), new DvConstantExp("apple"))),
            (std::vector<int>{0, 0, N, 0, 1}));
  // Interned and plain texts compare either way round.
  DvPtr<DvTable> u = table({column("u", new DvUniqueStringType, {"x", "y", "?"})});
  for (DvExp* e :
       {static_cast<DvExp*>(new DvEqExp(new DvConstantExp("y"), ref("u", new DvUniqueStringType))),
        static_cast<DvExp*>(
            new DvEqExp(ref("u", new DvUniqueStringType), new DvConstantExp("y")))}) {
    DvPtr<DvExp> hold(e);
    EXPECT_EQ((std::vector<int>{intAt(e, u.get(), 0), intAt(e, u.get(), 1), intAt(e, u.get(), 2)}),
              (std::vector<int>{0, 1, N}))
        << e->getString();
  }
  DvPtr<DvExp> vectors(new DvEqExp(textRef("s"), new DvConstantExp(1)));
  EXPECT_EQ(vectors->error(), DV_INCOMPATIBLE_TYPE);
}

TEST_F(ExpEval, ComparisonsOfNumbersInBlocksGiveWhatTheirFunctionGives) {
  // The null patterns, NaNs that are not the null pattern (one bit off it among them), the two
  // zeros, the infinities, the extremes.
  auto real = [](std::uint64_t bits) { return std::bit_cast<double>(bits); };
  expectComparisonsAsTheirFunction<std::int32_t>(new DvIntType, {N, N + 1, -1, 0, 1, 2147483647});
  expectComparisonsAsTheirFunction<double>(
      new DvDoubleType,
      {real(~0ull), real(~0ull - 1), real(0x7FF8000000000000ull), real(0xFFF8000000000000ull),
       real(0x7FF0000000000001ull), -0.0, 0.0, -HUGE_VAL, HUGE_VAL, -1e308, 4.9e-324, 1.5});
  expectComparisonsAsTheirFunction<float>(
      new DvFloatType, {std::bit_cast<float>(~0u), std::bit_cast<float>(0x7FC00000u), -0.0f, 0.0f,
                        -HUGE_VALF, 2.5f});
}

TEST_F(ExpEval, ArithmeticOfRealsInBlocksGivesWhatItsFunctionGives) {
  // Every pair of the edge values through + - * in a block: each result's bits are what the
  // type's own operation gives, and an overflow is reported for each result that overflowed.
  auto real = [](std::uint64_t bits) { return std::bit_cast<double>(bits); };
  // The NaNs that are not the null: quiet ones of either sign, a signalling one, and one whose
  // quiet form is the null.
  const std::vector<double> values = {real(~0ull),
                                      real(0x7FF8000000000000ull),
                                      real(0xFFF8000000000123ull),
                                      real(0x7FF0000000000001ull),
                                      real(0xFFF7FFFFFFFFFFFFull),
                                      -0.0,
                                      0.0,
                                      -HUGE_VAL,
                                      HUGE_VAL,
                                      1e308,
                                      -1e308,
                                      4.9e-324,
                                      1.5};
  for (bool isDouble : {true, false}) {
    DvPtr<DvDataType> type = isDouble ? DvPtr<DvDataType>(dvMake<DvDoubleType>())
                                      : DvPtr<DvDataType>(dvMake<DvFloatType>());
    std::vector<double> a, b;
    std::vector<float> fa, fb;
    for (double x : values) {
      for (double y : values) {
        a.push_back(x);
        b.push_back(y);
        // The float forms, the null bits kept as the float null.
        auto f = [](double v) {
          return std::bit_cast<std::uint64_t>(v) == ~0ull ? std::bit_cast<float>(~0u)
                                                          : static_cast<float>(v);
        };
        fa.push_back(f(x));
        fb.push_back(f(y));
      }
    }
    DvPtr<DvTable> t =
        isDouble ? table({bitsColumn("a", type.get(), a), bitsColumn("b", type.get(), b)})
                 : table({bitsColumn("a", type.get(), fa), bitsColumn("b", type.get(), fb)});
    auto n = static_cast<unsigned>(a.size());
    const std::size_t size = type->size();
    DvEvalState state;
    state.table = t.get();
    for (int op = 0; op < 3; ++op) {
      auto col = [&](const char* name) {
        return ref(name, isDouble ? static_cast<DvDataType*>(new DvDoubleType) : new DvFloatType);
      };
      DvPtr<DvExp> e(op == 0   ? static_cast<DvExp*>(new DvAddExp(col("a"), col("b")))
                     : op == 1 ? static_cast<DvExp*>(new DvSubtractExp(col("a"), col("b")))
                               : static_cast<DvExp*>(new DvMultiplyExp(col("a"), col("b"))));
      ASSERT_EQ(e->error(), 0);
      DvBinaryFunc f = op == 0   ? type->addFunc()
                       : op == 1 ? type->subtractFunc()
                                 : type->multiplyFunc();
      Reports reports;
      DvBlock got = e->evaluateBlock(state, 0, n);
      std::size_t overflows = 0;
      for (unsigned r = 0; r < n; ++r) {
        alignas(8) unsigned char want[8] = {};
        const void* x = isDouble ? static_cast<const void*>(&a[r]) : &fa[r];
        const void* y = isDouble ? static_cast<const void*>(&b[r]) : &fb[r];
        f(type.get(), x, y, want);
        ASSERT_EQ(std::memcmp(got.at(r), want, size), 0)
            << e->getString() << " row " << r << ": " << a[r] << ", " << b[r];
        if (type->isOverflow(want)) ++overflows;
      }
      EXPECT_GT(overflows, 0u);
      EXPECT_EQ(std::count(reports.texts.begin(), reports.texts.end(),
                           std::string(dvErrorString(DV_FLOAT_OVERFLOW))),
                static_cast<std::ptrdiff_t>(overflows))
          << e->getString();
    }
  }
}

/// `left` op `right` of `type` (whose values are U's size) gives the bits `want` from the node
/// and from the type's operation alike, and an overflow is reported unless `want` is the null.
template <class U>
void expectArithmetic(DvDataType* type, char op, U left, U right, U want) {
  DvPtr<DvDataType> hold(type);
  DvPtr<DvTable> t = table(
      {bitsColumn("a", type, std::vector<U>{left}), bitsColumn("b", type, std::vector<U>{right})});
  DvExp* l = ref("a", type->cloneType().get());
  DvExp* r = ref("b", type->cloneType().get());
  DvPtr<DvExp> e(op == '+'   ? static_cast<DvExp*>(new DvAddExp(l, r))
                 : op == '-' ? static_cast<DvExp*>(new DvSubtractExp(l, r))
                             : static_cast<DvExp*>(new DvMultiplyExp(l, r)));
  DvBinaryFunc f = op == '+'   ? type->addFunc()
                   : op == '-' ? type->subtractFunc()
                               : type->multiplyFunc();
  U called = 0, got = 0;
  f(type, &left, &right, &called);
  Reports reports;
  std::memcpy(&got, e->evaluate(t.get(), 0), sizeof got);
  EXPECT_EQ(got, want) << std::hex << e->getString() << " of " << left << ", " << right;
  EXPECT_EQ(called, want) << std::hex << op << " of " << left << ", " << right;
  EXPECT_EQ(reports.texts.size(), type->isNull(&want) ? 0u : 1u) << e->getString();
}

TEST_F(ExpEval, OfTwoNaNsTheLeftOneIsKept) {
  // Whichever copy of the operation makes it, in a node's loop or called through the type (as
  // for the elements of a vector), and whatever the compiler. A NaN one bit short of the null
  // becomes the null when it is kept, and is no overflow then.
  struct Case {
    char op;
    std::uint64_t left, right, want;
    std::uint32_t fLeft, fRight, fWant;
  };
  constexpr std::uint64_t kQuiet = 0x7FF8000000000000ull, kNearNull = 0xFFF7FFFFFFFFFFFFull;
  constexpr std::uint32_t kQuietF = 0x7FC00000u, kNearNullF = 0xFFBFFFFFu;
  const Case cases[] = {
      {'+', kQuiet, kNearNull, kQuiet, kQuietF, kNearNullF, kQuietF},
      {'+', kNearNull, kQuiet, ~0ull, kNearNullF, kQuietF, ~0u},
      {'-', kQuiet, kNearNull, kQuiet, kQuietF, kNearNullF, kQuietF},
      {'-', kNearNull, kQuiet, ~0ull, kNearNullF, kQuietF, ~0u},
      {'*', kQuiet, kNearNull, kQuiet, kQuietF, kNearNullF, kQuietF},
      {'*', kNearNull, kQuiet, ~0ull, kNearNullF, kQuietF, ~0u},
      // A signalling NaN is kept quieted; a NaN of the other sign keeps its payload.
      {'+', 0x7FF0000000000001ull, 0xFFF8000000000123ull, 0x7FF8000000000001ull, 0x7F800001u,
       0xFFC00123u, 0x7FC00001u},
      {'*', 0xFFF8000000000123ull, 0x7FF0000000000001ull, 0xFFF8000000000123ull, 0xFFC00123u,
       0x7F800001u, 0xFFC00123u},
  };
  for (const Case& c : cases) {
    expectArithmetic<std::uint64_t>(new DvDoubleType, c.op, c.left, c.right, c.want);
    expectArithmetic<std::uint32_t>(new DvFloatType, c.op, c.fLeft, c.fRight, c.fWant);
  }
}

TEST_F(ExpEval, ThreeValuedLogicEvaluatesBothSides) {
  DvExp* T = new DvConstantExp(1);
  DvExp* F = new DvConstantExp(0);
  DvExp* U = new DvConstantExp(DvConstantExp::null());
  struct {
    DvExp* e;
    int expect;
  } cases[] = {
      {new DvAndExp(F, U), 0},
      {new DvAndExp(U, T), N},
      {new DvAndExp(T, T), 1},
      {new DvOrExp(T, U), 1},
      {new DvOrExp(F, U), N},
      {new DvOrExp(F, F), 0},
      {new DvNotExp(U), N},
      {new DvNotExp(F), 1},
      {new DvAndExp(new DvConstantExp(2), new DvConstantExp(3)), 1},
      {new DvAndExp(F, new DvDivideExp(new DvConstantExp(1), new DvConstantExp(0))), 0},
  };
  Reports reports;
  for (auto& c : cases) {
    DvPtr<DvExp> hold(c.e);
    EXPECT_EQ(intAt(c.e, t.get(), 0), c.expect) << c.e->getString();
    EXPECT_FALSE(c.e->isConstant());
  }
  // The right side of the last and was evaluated although the left was false.
  EXPECT_TRUE(reports.has(DV_DIVIDE_BY_ZERO));
}

TEST_F(ExpEval, ConditionalEvaluatesOnlyTheChosenBranch) {
  Reports reports;
  // i != 0 ? 12 / i : -1, with a null condition giving null.
  auto* e =
      new DvQuestionExp(new DvNeExp(intRef("i"), new DvConstantExp(0)),
                        new DvDivideExp(new DvConstantExp(12), intRef("i")), new DvConstantExp(-1));
  EXPECT_EQ(intsOf(e), (std::vector<int>{12, 6, N, 3, -1}));
  EXPECT_TRUE(reports.texts.empty());
  // An int and a double branch give a double.
  EXPECT_EQ(realsOf(new DvQuestionExp(intRef("i"), doubleRef("d"), new DvConstantExp(7))),
            (std::vector<double>{0.5, 1.5, -999, -999, 7}));
}

TEST_F(ExpEval, FixedWidthTextsPassThroughAConditional) {
  // The references learn their widths (8, 3 and 5) only when they are first read.
  DvPtr<DvTable> w = table({ints("i", {"1", "0", "1"}),
                            column("f", new DvFixedStringType(8), {"abc", "x", "hello"}),
                            column("g", new DvFixedStringType(3), {"ab", "zz", "q"}),
                            column("h", new DvFixedStringType(5), {"abc", "zz", "hello"})});
  auto fixed = [](const char* name) { return ref(name, new DvFixedStringType(1)); };
  DvPtr<DvExp> e(new DvEqExp(new DvQuestionExp(intRef("i"), fixed("f"), fixed("g")), fixed("h")));
  ASSERT_EQ(e->error(), 0);
  DvEvalState state;
  state.table = w.get();
  DvBlock b = e->evaluateBlock(state, 0, 3);
  // "hello" is cut to "hello" in f and to "hell" in h.
  EXPECT_EQ((std::vector<int>{*static_cast<const int*>(b.at(0)), *static_cast<const int*>(b.at(1)),
                              *static_cast<const int*>(b.at(2))}),
            (std::vector<int>{1, 1, 0}));
}

TEST_F(ExpEval, TextsMadePerRowStayValidThroughTheBlock) {
  // i: 1 2 ? 4 0 chooses the joined text in runs; each run's texts must survive the next run.
  DvPtr<DvExp> e(new DvQuestionExp(
      intRef("i"),
      new DvAddExp(textRef("s"), new DvConvertExp(intRef("i"), new DvStringType, nullptr, 0)),
      new DvDowncaseExp(textRef("s"))));
  DvEvalState state;
  state.table = t.get();
  for (int pass = 0; pass < 2; ++pass) {
    DvBlock b = e->evaluateBlock(state, 0, 5);
    std::vector<std::string> got;
    for (unsigned r = 0; r < 5; ++r) got.emplace_back(DvStringType::textOf(b.at(r)));
    EXPECT_EQ(got, (std::vector<std::string>{"Apple1", "b2", "?", "Dd4", "apple"}));
  }
  // A null operand gives the null text.
  DvPtr<DvExp> join(new DvAddExp(textRef("s"), new DvConstantExp("!")));
  EXPECT_STREQ(DvStringType::textOf(join->evaluate(t.get(), 2)), "?");
  EXPECT_STREQ(DvStringType::textOf(join->evaluate(t.get(), 3)), "Dd!");
}

TEST_F(ExpEval, TextFunctionsAndMatching) {
  DvPtr<DvExp> lower(new DvDowncaseExp(textRef("s")));
  std::vector<std::string> lowered;
  for (unsigned r = 0; r < 5; ++r)
    lowered.emplace_back(DvStringType::textOf(lower->evaluate(t.get(), r)));
  EXPECT_EQ(lowered, (std::vector<std::string>{"apple", "b", "?", "dd", "apple"}));

  EXPECT_EQ(intsOf(new DvStrstrExp(textRef("s"), new DvConstantExp("pp"))),
            (std::vector<int>{1, 0, 0, 0, 1}));
  EXPECT_EQ(intsOf(new DvStrstrExp(textRef("s"), new DvConstantExp(""))),
            (std::vector<int>{1, 1, 1, 1, 1}));
  EXPECT_EQ(intsOf(new DvRegexExp(textRef("s"), new DvConstantExp("^[Aa]p+le$"))),
            (std::vector<int>{1, 0, 0, 0, 1}));
  EXPECT_EQ(intsOf(new DvRegexExp(textRef("s"), new DvConstantExp(""))),
            (std::vector<int>{0, 0, 0, 0, 0}));
  DvPtr<DvExp> bad(new DvRegexExp(textRef("s"), new DvConstantExp("(")));
  EXPECT_EQ(bad->error(), DV_BAD_FORMAT);
  EXPECT_EQ(bad->getNumChildren(), 0);
  EXPECT_EQ(intsOf(new DvIsNullExp(textRef("s"))), (std::vector<int>{0, 0, 1, 0, 0}));
}

TEST_F(ExpEval, ColumnReferencesFindTheirColumnByName) {
  DvPtr<DvExp> e(new DvAddExp(intRef("b"), new DvConstantExp(1)));
  DvPtr<DvTable> one = table({ints("a", {"10"}), ints("b", {"20"})});
  EXPECT_EQ(intAt(e.get(), one.get(), 0), 21);
  DvPtr<DvTable> moved = table({ints("b", {"30"}), ints("a", {"40"})});
  EXPECT_EQ(intAt(e.get(), moved.get(), 0), 31);
  Reports reports;
  DvPtr<DvTable> without = table({ints("a", {"1"})});
  EXPECT_EQ(intAt(e.get(), without.get(), 0), N);
  EXPECT_TRUE(reports.has(DV_NO_SUCH_COLUMN));
  // A column of another kind of value is not read as this one.
  DvPtr<DvTable> other = table({texts("b", {"x"})});
  EXPECT_EQ(intAt(e.get(), other.get(), 0), N);
  EXPECT_TRUE(reports.has(DV_INCOMPATIBLE_TYPE));
}

TEST_F(ExpEval, BlocksGiveWhatRowsGive) {
  // 3000 rows cross the block size and make the conditional choose in short runs.
  std::mt19937 random(7);
  std::vector<std::string> a, b;
  for (int r = 0; r < 3000; ++r) {
    a.push_back(random() % 10 == 0 ? "?" : std::to_string(int(random() % 21) - 10));
    b.push_back(std::to_string(int(random() % 5)));
  }
  DvPtr<DvTable> big = table({ints("a", a), ints("b", b)});
  auto* e =
      new DvOrExp(new DvGtExp(new DvQuestionExp(new DvNeExp(intRef("b"), new DvConstantExp(0)),
                                                new DvModulusExp(intRef("a"), intRef("b")),
                                                new DvNegateExp(intRef("a"))),
                              new DvConstantExp(1)),
                  new DvIsNullExp(intRef("a")));
  DvPtr<DvExp> hold(e);
  std::vector<int> byRow;
  for (unsigned r = 0; r < 3000; ++r) byRow.push_back(intAt(e, big.get(), r));
  DvEvalState state;
  state.table = big.get();
  std::vector<int> byBlock;
  for (unsigned first = 0; first < 3000; first += 1024) {
    unsigned n = std::min(1024u, 3000 - first);
    DvBlock block = e->evaluateBlock(state, first, n);
    for (unsigned i = 0; i < n; ++i) byBlock.push_back(*static_cast<const int*>(block.at(i)));
  }
  EXPECT_EQ(byBlock, byRow);
  // The table search walks the same rows.
  unsigned matches = 0;
  state.row = 0;
  while (big->search(e, &state) != kDvNoRow) ++matches;
  EXPECT_EQ(matches, static_cast<unsigned>(std::count(byRow.begin(), byRow.end(), 1)));
}

TEST_F(ExpEval, ChildrenAreShared) {
  DvPtr<DvExp> shared(intRef("i"));
  DvPtr<DvExp> one(new DvNegateExp(shared.get()));
  DvPtr<DvExp> two(new DvBitNotExp(shared.get()));
  EXPECT_EQ(shared->refCount(), 3);
  one.reset();
  EXPECT_EQ(shared->refCount(), 2);
  EXPECT_EQ(two->getChild(0), shared.get());
  EXPECT_EQ(two->getChild(1), nullptr);
  two->resetChild(5, nullptr);  // ignored
  EXPECT_EQ(two->getChild(0), shared.get());
}

}  // namespace
