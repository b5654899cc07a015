// Reading the text form of a stored classifier. Every count is checked against what the text
// can still hold before anything is sized by it, and every index against what it indexes.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "companions/delvix/Classifier.h"

namespace delvix {
namespace {

// A forward-only cursor over the text. The tokens are views into that text and are replaced by
// each successful next(), so whatever must last has to be copied out before the next line is read.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}

  /// The tokens of the next line; false at the end of the text.
  bool next() {
    if (pos_ >= text_.size()) return false;
    auto end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    std::string_view line = text_.substr(pos_, end - pos_);
    // This steps over the newline, so after a last line without one pos_ is one past the size.
    // remaining() clamps it for that reason.
    pos_ = end + 1;
    ++number_;
    tokens_.clear();
    std::size_t at = 0;
    while (at < line.size()) {
      auto space = line.find(' ', at);
      if (space == std::string_view::npos) space = line.size();
      // Runs of blanks yield no empty tokens. A blank line still counts and returns true with no
      // tokens, so callers must check the token count before indexing.
      if (space > at) tokens_.push_back(line.substr(at, space - at));
      at = space + 1;
    }
    return true;
  }
  [[nodiscard]] std::size_t remaining() const {
    return text_.size() - std::min(pos_, text_.size());
  }
  [[nodiscard]] int number() const { return number_; }
  std::vector<std::string_view> tokens_;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

bool unescape(std::string_view token, std::string& out) {
  out.clear();
  // The mark for an empty text counts only as the whole token; inside a longer one it falls to the
  // default case and fails.
  if (token == "\\e") return true;
  for (std::size_t i = 0; i < token.size(); ++i) {
    if (token[i] != '\\') {
      out += token[i];
      continue;
    }
    // A backslash with nothing after it is an error.
    if (++i == token.size()) return false;
    switch (token[i]) {
      case 's':
        out += ' ';
        break;
      case 't':
        out += '\t';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        return false;
    }
  }
  return true;
}

bool toSize(std::string_view t, std::size_t& out) {
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // The whole token must be used up: "12x" fails, as do an empty token and a number too large for
  // the type.
  return ec == std::errc() && p == t.data() + t.size();
}

bool toDouble(std::string_view t, double& out) {
  if (t == "nan") {
    out = kMissing;
    return true;
  }
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
  // from_chars also accepts spellings of infinity, which isfinite turns down here.
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(out);
}

// Parsing state shared by the steps: the cursor and the classifier being filled. A step that
// returns false leaves the cursor on the line where it stopped, and bad() reports that line's
// number.
struct Reader {
  Lines lines;
  Classifier c;

  base::Error bad(std::string_view what) const {
    return base::fail(fmt::format("Corrupt classifier, line {}: {}", lines.number(), what));
  }
  // The line is consumed even when it does not match, so there is no second try with another
  // keyword. minTokens must be at least 1, since the first token is read.
  bool line(std::string_view keyword, std::size_t minTokens) {
    return lines.next() && lines.tokens_.size() >= minTokens && lines.tokens_[0] == keyword;
  }
  bool numbers(std::size_t from, std::size_t count, std::vector<double>& out) {
    // The exact count is required before the resize, so the vector never outgrows the line and no
    // extra token goes unnoticed.
    if (lines.tokens_.size() != from + count) return false;
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i)
      if (!toDouble(lines.tokens_[from + i], out[i]) || std::isnan(out[i])) return false;
    return true;
  }
  // A count read from the text, bounded by the bytes left (each entry needs at least two).
  bool count(std::string_view token, std::size_t& out) {
    return toSize(token, out) && out <= lines.remaining() / 2 + 1;
  }

  base::Result<Classifier> run();
  bool tree();
  bool evidence();
};

bool Reader::tree() {
  std::size_t n = 0;
  if (!line("nodes", 2) || !count(lines.tokens_[1], n) || n == 0) return false;
  c.nodes.resize(n);
  // Node 0 is the root, so the first child is node 1. If the root is a numeric split it takes 1
  // and 2, and if node 1 is one as well it takes 3 and 4.
  std::size_t nextChild = 1;  // children are numbered in the order their parents come
  const std::size_t k = c.classes.size();
  for (std::size_t i = 0; i < n; ++i) {
    TreeNode& node = c.nodes[i];
    if (!lines.next() || lines.tokens_.empty()) return false;
    const auto& t = lines.tokens_;
    std::size_t from = 1;
    std::size_t children = 0;
    if (t[0] == "split") {
      std::size_t a = 0;
      if (t.size() < 2 || !toSize(t[1], a) || a >= c.attributes.size()) return false;
      node.attribute = static_cast<int>(a);
      // A numeric split has its threshold as third token and two children. A nominal one has no
      // threshold and takes its child count from the attribute's value list, one per code.
      if (c.attributes[a].numeric) {
        if (t.size() < 3 || !toDouble(t[2], node.threshold)) return false;
        from = 3;
        children = 2;
      } else {
        from = 2;
        children = c.attributes[a].values.size();
      }
      // nextChild starts at 1 and never passes n, so the subtraction cannot wrap.
      if (children == 0 || children > n - nextChild) return false;
      for (std::size_t j = 0; j < children; ++j)
        node.children.push_back(static_cast<int>(nextChild++));
    } else if (t[0] == "option") {
      if (t.size() < 2 || !toSize(t[1], children) || children < 2 || children > n - nextChild)
        return false;
      node.attribute = TreeNode::kOption;
      from = 2;
      for (std::size_t j = 0; j < children; ++j)
        node.children.push_back(static_cast<int>(nextChild++));
    } else if (t[0] != "leaf") {
      return false;
    }
    // A leaf arrives here with the defaults: attribute kLeaf, no children, weights from token 1.
    if (!numbers(from, k, node.weights)) return false;
  }
  // All node numbers must have been dealt out; a lower counter means nodes that no parent claimed.
  return nextChild == n;
}

bool Reader::evidence() {
  const std::size_t k = c.classes.size();
  if (!line("prior", 1) || !numbers(1, k, c.logPrior)) return false;
  // Sized for all attributes at once, so one without a block keeps the empty entry that scores()
  // skips.
  c.logEvidence.assign(c.attributes.size(), {});
  while (lines.next()) {
    if (lines.tokens_.size() == 2 && lines.tokens_[0] == "evidence") {
      std::size_t a = 0;
      // The last test refuses a second block for an attribute that already has its bins.
      if (!toSize(lines.tokens_[1], a) || a >= c.attributes.size() || !c.logEvidence[a].empty())
        return false;
      auto& bins = c.logEvidence[a];
      // The text holds no bin count; it follows from the attribute. Three cuts call for four bin
      // lines.
      bins.resize(c.attributes[a].binCount());
      for (auto& bin : bins)
        if (!line("bin", 1) || !numbers(1, k, bin)) return false;
      continue;
    }
    return true;  // the caller reads the tokens of this line
  }
  return false;
}

// The records come in a fixed order. Classes and attributes precede the model because its line
// lengths and indices are checked against them.
base::Result<Classifier> Reader::run() {
  if (!lines.next() || lines.tokens_.size() != 3 || lines.tokens_[0] != "delvix" ||
      lines.tokens_[1] != "classifier")
    return base::fail("Not a delvix classifier (no version line)");
  if (lines.tokens_[2] != "1")
    return base::fail("The classifier was written by a newer delvix (version ",
                      std::string(lines.tokens_[2]), ")");
  if (!line("kind", 2)) return bad("no kind");
  if (lines.tokens_[1] == "tree")
    c.kind = Kind::Tree;
  else if (lines.tokens_[1] == "evidence")
    c.kind = Kind::Evidence;
  else
    return bad("unknown kind");
  if (!line("label", 2) || lines.tokens_.size() != 2 || !unescape(lines.tokens_[1], c.label))
    return bad("no label");
  std::size_t n = 0;
  if (!line("classes", 2) || !count(lines.tokens_[1], n) || n == 0 || lines.tokens_.size() != n + 2)
    return bad("bad class list");
  c.classes.resize(n);
  for (std::size_t i = 0; i < n; ++i)
    if (!unescape(lines.tokens_[i + 2], c.classes[i])) return bad("bad class name");
  if (!line("attributes", 2) || !count(lines.tokens_[1], n)) return bad("bad attribute count");
  c.attributes.resize(n);
  for (Attribute& a : c.attributes) {
    std::size_t m = 0;
    // m needs no count() check, as it must match the tokens already split. Should m + 3 wrap
    // round, it gives 0 to 2, which the minimum of three tokens rules out.
    if (!lines.next() || lines.tokens_.size() < 3 || !unescape(lines.tokens_[1], a.name) ||
        !toSize(lines.tokens_[2], m) || lines.tokens_.size() != m + 3)
      return bad("bad attribute");
    a.numeric = lines.tokens_[0] == "numeric";
    if (!a.numeric && lines.tokens_[0] != "nominal") return bad("bad attribute kind");
    if (a.numeric) {
      // Attribute::bin searches the cuts by bisection, so they must be in order.
      if (!numbers(3, m, a.cuts) || !std::is_sorted(a.cuts.begin(), a.cuts.end()))
        return bad("bad bin bounds");
    } else {
      a.values.resize(m);
      for (std::size_t i = 0; i < m; ++i)
        if (!unescape(lines.tokens_[i + 3], a.values[i])) return bad("bad value name");
    }
  }
  if (c.kind == Kind::Tree ? !tree() : !evidence()) return bad("bad model");
  // evidence() has already read the line after the model, having needed it to see that the blocks
  // were over. tree() stops at its last node, so that line is fetched here.
  if (c.kind == Kind::Tree && !lines.next()) return bad("truncated");
  if (lines.tokens_.size() == 1 && lines.tokens_[0] == "loss") {
    c.loss.resize(c.classes.size());
    for (auto& row : c.loss)
      if (!line("row", 1) || !numbers(1, c.classes.size() + 1, row)) return bad("bad loss row");
    if (!lines.next()) return bad("truncated");
  }
  if (lines.tokens_.size() != 1 || lines.tokens_[0] != "end") return bad("no end line");
  // c is a member, so without the move it would be copied. The reader is of no use afterwards.
  return std::move(c);
}

}  // namespace

base::Result<Classifier> readClassifier(std::string_view text) {
  Reader reader{Lines(text), {}};
  return reader.run();
}

}  // namespace delvix
