// Every program refuses an output that names one of its inputs, by the same path, through
// "./", a symbolic link or a hard link: a message, status 1, and the input as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>

#include "support/TestSupport.h"

namespace {

using testing_support::program;
using testing_support::runProgram;
using testing_support::Scratch;
using testing_support::slurp;

// Written afresh into a new scratch directory for each run. The text of o must end with the
// CLASSIFIER_NAME line, because the first test cuts it at a fixed offset to put another name
// there.
const std::map<std::string, std::string> kFiles = {
    {"flat", "1\tbread\n1\tbutter\n"},
    {"fmt", "sd\n2 6 8\n0 1 0\n"},
    {"tran", "not read\n"},
    {"counts",
     "# transactions=4 prevalence=1.0000\n# map_card=2\n0 0\n1 1\n# size=1 card=2\n"
     "0 0 3\n0 1 3\n"},
    {"rules", "1\t1\t5.0000\t 80.00\t 10.00\t{0 1}\t{0 2}\n"},
    {"desc", "bread\n"},
    {"cars.schema",
     "Veldrun 2.0\ninput {\n  file \"cars.data\";\n  string make; double mpg;\n};\n"},
    {"cars.data", "Volvo\t21.5\n"},
    {"o", "MODE=classify-only\nLABEL=make\nCLASSIFIER_NAME=OUT\n"},
    {"v", "MODE=classify-only\nLABEL=make\nVIZ_NAME=cars\n"},  // its data file is cars.data
    {"in.ppm", std::string("P6\n1 1\n255\n") + "abc"},
};

// Shared by the first two tests; input must be a key of kFiles, since that is what puts the file
// in the scratch directory.
struct Case {
  std::vector<std::string> argv;  // "OUT" stands for the output that names `input`
  std::string input;
};

// A row without OUT takes its output name from its option file instead of the command line.
// Programs with several inputs or outputs have a row for different pairings, so that a check on
// one pair does not stand in for another.
const Case kCases[] = {
    {{"txbasket", "-ncopy", "-ifile", "flat", "-ofile", "OUT", "fmt", "names"}, "flat"},
    {{"txbasket", "-ncopy", "-ifile", "flat", "-ofile", "out", "fmt", "OUT"}, "fmt"},
    {{"itemtally", "-ncopy", "-tran", "tran", "-counts", "OUT", "-msg", "/dev/null"}, "tran"},
    {{"itemtally", "-ncopy", "-tran", "tran", "-counts", "out", "-msg", "OUT"}, "tran"},
    {{"rulemaker", "-counts", "counts", "-rule", "OUT"}, "counts"},
    {{"glossify", "-rin", "rules", "-rout", "OUT"}, "rules"},
    {{"glossify", "-rin", "rules", "-rout", "OUT", "-lvldesc", "0", "desc"}, "desc"},
    {{"veldrun2sas", "cars", "work.cars", "-names", "OUT"}, "cars.schema"},
    {{"veldrun2sas", "cars", "work.cars", "-names", "OUT"}, "cars.data"},
    {{"delvix", "o", "cars.schema", "OUT"}, "cars.schema"},
    {{"delvix", "o", "cars.schema", "OUT"}, "o"},
    {{"delvix", "o", "cars.schema"}, "o"},  // CLASSIFIER_NAME names the option file
    {{"delvix", "v", "cars.schema"}, "cars.data"},
    {{"recast", "in.ppm", "OUT"}, "in.ppm"},
    {{"shapefuse", "-i", "rules", "-o", "OUT"}, "rules"},
};

// Runs 15 cases in 4 ways, 60 runs in all.
TEST(OwnInput, EveryProgramRefusesToReplaceWhatItReads) {
  for (const Case& c : kCases) {
    for (const std::string way : {"same", "dot", "symlink", "hardlink"}) {
      SCOPED_TRACE(c.argv[0] + " " + c.input + " by " + way);
      // A new directory for each way: symlink and link both fail if the name alias is already
      // there.
      Scratch s;
      for (const auto& [name, text] : kFiles) s.write(name, text);
      // For the input flat the four ways give flat, ./flat, alias and alias; the last two are told
      // apart by the kind of link made below.
      std::string alias = way == "same" ? c.input : way == "dot" ? "./" + c.input : "alias";
      // The first 46 characters are the 19 of the MODE line, the 11 of the LABEL line and the 16
      // of "CLASSIFIER_NAME=", so only the old value OUT and its newline are replaced. Changing
      // the text of o in kFiles means changing this number.
      if (c.input == "o") s.write("o", kFiles.at("o").substr(0, 46) + alias + "\n");
      if (way == "symlink") {
        // The link target is relative, and resolves from the directory that holds the link.
        ASSERT_EQ(::symlink(c.input.c_str(), s.file(alias).c_str()), 0);
      } else if (way == "hardlink") {
        ASSERT_EQ(::link(s.file(c.input).c_str(), s.file(alias).c_str()), 0);
      }
      // Read back after the setup rather than taken from kFiles, as o may just have been
      // rewritten.
      const std::string before = slurp(s.file(c.input));
      std::vector<std::string> argv = {"/usr/bin/env", "-C", s.path(), program(c.argv[0])};
      for (std::size_t i = 1; i < c.argv.size(); ++i)
        argv.push_back(c.argv[i] == "OUT" ? alias : c.argv[i]);
      auto run = runProgram(argv, {}, {"VELDRUN_SAS=/bin/false"});
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      // Status 1 alone could come from some other failure; the message shows that the run was
      // refused for this reason.
      EXPECT_NE((run.out + run.err).find("is the input file"), std::string::npos)
          << run.out << run.err;
      // A rename over a link would leave the input intact too, so for the link ways this catches
      // only writing through the link.
      EXPECT_EQ(slurp(s.file(c.input)), before);
    }
  }
}

// A program that reads its standard input, redirected from the file that it is to write.
TEST(OwnInput, AStandardInputReadFromTheOutputIsRefusedToo) {
  const Case cases[] = {
      {{"txbasket", "-ncopy", "-ofile", "OUT", "fmt", "names"}, "flat"},
      {{"txbasket", "-ncopy", "-ofile", "out", "fmt", "OUT"}, "flat"},
      {{"itemtally", "-ncopy", "-counts", "OUT", "-msg", "/dev/null"}, "tran"},
      {{"itemtally", "-ncopy", "-counts", "out", "-msg", "OUT"}, "tran"},
      {{"rulemaker", "-rule", "OUT"}, "counts"},
      {{"glossify", "-rout", "OUT"}, "rules"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0] + " " + c.input);
    Scratch s;
    for (const auto& [name, text] : kFiles) s.write(name, text);
    // The word after the script becomes $0, so "$@" starts at the program. The input name is
    // pasted unquoted into the script, so it must hold no spaces or shell characters.
    std::vector<std::string> argv = {
        "/usr/bin/env",    "-C", s.path(), "/bin/sh", "-c", "exec \"$@\" <" + c.input, "sh",
        program(c.argv[0])};
    // The output is spelled ./flat while the shell opens flat, and no argument tells the program
    // what its input is called.
    for (std::size_t i = 1; i < c.argv.size(); ++i)
      argv.push_back(c.argv[i] == "OUT" ? "./" + c.input : c.argv[i]);
    auto run = runProgram(argv);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("is the input file (the standard input)"), std::string::npos) << run.err;
    EXPECT_EQ(slurp(s.file(c.input)), kFiles.at(c.input));
  }
}

// Two outputs of one run that lead to one file, there already or not: one would replace the
// other, so the run is refused.
TEST(OwnInput, TwoOutputsThatAreOneFileAreRefused) {
  // OUT is a literal file name here, with nothing substituted; the two spellings differ, so
  // comparing the strings would not find the clash.
  const std::vector<std::string> cases[] = {
      {"txbasket", "-ncopy", "-ifile", "flat", "-ofile", "OUT", "fmt", "./OUT"},
      {"itemtally", "-ncopy", "-tran", "tran", "-counts", "OUT", "-msg", "./OUT"},
  };
  for (const auto& c : cases) {
    // With no file there yet, the clash has to be found without an existing file to compare.
    for (bool there : {false, true}) {
      SCOPED_TRACE(c[0] + (there ? " over an existing file" : " onto a new file"));
      Scratch s;
      for (const auto& [name, text] : kFiles) s.write(name, text);
      if (there) s.write("OUT", "old\n");
      std::vector<std::string> argv = {"/usr/bin/env", "-C", s.path(), program(c[0])};
      argv.insert(argv.end(), c.begin() + 1, c.end());
      auto run = runProgram(argv);
      EXPECT_EQ(run.status, 1) << run.out << run.err;
      EXPECT_NE(run.err.find("are the same file"), std::string::npos) << run.err;
      if (there) {
        EXPECT_EQ(slurp(s.file("OUT")), "old\n");
      } else {
        // The refusal must come before either output is created under its final name.
        EXPECT_FALSE(::access(s.file("OUT").c_str(), F_OK) == 0);
      }
    }
  }
}

}  // namespace
