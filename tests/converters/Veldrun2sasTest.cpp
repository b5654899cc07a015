// veldrun2sas run in a scratch directory, with a small script in the place of SAS that records
// the program it was given and ends with the status the test chooses.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::ProgramRun;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::slurp;

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// GoogleTest builds a new fixture and calls SetUp for each test, so each one starts with its own
// script, schema and data file.
class Veldrun2sas : public ::testing::Test {
 protected:
  void SetUp() override {
    // The script copies the program named by its first argument before it can kill itself, so the
    // recording exists even when the run ends by signal. The log and the copy go to the current
    // directory, which run() makes the scratch directory.
    scratch.write("sas",
                  "#!/bin/sh\ncp \"$1\" recorded.sas\necho log > veldrun2sas.log\n"
                  "[ -n \"$SAS_SIGNAL\" ] && kill -9 $$\nexit \"$SAS_STATUS\"\n");
    ::chmod(scratch.file("sas").c_str(), 0755);
    schema("make", "string make; double mpg;");
    // The last line has no line end and is the longest: measured all the same.
    scratch.write("cars.data", "Volvo 240 GL\t21.5\nSaab\t?\nKalvik Six\t1234.56789");
  }
  void schema(const std::string& name, const std::string& vars,
              const std::string& file = "cars.data") {
    // The variables stand on the fourth line of the schema; the syntax error expected for `broken`
    // is reported at that line.
    scratch.write(name + ".schema",
                  "Veldrun 2.0\ninput {\n  file \"" + file + "\";\n  " + vars + "\n};\n");
  }
  ProgramRun run(std::vector<std::string> args, int sasStatus = 0,
                 std::vector<std::string> env = {}) {
    // `env -C` changes to the scratch directory first, so relative names such as make, cars.data
    // and veldrun2sas.sas are found and written there.
    std::vector<std::string> argv = {"/usr/bin/env", "-C", scratch.path(), program("veldrun2sas")};
    argv.insert(argv.end(), args.begin(), args.end());
    // The defaults go in front, so settings from a test come after them;
    // WithoutSasTheProgramIsKept names VELDRUN_SAS a second time this way.
    env.insert(env.begin(),
               {"VELDRUN_SAS=" + scratch.file("sas"), "SAS_STATUS=" + std::to_string(sasStatus)});
    return runProgram(argv, {}, env);
  }
  Scratch scratch;
};

TEST_F(Veldrun2sas, WritesRunsAndCleansUp) {
  ProgramRun r = run({"make", "sasuser.cars", "-names", "names.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The widths are measured from cars.data: `Volvo 240 GL` has 12 characters, giving $12. The last
  // line has 10 + 1 + 10 = 21 with its tab, and lrecl is ten more, 31.
  EXPECT_EQ(slurp(scratch.file("recorded.sas")),
            "data sasuser.cars;\n"
            "attrib make length=$12 label='make';\n"
            "attrib mpg label='mpg';\n"
            "infile 'cars.data' lrecl=31 missover delimiter='09'x;\n"
            "input make $ mpg ??;\n"
            "if make='?' then make=' ';\n"
            "run;\n");
  EXPECT_EQ(slurp(scratch.file("names.txt")), "`make` -> `make`\n`mpg` -> `mpg`\n");
  // After a good run the program and the log are removed; recorded.sas is the script's own copy
  // and stays.
  EXPECT_FALSE(exists(scratch.file("veldrun2sas.sas")));
  EXPECT_FALSE(exists(scratch.file("veldrun2sas.log")));

  // Here SAS ends with status 1, which is not reported as a SAS failure: the complete error text
  // compared below speaks only of the names file and the script left behind.
  r = run({"make", "sasuser.cars", "-svsc", "-names", scratch.file("no/names")}, 1);
  // The run goes on without the names file, and fails at its end.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Warning: couldn't write names file '" + scratch.file("no/names") +
                       "'.\ncannot write \"" + scratch.file("no/names") +
                       "\": No such file or directory\nLeaving script 'veldrun2sas.sas'.\n");
  // With -svsc the program stays, while the log is still removed.
  EXPECT_TRUE(exists(scratch.file("veldrun2sas.sas")));
  EXPECT_FALSE(exists(scratch.file("veldrun2sas.log")));
}

// Status 2, another status and death by signal each have their own first line, and all three make
// veldrun2sas end with 1.
TEST_F(Veldrun2sas, FailedSasRunsKeepBothFiles) {
  struct Case {
    int status;
    std::vector<std::string> env;
    std::string firstLine;
  } cases[] = {
      {2, {}, "SAS error running 'veldrun2sas.sas' script.\n"},
      {3, {}, "SAS ended with exit status 3 running 'veldrun2sas.sas' script.\n"},
      {0, {"SAS_SIGNAL=1"}, "SAS ended with signal 9"},
  };
  // The program left by the previous case is deleted first, so finding it afterwards shows that
  // this run kept it.
  for (const Case& c : cases) {
    ::unlink(scratch.file("veldrun2sas.sas").c_str());
    ProgramRun r = run({"make", "sasuser.cars"}, c.status, c.env);
    EXPECT_EQ(r.status, 1);
    // Only the beginning is compared, which leaves open what follows the signal number.
    EXPECT_EQ(r.err.rfind(c.firstLine, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("SAS error log in 'veldrun2sas.log'.\n"), std::string::npos);
    EXPECT_TRUE(exists(scratch.file("veldrun2sas.sas")));
    EXPECT_TRUE(exists(scratch.file("veldrun2sas.log")));
  }
}

// VELDRUN_SAS names a file that does not exist, so the start itself fails. The program has been
// written by then and must still be there.
TEST_F(Veldrun2sas, WithoutSasTheProgramIsKept) {
  ProgramRun r = run({"make", "sasuser.cars"}, 0, {"VELDRUN_SAS=" + scratch.file("no-sas")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Couldn't run SAS"), std::string::npos) << r.err;
  EXPECT_NE(slurp(scratch.file("veldrun2sas.sas")).find("data sasuser.cars;"), std::string::npos);
}

// Each case must stop before the program is written and before SAS is started. The data files made
// first have one field too many or too few for their two-column schemas.
TEST_F(Veldrun2sas, RefusedInputsWriteNothing) {
  schema("dated", "string make; date when;");
  schema("broken", "string make double mpg;");
  schema("missing", "string make; double mpg;", "nowhere.data");
  scratch.write("three.data", "a\tb\tc\n");
  schema("three", "string a; string b;", "three.data");
  scratch.write("one.data", "a\n");
  schema("one", "string a; string b;", "one.data");
  std::string bin = "$Veldrun Binary Data\r\n";
  // The length 6 is given explicitly because the literal begins with a zero byte; without it the
  // string would end there and be empty.
  bin += std::string("\0\0\xA4\x3C\x3E\x14", 6) + std::string(40, '\0');
  scratch.write("bin.data", bin);
  schema("bin", "string a;", "bin.data");
  scratch.write("nofile.schema", "Veldrun 2.0\ninput { string a; };\n");
  // Wrong usage prints the usage text and ends with 0, the other refusals with 1. The case
  // `nothing` has no schema file, yet the complaint is about the SAS name, so that name is checked
  // before the schema is read.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // the start of the error text
  } cases[] = {
      {{"make"}, 0, "\n   veldrun2sas <Veldrun file>"},
      {{"make", "sasuser.cars", "-x"}, 0, "\n   veldrun2sas <Veldrun file>"},
      {{"make", "sasuser.cars", "-names"}, 0, "\n   veldrun2sas <Veldrun file>"},
      {{"make", "cars"},
       1,
       "SAS datafile 'cars' specified but no libref.\nWithout a libref, the data will be put in\n"
       "a temporary libref which will be immediately\nerased by SAS.  Suggest 'sasuser.cars'.\n"},
      {{"make", "sasuser.abcdefghi"},
       1,
       "Sorry, SAS datafile names cannot be longer than 8 characters.\n"},
      {{"nothing", "lib.x;run"}, 1, "SAS datafile 'lib.x;run' may hold only"},
      {{"dated", "sasuser.cars"}, 1, "'dateTime' datatype not supported.\n"},
      {{"broken", "sasuser.cars"}, 1, "broken.schema: line 4"},
      {{"absent", "sasuser.cars"}, 1, "absent.schema: "},
      {{"nofile", "sasuser.cars"}, 1, "nofile.schema: the schema names no data file.\n"},
      {{"missing", "sasuser.cars"}, 1, "Couldn't open \"nowhere.data\".\n"},
      {{"three", "sasuser.cars"},
       1,
       "Error: more columns in data file than described in schema.\n"},
      {{"one", "sasuser.cars"}, 1, "Error: less columns in data file than described in schema.\n"},
      {{"bin", "sasuser.cars"},
       1,
       "'bin.data' appears to be in Veldrun binary format.\n"
       "Only Veldrun ASCII format is supported.\n"},
  };
  for (const Case& c : cases) {
    ProgramRun r = run(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    // Nothing is cleaned between cases, so a file written by one of them would also fail those
    // after it.
    EXPECT_FALSE(exists(scratch.file("veldrun2sas.sas")));
    EXPECT_FALSE(exists(scratch.file("recorded.sas")));
  }
}

// Two files are called cars.data: the one from SetUp in the working directory and the one beside
// the schema. Their longest lines are 21 and 6, so lrecl=16 instead of 31 shows which was read.
TEST_F(Veldrun2sas, DataFileBesideTheSchemaComesFirst) {
  ::mkdir(scratch.file("sub").c_str(), 0755);
  scratch.write("sub/cars.schema", "Veldrun 2.0\ninput { file \"cars.data\"; string make; };\n");
  scratch.write("sub/cars.data", "a\nlonger\n");
  ProgramRun r = run({"sub/cars", "lib.cars"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(slurp(scratch.file("recorded.sas")).find("sub/cars.data' lrecl=16 "),
            std::string::npos);
}

}  // namespace
