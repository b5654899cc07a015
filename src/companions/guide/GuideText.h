#pragma once
// The user guide as the reader shows it: a Markdown text cut into blocks (headings, paragraphs,
// list items, code and pictures), each paragraph a run of plain, bold and code spans. The part
// of Markdown that the guide uses is read; anything else shows as the text it is. No X here.
//
//   # Heading ... ######      a heading of level 1 to 6
//   text lines                one paragraph until a blank line or another block
//   - item, * item, 1. item   a list item (continued by indented lines)
//   ```                        code between two fences, shown as it stands
//   ![words](file.png)        a picture on a line of its own; the file is relative to the guide
//   **bold**, `code`, [text](link)   within a paragraph; a link shows its text

#include <string>
#include <string_view>
#include <vector>

namespace guide {

enum class Style { plain, bold, code };

struct Span {
  std::string text;
  Style style = Style::plain;
  bool operator==(const Span&) const = default;
};

enum class BlockKind { heading, paragraph, item, code, picture };

struct Block {
  BlockKind kind = BlockKind::paragraph;
  int level = 0;            // a heading's level; a list item's depth (0 for the outermost)
  std::string marker;       // a list item's bullet or number ("1.")
  std::vector<Span> spans;  // heading, paragraph and item
  std::string text;         // code: its lines; picture: its words
  std::string file;         // picture: the file as written
  bool operator==(const Block&) const = default;
};

[[nodiscard]] std::vector<Block> parseGuide(std::string_view markdown);

/// The text of a heading's spans, as the contents list shows it.
[[nodiscard]] std::string plainText(const std::vector<Span>& spans);

/// Cuts `text` into the plain, bold and code spans it marks.
[[nodiscard]] std::vector<Span> parseSpans(std::string_view text);

}  // namespace guide
