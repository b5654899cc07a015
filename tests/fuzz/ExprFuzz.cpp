// Builds expression trees from the input bytes (a small stack machine over columns of every
// scalar type, constants and all operators), prints them, and evaluates those without an error
// code both in one block and row by row: the two must agree, and neither may crash.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "datalib/core/DvError.h"
#include "datalib/expr/DvArithExp.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/expr/DvConvertExp.h"
#include "datalib/expr/DvLogicExp.h"
#include "datalib/expr/DvUnaryExp.h"
#include "datalib/tables/DvTable.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace {

// Row count of the shared table and of the evaluated block. Each list of texts in makeTable must
// hold this many, since a shorter one would leave null pointers to be parsed.
constexpr unsigned kRows = 7;

// The remainder picks the type in the same order as kNames and the lists in makeTable, so a change
// to one order needs the same change in the others. The object comes back as a raw pointer for the
// caller to take over.
DvDataType* newType(unsigned k) {
  switch (k % 7) {
    case 0:
      return new DvIntType;
    case 1:
      return new DvDoubleType;
    case 2:
      return new DvFloatType;
    case 3:
      return new DvStringType;
    case 4:
      return new DvUniqueStringType;
    case 5:
      return new DvFixedStringType(6);
    default:
      return new DvDateTimeType;
  }
}

const char* const kNames[] = {"i", "d", "f", "s", "u", "x", "t"};

DvPtr<DvTable> makeTable() {
  // The texts sit at the edges of their types: 2147483647 is the largest 32-bit int, so adding 1
  // leaves the range, doubling 3e38 exceeds a float, and toolongtext has 11 characters for a fixed
  // string of 6.
  static const char* const values[7][kRows] = {
      {"1", "0", "?", "-3", "2147483647", "7", "12"},
      {"0.5", "0", "?", "-2.25", "1e300", "3", "12"},
      {"1.5", "0", "?", "-4", "3e38", "2", "12"},
      {"Abc", "", "?", "12", "a\"b", "x", "12"},
      {"Abc", "", "?", "12", "zz", "x", "12"},
      {"Abc", "", "?", "12", "toolongtext", "x", "12"},
      {"01/02/1999 03:04:05", "?", "12/31/2000 00:00:00", "01/01/1753 00:00:00",
       "06/15/2010 12:00:00", "?", "02/29/2000 01:02:03"},
  };
  DvPtr<DvTable> table(new DvTable);
  for (unsigned c = 0; c < 7; ++c) {
    DvDataType* type = newType(c);
    auto* storage = new DvDataColumnStorage(type, 0);
    // The result of each conversion is dropped, so a text that its type refuses does not stop the
    // table from being built.
    for (unsigned r = 0; r < kRows; ++r)
      (void)type->setFromString(storage->datap(r), values[c][r], false);
    table->addColumn(new DvColumn(DvName(kNames[c]), storage));
  }
  return table;
}

bool isText(DvExp* e) { return e->resultType()->is<DvStringType>(); }

/// The value as bytes that two evaluations of one tree must agree on.
std::string valueBytes(const DvDataType* t, const void* v) {
  // Strings are compared by their text, because two evaluations may give equal texts at different
  // addresses. A null pointer gets a text of its own, so it differs from an empty string.
  if (t->is<DvStringType>()) {
    const char* text = DvStringType::textOf(v);
    return text ? text : "(null pointer)";
  }
  // Only the bytes before the first NUL count, at most the type's size; what follows the
  // terminator may differ between evaluations.
  if (t->is<DvFixedStringType>())
    return std::string(static_cast<const char*>(v),
                       strnlen(static_cast<const char*>(v), t->size()));
  // Other values are compared bit for bit, so 0.0 and -0.0 would count as a disagreement.
  return std::string(static_cast<const char*>(v), t->size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built once and shared by all inputs, so evaluation must leave it unchanged for a crash to be
  // reproducible from its input alone.
  static DvPtr<DvTable> table = makeTable();
  DvErrorHandlerScope quiet([](const char*) {});
  std::vector<DvPtr<DvExp>> stack;
  // Takes its own reference before the slot goes, which keeps the node alive. The stack must not
  // be empty, so callers test n first.
  auto pop = [&]() {
    DvPtr<DvExp> e = stack.back();
    stack.pop_back();
    return e;
  };
  // The limit bounds how many trees wait on the stack, not how deep one grows: one-operand steps
  // can nest for as long as input lasts.
  for (std::size_t at = 0; at < size && stack.size() < 64; ++at) {
    const std::uint8_t op = data[at];
    // Reads ahead without consuming. Only cases that advance `at` use the byte up; otherwise it is
    // also the next operator.
    const std::uint8_t arg = at + 1 < size ? data[at + 1] : 0;
    const unsigned n = static_cast<unsigned>(stack.size());
    switch (op % 32) {
      case 0: {
        DvPtr<DvDataType> type(newType(arg));
        // Name and type come from the same byte, so they match the table: 9 gives 9 % 7 = 2,
        // column f with the float type.
        stack.emplace_back(new DvColumnNameExp(DvName(kNames[arg % 7]), type.get()));
        ++at;
        break;
      }
      case 1:
        // Going through a signed byte yields negative constants too: 255 becomes -1.
        stack.emplace_back(new DvConstantExp(static_cast<int>(static_cast<std::int8_t>(arg))));
        ++at;
        break;
      case 2:
        stack.emplace_back(new DvConstantExp(arg / 4.0));
        ++at;
        break;
      case 3: {
        std::size_t len = std::min<std::size_t>(arg % 8, size - at - 1);
        // The text starts at the length byte itself. With 'c' (99) there, 99 % 8 = 3, so the text
        // is 'c' and the two bytes after it, fewer if the input ends.
        std::string text(reinterpret_cast<const char*>(data + at + 1), len);
        // The constant is built from a C string, which would end at the first NUL.
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        stack.emplace_back(new DvConstantExp(text.c_str()));
        at += len;
        break;
      }
      case 4:
        stack.emplace_back(new DvConstantExp(DvConstantExp::null()));
        break;
      default: {
        if (n == 0) break;
        unsigned kind = op % 32;
        if (kind <= 10) {  // one operand
          DvPtr<DvExp> a = pop();
          DvExp* e = nullptr;
          switch (kind) {
            case 5:
              e = new DvNegateExp(a.get());
              break;
            case 6:
              e = new DvBitNotExp(a.get());
              break;
            case 7:
              e = new DvNotExp(a.get());
              break;
            case 8:
              e = new DvIsNullExp(a.get());
              break;
            case 9:
              // For an operand that is not text, the same node goes back on the stack, still held
              // by `a` until the new entry refers to it.
              e = isText(a.get()) ? static_cast<DvExp*>(new DvDowncaseExp(a.get())) : a.get();
              break;
            default: {
              DvPtr<DvDataType> to(newType(arg));
              e = new DvConvertExp(a.get(), to.get(), nullptr, 0);
              ++at;
            }
          }
          stack.emplace_back(e);
        } else if (kind <= 27 && n >= 2) {  // two operands
          // The right operand was pushed last, so it comes off first: pushing 5, then 3, then
          // subtracting gives 5 - 3.
          DvPtr<DvExp> b = pop();
          DvPtr<DvExp> a = pop();
          DvExp* e = nullptr;
          // The byte is not consumed here, so it sets the null handling and is then read as the
          // next operator.
          auto nulls = static_cast<dvCompareNullsType>(arg % 3);
          switch (kind) {
            case 11:
              e = new DvAddExp(a.get(), b.get());
              break;
            case 12:
              e = new DvSubtractExp(a.get(), b.get());
              break;
            case 13:
              e = new DvMultiplyExp(a.get(), b.get());
              break;
            case 14:
              e = new DvBitAndExp(a.get(), b.get());
              break;
            case 15:
              e = new DvBitOrExp(a.get(), b.get());
              break;
            case 16:
              e = new DvBitXorExp(a.get(), b.get());
              break;
            case 17:
              e = new DvDivideExp(a.get(), b.get());
              break;
            case 18:
              e = new DvModulusExp(a.get(), b.get());
              break;
            case 19:
              e = new DvEqExp(a.get(), b.get(), nulls);
              break;
            case 20:
              e = new DvNeExp(a.get(), b.get(), nulls);
              break;
            case 21:
              e = new DvLtExp(a.get(), b.get(), nulls);
              break;
            case 22:
              e = new DvGeExp(a.get(), b.get(), nulls);
              break;
            case 23:
              e = new DvAndExp(a.get(), b.get());
              break;
            case 24:
              e = new DvOrExp(a.get(), b.get());
              break;
            case 25:
              // Two text operands give a substring search; any other pair makes this operator a
              // greater-than, so it builds a node either way.
              e = isText(a.get()) && isText(b.get())
                      ? static_cast<DvExp*>(new DvStrstrExp(a.get(), b.get()))
                      : new DvGtExp(a.get(), b.get());
              break;
            case 26:
              e = isText(a.get()) && isText(b.get())
                      ? static_cast<DvExp*>(new DvRegexExp(a.get(), b.get()))
                      : new DvLeExp(a.get(), b.get());
              break;
            default:
              e = new DvDivideExp(a.get(), b.get(), new DvConstantExp(arg));
              break;
          }
          stack.emplace_back(e);
        } else if (n >= 3) {  // three operands
          DvPtr<DvExp> c = pop();
          DvPtr<DvExp> b = pop();
          DvPtr<DvExp> a = pop();
          // Only 28 to 31 get here with three operands: odd ones build the conditional, even ones
          // the three-operand modulus. With too few operands, an operator leaves the stack as it
          // was.
          stack.emplace_back(kind % 2
                                 ? static_cast<DvExp*>(new DvQuestionExp(a.get(), b.get(), c.get()))
                                 : new DvModulusExp(a.get(), b.get(), c.get()));
        }
      }
    }
  }
  // Input need not reduce to a single tree; each one left is checked. Printing comes before the
  // error test, so trees with an error code are printed too.
  for (DvPtr<DvExp>& e : stack) {
    (void)e->getString();
    if (e->error() != 0) continue;
    DvEvalState state;
    state.table = table.get();
    DvBlock block = e->evaluateBlock(state, 0, kRows);
    std::vector<std::string> byBlock;
    // The block's values are copied out before the row-by-row run, so the comparison does not
    // depend on that memory staying untouched.
    for (unsigned r = 0; r < kRows; ++r)
      byBlock.push_back(valueBytes(e->resultType(), block.at(r)));
    for (unsigned r = 0; r < kRows; ++r) {
      std::string one = valueBytes(e->resultType(), e->evaluate(table.get(), r));
      if (one != byBlock[r]) __builtin_trap();
    }
  }
  return 0;
}
