/*
 * Feeds schema text to config::SchemaParser and checks what it builds: the variables, the keys,
 * the table with its columns, the input specification and the history text. Parsed wraps one parse
 * of a string and keeps the errors beside the result, since a parse can report an error and still
 * succeed. Tests of includes, locations and search directories write real files in a Scratch
 * directory and use parseFile. One test takes the parser's inputSpec on to read a data file, so
 * that the layout declared in the schema decides how the rows are read.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/tables/DvColumn.h"
#include "datalib/types/DvVectorTypes.h"
#include "support/TestSupport.h"

namespace {

using config::SchemaParser;

// The callback appends to errors through this, so the parse runs in the constructor's body, when
// the members are already built.
struct Parsed {
  SchemaParser parser;
  std::vector<std::string> errors;
  bool ok = false;
  explicit Parsed(const std::string& text) {
    ok = parser.parseString(text, [this](std::string_view m) { errors.emplace_back(m); });
  }
};

TEST(SchemaParser, AFullSchema) {
  Parsed p(
      "Veldrun 2.0\n"
      "input {\n"
      "  options separator ',';\n"
      "  file \"data.txt\";\n"
      "  int a; double b; int `count`;\n"
      "  enum string Color { red, \"green\", blue };\n"
      "  key int Size { 1, -2, 3 };\n"
      "  Color c;\n"
      "  float v[Color] separator ';';\n"
      "  float w[null Color][2];\n"
      "  double x[enum Size][null Color];\n"
      "  date d; fixedString(5) f; dataString s; string u;\n"
      "};\n"
      "history { a { b } # not kept\n"
      " c }\n");
  ASSERT_TRUE(p.ok) << (p.errors.empty() ? "" : p.errors[0]);
  EXPECT_TRUE(p.errors.empty());
  EXPECT_EQ(p.parser.dataFileName, "data.txt");
  EXPECT_EQ(p.parser.inputSpec->separator, ',');
  // The eleven are a, b, count, c, v, w, x, d, f, s and u. The enum and key declarations go to
  // keys and make no column.
  ASSERT_EQ(p.parser.variables->count(), 11u);
  ASSERT_EQ(p.parser.table->nColumns(), 11u);
  EXPECT_EQ(p.parser.table->name().view(), " ");
  EXPECT_EQ(p.parser.table->column(2)->name().view(), "count");
  // The comment is dropped up to its line break, while the blank before it and the break stay.
  // Inner braces are matched, so the history ends at the outer one.
  EXPECT_EQ(p.parser.historyText, " { a { b } \n c }\n");

  auto* v = dvCast<DvFixedVectorType>(p.parser.variables->at(4)->type());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->count(), 3u);
  EXPECT_EQ(v->readingSeparator, ';');
  auto* w = dynamic_cast<config::CfArrayVar*>(p.parser.variables->at(5));
  ASSERT_TRUE(w);
  EXPECT_EQ(dvCast<DvFixedVectorType>(w->type())->count(), 8u);  // (3 + null) x 2
  // Only the dimension given by a key is listed; the plain [2] multiplies the elements but adds no
  // key.
  ASSERT_EQ(w->keys().count(), 1u);
  auto* nullKey = static_cast<config::CfKeyVar*>(w->keys().at(0));
  EXPECT_EQ(nullKey->name().view(), "#NULL#Color");
  EXPECT_EQ(nullKey->getNarrowName().view(), "Color");
  auto* x = dynamic_cast<config::CfArrayVar*>(p.parser.variables->at(6));
  ASSERT_EQ(x->keys().count(), 2u);
  EXPECT_EQ(x->keys().at(1), nullKey);  // the null-entry key is made once
  // Size has 3 entries and Color with its null entry 4, so x holds 3 x 4 = 12.
  EXPECT_EQ(dvCast<DvFixedVectorType>(x->type())->count(), 12u);
  // The made key #NULL#Color is counted beside Color and Size.
  EXPECT_EQ(p.parser.keys->count(), 3u);
  auto* size = static_cast<config::CfKeyVar*>(p.parser.keys->findVar(DvName("Size")));
  ASSERT_TRUE(size);
  ASSERT_EQ(size->size(), 3u);
  EXPECT_EQ(size->type()->intValue(size->table()->column(0)->storage()->datap(1)), -2);
  EXPECT_TRUE(p.parser.variables->at(3)->type()->is<DvKeyIndexType>());
  EXPECT_TRUE(p.parser.variables->at(0)->isNumeric());
  EXPECT_FALSE(p.parser.variables->at(3)->isNumeric());
}

TEST(SchemaParser, ErrorsAndTheirMessages) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The large arrays pass the 32-bit limit in different ways: 1073741824 ints of 4 bytes are 2^32
  // bytes, 65536 x 65536 elements are 2^32, and 65536 x 65537 would wrap to 65536. The square of
  // 2147483647 is near 2^62, and at 8 bytes each the byte count passes 64 bits too, so a check
  // made only after a 64-bit multiplication would come too late.
  const Case cases[] = {
      {"input { }", "syntax error"},
      {"input { file \"x\"; } more", "syntax error"},
      // A keyword where a name belongs says how such a name is written.
      {"input { int a; date date; }",
       "syntax error: date is a word of the schema language; a name spelt like it is written in "
       "back quotes, as in `date`"},
      {"input { int count; }", "as in `count`"},
      {"input { enum string count { a }; }", "as in `count`"},
      // So does a name of other characters, shown as it was meant: to the declaration's end.
      {"input { int 5; }", "begins with a digit, is written in back quotes, as in `5`"},
      {"input { string gr\xc3\xb6\xc3\x9f"
       "e; }",
       "as in `gr\xc3\xb6\xc3\x9f"
       "e`"},
      {"input { string \xc3\xbc"
       "ber ; }",
       "as in `\xc3\xbc"
       "ber`"},
      {"input { double mean radius; }", "as in `mean radius`"},
      {"input { double od280/od315; int a; }", "as in `od280/od315`"},
      {"input { int 2nd; }", "as in `2nd`"},
      {"input { int \"my col\"; }", "as in `my col`"},
      {"\xEF\xBB\xBFVeldrun 2.0\ninput { int a; };\n",
       "\n\nsyntax error: the file begins with a byte order mark (the bytes EF BB BF that some "
       "editors write first in a UTF-8 file), which a schema does not hold. Save the file "
       "without it."},
      // A declaration that runs on past its line lacks its semicolon instead.
      {"input { string s\n b; }", "\n\nsyntax error"},
      {"input { int a int b; }", "\n\nsyntax error"},
      {"input { int a; float a; }", "the column name: \"a\" is used more than once in the schema"},
      {"input { Color c; }", "could not find key \"Color\""},
      {"input { float v[enum Color]; }", "could not find key \"Color\""},
      {"input { enum int K {1}; key int K {2}; }", "duplicate enum \"K\""},
      {"input { enum dataString K { 1 }; }",
       "enum \"K\": cannot store the value 1: Incompatible type"},
      {"input { enum int K { 2, -x }; }", "syntax error"},
      {"input { int a[65536][65537]; }", "the array \"a\" has too many elements"},
      {"input { int a; } history a", "history must be followed by {"},
      {"input { int a; } history { a { b }", "unterminated history"},
      // The element count and the value's bytes must fit in 32 bits, else they would wrap.
      {"input { int v[1073741824]; }", "the array \"v\" has too many elements"},
      {"input { double v[65536][65536]; }", "the array \"v\" has too many elements"},
      {"input { double v[2147483647][2147483647]; }", "the array \"v\" has too many elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Parsed p(c.text);
    EXPECT_FALSE(p.ok);
    ASSERT_FALSE(p.errors.empty());
    // The place of the error can come before the message, so only the end is compared, and only
    // for the last error reported.
    EXPECT_TRUE(p.errors.back().ends_with(c.message)) << p.errors.back();
  }
}

TEST(SchemaParser, KeyAndEnumMeanTheSameAndVariableArraysNeedASeparator) {
  Parsed p("input { key int K { 1, 2 }; enum K a; key K b; K c; file \"f\"; };");
  EXPECT_TRUE(p.ok);
  Parsed q("input { float v[]; float w[] separator ' '; };");
  EXPECT_TRUE(q.ok);  // reported, and the parse goes on
  ASSERT_EQ(q.errors.size(), 1u);
  EXPECT_TRUE(q.errors[0].ends_with("variable arrays must have an explicit separator"));
  // The faulty v keeps its place at 0, so w is still at 1.
  EXPECT_EQ(dvCast<DvVariableVectorType>(q.parser.variables->at(1)->type())->readingSeparator, ' ');
}

TEST(SchemaParser, FilesGiveLocationsAndSearchDirectories) {
  testing_support::Scratch dir;
  std::filesystem::create_directory(dir.file("inc"));
  dir.write("inc/part", "file \"data.txt\";\n");
  std::string path = dir.write("a.schema", "input {\n  include \"inc/part\"\n  int x y;\n}\n");
  SchemaParser parser;
  std::vector<std::string> errors;
  EXPECT_FALSE(parser.parseFile(path, [&](std::string_view m) { errors.emplace_back(m); }));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], path +
                           ": line 3 (near ^):\n\n      int x ^y;\n\nsyntax error: a name with "
                           "anything but the letters a to z, digits and _ in it (a blank, a sign, "
                           "an accented letter), or one that begins with a digit, is written in "
                           "back quotes, as in `x y`");
  // The data file is named in inc/part, so the directory recorded is that of the included file,
  // not that of a.schema.
  EXPECT_EQ(parser.inputSpec->searchDirectories, std::vector<std::string>{dir.file("inc/")});
}

TEST(SchemaParser, AMillionColumnsAreReadAndTheirNamesChecked) {
  // Each name is checked against every name before it: a check that walked the list would
  // take hours here.
  std::string text = "input {\n";
  for (int i = 0; i < 1000000; ++i) text += "int c" + std::to_string(i) + ";\n";
  // text itself stays without its closing brace, so that one more column can follow the million in
  // the second parse.
  Parsed many(text + "};\n");
  ASSERT_TRUE(many.ok) << (many.errors.empty() ? "" : many.errors[0]);
  EXPECT_EQ(many.parser.table->nColumns(), 1000000u);
  EXPECT_EQ(many.parser.variables->findVar(DvName("c999999")), many.parser.variables->at(999999));
  Parsed twice(text + "double c500000;\n};\n");
  EXPECT_FALSE(twice.ok);
  ASSERT_FALSE(twice.errors.empty());
  EXPECT_TRUE(twice.errors.back().ends_with(
      "the column name: \"c500000\" is used more than once in the schema"));
}

TEST(CfVarList, FindVarGivesTheFirstOfANameThroughEveryChange) {
  auto list = dvMake<config::CfVarList>();
  auto a1 = dvMake<config::CfVar>(DvName("a"), nullptr, 0);
  auto a2 = dvMake<config::CfVar>(DvName("a"), nullptr, 0);
  auto b = dvMake<config::CfVar>(DvName("b"), nullptr, 0);
  list->addVar(a1.get());
  EXPECT_EQ(list->findVar(DvName("a")), a1.get());
  list->addVar(a2.get());  // added after the first search: the first of the name stays
  list->addVar(b.get());
  EXPECT_EQ(list->findVar(DvName("a")), a1.get());
  EXPECT_EQ(list->findVar(DvName("b")), b.get());
  // With a1 gone the second variable of the name becomes the first, so a search must not go on
  // giving a1.
  list->deleteVar(a1.get());
  EXPECT_EQ(list->findVar(DvName("a")), a2.get());
  // The list was a2, b and becomes b, b. Nothing in it is named a any more, and a search that
  // still gave a2 would return a variable the list no longer holds.
  list->replaceVar(a2.get(), b.get());
  EXPECT_EQ(list->findVar(DvName("a")), nullptr);
  EXPECT_EQ(list->findVar(DvName("b")), list->at(0));
}

TEST(SchemaParser, ARefusedIncludeFailsTheParseWhereverItStands) {
  testing_support::Scratch dir;
  // /dev/zero has no end, so it must be refused for its kind and not read through; otherwise the
  // parse would not return.
  for (const std::string text :
       {"input {\n  int a;\ninclude \"/dev/zero\"\n};\n",
        // After a whole schema, where the end of the input would otherwise be accepted.
        "input {\n  int a;\n};\ninclude \"/dev/zero\"\n"}) {
    SchemaParser parser;
    std::vector<std::string> errors;
    EXPECT_FALSE(parser.parseFile(dir.write("s.schema", text), [&](std::string_view m) {
      errors.emplace_back(m);
    })) << text;
    ASSERT_FALSE(errors.empty()) << text;
    EXPECT_NE(errors[0].find("/dev/zero: it is not a regular file"), std::string::npos)
        << errors[0];
  }
}

}  // namespace

namespace {

TEST(SchemaParser, AFixedStringWiderThanAnyTextIsRefusedNamingItsColumn) {
  struct Case {
    std::string width;
    bool accepted;
  };
  // 3333333333334 does not fit in 32 bits, and the message must still show it as written, so the
  // width may not be cut down before the check.
  const Case cases[] = {
      {"40959", true}, {"40960", false}, {"2147483647", false}, {"3333333333334", false}};
  for (const Case& c : cases) {
    SchemaParser parser;
    std::vector<std::string> errors;
    const std::string text = "input {\n  int a;\n  fixedString(" + c.width + ") fK;\n};\n";
    EXPECT_EQ(parser.parseString(text, [&](std::string_view m) { errors.emplace_back(m); }),
              c.accepted)
        << c.width;
    if (c.accepted) {
      ASSERT_TRUE(parser.table);
      // The type's size is one more than the 40959 characters of its width.
      EXPECT_EQ(parser.table->column(1)->type()->size(), 40960U);
      continue;
    }
    ASSERT_FALSE(errors.empty()) << c.width;
    EXPECT_NE(errors.back().find("the column \"fK\" is a fixed string of " + c.width +
                                 " characters; at most 40959 are allowed"),
              std::string::npos)
        << errors.back();
  }
}

// A line too long to read is the place the error names, as its message does.
TEST(SchemaParser, ALineTooLongIsNamedWhereItStands) {
  testing_support::Scratch dir;
  std::string path =
      dir.write("s.schema", "Veldrun 2.0\n# " + std::string(std::size_t{17} << 20, 'x') + "\n");
  SchemaParser parser;
  std::vector<std::string> errors;
  EXPECT_FALSE(parser.parseFile(path, [&](std::string_view m) { errors.emplace_back(m); }));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with(path + ": line 2 (near ^):\n\n    ^# xxxxx"))
      << errors[0].substr(0, 300);
  EXPECT_TRUE(errors[0].ends_with(path + ": line 2 is longer than 16 MB"))
      << errors[0].substr(0, 300);
}

TEST(CfInputSpec, ReadsTheDataFileBesideTheSchema) {
  testing_support::Scratch dir;
  dir.write("d.txt", "1,hello,2.5\n2,world,-1\n");
  // d.txt is given without a directory and is found beside s.schema, not in the working directory.
  std::string path =
      dir.write("s.schema",
                "input { options separator ','; file \"d.txt\"; int a; dataString s; double d; };");
  config::SchemaParser parser;
  ASSERT_TRUE(parser.parseFile(path));
  // The input's own file name wins over the argument.
  DvPtr<DvTable> table = parser.inputSpec->readTableCommon("elsewhere.txt", nullptr);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->nRows(), 2u);
  DvColumnStorage* s = table->column(1)->storage();
  EXPECT_STREQ(s->type()->stringValue(s->datap(1)), "world");
  DvColumnStorage* d = table->column(2)->storage();
  EXPECT_EQ(d->type()->doubleValue(d->datap(0)), 2.5);

  std::vector<std::string> reported;
  DvErrorHandlerScope keep([&](const char* text) { reported.emplace_back(text); });
  // No schema has filled this one, so it has no file name of its own, and with a null argument
  // there is nothing to open: the result is null and one error is reported.
  config::CfInputSpec unnamed;
  EXPECT_FALSE(unnamed.readTableCommon(nullptr, nullptr));
  EXPECT_EQ(reported, std::vector<std::string>{"No Data File Specified"});
}

}  // namespace
