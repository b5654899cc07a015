// The job grammar: input, processing and output sections over the configuration lexer.
//
// Keywords come back from the lexer as their own tokens; the grammar turns each into a word with
// its text and tells keywords by position, so a keyword is as good a column name as a
// back-quoted word wherever a name stands.

#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "companions/ferrant/Job.h"
#include "config/BinListParse.h"
#include "config/CfParser.h"
#include "datalib/types/DvDateTimeType.h"
#include "fmt/format.h"

namespace ferrant {

namespace {

// Punctuation arrives as its own character code, as in expect('{'), so the named tokens start
// above the range of a char, and the keywords at 300 start above all of these.
enum : int { kWord = 257, kQuoted = 258, kInt = 259, kReal = 260, kChar = 261 };
constexpr config::LexStdTokens kTokens{kWord, kQuoted, kChar, kInt, kReal, 262,
                                       263,   264,     265,   266,  267};

// A keyword's place here decides its token: "input" is 300, "query" 301. advance() turns the token
// back into the text by the same index, so entries may be added or moved without touching the
// grammar. Words the grammar tests for that are absent here, such as "bin" or "distribute", are
// matched by their text just the same.
constexpr std::string_view kKeywordTexts[] = {"input",       "query",    "Veldrun_schema_file",
                                              "processing",  "output",   "date",
                                              "format",      "drop",     "column",
                                              "rename",      "to",       "be",
                                              "cast",        "random",   "select",
                                              "percent",     "seed",     "ascii",
                                              "binary",      "file",     "keep_no_return",
                                              "include",     "sinclude", "eval",
                                              "key",         "run_flat", "run_assoc",
                                              "run_inducer", "Summary",  "execute",
                                              "if",          "classify", "score"};
constexpr int kFirstKeyword = 300;
constexpr auto kKeywords = [] {
  std::array<config::LexKeyword, std::size(kKeywordTexts)> table{};
  for (std::size_t i = 0; i < table.size(); ++i)
    table[i] = {kKeywordTexts[i], kFirstKeyword + static_cast<int>(i)};
  return table;
}();

// A recursive descent parser with one token of look-ahead, held in token_ and text_. A rule is
// entered with its first token current and, on success, leaves the first token after it current;
// on failure it reports and returns false, and the callers pass the false up to yyparse. What is
// read gathers in job_, which run() moves out, so one object serves one job.
class JobParser : public config::CfParser {
 public:
  JobParser() { Init(); }
  base::Result<Job> run(std::string_view text) {
    if (!parseString(text)) return base::fail(error_.empty() ? "syntax error in job" : error_);
    return std::move(job_);
  }

 protected:
  const config::LexStdTokens* getStandardTokens() const override { return &kTokens; }
  std::span<const config::LexKeyword> getBaseKeywords() const override { return kKeywords; }
  // The first message is kept, since it stands nearest the cause; later ones do not replace it.
  void reportParserError(std::string_view message) override {
    if (error_.empty()) error_ = lexer()->expandError(message);
  }
  int yyparse() override { return parseJob() ? 0 : 1; }

 private:
  // Moves to the next token. A keyword becomes a kWord with its text, while quoted text stays
  // kQuoted and so never matches isWord. For other tokens text_ is emptied, so no earlier word
  // lingers. The value of a number stays in the lexer and must be read before the next call.
  void advance() {
    token_ = lexer()->_yylex();
    if (token_ >= kFirstKeyword && token_ < kFirstKeyword + static_cast<int>(kKeywords.size())) {
      text_ = kKeywordTexts[static_cast<std::size_t>(token_ - kFirstKeyword)];
      token_ = kWord;
    } else {
      text_ = (token_ == kWord || token_ == kQuoted) ? lexer()->value().text : std::string();
    }
  }
  // Returns false in every case, so that a rule can report and leave in one statement.
  bool fail(std::string_view message) {
    lexer()->_yyerror(message);
    return false;
  }
  bool isWord(std::string_view word) const { return token_ == kWord && text_ == word; }
  bool expectWord(std::string_view word) {
    if (!isWord(word)) return fail(fmt::format("\"{}\" expected", word));
    advance();
    return true;
  }
  // Steps on only when the token matches; after a failure the offending token is still the current
  // one.
  bool expect(int token, std::string_view what) {
    if (token_ != token) return fail(fmt::format("{} expected", what));
    advance();
    return true;
  }
  // Takes any word, keywords included, so a column may be called "date" or "key".
  bool name(std::string& out) {
    if (token_ != kWord) return fail("column name expected");
    out = text_;
    advance();
    return true;
  }
  bool quoted(std::string& out) {
    if (token_ != kQuoted) return fail("quoted text expected");
    out = text_;
    advance();
    return true;
  }
  // The ";" after a section's "}" may be left out.
  bool endSection() {
    if (!expect('}', "\"}\"")) return false;
    if (token_ == ';') advance();
    return true;
  }

  // Reads the first token, then sections in any order until the end of the text. Statements of a
  // second processing section are appended to those of the first, and a second output section
  // overwrites the file and kind of the first. An empty text gives a Job with nothing set.
  bool parseJob() {
    advance();
    for (;;) {
      if (token_ == 0) return true;
      if (isWord("include") || isWord("sinclude"))
        return fail(fmt::format("\"{}\" is not allowed in a job", text_));
      if (isWord("input")) {
        if (!input()) return false;
      } else if (isWord("processing")) {
        if (!processing()) return false;
      } else if (isWord("output")) {
        if (!output()) return false;
      } else if (isWord("run_flat")) {
        if (!runFlat()) return false;
      } else if (isWord("run_assoc")) {
        if (!runAssoc()) return false;
      } else if (isWord("run_inducer")) {
        if (!runInducer()) return false;
      } else {
        return notRun();
      }
    }
  }
  bool notRun() { return fail("syntax error"); }

  // Entered on the word "input", which the first advance() steps over; the other section rules
  // start the same way. Exactly one source is read per section.
  bool input() {
    advance();
    if (!expect('{', "\"{\"")) return false;
    if (isWord("Veldrun_schema_file")) {
      advance();
      job_.schemaFile.emplace();
      if (!quoted(*job_.schemaFile)) return false;
    } else if (isWord("query")) {
      advance();
      job_.query.emplace();
      if (!quoted(*job_.query)) return false;
    } else {
      return fail("the input section names no schema file and no query");
    }
    if (!expect(';', "\";\"")) return false;
    return endSection();
  }

  // The loop also stops at the end of the text, where endSection() then reports the missing "}".
  bool processing() {
    advance();
    if (!expect('{', "\"{\"")) return false;
    while (token_ != '}' && token_ != 0)
      if (!statement()) return false;
    return endSection();
  }

  // Chooses the rule by the first token. Every branch that succeeds leaves the closing ";"
  // current, and the one check at the end takes it. The order of the tests matters: the last word
  // branch takes whatever word is left as the result column of a classifier, so it must come after
  // all the statement words.
  bool statement() {
    if (isWord("date")) {
      advance();
      std::string format;
      if (!expectWord("format") || !expect('=', "\"=\"") || !quoted(format)) return false;
      // The statement stores nothing: it only confirms the one format that the date bins below are
      // read with.
      if (format != "%V1") return fail("only the date format \"%V1\" is known");
    } else if (isWord("drop")) {
      advance();
      DropColumns drop;
      if (!expectWord("column")) return false;
      // The comma that keeps the loop going is skipped at the start of the next turn, and each
      // name is read straight into its new place in the list.
      do {
        if (token_ == ',') advance();
        if (!name(drop.names.emplace_back())) return false;
      } while (token_ == ',');
      job_.statements.emplace_back(std::move(drop));
    } else if (isWord("rename")) {
      advance();
      RenameColumn rename;
      if (!expectWord("column") || !name(rename.from) || !expectWord("to") || !expectWord("be") ||
          !name(rename.to))
        return false;
      job_.statements.emplace_back(std::move(rename));
    } else if (isWord("cast")) {
      advance();
      CastColumn cast;
      if (!name(cast.name) || !expectWord("to")) return false;
      if (!name(cast.typeWord)) return false;
      // A fixed string takes the width of the schema grammar: "fixedString(N)", or none.
      if (cast.typeWord == "fixedString" && token_ == '(') {
        advance();
        // Without a parenthesis the width stays 0, the mark for a fixedString with no width given.
        if (token_ != kInt || lexer()->value().integer < 0)
          return fail("a width of no less than 0 expected");
        cast.width = static_cast<unsigned>(lexer()->value().integer);
        advance();
        if (!expect(')', "\")\"")) return false;
      }
      job_.statements.emplace_back(std::move(cast));
    } else if (isWord("select")) {
      advance();
      // Tested but not stepped over: expressionText() starts its copy after the current token, so
      // "if" must still be current. With expectWord the first token of the expression would
      // already be read and lost from the copy. The "=" of eval is handled alike.
      if (!isWord("if")) return fail("\"if\" expected");
      SelectIf select;
      if (!expressionText(select.expression)) return false;
      job_.statements.emplace_back(std::move(select));
    } else if (isWord("eval")) {
      advance();
      EvalColumn eval;
      if (!name(eval.typeWord) || !name(eval.name)) return false;
      if (token_ != '=') return fail("\"=\" expected");
      if (!expressionText(eval.expression)) return false;
      job_.statements.emplace_back(std::move(eval));
    } else if (isWord("random")) {
      advance();
      if (!expectWord("select")) return false;
      RandomSelect sample;
      if (isWord("percent")) {
        sample.percent = true;
        advance();
      }
      // A number of rows must be whole, a percentage need not be: "random select percent 2.5" is
      // taken, "random select 2.5" is refused.
      if (token_ == kInt)
        sample.amount = lexer()->value().integer;
      else if (token_ == kReal && sample.percent)
        sample.amount = lexer()->value().real;
      else
        return fail("the number of rows expected");
      advance();
      // A row count is bounded only from below; a percentage must lie from 0 to 100, both ends
      // included.
      if (sample.amount < 0 || (sample.percent && sample.amount > 100))
        return fail("the sample size lies outside its range");
      if (isWord("seed")) {
        advance();
        // The client writes any 32-bit seed, a negative one with its sign.
        bool negative = token_ == '-';
        if (negative) advance();
        if (token_ != kInt) return fail("an integer seed expected");
        // Read from the wide value because the sign is a token of its own: for -2147483648 the
        // lexer sees 2147483648, one more than a 32-bit integer holds. The range is therefore
        // tested after the sign is applied.
        std::int64_t seed = lexer()->value().wide;
        sample.seed = negative ? -seed : seed;
        if (*sample.seed < INT32_MIN || *sample.seed > INT32_MAX)
          return fail("the seed lies outside 32 bits");
        advance();
      }
      job_.statements.emplace_back(sample);
    } else if (isWord("key")) {
      if (!keyStatement()) return false;
    } else if (token_ == '{') {
      if (!aggregate()) return false;
    } else if (token_ == kWord) {
      if (!applyClassifier()) return false;
    } else {
      return notRun();
    }
    return expect(';', "\";\"");
  }

  // Reads both classifier forms. Only score fills labelValue, so its presence is what tells the
  // two apart later in the job.
  bool applyClassifier() {
    ApplyClassifier apply;
    if (!name(apply.name)) return false;
    if (token_ != '=') return fail("syntax error");
    advance();
    bool score = isWord("score");
    if (!score && !isWord("classify")) return fail("syntax error");
    advance();
    if (!expect('(', "\"(\"") || !quoted(apply.file) || !expect(')', "\")\"")) return false;
    if (score) {
      if (!expectWord("label_val") || !quoted(apply.labelValue.emplace())) return false;
    }
    job_.statements.emplace_back(std::move(apply));
    return true;
  }

  // Reads a number with at most one minus sign, which the lexer gives as a separate token. `out`
  // is left alone when no number follows.
  bool number(double& out) {
    double sign = 1;
    if (token_ == '-') {
      sign = -1;
      advance();
    }
    if (token_ == kInt)
      out = sign * lexer()->value().integer;
    else if (token_ == kReal)
      out = sign * lexer()->value().real;
    else
      return fail("a number expected");
    advance();
    return true;
  }

  // Labels are quoted, with the commas between them optional; "{}" gives an empty list. At the end
  // of the text quoted() fails, which ends the loop.
  bool labelList(std::vector<std::string>& out) {
    if (!expect('{', "\"{\"")) return false;
    while (token_ != '}') {
      if (!quoted(out.emplace_back())) return false;
      if (token_ == ',') advance();
    }
    advance();
    return true;
  }

  /// A key declaration, or a bin statement that fills a key.
  bool keyStatement() {
    advance();
    // The form "key string K {...}" only records labels in keys_ and adds no statement. A later
    // "key K c = bin a thresholds (...)" copies them from there, so the declaration must come
    // first. The start/end form carries its labels itself.
    if (isWord("string")) {
      advance();
      std::string key;
      if (!name(key) || !labelList(keys_[key])) return false;
      return true;
    }
    BinColumn bin;
    std::string first;
    if (!name(first)) return false;
    std::string key;
    // A second word before the "=" means that the first one was the key: "key K c = ..." against
    // "key c = ...". In the short form `key` stays empty.
    if (token_ == kWord) {
      key = first;
      if (!name(bin.name)) return false;
    } else {
      bin.name = first;
    }
    if (!expect('=', "\"=\"") || !expectWord("bin") || !name(bin.source)) return false;
    if (isWord("thresholds")) {
      auto found = keys_.find(key);
      if (found == keys_.end()) return fail(fmt::format("no key \"{}\" declared", key));
      bin.labels = found->second;
      // Read directly from the lexer rather than through advance(), since only the "(" is of
      // interest and the copy has to begin while it is the latest token.
      if (token_ = lexer()->_yylex(); token_ != '(') return fail("\"(\" expected");
      lexer()->startCopy();
      // The tokens are read only to find the closing ")"; their text goes to BinListParse
      // afterwards. Going by tokens means that a ")" inside a quoted date does not end the list.
      do {
        advance();
        if (token_ == 0) {
          lexer()->cancelCopy();
          return fail("unterminated threshold list");
        }
      } while (token_ != ')');
      std::string list = lexer()->endCopy();
      // The copy runs from the "(" to the ")"; the list is what lies between.
      list.erase(0, list.find_first_not_of(" \t\n("));
      // Together with the erase above, this turns "( 1, 2 )" into "1, 2" and "()" into an empty
      // text.
      while (!list.empty() && (list.back() == ')' || list.back() == ' ' || list.back() == '\n' ||
                               list.back() == '\t'))
        list.pop_back();
      config::BinListParse thresholds;
      // An empty list is valid: it makes no thresholds and so a single bin, which needs one label.
      if (list.find_first_not_of(" \t\n") != std::string::npos) {
        if (!thresholds.parseString(list)) return fail("the thresholds are not valid");
        // Canonical date text is present when the list held dates; they are then read again as
        // date values, and the label count goes by those.
        if (!thresholds.dateText.empty()) {
          bin.dates = true;
          if (!dateList(thresholds.dateText, bin.dateThresholds))
            return fail("the date thresholds are not valid");
        }
        bin.thresholds = thresholds.numThresholds;
      }
      // Two thresholds make three bins: up to the first, between the two, and above the second.
      if (bin.labels.size() != (bin.dates ? bin.dateThresholds.size() : bin.thresholds.size()) + 1)
        return fail("a key needs one label more than its thresholds");
      advance();
    } else {
      if (!expectWord("start")) return false;
      // A quoted start means date bins. evenDates() then reads the rest from this token on and
      // adds the statement itself.
      if (token_ == kQuoted) return evenDates(bin);
      double start = 0, end = 0, size = 0;
      if (!number(start) || !expectWord("end") || !number(end) || !expectWord("binsize") ||
          !number(size))
        return false;
      if (!expectWord("labels") || !labelList(bin.labels)) return false;
      if (!evenThresholds(start, end, size, bin.thresholds)) return fail("too many bins");
      if (!labelsFit(bin, bin.thresholds.size())) return false;
    }
    job_.statements.emplace_back(std::move(bin));
    return true;
  }

  /// The bins of an even binning as the labels the client makes for it count them: the first
  /// holds what lies at or below the start, each next one `size` more, up to the first upper
  /// bound not below the end, and the last what lies above that. Whole numbers with a size from
  /// 1 to 10000000 step as integers, anything else as reals adding up the size; a real bound
  /// is the number its label shows (six digits), so a value lands in the bin whose label holds
  /// it even where the sum of the steps strays from the printed bound (0.1 ten times is below 1).
  static bool evenThresholds(double start, double end, double size, std::vector<double>& out) {
    constexpr std::size_t kMostBins = 100000;
    // The bound of 9e18 keeps the casts to long long below within range, and with steps of at most
    // 10000000 the sums as well.
    auto whole = [](double v) { return v == std::floor(v) && std::fabs(v) < 9e18; };
    out.assign(1, start);
    // The last threshold may pass the end: start 0, end 10 and size 4 give 0, 4, 8 and 12, hence
    // five bins. A start at or above the end leaves the start as the only threshold.
    if (size >= 1 && size <= 10000000 && whole(size) && whole(start) && whole(end)) {
      for (auto x = static_cast<long long>(start); x < static_cast<long long>(end);) {
        x += static_cast<long long>(size);
        if (out.size() > kMostBins) return false;
        out.push_back(static_cast<double>(x));
      }
      return true;
    }
    // Prints six significant digits and reads them back, so 1.23456789 becomes 1.23457.
    auto shown = [](double v) { return std::strtod(fmt::format("{:g}", v).c_str(), nullptr); };
    out.assign(1, shown(start));
    // The steps run on the unrounded sum and only the stored bound is rounded. From 0 to 1 by 0.1,
    // the tenth sum is 0.9999999999999999: it is stored as 1 but still lies below the end, so an
    // eleventh step stores 1.1. That makes 12 thresholds and 13 bins. A size of 0 or less leaves
    // the start alone.
    for (double x = start; size > 0 && x < end;) {
      double upper = x + size;
      // A size too small to change x, such as 0.5 at 1e17, would make no progress toward the end
      // and is refused at once.
      if (!(upper > x) || out.size() > kMostBins) return false;
      out.push_back(shown(upper));
      x = upper;
    }
    return true;
  }

  /// Whether the labels of `bin` name each of the bins that `thresholds` thresholds make.
  bool labelsFit(const BinColumn& bin, std::size_t thresholds) {
    // Used by both even forms, where the number of thresholds follows from the range and the size,
    // so the message gives both counts.
    if (bin.labels.size() == thresholds + 1) return true;
    return fail(fmt::format("the key of `{}` has {} labels for {} bins", bin.name,
                            bin.labels.size(), thresholds + 1));
  }

  /// The dates of a threshold list's canonical text ("\"d1\", \"d2\"").
  static bool dateList(const std::string& text, std::vector<std::int64_t>& out) {
    DvDateTimeType type("%V1");
    // Each turn takes the text between one pair of quotes and then looks for the next opening
    // quote after it.
    for (std::size_t at = text.find('"'); at != std::string::npos;) {
      std::size_t end = text.find('"', at + 1);
      if (end == std::string::npos) return false;
      std::int64_t value = 0;
      // Null dates are refused, and so is a date not later than the one before: bins need strictly
      // ascending thresholds, and two equal ones would enclose an empty bin.
      if (type.setFromString(&value, std::string_view(text).substr(at + 1, end - at - 1), false) !=
              0 ||
          type.isNull(&value) || (!out.empty() && value <= out.back()))
        return false;
      out.push_back(value);
      at = text.find('"', end + 1);
    }
    return true;
  }

  /// key c = bin a start "S" end "E" binsize B UNIT labels {...};  the bins as thresholds.
  bool evenDates(BinColumn& bin) {
    // Entered with the quoted start still current. On success the statement has been added and
    // `bin` moved from, so the caller must return without using it again.
    DvDateTimeType type("%V1");
    std::int64_t start = 0, end = 0;
    std::string startText, endText, unit;
    double size = 0;
    if (!quoted(startText) || !expectWord("end") || !quoted(endText) || !expectWord("binsize") ||
        !number(size) || !name(unit) || !expectWord("labels") || !labelList(bin.labels))
      return false;
    if (type.setFromString(&start, startText, false) != 0 || type.isNull(&start) ||
        type.setFromString(&end, endText, false) != 0 || type.isNull(&end))
      return fail("the start and end of date bins must be dates");
    // The sign tells two kinds of unit apart. A positive entry counts months, whose length varies,
    // so such steps are left to the calendar arithmetic of the date type. A negative entry is the
    // unit's fixed length in seconds: a day is 24 * 60 * 60 = 86400. That leaves 0 free to mean
    // that no unit matched.
    static constexpr std::pair<std::string_view, int> kUnits[] = {
        {"years", 12},    {"quarters", 3},  {"months", 1},  {"days", -86400},
        {"hours", -3600}, {"minutes", -60}, {"seconds", -1}};
    int step = 0;
    for (auto [word, months] : kUnits)
      if (unit == word) step = months;
    if (step == 0) return fail(fmt::format("\"{}\" is not a unit of date bins", unit));
    if (!(size > 0)) return fail("the date bins must have a size above 0");
    // A fraction of a month has no fixed length, whereas 1.5 days is simply 129600 seconds.
    if (step > 0 && size != std::floor(size))
      return fail("years, quarters and months come in whole numbers");
    bin.dates = true;
    // As the client labels them: the first bin holds what lies at or below the start, each next
    // one a step more, the step added to the bound before it (so a month from the 31st carries
    // into the next month and goes on from there), up to the first bound not before the end;
    // the last bin holds what lies after it. A range that ends at its start has the one label
    // of its start, and so one bin that holds every date.
    const std::string quantity = fmt::format("{} {}", static_cast<long long>(size), unit);
    // With no range to step through the list stays empty and the loop below does not run.
    // Otherwise 1 to 3 January by 1 day gives the 1st, 2nd and 3rd as thresholds, and so four
    // bins.
    bin.dateThresholds.assign(start < end ? 1 : 0, start);
    for (std::int64_t at = start; at < end;) {
      std::int64_t next = 0;
      if (step > 0 || size == std::floor(size)) {
        // Whole quantities of every unit go through the date type, added to the previous bound. A
        // result not later than that bound is refused, as the loop would otherwise never reach the
        // end.
        if (size > 1e9 || type.addQuantityToTime(&at, quantity, &next) != 0 || next <= at)
          return fail("the date bins run past the dates that can be held");
      } else {
        // Reached only by fixed units with a fractional size; -step makes the seconds positive
        // again.
        double seconds = static_cast<double>(at) + size * -step;
        // The bound is checked before the cast so that the value fits 64 bits. The cast drops
        // fractions: for a date value of 0 or more, a step of half a second falls back on the same
        // second and is refused.
        if (!(seconds < 9e18) || static_cast<std::int64_t>(seconds) <= at)
          return fail("the date bins run past the dates that can be held");
        next = static_cast<std::int64_t>(seconds);
      }
      if (bin.dateThresholds.size() > 100000) return fail("too many bins");
      bin.dateThresholds.push_back(next);
      at = next;
    }
    if (!labelsFit(bin, bin.dateThresholds.size())) return false;
    job_.statements.emplace_back(std::move(bin));
    return true;
  }

  // The settings stand before the "{" and the items inside the braces. The end of the text fits
  // neither loop's rules and so ends in an error, not in endless reading.
  bool runFlat() {
    advance();
    RunFlat flat;
    while (token_ != '{') {
      std::string key;
      if (!name(key) || !expect('=', "\"=\"")) return false;
      // These two settings accept only the word "tmpfile", and nothing of them is kept.
      if (key == "ifile" || key == "fmtfile") {
        if (!expectWord("tmpfile")) return false;
      } else if (key == "ofile" || key == "namesfile") {
        if (!quoted(key == "ofile" ? flat.binFile : flat.namesFile)) return false;
      } else if (key == "isize") {
        // Left out, the size stays at the 4 that RunFlat starts with.
        if (token_ != kInt || (lexer()->value().integer != 2 && lexer()->value().integer != 4))
          return fail("isize is 2 or 4");
        flat.idSize = lexer()->value().integer;
        advance();
      } else {
        return fail(fmt::format("run_flat has no setting \"{}\"", key));
      }
      if (token_ == ',') advance();
    }
    advance();
    // An item reads "item NAME (bins=0) = a, b;" and gathers one or more columns under its name.
    while (isWord("item")) {
      advance();
      RunFlat::Item item;
      if (!name(item.name) || !expect('(', "\"(\"") || !expectWord("bins") || !expect('=', "\"=\""))
        return false;
      if (token_ != kInt || lexer()->value().integer != 0)
        return fail("only categorical items (bins=0) are made here");
      advance();
      if (!expect(')', "\")\"") || !expect('=', "\"=\"")) return false;
      do {
        if (token_ == ',') advance();
        if (!name(item.columns.emplace_back())) return false;
      } while (token_ == ',');
      if (!expect(';', "\";\"")) return false;
      flat.items.push_back(std::move(item));
    }
    if (!expect('}', "\"}\"")) return false;
    // Checked once all is read, because the settings may come in any order.
    if (flat.binFile.empty() || flat.namesFile.empty() || flat.items.empty())
      return fail("run_flat needs ofile, namesfile and at least one item");
    job_.runFlat = std::move(flat);
    return true;
  }

  bool runInducer() {
    advance();
    RunInducer run;
    // Whether a setting was given is tracked apart from its text, so the test at the end does not
    // depend on what the quoted name holds.
    bool hasSchema = false, hasOptions = false;
    // Settings are separated by commas, with no braces around them: the first token after a
    // setting that is not a comma ends the list, and one ";" may follow.
    do {
      if (token_ == ',') advance();
      std::string key;
      if (!name(key) || !expect('=', "\"=\"")) return false;
      if (key == "Veldrun_schema_file" || key == "ofile") {
        (key == "ofile" ? hasOptions : hasSchema) = true;
        if (!quoted(key == "ofile" ? run.optionFile : run.schemaFile)) return false;
      } else if (key == "classifier_file") {
        if (!quoted(run.classifierFile.emplace())) return false;
      } else if (key == "output_files") {
        // The list may be empty or begin with a comma; an entry is a quoted or a plain name.
        if (!expect('{', "\"{\"")) return false;
        // Every comma is simply passed over, so {, "a", b} gives the two names a and b.
        while (token_ != '}') {
          if (token_ == ',') {
            advance();
          } else if (token_ == kQuoted || token_ == kWord) {
            run.outputFiles.push_back(text_);
            advance();
          } else {
            return fail("a file name expected in output_files");
          }
        }
        advance();
      } else {
        return fail(fmt::format("run_inducer has no setting \"{}\"", key));
      }
    } while (token_ == ',');
    if (token_ == ';') advance();
    if (!hasSchema || !hasOptions) return fail("run_inducer needs Veldrun_schema_file and ofile");
    job_.runInducer = std::move(run);
    return true;
  }

  // Here the settings stand inside braces and each ends with its own ";", unlike those of run_flat
  // and run_inducer.
  bool runAssoc() {
    advance();
    if (!expect('{', "\"{\"")) return false;
    RunAssoc assoc;
    while (token_ != '}') {
      std::string key;
      if (!name(key) || !expect('=', "\"=\"")) return false;
      if (key == "input_binary" || key == "input_names" || key == "output_rule_file") {
        std::string& to = key == "input_binary"  ? assoc.binFile
                          : key == "input_names" ? assoc.namesFile
                                                 : assoc.ruleFile;
        if (!quoted(to)) return false;
      } else if (key == "prevalence" || key == "predictability") {
        if (!number(key == "prevalence" ? assoc.prevalence : assoc.predictability)) return false;
      } else if (key == "sort_order") {
        std::string order;
        if (!quoted(order)) return false;
        std::istringstream words(order);
        std::string count;
        // The text begins with a count, which is read past and not kept: "2 Pred Prev" gives the
        // fields Pred and Prev in that order.
        words >> count;
        for (std::string w; words >> w;) {
          if (w != "RHS" && w != "Pred" && w != "Prev" && w != "LHS")
            return fail(fmt::format("\"{}\" is not a rule field to sort by", w));
          assoc.sortOrder.push_back(w);
        }
      } else {
        return fail(fmt::format("run_assoc has no setting \"{}\"", key));
      }
      if (!expect(';', "\";\"")) return false;
    }
    advance();
    if (assoc.binFile.empty() || assoc.namesFile.empty() || assoc.ruleFile.empty())
      return fail("run_assoc needs input_binary, input_names and output_rule_file");
    // Written as a negated range so that a value that is not a number is refused too. The defaults
    // of 1 and 50 lie inside, so both settings may be left out.
    if (!(assoc.prevalence > 0 && assoc.prevalence <= 100) ||
        !(assoc.predictability > 0 && assoc.predictability <= 100))
      return fail("prevalence and predictability are percentages above 0");
    job_.runAssoc = std::move(assoc);
    return true;
  }

  // Reads the outputs, the word "distribute" with any spreads, and the grouping, in that fixed
  // order. The rule starts on the "{" that statement() chose it by.
  bool aggregate() {
    advance();
    Aggregate aggregate;
    while (token_ == '(') {
      Aggregate::Output output;
      // The advance() at the top steps over the "(" on the first turn and over a comma on each
      // later one.
      do {
        advance();
        if (!name(output.names.emplace_back())) return false;
      } while (token_ == ',');
      if (!expect(')', "\")\"") || !expect('=', "\"=\"") || !expectWord("aggregate") ||
          !name(output.source))
        return false;
      static constexpr std::pair<std::string_view, Aggregate::Kind> kKinds[] = {
          {"sum", Aggregate::Kind::sum},
          {"average", Aggregate::Kind::average},
          {"min", Aggregate::Kind::min},
          {"max", Aggregate::Kind::max},
          {"count", Aggregate::Kind::count}};
      bool known = false;
      // `known` is needed because an output's kind starts as sum, so the kind alone could not show
      // that no word matched.
      for (auto [word, kind] : kKinds)
        if (isWord(word)) {
          output.kind = kind;
          known = true;
        }
      if (!known) return fail("sum, average, min, max or count expected");
      advance();
      aggregate.outputs.push_back(std::move(output));
    }
    if (!expectWord("distribute")) return false;
    while (isWord("columns") || isWord("index")) {
      bool columns = isWord("columns");
      advance();
      Aggregate::Spread spread;
      if (!expectWord("by")) return false;
      // "null" before a name asks for the null's place; alone it is the column's name.
      if (isWord("null")) {
        advance();
        if (token_ == kWord) {
          spread.null = true;
          if (!name(spread.column)) return false;
        } else {
          spread.column = "null";
        }
      } else if (!name(spread.column)) {
        return false;
      }
      // The order of the "index by" parts is kept, as it decides which index varies slowest.
      if (columns) {
        if (aggregate.columnsBy) return fail("an aggregate is distributed by one column");
        aggregate.columnsBy = std::move(spread);
      } else {
        if (aggregate.indexBy.size() == 2) return fail("an array has at most two indexes");
        aggregate.indexBy.push_back(std::move(spread));
      }
      while (token_ == ',') advance();
    }
    // This has to wait until here: the outputs are read before the spreads, so only now is it
    // known whether a "columns by" was given.
    for (const Aggregate::Output& o : aggregate.outputs)
      if (o.names.size() != 1 && !aggregate.columnsBy)
        return fail("only an aggregate distributed by a column makes several columns");
    if (!expect('}', "\"}\"") || !expectWord("group") || !expectWord("by")) return false;
    // TRUE leaves the keys empty. A column with that very name can still be a key, as it then
    // stands within parentheses.
    if (isWord("TRUE")) {
      advance();
    } else {
      if (token_ != '(') return fail("\"(\" or TRUE expected");
      do {
        advance();
        if (!name(aggregate.keys.emplace_back())) return false;
      } while (token_ == ',');
      if (!expect(')', "\")\"")) return false;
    }
    job_.statements.emplace_back(std::move(aggregate));
    return true;
  }

  /// The text after the current token up to the statement's ";", kept as written for the
  /// expression grammar; the ";" is left as the current token.
  bool expressionText(std::string& out) {
    // The copy starts before the first advance(), so it holds everything after the current token,
    // blanks included.
    lexer()->startCopy();
    do {
      advance();
      // The copy under way in the lexer has to be called off before the error leaves this rule.
      if (token_ == 0) {
        lexer()->cancelCopy();
        return fail("unterminated expression");
      }
    } while (token_ != ';');
    out = lexer()->endCopy();
    // The copy runs through the ";", which goes here with the blanks around it. "select if a > 3
    // ;" yields " a > 3": leading blanks stay.
    while (!out.empty() &&
           (out.back() == ';' || out.back() == ' ' || out.back() == '\n' || out.back() == '\t'))
      out.pop_back();
    if (out.find_first_not_of(" \t\n") == std::string::npos) return fail("expression expected");
    return true;
  }

  // Reads the kind of output and its file, then the optional keep_no_return. Only Summary takes a
  // value limit; the other kinds leave it at its default.
  bool output() {
    advance();
    if (!expect('{', "\"{\"")) return false;
    if (isWord("ascii") || isWord("binary")) {
      job_.output = isWord("ascii") ? Job::Output::ascii : Job::Output::binary;
      advance();
      if (!expectWord("file") || !quoted(job_.outputFile) || !expect(';', "\";\"")) return false;
    } else if (isWord("Summary")) {
      advance();
      job_.output = Job::Output::summary;
      if (!expectWord("ValueLimit") || !expect('=', "\"=\"")) return false;
      if (token_ != kInt || lexer()->value().integer < 1)
        return fail("a positive value limit expected");
      job_.valueLimit = lexer()->value().integer;
      advance();
      if (!expectWord("file") || !quoted(job_.outputFile) || !expect(';', "\";\"")) return false;
    } else {
      return notRun();
    }
    if (isWord("keep_no_return")) {
      advance();
      // Only the bare word "file" follows here, without a name: the name is the one read for the
      // output itself.
      if (!expectWord("file") || !expect(';', "\";\"")) return false;
      job_.keep = true;
    }
    return endSection();
  }

  // The current token; 0 is the end of the text.
  int token_ = 0;
  std::string text_;
  std::string error_;
  Job job_;
  // The labels of declared keys by key name. They live as long as the parser, so a key declared in
  // one processing section is known in later ones.
  std::map<std::string, std::vector<std::string>> keys_;
};

}  // namespace

// A new parser for each call, so neither declared keys nor an earlier error carry over from one
// job to the next.
base::Result<Job> parseJob(std::string_view text) {
  JobParser parser;
  return parser.run(text);
}

}  // namespace ferrant
