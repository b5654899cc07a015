// rulemaker: association rules from the item sets of a counts file.

#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "assoc/formats/Cli.h"
#include "assoc/formats/CountsFile.h"
#include "assoc/rulemaker/Rules.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "base/Version.h"

namespace {

// Reads the options into a Settings, then the whole counts file, and writes the rules of each set
// size in turn. `readCommandLine` either fills the settings or returns the exit status to stop
// with. `main` then checks the file names, reads the input, opens the output and parses the text,
// and calls `generate` for k = 2 upward, which is the order the rule filter depends on. The output
// is committed only after the last size.
struct Settings {
  std::string countsFile;  // empty: the standard input
  std::string ruleFile;    // empty: the standard output
  bool print = true;
  int maxIterations = rulemaker::kMaxSize;
  rulemaker::RuleSettings rules;
};

// Returns the failing exit status, so that callers can print the text and leave in one statement;
// -help ends with 1 as well.
int usage() {
  std::fputs(
      " [option_format] (default_values)  <description>\n"
      " [-help]                           <Prints this message>\n"
      " [-counts %s]    (stdin)           <Counts data file>\n"
      " [-nofilter]     (FALSE)          <Do not filter rules>\n"
      " [-pred %f]      (50.0)            <Predictability (as percentage)>\n"
      " [-iters %d]     (10)              <Maximum iterations>\n"
      " [-lhs %d]       (5)               <Maximum number of items on LHS>\n"
      " [-rhs %d]       (1)               <Maximum number of items on RHS>\n"
      " [-rnum]         (FALSE)           <Only print number of rules>\n"
      " [-nolevels]     (FALSE)           <Items not in hierarchy>\n"
      " [-sep %s]        (+)              <Separator string\n"
      " [-txlate]       (FALSE)           <Translate digits to alphabets (tr/0-9/ZA-J/)\n"
      " [-rsort %d %s]  (NLHS RHS CONF PREV LHS)\n"
      "                                   <number of fields, fields for sorting\n"
      "                                    -- any subset of {NLHS RHS CONF PREV LHS}\n"
      "                                    -- CONF and PREV are in descending order>\n",
      stderr);
  return 1;
}

// The two words stand for characters that are awkward to pass through a shell; other text is used
// exactly as given.
std::string separatorOf(const char* text) {
  if (assoc::sameWord(text, "spc")) return " ";
  if (assoc::sameWord(text, "tab")) return "\t";
  return text;
}

// An empty result means go on. An option given again replaces its earlier value, except that the
// switches can only be set.
std::optional<int> readCommandLine(int argc, char** argv, Settings& s) {
  using assoc::sameWord;
  using rulemaker::SortKey;
  // Must stay in the order of the SortKey values, because a name's position here is cast straight
  // to a SortKey.
  static constexpr const char* kKeyNames[] = {"NLHS", "RHS", "CONF", "PREV", "LHS"};
  for (int i = 1; i < argc;) {
    const std::string_view opt = argv[i++];
    auto value = [&]() -> const char* { return i < argc ? argv[i++] : nullptr; };
    if (sameWord(opt, "-help")) return usage();
    if (sameWord(opt, "-nofilter")) {
      s.rules.filter = false;
    } else if (sameWord(opt, "-nolevels")) {
      s.rules.noLevels = true;
    } else if (sameWord(opt, "-txlate")) {
      s.rules.translate = true;
    } else if (sameWord(opt, "-rnum")) {
      s.print = false;
    } else if (i >= argc) {
      // The options without a value are all tested above, so past this point an argument is left
      // and `value()` cannot return null. An unknown word at the very end is reported here too.
      std::fprintf(stderr, ">>! Option %s needs a value\n", std::string(opt).c_str());
      return usage();
    } else if (sameWord(opt, "-counts")) {
      s.countsFile = value();
    } else if (sameWord(opt, "-rule")) {
      s.ruleFile = value();
    } else if (sameWord(opt, "-sep")) {
      s.rules.separator = separatorOf(value());
    } else if (sameWord(opt, "-pred")) {
      const auto pred = static_cast<float>(assoc::leadingDouble(value()));
      if (pred < 1.0f || pred > 100.0f)
        std::fputs("Predictability threshold not in [1, 100]%\n", stderr);
      // The option is a percentage and the setting a fraction: 50 becomes 0.5.
      s.rules.confidence = pred / 100.0f;
    } else if (sameWord(opt, "-lhs") || sameWord(opt, "-rhs")) {
      const int n = assoc::leadingInt(value());
      const bool lhs = sameWord(opt, "-lhs");
      // Sets hold at most 10 items and each side needs one, so a limit of 9 or more no longer
      // restricts anything.
      if (n < 1 || n > 31) {
        std::fprintf(stderr, ">>! Maximum number of %s items in [1, %d]%%\n", lhs ? "LHS" : "RHS",
                     31);
        return usage();
      }
      (lhs ? s.rules.maxLhs : s.rules.maxRhs) = n;
    } else if (sameWord(opt, "-iters")) {
      const int n = assoc::leadingInt(value());
      // The maker has slots for sizes up to `kMaxSize` only and indexes them by k, so a larger
      // limit must not get through.
      if (n < 1 || n > rulemaker::kMaxSize) {
        std::fprintf(stderr, ">>>! Maximum iterations expected in [1, %d]\n", rulemaker::kMaxSize);
        return usage();
      }
      s.maxIterations = n;
    } else if (sameWord(opt, "-rsort")) {
      const int n = assoc::leadingInt(value());
      // The last test makes sure that n arguments really follow, which lets the loop below read
      // `argv` without checking again.
      if (n < 1 || n > 5 || argc - i < n) {
        std::fprintf(stderr, ">>! Number of sort fields not in [1, %d]\n", 5);
        return usage();
      }
      std::array<bool, 5> used{};
      std::size_t filled = 0;
      bool ended = false;
      for (int j = 0; j < n; ++j) {
        const char* name = argv[i++];
        // The remaining names are still consumed, so that parsing resumes at the next option and
        // not in the middle of the list.
        if (ended) continue;
        int code = -1;
        for (int c = 0; c < 5; ++c)
          if (sameWord(name, kKeyNames[c])) code = c;
        if (code < 0) {
          ended = true;  // the list ends at the first unknown name
          continue;
        }
        s.rules.order[filled++] = static_cast<SortKey>(code);
        used[static_cast<std::size_t>(code)] = true;
      }
      // Keys not named follow in their usual order: `-rsort 2 CONF LHS` gives CONF LHS NLHS RHS
      // PREV. The test on `filled` matters when a name is repeated, since each mention takes a
      // place.
      for (int c = 0; c < 5 && filled < 5; ++c)
        if (!used[static_cast<std::size_t>(c)]) s.rules.order[filled++] = static_cast<SortKey>(c);
    } else {
      return usage();
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  if (!base::openClosedStandardStreams()) return 1;
  assoc::reportWriteSignalsAsErrors();
  base::cleanUpOnSignals();
  base::setProgramVersion(base::VersionWords::Harbrook);
  Settings s;
  if (auto status = readCommandLine(argc, argv, s)) return *status;
  if (auto distinct = base::outputIsNotAnInput(s.ruleFile, {s.countsFile}); !distinct)
    return assoc::failWith(distinct.message());
  if (s.countsFile.empty())
    if (auto distinct = base::outputIsNotTheStandardInput(s.ruleFile); !distinct)
      return assoc::failWith(distinct.message());
  // The input is read in full before the output is opened, so an unreadable counts file ends the
  // run without touching the rule file.
  auto text = assoc::readInput(s.countsFile, assoc::kLongestLine);
  if (!text) return assoc::failWith(text.message());
  auto out = assoc::OutputFile::open(s.ruleFile);
  if (!out) return assoc::failWith(out.message());
  auto counts = assoc::parseCountsFile(*text, rulemaker::kMaxSize);
  if (!counts) return assoc::failWith(counts.message());
  // The maker refers to `*counts` without copying it, so `counts` has to stay alive and unchanged
  // while the maker is used.
  rulemaker::RuleMaker maker(*counts, s.rules);
  // Starts at 2 because a single item cannot be split, and stops at the first size without sets.
  for (int k = 2; k <= s.maxIterations && maker.hasSize(k); ++k) {
    const rulemaker::RuleSet& rules = maker.generate(k);
    if (s.print)
      maker.print(rules, out->out());
    else
      std::fprintf(stderr, "Rules of size %d: %zu kept of %llu offered\n", k, rules.size(),
                   static_cast<unsigned long long>(rules.offered));
  }
  // Each failure above returns before this, so a run that breaks off never commits its output.
  if (auto st = out->commit(); !st) return assoc::failWith(st.message());
  // With -rnum the counts are the run's report: one that could not be written fails the run,
  // though no message can say so.
  if (!s.print && (std::fflush(stderr) != 0 || std::ferror(stderr))) return 1;
  return 0;
}
