// The plain-text readers against the general parsers: the same status and the same bits for every
// text, whether a number is read by setFromString or field by field by the record parser.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "datalib/core/DvQuarkTable.h"
#include "datalib/io/DvTextInput.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace {

// Types of other classes, so the record parser reads their fields through readFromString, and
// the numbers through the general parsers alone.
struct AnyInt : DvIntType {
  int setFromString(void* out, std::string_view text, bool) const override {
    return setFromAnyText(out, text);
  }
};
struct AnyFloat : DvFloatType {
  int setFromString(void* out, std::string_view text, bool) const override {
    return setFromAnyText(out, text);
  }
};
struct AnyDouble : DvDoubleType {
  int setFromString(void* out, std::string_view text, bool) const override {
    return setFromAnyText(out, text);
  }
};
// Nothing is overridden here; being a different class is enough to take the parser's other path.
struct AnyString : DvUniqueStringType {};

// Many entries sit in pairs on either side of a limit: nine and ten digits, fifteen and sixteen
// digits, the ends of the 32-bit range, and the float and double maxima. The last entry is built
// with a length so that its NUL stays part of the text; from a plain literal the string would end
// before it.
const std::vector<std::string> kTrickyNumbers = {"0",
                                                 "7",
                                                 "-7",
                                                 "+7",
                                                 "-0",
                                                 "+0",
                                                 "007",
                                                 "123456789",
                                                 "-123456789",
                                                 "1234567890",
                                                 "2147483647",
                                                 "2147483648",
                                                 "-2147483647",
                                                 "-2147483648",
                                                 "99999999999999999999",
                                                 "",
                                                 " ",
                                                 "?",
                                                 " ?",
                                                 "? ",
                                                 " ? ",
                                                 "??",
                                                 "-",
                                                 "+",
                                                 ".",
                                                 "-.",
                                                 "+-1",
                                                 "-+1",
                                                 "--1",
                                                 "++1",
                                                 " 1",
                                                 "1 ",
                                                 "1\r",
                                                 "\t1",
                                                 "1.",
                                                 ".5",
                                                 "-.5",
                                                 "+.5",
                                                 "1.5",
                                                 "-1.5",
                                                 "0.1",
                                                 "0.5",
                                                 "2.5",
                                                 "-0.0",
                                                 "0.000",
                                                 "1.25",
                                                 "496.35",
                                                 "1.20",
                                                 "0.00",
                                                 "123456789012345",
                                                 "1234567890123456",
                                                 "12345678901234.5",
                                                 "1234567890123.45",
                                                 "0.00000000000001",
                                                 "0.000000000000001",
                                                 "9007199254740993",
                                                 "9007199254740992",
                                                 "0.1000000000000000055511151231257827",
                                                 "1e5",
                                                 "1E5",
                                                 "1e-5",
                                                 "1e+5",
                                                 "1.5e3",
                                                 "1e400",
                                                 "-1e400",
                                                 "1e-400",
                                                 "3.4028236e38",
                                                 "1e39",
                                                 "inf",
                                                 "-inf",
                                                 "nan",
                                                 "infinity",
                                                 "0x10",
                                                 "1,5",
                                                 "1_000",
                                                 "1..5",
                                                 "1.5.",
                                                 "5-",
                                                 "1a",
                                                 "a1",
                                                 "\\1",
                                                 "1\\",
                                                 std::string(40, '9'),
                                                 "0." + std::string(30, '3'),
                                                 std::string("1\0", 2)};

// Reads one text twice, through setFromString and through setFromAnyText, and compares status and
// bytes. The ASSERT macros leave only this helper, so after a failure the calling loop goes on
// with its next text.
template <class Fast, class Any>
void expectSameParse(const std::string& text) {
  Fast fast;
  Any any;
  // Both buffers are filled alike and compared over all eight bytes. That also catches a 4-byte
  // type writing past its value, and a failed parse that leaves something different behind.
  // Comparing bytes instead of values tells -0.0 from 0.0 and lets equal NaN patterns match.
  unsigned char a[8], b[8];
  std::memset(a, 0xA5, sizeof a);
  std::memset(b, 0xA5, sizeof b);
  int got = fast.setFromString(a, text, false);
  int want = any.setFromAnyText(b, text);
  ASSERT_EQ(got, want) << '"' << text << '"';
  ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << '"' << text << '"';
}

/// The readers where the text is followed by a line feed give what they give where nothing
/// follows it.
void expectSameFollowed(const std::string& text) {
  const std::string followed = text + '\n';
  const char* p = followed.data();
  // end stops short of the line feed, so that byte can be read in memory but is not part of the
  // text. The template argument true tells the reader that it is there.
  const char* end = p + text.size();
  std::int32_t i = 0, j = 0;
  const char* a = dvplain::readInt<true>(p, end, '\t', i);
  const char* b = dvplain::readInt(p, end, '\t', j);
  // A reader returns null when it leaves the text to the general parser, and otherwise the place
  // where it stopped. Both variants must agree on that first; the numbers are compared only when
  // one was read.
  ASSERT_EQ(a, b) << '"' << text << '"';
  if (a) {
    ASSERT_EQ(i, j) << '"' << text << '"';
  }
  double x = 0, y = 0;
  a = dvplain::readReal<true>(p, end, '\t', x);
  b = dvplain::readReal(p, end, '\t', y);
  ASSERT_EQ(a, b) << '"' << text << '"';
  if (a) {
    ASSERT_EQ(std::memcmp(&x, &y, sizeof x), 0) << '"' << text << '"';
  }
}

/// A decimal with up to 18 digits, a point anywhere or none, a sign at times and leading zeros.
std::string randomDecimal(std::mt19937_64& random) {
  std::string t;
  // One text in eight gets a minus, one in eight a plus, and the rest no sign.
  switch (random() % 8) {
    case 0:
      t = "-";
      break;
    case 1:
      t = "+";
      break;
    default:
      break;
  }
  // One to eighteen digits, so the texts fall on both sides of the fifteen digits that the plain
  // real reader accepts.
  int digits = 1 + static_cast<int>(random() % 18);
  // The result runs from -1 to digits. With three digits, -1 means no point, 0 gives .ddd, 1 and 2
  // put the point inside, and 3 gives ddd. through the check after the loop, which the loop itself
  // cannot reach.
  int point = static_cast<int>(random() % static_cast<unsigned>(digits + 2)) - 1;
  for (int i = 0; i < digits; ++i) {
    if (i == point) t += '.';
    unsigned d = random() % 10;
    // The second draw happens only for the first digit, because the test short-circuits. Adding or
    // removing a draw here shifts the sequence and changes all texts generated after it from the
    // same seed.
    if (i == 0 && random() % 4 == 0) d = 0;
    t += static_cast<char>('0' + d);
  }
  if (point == digits) t += '.';
  return t;
}

}  // namespace

TEST(PlainNumbers, TrickyTextsParseAsTheGeneralParsersHaveThem) {
  for (const std::string& text : kTrickyNumbers) {
    expectSameFollowed(text);
    expectSameParse<DvIntType, AnyInt>(text);
    expectSameParse<DvFloatType, AnyFloat>(text);
    expectSameParse<DvDoubleType, AnyDouble>(text);
  }
  // The readers do take the plain forms, and leave the rest to the general parsers.
  auto readsInt = [](std::string_view s) {
    // The number itself is not looked at, so it stays uninitialised. A text counts as taken when
    // the reader stops exactly at its end; a null return cannot equal that address.
    std::int32_t v;
    return dvplain::readInt(s.data(), s.data() + s.size(), '\t', v) == s.data() + s.size();
  };
  auto readsReal = [](std::string_view s) {
    double v;
    return dvplain::readReal(s.data(), s.data() + s.size(), '\t', v) == s.data() + s.size();
  };
  // Nine digits cannot overflow 32 bits, since 999999999 is below 2147483647. Ten digits may, so
  // 1234567890 is left to the general parser although it would fit.
  for (const char* s : {"0", "-123456789", "+7"}) EXPECT_TRUE(readsInt(s)) << s;
  for (const char* s : {"1234567890", "1 ", "?", "-", "1.0"}) EXPECT_FALSE(readsInt(s)) << s;
  // A whole number of fifteen digits is below 2^53 and therefore exact in a double; with sixteen
  // digits that no longer holds for every number, so such texts are declined, as are exponents and
  // spaces.
  for (const char* s : {"496.35", "-0.0", "1.", ".5", "123456789012345"})
    EXPECT_TRUE(readsReal(s)) << s;
  for (const char* s : {"1234567890123456", "1e5", " 1", ".", "inf", "1\r"})
    EXPECT_FALSE(readsReal(s)) << s;
}

TEST(PlainNumbers, GeneratedDecimalsAreTheCorrectlyRoundedValues) {
  // The fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937_64 random(20251229);
  for (int i = 0; i < 300000; ++i) {
    std::string text = randomDecimal(random);
    expectSameFollowed(text);
    expectSameParse<DvDoubleType, AnyDouble>(text);
    expectSameParse<DvFloatType, AnyFloat>(text);
    if (i % 4 == 0) expectSameParse<DvIntType, AnyInt>(text);
  }
  // Ties and near-ties of the last bit, and the largest exact powers.
  for (const char* text : {"0.3", "2.675", "1.005", "9007199254740.993", "4503599627370.4975",
                           "0.000000000000123", "999999999999999", "0.999999999999999"})
    expectSameParse<DvDoubleType, AnyDouble>(text);
}

TEST(RecordParser, FieldsReadInPlaceMatchTheTypesOwnReading) {
  // Columns: int, string, string, int, double, float, double; the line's fields come from the
  // tricky texts, with texts that hold separators and backslashes mixed in.
  std::vector<std::string> fields = kTrickyNumbers;
  // "a\\tb" holds a backslash followed by the letter t, whereas "x\ty" holds a real tab, which
  // splits the field when the tab is the separator.
  for (const char* s : {"north", "item519", "a b", "a\\tb", "a\\", "a\\\\", "\\", "a,b", "x\ty"})
    fields.emplace_back(s);
  std::mt19937_64 random(7);
  // The last three separators also occur inside numbers or act as the escape character. Fields are
  // then cut in unexpected places, and the two parsers still have to agree on the outcome.
  for (char separator : {'\t', ',', ' ', '5', '.', '\\'}) {
    for (bool backslashes : {false, true}) {
      // These arrays own the types, while the vectors below carry plain pointers to them. Each
      // column has a type object of its own, so each string column also fills its own table.
      DvPtr<DvDataType> fast[] = {dvMake<DvIntType>(),          dvMake<DvUniqueStringType>(),
                                  dvMake<DvUniqueStringType>(), dvMake<DvIntType>(),
                                  dvMake<DvDoubleType>(),       dvMake<DvFloatType>(),
                                  dvMake<DvDoubleType>()};
      DvPtr<DvDataType> any[] = {dvMake<AnyInt>(),   dvMake<AnyString>(), dvMake<AnyString>(),
                                 dvMake<AnyInt>(),   dvMake<AnyDouble>(), dvMake<AnyFloat>(),
                                 dvMake<AnyDouble>()};
      std::vector<DvDataType*> fastTypes, anyTypes;
      for (int i = 0; i < 7; ++i) {
        fastTypes.push_back(fast[i].get());
        anyTypes.push_back(any[i].get());
      }
      DvRecordParser fastParser(fastTypes, separator, backslashes);
      DvRecordParser anyParser(anyTypes, separator, backslashes);
      for (int n = 0; n < 4000; ++n) {
        std::string line;
        // Every fiftieth line gets zero to eight fields instead of seven, which covers empty
        // lines, missing fields and surplus ones. Other lines may also end up with a different
        // number, because a tricky text can contain the separator.
        int count = n % 50 == 0 ? static_cast<int>(random() % 9) : 7;
        for (int i = 0; i < count; ++i) {
          if (i > 0) line += separator;
          // About two fields in three are plain and suit their column, so that many lines parse
          // far enough to test the later columns.
          bool plain = random() % 3 != 0;
          if (plain && (i == 1 || i == 2)) {
            // With just twenty names the texts repeat often, so the tables must find stored texts
            // as well as add new ones.
            line += "item" + std::to_string(random() % 20);
          } else if (plain && (i == 0 || i == 3)) {
            line += std::to_string(static_cast<int>(random() % 2000) - 1000);
          } else if (plain) {
            line += randomDecimal(random);
          } else {
            line += fields[random() % fields.size()];
          }
        }
        // One 8-byte slot per column, aligned for a double. The filler marks the slots that a
        // parse did not write, which matters for lines that stop at an error.
        alignas(8) unsigned char a[7][8], b[7][8];
        std::memset(a, 0xA5, sizeof a);
        std::memset(b, 0xA5, sizeof b);
        DvFieldError fastError, anyError;
        int got = fastParser.parse(
            line, [&](std::size_t i) { return a[i]; }, fastError);
        // The same line where its line feed follows it, as in a block of a data file.
        alignas(8) unsigned char c[7][8];
        std::memset(c, 0xA5, sizeof c);
        DvFieldError followedError;
        // followed must outlive the parse, since the view points into it. The view is cut to the
        // length of line, so the line feed lies just behind it.
        std::string followed = line + '\n';
        int gotFollowed = fastParser.parse<true>(
            std::string_view(followed).substr(0, line.size()), [&](std::size_t i) { return c[i]; },
            followedError);
        int want = anyParser.parse(
            line, [&](std::size_t i) { return b[i]; }, anyError);
        SCOPED_TRACE(testing::Message() << '"' << line << "\" separator " << separator
                                        << (backslashes ? " with backslashes" : ""));
        ASSERT_EQ(got, want);
        ASSERT_EQ(gotFollowed, want);
        // The error details are compared for good lines too, so a successful parse must leave the
        // same code, column and position whichever parser ran.
        ASSERT_EQ(followedError.code, anyError.code);
        ASSERT_EQ(followedError.column, anyError.column);
        ASSERT_EQ(followedError.position, anyError.position);
        // String slots can be compared by their bytes here, because both parses used the same type
        // objects and a table gives equal texts one address. Against the other parser, with its
        // separate tables, the loop below compares the texts instead.
        ASSERT_EQ(std::memcmp(a, c, sizeof a), 0);
        ASSERT_EQ(fastError.code, anyError.code);
        ASSERT_EQ(fastError.column, anyError.column);
        ASSERT_EQ(fastError.position, anyError.position);
        // The columns are checked even when the line failed: values stored before the error must
        // match as well.
        for (int i = 0; i < 7; ++i) {
          if (i == 1 || i == 2) {
            // The filler is not the address of a text, so slots that neither parser wrote must be
            // skipped before textOf reads them.
            if (std::memcmp(a[i], b[i], 8) == 0) continue;  // both untouched
            const char* x = DvStringType::textOf(a[i]);
            const char* y = DvStringType::textOf(b[i]);
            ASSERT_STREQ(x, y) << "column " << i;
            auto* fs = static_cast<DvUniqueStringType*>(fast[i].get());
            auto* as = static_cast<DvUniqueStringType*>(any[i].get());
            // Equal quarks show that both tables took in the same texts in the same order. The
            // fast table sees each line twice, but the second parse finds its texts already stored
            // and adds nothing.
            ASSERT_EQ(fs->table().string2quark(x), as->table().string2quark(y)) << "column " << i;
          } else {
            ASSERT_EQ(std::memcmp(a[i], b[i], 8), 0) << "column " << i;
          }
        }
      }
    }
  }
}

TEST(RecordParser, ATextEndsAtItsFirstSeparatorWhateverBytesComeBefore) {
  // Two text columns; the first text is one byte repeated, of each value but the separator, and
  // of each length up to past the eight bytes looked at together, the separator then falling on
  // each of those places. UTF-8 texts bring every byte from 0x80 on.
  for (char separator : {'\t', ',', '\xA7'}) {
    // A separator of 0x80 or above is negative where char is signed, so '\xA7' covers comparisons
    // that mix signed and unsigned bytes.
    DvPtr<DvDataType> types[] = {dvMake<DvUniqueStringType>(), dvMake<DvUniqueStringType>()};
    std::vector<DvDataType*> columns = {types[0].get(), types[1].get()};
    DvRecordParser parser(columns, separator, false);
    for (int value = 1; value < 256; ++value) {
      char c = static_cast<char>(value);
      // The separator would end the text early, and a line feed does not occur within a line. NUL
      // is left out by starting the values at 1, since a stored text ends there.
      if (c == separator || c == '\n') continue;
      // Lengths 0 to 17 put the separator at each place of two groups of eight bytes and just
      // beyond them; length 0 makes the first field empty.
      for (std::size_t length = 0; length <= 17; ++length) {
        std::string text(length, c);
        std::string line = text + separator + "z";
        SCOPED_TRACE(testing::Message() << "byte " << value << ", length " << length
                                        << ", separator " << int(separator));
        alignas(8) unsigned char slots[2][8];
        DvFieldError error;
        auto slot = [&](std::size_t i) { return slots[i]; };
        ASSERT_EQ(parser.parse(line, slot, error), DV_OK);
        EXPECT_EQ(std::string_view(DvStringType::textOf(slots[0])), text);
        EXPECT_STREQ(DvStringType::textOf(slots[1]), "z");
      }
    }
  }
}

TEST(QuarkTable, OfEqualTextsALoadBringsTheLastStoredIsFound) {
  // A section may hold a text twice; a chain lists the later entry first, and so does the index.
  std::string texts = std::string("a\0b\0a\0", 6);
  std::vector<std::uint8_t> section;
  // Appends a 32-bit number with its highest byte first, whatever the byte order of the machine.
  auto word = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
      section.push_back(static_cast<std::uint8_t>(v >> shift));
  };
  std::uint32_t space = 4 + 3 * 8;  // the marker, then three entries of link, text and NUL
  // Holds the place of the section's length, which is known only once the texts are in and is
  // written over these four bytes afterwards.
  word(0);
  word(DvQuarkTable::TextsOnly);
  word(5);
  word(3);
  word(space);
  // The texts go in without links or padding, six bytes in all, although space counts the 28 bytes
  // that they take up in the table.
  section.insert(section.end(), texts.begin(), texts.end());
  std::uint32_t length = static_cast<std::uint32_t>(section.size());
  // Five words and six bytes of text make a length of 26, stored as 0, 0, 0, 26; the count
  // includes the length word itself.
  for (int i = 0; i < 4; ++i)
    section[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
  for (bool withHash : {false, true}) {
    // A fresh table for each pass, because the add further down builds the chains and would hide
    // the difference between loading with and without them.
    DvQuarkTable t;
    ASSERT_EQ(t.load(section, withHash), 0);
    // The entries' texts lie at 8, 16 and 24: four bytes of marker, then eight per entry, with a
    // link of four before its text. The first "a" therefore has quark 8 and the second 24.
    ASSERT_EQ(t.numEntries(), 3);
    // Without chains the look-up walks the entries in order; with them it takes the chain.
    EXPECT_EQ(t.string2quark(t.find("a")), withHash ? 24u : 8u);
    EXPECT_EQ(t.string2quark(t.add("a")), 24u);  // the add builds the chains
    EXPECT_EQ(t.string2quark(t.find("a")), 24u);
    EXPECT_EQ(t.string2quark(t.add("b")), 16u);
    // Adding texts that are already there creates no entries, so the count is still that of the
    // section.
    EXPECT_EQ(t.numEntries(), 3);
  }
}

TEST(QuarkTable, FoundTextsAreTheStoredOnesThroughGrowth) {
  // Against a plain map: equal texts give one address, a NUL cuts a text, and growth of the
  // pools, chains and index loses nothing.
  DvQuarkTable t;
  std::map<std::string, const char*> stored;
  std::mt19937_64 random(3);
  for (int i = 0; i < 60000; ++i) {
    // 60000 draws from 20000 keys bring many repeats, so add is tested on stored texts as much as
    // on new ones.
    std::string text = "k" + std::to_string(random() % 20000);
    // The explicit length of 5 keeps the leading NUL. At i = 0 the long run of z is appended
    // behind that NUL, so it is cut off together with the tail.
    if (i % 97 == 0) text += std::string("\0tail", 5);
    if (i % 1000 == 0) text += std::string(5000, 'z');
    const char* got = t.add(text);
    // Going through c_str() stops at the first NUL, which gives the text as the table should store
    // it.
    std::string cut(text.c_str());
    // emplace leaves an existing entry alone, so for a repeated text the comparison is with the
    // address from its first add. That address must have survived any growth since then.
    auto [at, fresh] = stored.emplace(cut, got);
    ASSERT_EQ(at->second, got) << cut;
    ASSERT_STREQ(got, cut.c_str());
    // The look-up gets the uncut text, so find has to stop at the NUL just as add does.
    ASSERT_EQ(t.find(text), got);
  }
  // The one extra is an entry that a new table counts before any text is added.
  EXPECT_EQ(t.numEntries(), static_cast<int>(stored.size()) + 1);
  for (const auto& [text, address] : stored)
    ASSERT_EQ(t.quark2string(t.string2quark(address)), address);
}

TEST(QuarkTable, TextsOfOneHashAndLengthAreToldApartByEveryByte) {
  // Texts that differ in two bytes yet share the hash of the file format: the index tells them
  // apart by their bytes alone, whatever the length and wherever the two bytes lie.
  for (std::size_t n = 1; n <= 40; ++n) {
    DvQuarkTable t;
    std::string base;
    // Letters repeat after z, so a base of 27 bytes ends in a second a. Being letters, the bytes
    // cannot become NUL when their lowest bit is flipped.
    for (std::size_t i = 0; i < n; ++i) base += static_cast<char>('a' + i % 26);
    std::uint32_t hash = DvQuarkTable::hash(base);
    std::vector<std::pair<std::string, const char*>> stored = {{base, t.add(base)}};
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = i + 1; j < n; ++j) {
        // flip starts at 1 because 0 would leave the second byte unchanged. Two differing
        // positions and the flip value make each candidate a new text, so none should be found as
        // already stored.
        for (int flip = 1; flip < 256; ++flip) {
          std::string other = base;
          other[i] = static_cast<char>(other[i] ^ 1);
          other[j] = static_cast<char>(other[j] ^ flip);
          // Flipping a letter with its own value gives NUL, which would cut the text short.
          // Candidates with another hash are dropped, as they would not test the comparison of
          // bytes.
          if (other[j] == '\0' || DvQuarkTable::hash(other) != hash) continue;
          const char* got = t.add(other);
          for (const auto& [text, address] : stored) ASSERT_NE(got, address) << other << text;
          stored.emplace_back(other, got);
        }
      }
    }
    // Up to four bytes a text's hash is its own; from five on, some other text shares it.
    EXPECT_EQ(stored.size() > 1, n >= 5) << n;
    // A second pass once the table is complete: texts added later must not hide earlier ones of
    // the same hash, and adding a text again must return its first address.
    for (const auto& [text, address] : stored) {
      ASSERT_EQ(t.find(text), address) << text;
      ASSERT_EQ(t.add(text), address) << text;
      ASSERT_EQ(std::string_view(address), text);
    }
  }
}
