/*
 * Turns guide text with light markup into a flat list of blocks, and the words inside them into
 * styled spans. parseGuide() cuts the text into lines and tests each one in turn as a blank, code
 * fence, heading, picture or list item; what is left is running text. The lines of a paragraph or
 * item are gathered first and go through parseSpans() only when the block ends, so markup may run
 * across a line break. Nothing is rejected: markup that is not complete stays in the text as
 * written or runs to its end.
 */
#include "companions/guide/GuideText.h"

#include <cctype>

namespace guide {

namespace {

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A tab adds a flat 4 wherever it stands, not up to the next tab stop, so a blank and a tab make
// 5.
int indentOf(std::string_view line) {
  int n = 0;
  for (char c : line) {
    if (c == ' ')
      ++n;
    else if (c == '\t')
      n += 4;
    else
      break;
  }
  return n;
}

/// "# Title" gives level 1 and "Title"; anything else level 0.
int headingLevel(std::string_view line, std::string_view& title) {
  int level = 0;
  while (level < static_cast<int>(line.size()) && line[static_cast<std::size_t>(level)] == '#')
    ++level;
  // Seven hashes or more are ordinary text, and so is "#word" by the test below. A lone "#" is a
  // heading with an empty title. The title is set only when the level returned is not 0.
  if (level == 0 || level > 6) return 0;
  std::string_view rest = line.substr(static_cast<std::size_t>(level));
  if (!rest.empty() && rest.front() != ' ') return 0;
  rest = trimRight(trimLeft(rest));
  while (!rest.empty() && rest.back() == '#') rest.remove_suffix(1);  // closing hashes
  title = trimRight(rest);
  return level;
}

/// "- text", "* text", "+ text" or "12. text": the marker and the text.
bool listItem(std::string_view line, std::string& marker, std::string_view& text) {
  // The blank after the marker is required, which keeps a line that opens with "**bold**" or "-5"
  // from becoming an item.
  if (line.size() >= 2 && (line[0] == '-' || line[0] == '*' || line[0] == '+') && line[1] == ' ') {
    marker = "\u2022";
    text = trimLeft(line.substr(2));
    return true;
  }
  std::size_t digits = 0;
  while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
  // At most three digits count as a marker, so a line that begins "2024. " stays text. The length
  // test comes before the two look-ups and keeps them inside the line.
  if (digits == 0 || digits > 3 || digits + 1 >= line.size() || line[digits] != '.' ||
      line[digits + 1] != ' ')
    return false;
  marker = std::string(line.substr(0, digits + 1));
  text = trimLeft(line.substr(digits + 2));
  return true;
}

/// "![words](file)" standing alone.
bool picture(std::string_view line, std::string& words, std::string& file) {
  if (!line.starts_with("![")) return false;
  const std::size_t close = line.find("](");
  if (close == std::string_view::npos || line.back() != ')') return false;
  words = std::string(line.substr(2, close - 2));
  // The 3 stands for "](" and the final ")". In "![Map](m.png)", 13 characters long, close is 5,
  // so the words are the 3 characters from 2 and the target the 5 from 7.
  std::string_view target = line.substr(close + 2, line.size() - close - 3);
  // A title after the file ("file.png "Title"") is dropped.
  if (const std::size_t blank = target.find(' '); blank != std::string_view::npos)
    target = target.substr(0, blank);
  file = std::string(target);
  return !file.empty();
}

// Dropping empty texts and merging equal neighbours means that "****" leaves no span and that two
// adjacent spans in the list differ in style.
void append(std::vector<Span>& spans, std::string text, Style style) {
  if (text.empty()) return;
  if (!spans.empty() && spans.back().style == style) {
    spans.back().text += text;
    return;
  }
  spans.push_back({std::move(text), style});
}

}  // namespace

std::vector<Span> parseSpans(std::string_view s) {
  std::vector<Span> spans;
  std::string plain;
  bool bold = false;
  // Uses the value of bold at the time of the call, so it has to run before bold is toggled and
  // before a span of another style is added.
  auto flush = [&] {
    append(spans, std::move(plain), bold ? Style::bold : Style::plain);
    plain.clear();
  };
  for (std::size_t i = 0; i < s.size();) {
    // Tested before the other marks, so that an escaped "*", "[" or backquote is taken literally.
    // A backslash before a letter, a blank or the end of the text is kept.
    if (s[i] == '\\' && i + 1 < s.size() && std::ispunct(static_cast<unsigned char>(s[i + 1]))) {
      plain += s[i + 1];
      i += 2;
    } else if (s[i] == '`') {
      // The text between backquotes is copied as it stands, with no escapes or bold inside.
      // Without a closing backquote the rest of the text, the mark included, is plain words.
      const std::size_t close = s.find('`', i + 1);
      if (close == std::string_view::npos) {
        plain += s.substr(i);
        break;
      }
      flush();
      append(spans, std::string(s.substr(i + 1, close - i - 1)), Style::code);
      i = close + 1;
    } else if (s.substr(i).starts_with("**")) {
      flush();
      bold = !bold;
      i += 2;
    } else if (s[i] == '[') {
      const std::size_t mid = s.find("](", i);
      const std::size_t close = mid == std::string_view::npos ? mid : s.find(')', mid);
      if (close == std::string_view::npos) {
        plain += s[i++];
        continue;
      }
      // The link's words, marked up as any other text; the target is not shown.
      flush();
      // The recursion ends because the words are shorter than the text around them. Inside bold
      // text only the plain parts of a link turn bold; its code keeps its own style.
      for (Span& part : parseSpans(s.substr(i + 1, mid - i - 1)))
        append(spans, std::move(part.text),
               bold && part.style == Style::plain ? Style::bold : part.style);
      i = close + 1;
    } else {
      plain += s[i++];
    }
  }
  flush();
  return spans;
}

std::string plainText(const std::vector<Span>& spans) {
  std::string out;
  for (const Span& s : spans) out += s.text;
  return out;
}

std::vector<Block> parseGuide(std::string_view text) {
  std::vector<std::string_view> lines;
  // The test is <= so that empty text still gives one line; a final line feed likewise gives an
  // empty last line, which only closes the open block.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(trimRight(text.substr(start, end - start)));
    start = end + 1;
  }

  std::vector<Block> blocks;
  std::string pending;  // the lines of the paragraph or item being read
  bool inItem = false;
  auto finish = [&] {
    if (!pending.empty()) {
      if (inItem) {
        // The item's block was added when its marker was read and gets its spans now. It is still
        // the last block, because each branch that adds one calls finish() first.
        blocks.back().spans = parseSpans(pending);
      } else {
        blocks.push_back({BlockKind::paragraph, 0, {}, parseSpans(pending), {}, {}});
      }
    }
    pending.clear();
    inItem = false;
  };
  auto join = [&](std::string_view words) {
    if (!pending.empty()) pending += ' ';
    pending += words;
  };

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view raw = lines[i];
    const std::string_view line = trimLeft(raw);
    if (line.empty()) {
      finish();
      continue;
    }
    if (line.starts_with("```")) {
      finish();
      Block code{BlockKind::code, 0, {}, {}, {}, {}};
      const int fenceIndent = indentOf(raw);
      // The inner loop moves i on to the closing fence, which the outer loop then steps over, so
      // code lines are never tested for markup. Without a closing fence the block runs to the end
      // of the text.
      for (++i; i < lines.size() && !trimLeft(lines[i]).starts_with("```"); ++i) {
        std::string_view body = lines[i];
        // Takes off no more blanks than the fence itself is indented by: under a fence at 2, a
        // line indented by 6 keeps 4.
        for (int n = 0; n < fenceIndent && !body.empty() && body.front() == ' '; ++n)
          body.remove_prefix(1);
        code.text += std::string(body) + "\n";
      }
      if (!code.text.empty()) code.text.pop_back();
      blocks.push_back(std::move(code));
      continue;
    }
    std::string_view title;
    if (const int level = headingLevel(line, title)) {
      finish();
      blocks.push_back({BlockKind::heading, level, {}, parseSpans(title), {}, {}});
      continue;
    }
    std::string words, file;
    if (picture(line, words, file)) {
      finish();
      blocks.push_back({BlockKind::picture, 0, {}, {}, std::move(words), std::move(file)});
      continue;
    }
    std::string marker;
    std::string_view itemText;
    if (listItem(line, marker, itemText)) {
      finish();
      // Two columns of indent make one level, rounded down: 3 gives level 1, and a tab, counted as
      // 4, gives level 2.
      blocks.push_back({BlockKind::item, indentOf(raw) / 2, std::move(marker), {}, {}, {}});
      inItem = true;
      join(itemText);
      continue;
    }
    // A line that starts no block continues the open paragraph or item whatever its indent, so an
    // item runs on until a blank line or the next block.
    join(line);
  }
  finish();
  return blocks;
}

}  // namespace guide
