/*
 * Checks how message text is wrapped, how reports and questions reach an installed frontend, and
 * what the console does without one. Wrapping and forwarding run inside the test process,
 * forwarding through a Recorder that stands in as the frontend. The console cases start
 * message_probe as a child instead, so that its exit status, output and error stream can be
 * compared apart from the test's own streams.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Messages.h"
#include "support/TestSupport.h"

namespace {

using testing_support::runProgram;

struct WrapCase {
  const char* text;
  int width;
  const char* wrapped;
};

class Wrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrap, BreaksAtBlanksAndKeepsLongWordsWhole) {
  EXPECT_EQ(wrap_message(GetParam().text, GetParam().width), GetParam().wrapped);
}

// The character just past the width decides where a line breaks. In "ab cd ef" at width 5 it is a
// blank, so "ab cd" stays together and that blank becomes the line end. In "ab cd" it is the end
// of the text, so the break moves back to the blank after "ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, Wrap,
    ::testing::Values(WrapCase{"aaa bbb ccc", 5, "aaa\nbbb\nccc"},
                      WrapCase{"abcd efgh", 4, "abcd\nefgh"},      // blank after width dropped
                      WrapCase{"abcdefgh ij", 4, "abcdefgh\nij"},  // overlong word stays
                      WrapCase{"ab\ncd", 5, "ab\ncd"},             // existing line ends stay
                      WrapCase{"", 5, ""},
                      WrapCase{"ab cd", 5, "ab\ncd"},  // the end counts as non-blank
                      WrapCase{"ab cd ef", 5, "ab cd\nef"},
                      WrapCase{"abcde\nfg", 5, "abcde\nfg"},  // newline right after width
                      WrapCase{"a  b", 1, "a\n\nb"},          // blanks are not collapsed
                      WrapCase{"tab\tsep words", 4, "tab\tsep\nwords"}));

/// Records what reaches the frontend.
class Recorder : public ConsoleFrontend {
 public:
  void showError(const std::string& text) override { seen.push_back("E:" + text); }
  void showWarning(const std::string& text) override { seen.push_back("W:" + text); }
  bool askYesNo(const std::string& text) override {
    seen.push_back("Q:" + text);
    return false;
  }
  // Calls in the order they came, the leading letter telling which method was called.
  std::vector<std::string> seen;
};

TEST(Messages, ForwardToTheInstalledFrontendWithWrappedCopies) {
  Recorder recorder;
  Frontend* previous = setFrontend(&recorder);
  reportError("plain 100%s");
  // Width 0 leaves the text on one line. Width 4 breaks at both blanks, and "three" stays whole
  // although it has five letters.
  report_error_wrapped("one two three", 0);
  report_warning_wrapped("one two three", 4);
  EXPECT_FALSE(getResponseFromUser("sure?"));
  // The recorder is a local object, so the earlier frontend must be back before the test returns.
  // The checks above are EXPECTs, so a failure there still reaches this line.
  EXPECT_EQ(setFrontend(previous), &recorder);
  EXPECT_EQ(recorder.seen, (std::vector<std::string>{"E:plain 100%s", "E:one two three",
                                                     "W:one\ntwo\nthree", "Q:sure?"}));
}

TEST(ConsoleMessages, GoToTheirStreamsUnformatted) {
  auto run = runProgram({testing_support::helper("message_probe"), "messages"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "error 100% %s %n\nwarning\n");
  EXPECT_EQ(run.out, "status\none two three four five six\nseven eight nine ten\n");
}

struct AnswerCase {
  const char* input;
  // One digit for each of the two questions: 1 for yes, 0 for no.
  const char* result;
};

// 79 characters fill the answer buffer; the 80th begins the next answer.
const std::string kLongAnswer = "y" + std::string(78, '-') + "n\n";

class ConsoleQuestion : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ConsoleQuestion, AnswersNoOnlyForALineStartingWithN) {
  auto run = runProgram({testing_support::helper("message_probe"), "ask"}, GetParam().input);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(GetParam().result) + "\n");
  // Both questions go to the error stream, which leaves only the answers in the output.
  EXPECT_EQ(run.err, "Stop the other server? ([y]/n): Again? ([y]/n): ");
}

// The long case holds 79 characters before its "n": the first question reads those and gives 1,
// the second reads "n" and gives 0. The case keeps only a pointer into kLongAnswer, so that string
// has to live as long as the tests.
INSTANTIATE_TEST_SUITE_P(Answers, ConsoleQuestion,
                         ::testing::Values(AnswerCase{"n\nN\n", "0 0"},
                                           AnswerCase{"no thanks\nyes\n", "0 1"},
                                           AnswerCase{"\nx\n", "1 1"},  // empty line is yes
                                           AnswerCase{"", "1 1"},       // end of input is yes
                                           // the rest of a long line is the next answer
                                           AnswerCase{kLongAnswer.c_str(), "1 0"}));

TEST(ConsoleMessages, BusyPrintsOnceAndNotBusyNothing) {
  auto run = runProgram({testing_support::helper("message_probe"), "busy"});
  EXPECT_EQ(run.out, "Working...\n");
  EXPECT_EQ(run.err, "");
}

TEST(ConsoleMessages, ThePasswordIsTheNextInputLineCutAt254) {
  // With 300 characters typed and 254 kept, 46 are left over. Unlike the long answer to a
  // question, they must be dropped, or the second login below would receive them instead of
  // "second".
  std::string longLine(300, 'p');
  auto run = runProgram({testing_support::helper("message_probe"), "login"}, longLine + "\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "Password: \n1 [me] [" + std::string(254, 'p') + "]\n");

  auto empty = runProgram({testing_support::helper("message_probe"), "login"}, "\n");
  EXPECT_EQ(empty.out, "Password: \n1 [me] []\n");

  // The cut rest of a long line is not taken as the next password.
  auto two =
      runProgram({testing_support::helper("message_probe"), "two-logins"}, longLine + "\nsecond\n");
  EXPECT_EQ(two.out,
            "Server password: DBMS password: \n1 [" + std::string(254, 'p') + "] [second]\n");
}

}  // namespace
