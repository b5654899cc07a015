// The guide's Markdown as the reader cuts it into blocks and spans.

#include <gtest/gtest.h>

#include "companions/guide/GuideText.h"

namespace {

using namespace guide;

// The expected blocks are built by hand in the member order of Block. The last two members stay
// empty here: they hold a code block's text, or a picture's words and path.
Block heading(int level, std::string text) {
  return {BlockKind::heading, level, {}, {{std::move(text), Style::plain}}, {}, {}};
}
Block paragraph(std::vector<Span> spans) {
  return {BlockKind::paragraph, 0, {}, std::move(spans), {}, {}};
}
// Depth counts from 0, so the item indented by two blanks is at 1. The marker is the text shown: a
// bullet for "-", but "2." as written.
Block item(int depth, std::string marker, std::vector<Span> spans) {
  return {BlockKind::item, depth, std::move(marker), std::move(spans), {}, {}};
}

TEST(GuideText, BlocksOfAGuide) {
  // The fence is indented by four blanks and its lines lose as many, so the line with six keeps
  // two.
  const std::string text =
      "# Veldrun ##\n"
      "\n"
      "A first line\n"
      "and its second.\n"
      "## Open a file\n"
      "- one **bold** step\n"
      "  that goes on\n"
      "  - a step inside\n"
      "2. then `veldrun_batch`\n"
      "\n"
      "    ```\n"
      "    veldrun_batch -f totals.vds\n"
      "      indented\n"
      "    ```\n"
      "![The main window](guide/main.png)\n"
      "####### seven hashes is text\n"
      "#no blank is text\n";
  const std::vector<Block> expected = {
      heading(1, "Veldrun"),
      paragraph({{"A first line and its second.", Style::plain}}),
      heading(2, "Open a file"),
      item(0, "\u2022",
           {{"one ", Style::plain}, {"bold", Style::bold}, {" step that goes on", Style::plain}}),
      item(1, "\u2022", {{"a step inside", Style::plain}}),
      item(0, "2.", {{"then ", Style::plain}, {"veldrun_batch", Style::code}}),
      {BlockKind::code, 0, {}, {}, "veldrun_batch -f totals.vds\n  indented", {}},
      {BlockKind::picture, 0, {}, {}, "The main window", "guide/main.png"},
      paragraph({{"####### seven hashes is text #no blank is text", Style::plain}}),
  };
  const std::vector<Block> blocks = parseGuide(text);
  // A differing count must end the test here, as the loop would index past the end of the shorter
  // expected list, or pass over blocks that are absent.
  ASSERT_EQ(blocks.size(), expected.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) EXPECT_TRUE(blocks[i] == expected[i]) << i;
}

TEST(GuideText, SpansWithinAParagraph) {
  struct Case {
    const char* text;
    // A link leaves only its words, in the style around it, and plain neighbours join: "see ",
    // "the window" and " and " become one span.
    std::vector<Span> spans;
  } cases[] = {
      {"see [the window](#window) and **[bold link](x)**",
       {{"see the window and ", Style::plain}, {"bold link", Style::bold}}},
      {"a `x * 2` b", {{"a ", Style::plain}, {"x * 2", Style::code}, {" b", Style::plain}}},
      {"an `open code", {{"an `open code", Style::plain}}},  // unclosed marks stay text
      {"[not a link", {{"[not a link", Style::plain}}},
      {"escaped \\*\\* and \\`", {{"escaped ** and `", Style::plain}}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseSpans(c.text), c.spans) << c.text;
  // A fence that is never closed takes the rest of the guide as code.
  const std::vector<Block> open = parseGuide("```\nline\n");
  ASSERT_EQ(open.size(), 1u);
  // The last line feed stays, whereas the closed fence in the test of blocks gives text without
  // one.
  EXPECT_EQ(open[0].text, "line\n");
}

}  // namespace
