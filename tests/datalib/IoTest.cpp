/*
 * Exercises the path of a table between memory and files: text and binary readers fill tables or
 * feed sinks, and sinks write rows back as delimited, fixed-width or binary files. Most tests
 * write a small file into a scratch directory, read it through readFile, and compare cell texts,
 * status codes or complete error messages. The binary tests build on one another's layout facts: a
 * hand-laid file fixes the offsets that the corruption tests then overwrite. A Reports object must
 * be alive during a read for its messages to be captured.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TableFixtures.h"
#include "base/BigEndian.h"
#include "datalib/io/DvBinaryFile.h"
#include "datalib/io/DvTableReader.h"
#include "datalib/io/DvTextSinks.h"
#include "datalib/types/DvDateTimeType.h"
#include "datalib/types/DvVectorTypes.h"
#include "support/TestSupport.h"

using testing_support::Scratch;
using testing_support::slurp;

namespace {

// Collects error messages for as long as the object lives. The handler writes into texts through a
// captured this, so texts is declared before scope: members are destroyed in reverse order, and
// the scope is gone before the vector it fills.
struct Reports {
  std::vector<std::string> texts;
  DvErrorHandlerScope scope{[this](const char* t) { texts.emplace_back(t); }};
};

// Pairs a column name with its type object. The type is held by pointer, so two columns can share
// one object, which matters for interned strings in binary files.
struct Column {
  const char* name;
  DvPtr<DvDataType> type;
};

// Builds a fresh reader for each call and returns a null pointer when the read fails; the reason
// goes to the error handler, so a test that wants the message creates a Reports first. The same
// call reads text and binary files, without being told which one it gets.
DvPtr<DvTable> readFile(const std::string& path, const std::vector<Column>& columns,
                        bool backslashes = false, const char* end = nullptr) {
  auto reader = dvMake<DvFileTableReader>();
  for (const Column& c : columns) reader->addColumn(c.name, c.type.get());
  reader->input.setFile(path);
  reader->input.backslashes = backslashes;
  reader->input.setEndString(end);
  return reader->read("t");
}

// Each call makes new type objects, so tables read through separate calls share no type state.
std::vector<Column> intAndText() {
  return {{"a", dvMake<DvIntType>()}, {"b", dvMake<DvStringType>()}};
}

/// Writes a table with a sink and returns the file's bytes.
template <class Sink>
std::string writeWith(DvPtr<Sink> sink, DvTable* table, const std::string& path,
                      int* status = nullptr) {
  auto layout = dvMake<DvRowInfo>(table);
  // One status runs through the whole sequence: the first nonzero code from init, accept or flush
  // stops the work and is what the caller receives. Flush is skipped after a failed row.
  int s = sink->init_specialized(path, layout.get());
  // A row is passed as one pointer per column, each aimed at the cell in the table's own storage,
  // so no value is copied here.
  std::vector<void*> values(table->nColumns());
  for (std::uint32_t r = 0; s == 0 && r < table->nRows(); ++r) {
    for (unsigned i = 0; i < table->nColumns(); ++i)
      values[i] = table->column(i)->storage()->datap(r);
    s = sink->accept(values.data());
  }
  if (s == 0) s = sink->flush();
  if (status) *status = s;
  // Lets go of this function's reference before the file is read. A caller that kept its own
  // pointer, as the fixable sink test does, can still query the sink afterwards.
  sink.reset();
  return slurp(path);
}

}  // namespace

TEST(TextReader, RecordsEndAtLineFeedOrCarriageReturnLineFeedAndSkipBlankLines) {
  Scratch dir;
  // A line ends at LF or CR LF (a blank CR LF line is skipped too); a CR elsewhere is data.
  std::string path = dir.write("d.txt", "1\tx\n\n\r\n2\ty\r\n3\t\r\n4\ta\rb\n5\tz\r");
  DvPtr<DvTable> t = readFile(path, intAndText());
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(t->column(0)), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  // Row 3 ends in a tab and CR LF, so its text is empty. Row 5 ends in a CR with no line feed
  // after it, so that CR stays in the value.
  EXPECT_EQ(texts(t->column(1)), (std::vector<std::string>{"x", "y", "", "a\rb", "z\r"}));
  // A number at the end of a CR LF line, and a bad one shown without the CR.
  Reports reports;
  t = readFile(dir.write("c.txt", "x\t1\r\ny\t2.5\r\n"),
               {{"s", dvMake<DvStringType>()}, {"n", dvMake<DvIntType>()}});
  ASSERT_EQ(reports.texts.size(), 1u);
  // The position counts bytes of the line: y, the tab and 2.5 make five, so the error is at 6. The
  // excerpt shows the tab as four spaces, so its caret does not stand in column 6.
  EXPECT_EQ(reports.texts[0], dir.path() +
                                  "/c.txt: line 2 around character 6 Bad integer data format "
                                  "column n (near ^)\ny    2.5^");
  // The last line may lack its line feed.
  std::string first(100, 'x');
  // The last line is far shorter than the one before it, so bytes left over from the first would
  // show up behind "last".
  t = readFile(dir.write("n.txt", "1\t" + first + "\n2\tlast"), intAndText());
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(t->column(1)), (std::vector<std::string>{first, "last"}));
}

TEST(TextReader, ErrorsNameLineCharacterAndCaret) {
  Scratch dir;
  struct Case {
    std::string contents;
    std::string message;
  } cases[] = {
      {"1\ta\n\n2\tb\n\nx\tc\n",
       "d.txt: line 3 around character 2 Bad integer data format column a (near ^)\nx^    c"},
      {"1\t2\tx\n", "d.txt: line 1 around character 5 Too much data (near ^)\n1    2    ^x"},
      {"1\n", "d.txt: line 1 around character 2 Insufficient data column b (near ^)\n1^"},
      {"1 2\tb\n",
       "d.txt: line 1 around character 4 Bad integer data format column a (near ^)\n1 2^    b"},
      // The usual mistakes with a data file of one's own get a word on what to change: a header
      // line of the column names (in any case, quoted or not) ...
      {"A\t\"b\"\r\n1\tx\r\n",
       "d.txt: line 1 around character 2 Bad integer data format column a (near ^)\nA^    "
       "\"b\"\nLine 1 holds the column names: the data file begins with a header line. Remove "
       "that line; the schema names the columns."},
      // ... and quotes, which the format does not know: a quoted number, or a quoted text whose
      // separator ends the field early.
      {"1\tx\n\"2\"\ty\n",
       "d.txt: line 2 around character 4 Bad integer data format column a (near ^)\n\"2\"^    y\n"
       "Quotes are not part of the data file format: a number is written without them, a text "
       "keeps them as part of its value, and a separator between quotes still ends the field."},
      {"3\t\"x\ty\"\n",
       "d.txt: line 1 around character 6 Too much data (near ^)\n3    \"x    ^y\"\nQuotes are"},
      // An empty number, where a missing one is written ?; a line of commas, where the schema
      // gives no separator.
      {"1\tx\n\tz\n",
       "d.txt: line 2 around character 1 Bad integer data format column a (near ^)\n^    z\n"
       "The field is empty, which a number or a date cannot be: a missing value is written ?, "
       "in a column of any type."},
      {"1,x\n",
       "d.txt: line 1 around character 4 Bad integer data format column a (near ^)\n1,x^\n"
       "The line holds no tab, the schema's separator, but holds ',': fields separated by ',' "
       "are named in the schema's input, as in options separator ',';"},
      // A missing value written as other programs write it.
      {"1\tx\n NA \ty\n",
       "d.txt: line 2 around character 5 Bad integer data format column a (near ^)\n NA ^    y\n"
       "The field holds NA, which a number or a date cannot be: a missing value is written ?, "
       "in a column of any type."},
      {"null\tx\n",
       "d.txt: line 1 around character 5 Bad integer data format column a (near "
       "^)\nnull^    x\nThe field holds null, which"},
      // A byte order mark before the first field.
      {"\xEF\xBB\xBF"
       "1\tx\n",
       "d.txt: line 1 around character 5 Bad integer data format column a (near ^)\n"
       "\xEF\xBB\xBF"
       "1^    x\nThe file begins with a byte order mark (the bytes EF BB BF that "
       "some programs write first in a UTF-8 file), which is read as part of the first field. "
       "Save the file without it."},
      // A file whose lines end in a CR alone reads as one line.
      {"1\tx\r2\ty\r",
       "d.txt: line 1 around character 7 Too much data (near ^)\n1    x\r2    ^y\r\nThe line "
       "holds a carriage return (CR) that no line feed follows, as lines end in files with old "
       "Mac line ends: a line ends with a line feed (LF) or CR LF, and a lone CR is data. Change "
       "each CR to a LF, for example with tr '\\r' '\\n'."},
  };
  for (const Case& c : cases) {
    std::string path = dir.write("d.txt", c.contents);
    Reports reports;
    auto reader = dvMake<DvFileTableReader>();
    for (const Column& col : intAndText()) reader->addColumn(col.name, col.type.get());
    reader->input.setFile(path);
    EXPECT_FALSE(reader->read("t"));
    // One bad file must give exactly one message; the hint belongs to the same text and is not a
    // second report.
    ASSERT_EQ(reports.texts.size(), 1u) << c.contents;
    // Only the beginning is compared, so an expected text may stop partway through a hint, as
    // "Quotes are" does. The loop below closes the gap this leaves: a hint may appear in the
    // report exactly when its opening words appear in the expected message, so a case without a
    // hint fails if one is added.
    EXPECT_TRUE(reports.texts[0].starts_with(dir.path() + "/" + c.message)) << reports.texts[0];
    // A hint is given only where it applies.
    for (const char* hint : {"\nLine 1 holds", "\nQuotes", "\nThe field is empty", "\nThe line",
                             "\nThe line holds a carriage return", "\nThe file begins with a byte",
                             "\nThe field holds"})
      EXPECT_EQ(reports.texts[0].find(hint) != std::string::npos,
                c.message.find(hint) != std::string::npos)
          << hint << " in " << reports.texts[0];
  }
  // A quoted text that holds the separator puts its second half, ending in the quote, into
  // the next column, where a number is refused.
  Reports reports;
  // The separator splits the line into three fields, "Smith, then John" with its leading blank,
  // then 42. The integer column therefore meets the second half of the name.
  EXPECT_FALSE(readFile(dir.write("q.txt", "\"Smith\t John\"\t42\n"),
                        {{"s", dvMake<DvStringType>()}, {"n", dvMake<DvIntType>()}}));
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_TRUE(
      reports.texts[0].ends_with("\"Smith     John\"^    42\nQuotes are not part of the "
                                 "data file format: a number is written without them, "
                                 "a text keeps them as part of its value, and a "
                                 "separator between quotes still ends the field."))
      << reports.texts[0];
  // A date of another form is told the form that is read; one out of range is not.
  const std::vector<Column> dated = {{"s", dvMake<DvStringType>()},
                                     {"d", dvMake<DvDateTimeType>()}};
  EXPECT_FALSE(readFile(dir.write("i.txt", "x\t03/01/2024\ny\t2024-03-02\n"), dated));
  // The last day of 1752 is well formed but lies one day before the earliest time that can be
  // stored, so the message speaks of the range and gives no advice on the form.
  EXPECT_FALSE(readFile(dir.write("r.txt", "x\t12/31/1752\n"), dated));
  // One Reports object spans three failed reads, so the indexes follow their order: 0 is q.txt, 1
  // is i.txt, 2 is r.txt.
  ASSERT_EQ(reports.texts.size(), 3u);
  EXPECT_TRUE(reports.texts[1].ends_with(
      "line 2 around character 13 Bad data format column d (near ^)\ny    2024-03-02^\nA date "
      "is written month/day/year, with hour:minute:second if you like: 03/01/2024 or "
      "03/01/2024 14:30:00, each number within its range; other forms, such as 2024-03-01, are "
      "not read."))
      << reports.texts[1];
  EXPECT_TRUE(
      reports.texts[2].ends_with("Time value is outside the supported range column d "
                                 "(near ^)\nx    12/31/1752^"))
      << reports.texts[2];
}

TEST(TextReader, EmptyLastFieldsAndBackslashes) {
  Scratch dir;
  Reports reports;
  std::vector<Column> ints = {{"a", dvMake<DvIntType>()}, {"b", dvMake<DvIntType>()}};
  // A trailing tab opens a second, empty field. The error is therefore a bad integer in column b,
  // unlike the line "1" without a tab, which counts as insufficient data.
  EXPECT_FALSE(readFile(dir.write("e.txt", "1\t\n"), ints));
  EXPECT_NE(reports.texts.back().find("Bad integer data format column b"), std::string::npos);

  std::vector<Column> one = {{"s", dvMake<DvStringType>()}};
  // With backslashes on, the file's a, backslash, tab, b is a single field: the backslash is
  // dropped and the tab becomes data.
  DvPtr<DvTable> t = readFile(dir.write("b.txt", "a\\\tb\n"), one, true);
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(t->column(0)), (std::vector<std::string>{"a\tb"}));
  // Here the first backslash escapes the second, which leaves the tab unescaped. It separates
  // again, and the first field ends in one backslash.
  DvPtr<DvTable> two = readFile(
      dir.write("c.txt", "a\\\\\tb\n"),
      intAndText().size()
          ? std::vector<Column>{{"s", dvMake<DvStringType>()}, {"t", dvMake<DvStringType>()}}
          : one,
      true);
  ASSERT_TRUE(two);
  EXPECT_EQ(texts(two->column(0)), (std::vector<std::string>{"a\\"}));
  EXPECT_EQ(texts(two->column(1)), (std::vector<std::string>{"b"}));
}

TEST(TextReader, EndStringAndLongLines) {
  Scratch dir;
  std::vector<Column> one = {{"s", dvMake<DvStringType>()}};
  // The end string has to be the whole line: END with a blank before or after it is ordinary data.
  // The exact END stops the read, so b never becomes a row.
  DvPtr<DvTable> t = readFile(dir.write("e.txt", "a\nEND \n END\nEND\nb\n"), one, false, "END");
  ASSERT_TRUE(t);
  EXPECT_EQ(texts(t->column(0)), (std::vector<std::string>{"a", "END ", " END"}));

  // One byte is left for the line feed, so this line fills the limit of 1048576 bytes exactly and
  // must be read. The m.txt case below adds a single x and must fail.
  std::string longest(kDvMaxLine - 1, 'x');
  t = readFile(dir.write("l.txt", "a\n" + longest + "\nb\n"), one);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->nRows(), 3u);
  Reports reports;
  EXPECT_FALSE(readFile(dir.write("m.txt", "a\n" + longest + "x\nb\n"), one));
  ASSERT_EQ(reports.texts.size(), 1u);
  // Unlike the field errors, this message has no character position and no excerpt.
  EXPECT_EQ(reports.texts[0], dir.file("m.txt") +
                                  ": line 2 Out of memory: the line is too long; a line may hold "
                                  "at most 1048576 bytes, its line feed included\n");
}

TEST(TextReader, ExcerptOfALongLine) {
  std::string line(200, 'a');
  // The excerpt is cut on both sides: three dots and 37 characters come before the caret, 36
  // characters and three dots after it, which makes 80 in all.
  std::string excerpt = dvErrorExcerpt(line, 149);
  EXPECT_EQ(excerpt.size(), 80u);
  EXPECT_EQ(excerpt.substr(0, 3), "...");
  EXPECT_EQ(excerpt.substr(77), "...");
  EXPECT_EQ(excerpt.find('^'), 40u);
}

TEST(TextReader, MissingFileAndAHandlerThatReturns) {
  Reports reports;
  auto reader = dvMake<DvFileTableReader>();
  reader->addColumn("a", dvMake<DvIntType>().get());
  reader->input.setFile("/nonexistent/data.txt");
  // The handler installed by Reports returns instead of ending the program, so read has to come
  // back with a null pointer after reporting.
  EXPECT_FALSE(reader->read("t"));
  ASSERT_EQ(reports.texts.size(), 1u);
  EXPECT_EQ(reports.texts[0], "/nonexistent/data.txt: No such file or directory\n");
}

namespace {

/// A stream that hands out `text` and then fails every read with EIO, as a disk or a network
/// file system does on a bad block.
std::FILE* failingAfter(std::string text) {
  // The text outlives this function on the heap because the stream reads from it later. The
  // stream's close callback deletes it, so the string lives exactly as long as the stream is open.
  auto* rest = new std::string(std::move(text));
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* out, std::size_t size) -> ssize_t {
    auto* left = static_cast<std::string*>(cookie);
    // Failing only once the text is used up means the reader first receives the good bytes and
    // then an error. Returning 0 here would signal a normal end of file, and errno supplies the
    // "Input/output error" in the message.
    if (left->empty()) {
      errno = EIO;
      return -1;
    }
    // Hands out no more than was asked for and drops it from the front, so the next call continues
    // where this one ended.
    std::size_t n = std::min(size, left->size());
    std::memcpy(out, left->data(), n);
    left->erase(0, n);
    return static_cast<ssize_t>(n);
  };
  io.close = [](void* cookie) {
    delete static_cast<std::string*>(cookie);
    return 0;
  };
  return fopencookie(rest, "r", io);
}

}  // namespace

// A read that fails part way is an error of the read, never the end of the data: neither reader
// takes the rows before it for the whole file, nor the line it cut for a record.
TEST(TextReader, AFailedReadFailsTheReadAndNamesTheLine) {
  // Each pair gives the bytes delivered before the failure and the line the message must name,
  // which is the line being read at that moment: after two complete lines it is 3, whether or not
  // part of the third arrived.
  const std::pair<std::string, int> cases[] = {
      {"", 1},                  // nothing could be read
      {"1\ta\n2\tb\n", 3},      // the failure falls between lines
      {"1\ta\n2\tb\n3\tc", 3},  // it cuts the third line short
  };
  for (const auto& [before, line] : cases) {
    SCOPED_TRACE(before);
    // The reader gets an open stream and no path, so the message says (stream) in place of a file
    // name.
    const std::string said =
        "(stream): line " + std::to_string(line) + " cannot be read: Input/output error\n";
    {
      Reports reports;
      auto reader = dvMake<DvFileTableReader>();
      for (const Column& c : intAndText()) reader->addColumn(c.name, c.type.get());
      reader->input.setFile(failingAfter(before));
      EXPECT_FALSE(reader->read("t"));
      // The table reader returns only a null pointer, so the code has to be asked for through
      // lastError; the stream reader further down returns it directly.
      EXPECT_EQ(reader->lastError(), DV_FILE_ERROR);
      EXPECT_EQ(reports.texts, std::vector<std::string>{said});
    }
    {
      Reports reports;
      auto layout = dvMake<DvRowInfo>();
      for (const Column& c : intAndText())
        layout->addAttrib(dvMake<DvAttribDesc>(DvName(c.name), c.type.get()).get());
      auto reader = dvMake<DvFileStreamReader>(layout.get());
      reader->input.setFile(failingAfter(before));
      // The limit of 100 is above the number of rows in these cases, so it is the failed read that
      // ends the run and not the limit.
      EXPECT_EQ(reader->read(100), DV_FILE_ERROR);
      EXPECT_EQ(reports.texts, std::vector<std::string>{said});
    }
  }
  // By name: the memory of a process is a regular file of no size that no read can take from.
  Scratch dir;
  // The link gives the process memory a name in the scratch directory. Opening it works, but
  // nothing is mapped at offset 0, so the first read fails with EIO.
  ASSERT_EQ(::symlink("/proc/self/mem", dir.file("mem.data").c_str()), 0);
  Reports reports;
  EXPECT_FALSE(readFile(dir.file("mem.data"), intAndText()));
  EXPECT_EQ(reports.texts,
            std::vector<std::string>{dir.file("mem.data") +
                                     ": line 1 cannot be read: Input/output error\n"});
}

namespace {

/// Every value type, nulls included, in a small table read from text.
struct AllTypes {
  // Must stay ahead of columns: members are initialized in order of declaration, and the key index
  // type in that list is built from this table.
  DvPtr<DvTable> keys = keyTable({"red", "green", "blue"});
  // Tests address these columns by position: 0 is the int swapped for a double, 4 and 9 are the
  // interned pair. A new column has to go with changes to those indexes, to the text below and to
  // the column count of ten used for file offsets.
  std::vector<Column> columns = {
      {"i", dvMake<DvIntType>()},
      {"f", dvMake<DvFloatType>()},
      {"d", dvMake<DvDoubleType>()},
      {"s", dvMake<DvStringType>()},
      {"u", dvMake<DvUniqueStringType>()},
      {"x", dvMake<DvFixedStringType>(6u)},
      {"t", dvMake<DvDateTimeType>("%V1")},
      {"k", dvMake<DvKeyIndexType>(keys.get(), DvName("colour"))},
      {"v", dvMake<DvFixedVectorType>(dvMake<DvIntType>().get(), 2u)},
      {"u2", nullptr},
  };
  AllTypes() { columns[9].type = columns[4].type; }  // a second column of the same interned type
  // Eleven fields fill ten columns because the vector v takes two. The second row is null
  // throughout, while the third has empty texts, which must stay distinct from nulls. -2147483647
  // is the lowest int used, since the pattern 0x80000000 reads as null. Numbers stand in the form
  // the sink prints, such as -3.25e+10, so files can be compared byte for byte.
  static constexpr const char* kText =
      "1\t1.5\t0.1\tplain text\talpha\tfix\t01/02/1999 03:04:05\t2\t7\t8\tbeta\n"
      "?\t?\t?\t?\t?\t?\t?\t?\t?\t?\t?\n"
      "-2147483647\t-3.25e+10\t1e-300\t\talpha\t\t12/31/2099 23:59:59\t0\t-1\t0\talpha\n";
};

}  // namespace

TEST(DataFiles, EveryTypeSurvivesTextBinaryTextRoundTrip) {
  Scratch dir;
  AllTypes all;
  DvPtr<DvTable> fromText = readFile(dir.write("a.txt", AllTypes::kText), all.columns);
  ASSERT_TRUE(fromText);
  // Starts at a value no step is expected to return, so a status that was never set cannot pass
  // for success.
  int status = -99;
  writeWith(dvMake<DvBinaryFileSink>(dir.path()), fromText.get(), dir.file("a.bin"), &status);
  ASSERT_EQ(status, 0);

  AllTypes fresh;  // new type objects, as a new schema would make
  DvPtr<DvTable> fromBinary = readFile(dir.file("a.bin"), fresh.columns);
  ASSERT_TRUE(fromBinary);
  ASSERT_EQ(fromBinary->nRows(), 3u);
  // The binary file was read with new type objects, so the interned texts must come from the file
  // itself and not from tables filled by the first read.
  std::string text =
      writeWith(dvMake<DvAsciiFileSink>(), fromBinary.get(), dir.file("b.txt"), &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(text, AllTypes::kText);
  // The binary file's length word equals its size.
  std::string bytes = slurp(dir.file("a.bin"));
  // The length is a big-endian word at offset 36 and counts the whole file, header included.
  EXPECT_EQ(base::loadBig<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 36),
            bytes.size());
}

TEST(DataFiles, AHandLaidBinaryFilePinsTheLayout) {
  // Columns: int, interned string, double. One quark section, no string section.
  base::BeWriter w;
  // The signature is 20 bytes and the eleven words after it take 44, so the header ends at 64. Its
  // table offsets follow from that: three column entries of 8 bytes end at 88, one section entry
  // of 12 ends at 100, and the block entry of 20 ends at 120, where the rows start.
  w.text("$Veldrun Binary Data");
  for (std::uint32_t v :
       {0x0D0A0000u, 0xA43C3E14u, 0x01020304u, 0u, 0u /* length */, 3u, 64u, 1u, 88u, 1u, 100u})
    w.u32(v);
  for (std::uint32_t v : {0u, 0u, 4u, 0u, 2u, 0u}) w.u32(v);  // column table
  w.u32(1), w.u32(0 /* patched */), w.u32(0 /* patched */);   // section table
  w.u32(120), w.u32(0), w.u32(3), w.u32(16), w.u32(2);        // block: 2 rows of 16 bytes
  // Row layout in the file: int at 0, quark word at 4, double at 8.
  w.i32(7), w.u32(16), w.f64(2.5);                                        // "blue" at quark 16
  w.i32(static_cast<std::int32_t>(0x80000000u)), w.u32(8), w.u64(~0ull);  // nulls; "?" is 8
  // The section starts right behind the rows, at 120 + 2 * 16 = 152; the position is noted now
  // because appending the pool moves the end of the file.
  std::size_t section = w.size();
  std::string pool;
  DvQuarkTable t;
  t.add("blue");
  // Adding blue again finds the existing entry, so the quark is still 16, the number the first row
  // was given by hand. If the numbering changed, this stops the test before the reader is blamed.
  ASSERT_EQ(t.string2quark(t.add("blue")), 16u);
  t.save(pool, DvQuarkTable::RawPools);
  w.text(pool);
  // The length and the section's offset and size are known only once the pool has been appended.
  // The section entry begins at 88, so its offset is the word at 92 and its size the word at 96.
  w.patchU32(36, static_cast<std::uint32_t>(w.size()));
  w.patchU32(92, static_cast<std::uint32_t>(section));
  w.patchU32(96, static_cast<std::uint32_t>(pool.size()));

  Scratch dir;
  std::string path = dir.write("h.bin", std::string(w.view()));
  std::vector<Column> columns = {{"i", dvMake<DvIntType>()},
                                 {"u", dvMake<DvUniqueStringType>()},
                                 {"d", dvMake<DvDoubleType>()}};
  DvPtr<DvTable> table = readFile(path, columns);
  ASSERT_TRUE(table);
  EXPECT_EQ(texts(table->column(0)), (std::vector<std::string>{"7", "?"}));
  EXPECT_EQ(texts(table->column(1)), (std::vector<std::string>{"blue", "?"}));
  EXPECT_EQ(texts(table->column(2)), (std::vector<std::string>{"2.5", "?"}));
  // Our writer produces these very bytes from the table.
  int status;
  std::string written =
      writeWith(dvMake<DvBinaryFileSink>(dir.path()), table.get(), dir.file("w.bin"), &status);
  ASSERT_EQ(status, 0);
  // Comparing complete files ties the writer to the hand-laid layout as well; reading back alone
  // would not notice a change made to reader and writer together.
  EXPECT_EQ(written, std::string(w.view()));
}

TEST(DataFiles, CutOrCorruptedBinaryFilesFailCleanly) {
  Scratch dir;
  AllTypes all;
  DvPtr<DvTable> source = readFile(dir.write("a.txt", AllTypes::kText), all.columns);
  ASSERT_TRUE(source);
  int status;
  std::string good =
      writeWith(dvMake<DvBinaryFileSink>(dir.path()), source.get(), dir.file("g.bin"), &status);
  ASSERT_EQ(status, 0);

  // Calls read_binary_file on a table it holds itself instead of read, which returns no table on
  // failure. That way the row count can be inspected even after an error. New types for each call
  // keep one damaged file from affecting the next.
  auto readBinary = [&](const std::string& bytes, std::uint32_t* rows) {
    AllTypes fresh;
    DvPtr<DvTable> table = DvTable::create(DvName(), 8);
    auto reader = dvMake<DvFileTableReader>();
    for (const Column& c : fresh.columns) reader->addColumn(c.name, c.type.get());
    table = reader->internalCreateTable("t");
    std::FILE* f = std::fopen(dir.write("c.bin", bytes).c_str(), "rb");
    reader->input.setFile(f);
    int code = reader->read_binary_file(table.get());
    *rows = table->nRows();
    return code;
  };
  // Every cut gives an error, and only complete rows ever reach the table.
  for (std::size_t cut = 64; cut < good.size(); cut += 3) {
    // 99 is more than the three rows of the file, so a count that was never filled in fails the
    // check below.
    std::uint32_t rows = 99;
    int code = readBinary(good.substr(0, cut), &rows);
    ASSERT_NE(code, 0) << cut;
    ASSERT_LE(rows, 3u) << cut;
  }
  // Flipping any byte never crashes and never yields more rows than the file holds.
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x5A);
    std::uint32_t rows = 99;
    (void)readBinary(bad, &rows);
    ASSERT_LE(rows, 3u) << at;
  }
  // Overwrites one big-endian word in a copy, so the good bytes stay intact for the next case.
  auto patched = [&](std::size_t at, std::uint32_t v) {
    std::string bad = good;
    base::storeBig(reinterpret_cast<std::uint8_t*>(bad.data()) + at, v);
    return bad;
  };
  std::uint32_t rows;
  // The offsets are those of the header: 28 is the byte order mark, here reversed, 32 the version,
  // 0 the start of the signature and 48 the number of sections.
  EXPECT_EQ(readBinary(patched(28, 0x04030201u), &rows), DV_LITTLE_ENDIAN);
  EXPECT_EQ(readBinary(patched(32, 1), &rows), DV_NEWER_VERSION);
  EXPECT_EQ(readBinary(patched(0, 0x24566500u), &rows), DV_BAD_FORMAT);
  EXPECT_EQ(readBinary(patched(48, 0x7FFFFFFFu), &rows), DV_CORRUPT_BINARY);
  // The interned column of the first row holds a quark number that names no text.
  std::uint32_t firstRow = base::loadBig<std::uint32_t>(
      reinterpret_cast<const std::uint8_t*>(good.data()) + 64 + 8 * 10 + 12 * 2);
  std::vector<DvBinaryField> fields;
  std::uint32_t rowSize;
  AllTypes shape;
  DvPtr<DvTable> empty = DvTable::create(DvName(), 11);
  auto reader = dvMake<DvFileTableReader>();
  for (const Column& c : shape.columns) reader->addColumn(c.name, c.type.get());
  auto layout = dvMake<DvRowInfo>(reader->internalCreateTable("x").get());
  // The offsets of fields within a row are taken from the library's own layout function, so the
  // loop below follows the types and needs no table of numbers.
  ASSERT_EQ(dvBinaryFileLayout(*layout, fields, rowSize), 0);
  for (const DvBinaryField& f : fields) {
    // Only fields that refer to a text can hold a bad reference; in an int column, 5 would be an
    // ordinary value.
    if (f.kind != DvBinaryField::Quark && f.kind != DvBinaryField::Text) continue;
    rows = 99;
    EXPECT_EQ(readBinary(patched(firstRow + f.fileOffset, 5), &rows), DV_CORRUPT_BINARY);
    // The damaged field is in the first row, so no row may reach the table.
    EXPECT_EQ(rows, 0u);
  }
  // A file of rows that the declared layout does not match.
  std::vector<Column> wrong = shape.columns;
  // An int column is declared as a double, so the schema no longer matches the columns described
  // in the file.
  wrong[0].type = dvMake<DvDoubleType>();
  Reports reports;
  EXPECT_FALSE(readFile(dir.file("g.bin"), wrong));
  ASSERT_FALSE(reports.texts.empty());
  EXPECT_EQ(
      reports.texts.back(),
      "Error reading Veldrun binary file (Veldrun binary file does not match schema provided)\n");
  // Two interned columns sharing a section must share one type object.
  std::vector<Column> split = shape.columns;
  // The file was written with columns 4 and 9 sharing one type and therefore one section. Giving
  // column 9 a type of its own breaks that pairing, and the read must refuse.
  split[9].type = dvMake<DvUniqueStringType>();
  EXPECT_FALSE(readFile(dir.file("g.bin"), split));
}

// The row count is read only from binary data that the reader would read: a cut or corrupted
// file gives the reader's error, never a count of rows that are not there.
TEST(DataFiles, TheRowCountOfABinaryFileIsTheReadersOrItsError) {
  Scratch dir;
  AllTypes all;
  DvPtr<DvTable> source = readFile(dir.write("a.txt", AllTypes::kText), all.columns);
  ASSERT_TRUE(source);
  int status;
  const std::string good =
      writeWith(dvMake<DvBinaryFileSink>(dir.path()), source.get(), dir.file("g.bin"), &status);
  ASSERT_EQ(status, 0);
  auto patched = [&](std::size_t at, std::uint32_t v) {
    std::string bad = good;
    base::storeBig(reinterpret_cast<std::uint8_t*>(bad.data()) + at, v);
    return bad;
  };
  // The block entry starts at 168 and is 20 bytes long, which puts the first row at 188. Its last
  // word, at block + 16, is the row count that two of the cases overwrite.
  const std::size_t block = 64 + 8 * 10 + 12 * 2;  // ten columns, two sections
  const std::size_t firstRow = block + 20;
  struct Case {
    const char* what;
    std::string bytes;
    int status;
    std::uint32_t rows;
  };
  // A row count is given only along with DV_OK. Too few bytes for a header or for the claimed rows
  // is a file error; tables that contradict the header are corrupt. The two text files differ in
  // length alone: six bytes cannot fill a 64-byte header, while the longer text can and is then
  // refused for its format.
  const Case cases[] = {
      {"the file as written", good, DV_OK, 3},
      {"after other bytes in the stream", "lead-in" + good, DV_OK, 3},
      {"a block of no rows", patched(block + 16, 0), DV_OK, 0},
      {"an empty file", "", DV_FILE_ERROR, 0},
      {"a header alone", good.substr(0, 64), DV_CORRUPT_BINARY, 0},
      {"a header claiming more blocks than the file holds", patched(56, 1000), DV_CORRUPT_BINARY,
       0},
      {"a block table past the tables", patched(60, 0xFFFFFFF0u), DV_CORRUPT_BINARY, 0},
      {"a block claiming more rows than the file holds", patched(block + 16, 1000), DV_FILE_ERROR,
       0},
      {"a file cut inside its rows", good.substr(0, firstRow + 30), DV_FILE_ERROR, 0},
      {"the other byte order", patched(28, 0x04030201u), DV_LITTLE_ENDIAN, 0},
      {"a newer version", patched(32, 1), DV_NEWER_VERSION, 0},
      {"a text data file", "1\t1.5\n", DV_FILE_ERROR, 0},
      {"a long text data file", std::string(AllTypes::kText) + AllTypes::kText, DV_BAD_FORMAT, 0},
  };
  for (const Case& c : cases) {
    // The stream is closed on each pass, so c.bin can be rewritten for the next case.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(dir.write("c.bin", c.bytes).c_str(), "rb"), std::fclose);
    ASSERT_TRUE(file);
    // "lead-in" is seven bytes long. The count starts from the current position of the stream, so
    // the offsets in the header have to be taken from there and not from the start of the file.
    if (std::string_view(c.what).starts_with("after")) std::fseek(file.get(), 7, SEEK_SET);
    std::uint32_t rows = 0;
    EXPECT_EQ(dvBinaryRowCount(file.get(), rows), c.status) << c.what;
    EXPECT_EQ(rows, c.rows) << c.what;
  }
  // Flipping any byte never counts more rows than the file holds.
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x5A);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        std::fopen(dir.write("c.bin", bad).c_str(), "rb"), std::fclose);
    std::uint32_t rows = 0;
    // A flip inside the row values can leave the count readable, so success is allowed here; what
    // it may not do is report more than three rows.
    if (dvBinaryRowCount(file.get(), rows) == DV_OK) {
      ASSERT_LE(rows, 3u) << at;
    }
  }
}

TEST(DataFiles, AddressesAreNeverWritten) {
  Scratch dir;
  auto text = dvMake<DvStringType>();
  DvPtr<DvTable> t = DvTable::create(DvName(), 1);
  auto variable = dvMake<DvVariableVectorType>(dvMake<DvIntType>().get());
  t->addColumn(
      dvMake<DvColumn>(DvName("v"), dvMake<DvDataColumnStorage>(variable.get(), 1u).get()).get());
  auto sink = dvMake<DvBinaryFileSink>(dir.path());
  auto layout = dvMake<DvRowInfo>(t.get());
  // The type is refused at init, before a row is accepted. A vector of variable length has no
  // fixed place in a file row.
  EXPECT_EQ(sink->init_specialized(dir.file("v.bin"), layout.get()), DV_INCOMPATIBLE_TYPE);
  DvPtr<DvTable> u = DvTable::create(DvName(), 1);
  // A plain string column can be written, as the round trip shows, but a fixed vector whose
  // elements are strings cannot.
  auto texts = dvMake<DvFixedVectorType>(text.get(), 2u);
  u->addColumn(
      dvMake<DvColumn>(DvName("w"), dvMake<DvDataColumnStorage>(texts.get(), 1u).get()).get());
  auto sink2 = dvMake<DvBinaryFileSink>(dir.path());
  auto layout2 = dvMake<DvRowInfo>(u.get());
  EXPECT_EQ(sink2->init_specialized(dir.file("w.bin"), layout2.get()), DV_INCOMPATIBLE_TYPE);
}

namespace {
// Stands in for a real destination and records what reaches it. It reads the text of the second
// column, so the rows fed to it need at least two columns, the second one a string.
struct CountingSink : DvDataSink {
  const char* typeName() const override { return "counting"; }
  int rows = 0;
  int failAt = -1;
  std::vector<std::string> firsts;
  int accept(void* const* values) override {
    // Compared before the row is counted, so failAt = 3 lets three rows in and refuses the fourth.
    // The default of -1 never matches, as rows starts at 0 and only grows.
    if (rows == failAt) return DV_FILE_ERROR;
    ++rows;
    firsts.emplace_back(DvStringType::textOf(values[1]));
    return 0;
  }
};
}  // namespace

TEST(StreamReader, LimitEmptyFilesAndSinkErrors) {
  Scratch dir;
  std::string path = dir.write("s.txt", "1\ta\n2\tb\n3\tc\n4\td\n5\te\n");
  auto table = DvTable::create(DvName(), 2);
  std::vector<Column> columns = intAndText();
  auto layout = dvMake<DvRowInfo>();
  for (const Column& c : columns)
    layout->addAttrib(dvMake<DvAttribDesc>(DvName(c.name), c.type.get()).get());

  // Each run gets its own reader on the shared layout, so a limit or an error of one run leaves
  // nothing behind for the next.
  auto run = [&](const std::string& file, std::uint32_t limit, CountingSink* sink) {
    auto reader = dvMake<DvFileStreamReader>(layout.get());
    reader->setDataSink(sink);
    reader->input.setFile(file);
    return reader->read(limit);
  };
  auto two = dvMake<CountingSink>();
  // Reaching the limit is a success even though the file has three more rows.
  EXPECT_EQ(run(path, 2, two.get()), 0);
  EXPECT_EQ(two->rows, 2);
  EXPECT_EQ(two->firsts, (std::vector<std::string>{"a", "b"}));
  auto none = dvMake<CountingSink>();
  // A file of nothing but blank lines is not an empty success: it gives a code of its own.
  EXPECT_EQ(run(dir.write("empty.txt", "\n\n"), 100, none.get()), DV_NO_ROWS);
  auto failing = dvMake<CountingSink>();
  failing->failAt = 3;
  // The sink's own error code comes back as the result of the read, and no row is offered after
  // it.
  EXPECT_EQ(run(path, 100, failing.get()), DV_FILE_ERROR);
  EXPECT_EQ(failing->rows, 3);
}

namespace {
// Consumes each row and produces none, then reports at flush that nothing more will come. That is
// the one situation in which a stream sink ends without having written a row.
struct SilentOp : DvStreamOp {
  const char* typeName() const override { return "silent"; }
  int processRow(void* const*, void* const*, bool& consumed, bool& produced) override {
    consumed = true;
    produced = false;
    return 0;
  }
  int flushRow(void* const*, bool& more) override {
    more = false;
    return 0;
  }
};
}  // namespace

TEST(Sinks, StreamSinkWithoutRowsAndFailingFiles) {
  auto op = dvMake<SilentOp>();
  op->inputLayout = dvMake<DvRowInfo>();
  op->outputLayout = dvMake<DvRowInfo>();
  auto out = dvMake<CountingSink>();
  auto sink = dvMake<DvStreamSink>();
  ASSERT_EQ(sink->init_specialized(op.get(), out.get()), 0);
  // Both layouts are empty and the operator ignores its arguments, so there are no values to point
  // to.
  EXPECT_EQ(sink->accept(nullptr), 0);
  // The missing output shows up only at flush; accepting a row that produces nothing is still a
  // success.
  EXPECT_EQ(sink->flush(), DV_NO_ROWS_WRITTEN);

  auto layout = dvMake<DvRowInfo>();
  auto file = dvMake<DvAsciiFileSink>();
  EXPECT_EQ(file->init_specialized(std::string("/nonexistent/dir/out.txt"), layout.get()),
            DV_FILE_ERROR);
  // After a failed open the sink must not claim a stream, since there is none to close.
  EXPECT_FALSE(file->ownsStream());

  // A file sink replaces its file only when flush succeeds.
  Scratch dir;
  auto integer0 = dvMake<DvIntType>();
  DvPtr<DvTable> small = DvTable::create(DvName(), 1);
  small->addColumn(textColumn("i", integer0.get(), {"1", "2"}).get());
  std::string target = dir.write("out.txt", "old\n");
  {
    // The inner block ends the sink's life after an accepted row but without a flush, as happens
    // when a query fails midway. The target must keep its old contents, which the comparison after
    // the block checks.
    auto dropped = dvMake<DvAsciiFileSink>();
    auto l = dvMake<DvRowInfo>(small.get());
    ASSERT_EQ(dropped->init_specialized(target, l.get()), 0);
    void* v[1] = {small->column(0)->storage()->datap(0)};
    ASSERT_EQ(dropped->accept(v), 0);
  }
  EXPECT_EQ(slurp(target), "old\n");
  int written;
  // The same target is now written with a flush at the end, and the old line is gone.
  EXPECT_EQ(writeWith(dvMake<DvAsciiFileSink>(), small.get(), target, &written), "1\n2\n");
  EXPECT_EQ(written, 0);

  // A full disk: the write error comes back from accept or at the latest from flush.
  auto integer = dvMake<DvIntType>();
  DvPtr<DvTable> t = DvTable::create(DvName(), 1);
  // 20000 rows take 140000 bytes as text, more than a usual stream buffer holds, so the error may
  // surface in accept already. The loops below stop at the first nonzero status and call flush
  // only if none came up.
  t->addColumn(textColumn("i", integer.get(), std::vector<std::string>(20000, "123456")).get());
  // /dev/full can be opened, but writing to it fails for lack of space, so init must succeed here
  // and the error has to come later, from accept or flush.
  for (bool binary : {false, true}) {
    int status = 0;
    if (binary) {
      auto b = dvMake<DvBinaryFileSink>("");
      auto l = dvMake<DvRowInfo>(t.get());
      status = b->init_specialized(std::string("/dev/full"), l.get());
      std::vector<void*> v(1);
      for (std::uint32_t r = 0; status == 0 && r < t->nRows(); ++r) {
        v[0] = t->column(0)->storage()->datap(r);
        status = b->accept(v.data());
      }
      if (status == 0) status = b->flush();
    } else {
      auto a = dvMake<DvAsciiFileSink>();
      auto l = dvMake<DvRowInfo>(t.get());
      status = a->init_specialized(std::string("/dev/full"), l.get());
      std::vector<void*> v(1);
      for (std::uint32_t r = 0; status == 0 && r < t->nRows(); ++r) {
        v[0] = t->column(0)->storage()->datap(r);
        status = a->accept(v.data());
      }
      if (status == 0) status = a->flush();
    }
    EXPECT_EQ(status, DV_FILE_ERROR) << binary;
  }
}

TEST(TextSinks, DelimitedFixableAndFixedWidth) {
  Scratch dir;
  auto integer = dvMake<DvIntType>();
  auto real = dvMake<DvDoubleType>();
  auto fl = dvMake<DvFloatType>();
  auto text = dvMake<DvStringType>();
  DvPtr<DvTable> keys = keyTable({"short", "much longer"});
  auto key = dvMake<DvKeyIndexType>(keys.get(), DvName("k"));
  auto keyed = dvMake<DvKeyedFixedVectorType>(integer.get(), keyTable({"a", "b", "c"}).get());

  DvPtr<DvTable> t = DvTable::create(DvName(), 4);
  t->addColumn(textColumn("i", integer.get(), {"5", "42"}).get());
  t->addColumn(textColumn("d", real.get(), {"?", "1.5"}).get());
  t->addColumn(textColumn("s", text.get(), {"a\tb", "x"}).get());
  t->addColumn(textColumn("k", key.get(), {"1", "?"}).get());
  t->addColumn(textColumn("v", keyed.get(), {"1\t2\t3", "4\t5\t6"}).get());
  int status;
  EXPECT_EQ(writeWith(dvMake<DvAsciiFileSink>(), t.get(), dir.file("a.txt"), &status),
            "5\t?\ta\tb\t1\t1\t2\t3\n42\t1.5\tx\t?\t4\t5\t6\n");
  // The pointer is kept because the widths are asked for after writeWith has finished with the
  // sink.
  auto fixable = dvMake<DvFixableFileSink>();
  EXPECT_EQ(writeWith(fixable, t.get(), dir.file("b.txt"), &status),
            "5\t?\ta\tb\tmuch longer\t1\t2\t3\n42\t1.5\tx\t?\t4\t5\t6\n");
  // Widths are the longest printed value of each column: 42 gives 2, "a tab b" gives 3, and 1, 2,
  // 3 joined by tabs give 5. The key column counts the key's text, "much longer", and not its
  // index, which is what the plain sink prints.
  EXPECT_EQ(fixable->widths(), (std::vector<int>{2, 3, 3, 11, 5}));

  DvPtr<DvTable> f = DvTable::create(DvName(), 3);
  f->addColumn(textColumn("i", integer.get(), {"42", "?"}).get());
  f->addColumn(textColumn("f", fl.get(), {"1.5", "?"}).get());
  f->addColumn(textColumn("k", key.get(), {"0", "1"}).get());
  // The int takes 10 places and is set to the right, the float takes 13, and the key is as wide as
  // the longest key, 11. Nulls are set to the left in each of the three.
  EXPECT_EQ(writeWith(dvMake<DvFixedFileSink>(), f.get(), dir.file("c.txt"), &status),
            "        42"
            "1.5          "
            "short      \n"
            "?         "
            "?            "
            "much longer\n");
  auto fixed = dvMake<DvFixedFileSink>();
  auto layout = dvMake<DvRowInfo>(t.get());
  // The first table, with its text and vector columns, is refused at init, before a row is
  // written.
  EXPECT_EQ(fixed->init_specialized(dir.file("d.txt"), layout.get()), DV_INCOMPATIBLE_TYPE);
}

TEST(Sinks, TableSinkGrowsPastItsPreallocation) {
  auto integer = dvMake<DvIntType>();
  auto text = dvMake<DvStringType>();
  DvPtr<DvTable> t = DvTable::create(DvName(), 2);
  t->addColumn(
      dvMake<DvColumn>(DvName("i"), dvMake<DvDataColumnStorage>(integer.get(), 1u).get()).get());
  t->addColumn(
      dvMake<DvColumn>(DvName("s"), dvMake<DvDataColumnStorage>(text.get(), 1u).get()).get());
  auto layout = dvMake<DvRowInfo>(t.get());
  auto sink = dvMake<DvTableSink>();
  ASSERT_EQ(sink->init_specialized(t.get(), layout.get()), 0);
  // Space is made for three rows and four are sent, so the last one has to make the storage grow
  // without losing the first three.
  ASSERT_EQ(sink->pre_allocate_storage(3), 0);
  std::string scratch;
  for (int r = 0; r < 4; ++r) {
    std::int32_t i = r * 10;
    scratch = "row" + std::to_string(r);
    // A text cell is a pointer to the characters, so the row passes the address of s. The buffer
    // behind it is overwritten on each pass, which makes a sink that kept the pointer show the
    // wrong text.
    const char* s = scratch.c_str();
    void* values[2] = {&i, &s};
    ASSERT_EQ(sink->accept(values), 0);
  }
  scratch = "gone";  // the table keeps copies of the texts
  ASSERT_EQ(sink->flush(), 0);
  EXPECT_EQ(texts(t->column(0)), (std::vector<std::string>{"0", "10", "20", "30"}));
  EXPECT_EQ(texts(t->column(1)), (std::vector<std::string>{"row0", "row1", "row2", "row3"}));
}

TEST(DataFiles, KeyedAndPlainFixedVectorsShareOneLayout) {
  Scratch dir;
  auto integer = dvMake<DvIntType>();
  DvPtr<DvTable> keys = keyTable({"a", "b"});
  DvPtr<DvTable> t = DvTable::create(DvName(), 1);
  auto keyed = dvMake<DvKeyedFixedVectorType>(integer.get(), keys.get());
  t->addColumn(textColumn("v", keyed.get(), {"1\t2", "3\t?"}).get());
  int status;
  writeWith(dvMake<DvBinaryFileSink>(dir.path()), t.get(), dir.file("k.bin"), &status);
  ASSERT_EQ(status, 0);
  // Written with a vector keyed by two names, read back as a plain vector of two ints: the element
  // count and type have to agree, the keys do not. The null in the second row checks a missing
  // element next to a present one.
  std::vector<Column> plain = {{"v", dvMake<DvFixedVectorType>(integer.get(), 2u)}};
  DvPtr<DvTable> back = readFile(dir.file("k.bin"), plain);
  ASSERT_TRUE(back);
  EXPECT_EQ(texts(back->column(0)), (std::vector<std::string>{"1\t2", "3\t?"}));
}

TEST(TextSinks, FixedWidthDates) {
  Scratch dir;
  auto date = dvMake<DvDateTimeType>("%V1");
  DvPtr<DvTable> t = DvTable::create(DvName(), 1);
  t->addColumn(textColumn("t", date.get(), {"01/02/1999 03:04:05", "?"}).get());
  int status;
  // The fixed-width form of a date is its first ten characters, so the time of day is left out,
  // and a null is padded to the same width.
  EXPECT_EQ(writeWith(dvMake<DvFixedFileSink>(), t.get(), dir.file("d.txt"), &status),
            "01/02/1999\n?         \n");
  EXPECT_EQ(status, 0);
}

TEST(DataFiles, ABinaryReadKeepsTextsTheTypeHandedOutBefore) {
  // Empty texts and "?" add no entry, so the type's table still counts as fresh and takes the
  // file's quark section; the texts the text read took from it must stay valid.
  Scratch dir;
  // Both reads use this one list and so the same interned type, unlike the round trip test, which
  // makes new types for the binary read.
  std::vector<Column> columns = {{"i", dvMake<DvIntType>()}, {"u", dvMake<DvUniqueStringType>()}};
  DvPtr<DvTable> source = readFile(dir.write("a.txt", "1\t\n2\t?\n"), columns);
  ASSERT_TRUE(source);
  int status;
  writeWith(dvMake<DvBinaryFileSink>(dir.path()), source.get(), dir.file("a.bin"), &status);
  ASSERT_EQ(status, 0);
  DvPtr<DvTable> back = readFile(dir.file("a.bin"), columns);
  ASSERT_TRUE(back);
  std::vector<std::unique_ptr<char[]>> churn;  // reuses whatever the binary read freed
  for (int i = 0; i < 64; ++i) {
    churn.push_back(std::make_unique<char[]>(256));
    // The last byte stays zero from make_unique, so each block is a terminated string of x. A text
    // pointer into freed memory would then most likely show x instead of its old value.
    std::memset(churn.back().get(), 'x', 255);
  }
  // The table from the first read is checked after the second read and the refilled memory, since
  // its texts are the ones at risk.
  EXPECT_EQ(texts(source->column(1)), (std::vector<std::string>{"", "?"}));
  EXPECT_EQ(texts(back->column(1)), (std::vector<std::string>{"", "?"}));
}
