// glossify: rewrites the item references of a rules file as ids, id paths or descriptions.

#include <fmt/format.h>

#include <array>
#include <cstdio>
#include <optional>

#include "assoc/formats/Cli.h"
#include "assoc/formats/RulesFile.h"
#include "assoc/glossify/Gloss.h"
#include "base/SignalCleanup.h"
#include "base/StandardStreams.h"
#include "base/UniqueFd.h"
#include "base/Version.h"

namespace {

// Rewrites a rules file line by line, with its item lists turned into ids, paths or descriptions.
// main fills Settings from the command line, compares the output with the inputs, and loads the
// rules, the map and the descriptions into the glossary. Each rule is then parsed, its measures
// are printed again and its two lists are appended by the glossary. The first error ends the run
// before the output is committed.
struct Settings {
  std::string input;   // empty: the standard input
  std::string output;  // empty: the standard output
  std::vector<int> mapSizes;
  std::string mapFile;
  std::array<std::string, glossify::kMaxLevels> descriptionFiles;
  glossify::Glossary glossary;
};

// Returns the exit status, so that callers can print the help and leave in one statement; -help
// therefore exits with 1 too.
int usage() {
  std::fputs(
      " [option_format] (default_values)  <description>\n"
      " [-help]                           <Prints this message>\n"
      " [-rin %s]       (stdin)           <Rule input file>\n"
      " [-rout %s]      (stdout)          <Rule output file>\n"
      " [-rule %s]      (LD)              <One of: IX, SD, LD>\n"
      "                                    -- Indexes, Short or Long Descriptions\n"
      " [-sep %s]        (+)              <Separator string\n"
      " [-lvldesc %d %s]                  <Level number and description file>\n"
      " [-map %d [%d]+ %s]"
      "                <Total number of levels of hierarchy, \n"
      "                                    size in bytes of each level entry and\n"
      "                                    mapping file between hierarchy levels>\n",
      stderr);
  return 1;
}

// Returns an exit status when the program should stop, and nullopt when it should go on with `s`
// filled in.
std::optional<int> readCommandLine(int argc, char** argv, Settings& s) {
  using assoc::sameWord;
  // The loop header does not advance i: each option consumes its own values.
  for (int i = 1; i < argc;) {
    const std::string_view opt = argv[i++];
    auto needs = [&](int n) { return argc - i >= n; };
    if (sameWord(opt, "-help")) return usage();
    // Comes before the names are matched, so an unknown option at the end of the line is also
    // reported as lacking a value.
    if (!needs(1)) {
      std::fprintf(stderr, ">>! Option %s needs a value\n", std::string(opt).c_str());
      return usage();
    }
    if (sameWord(opt, "-rin")) {
      s.input = argv[i++];
    } else if (sameWord(opt, "-rout")) {
      s.output = argv[i++];
    } else if (sameWord(opt, "-rule")) {
      const char* mode = argv[i++];
      // Any word other than "ix" and "sd" selects LongPaths.
      s.glossary.detail = sameWord(mode, "ix")   ? glossify::Detail::Ids
                          : sameWord(mode, "sd") ? glossify::Detail::ShortPaths
                                                 : glossify::Detail::LongPaths;
    } else if (sameWord(opt, "-sep")) {
      const char* sep = argv[i++];
      // "spc" and "tab" stand for the characters themselves; other text is used as it is.
      s.glossary.separator = sameWord(sep, "spc") ? " " : sameWord(sep, "tab") ? "\t" : sep;
    } else if (sameWord(opt, "-lvldesc")) {
      if (!needs(2)) return usage();
      const int level = assoc::leadingInt(argv[i++]);
      // The level becomes an array index below, so it has to be checked first.
      if (level < 0 || level >= glossify::kMaxLevels) {
        std::fprintf(stderr, ">>! Description level %d not in [0, 3]\n", level);
        return usage();
      }
      s.descriptionFiles[static_cast<std::size_t>(level)] = argv[i++];
    } else if (sameWord(opt, "-map")) {
      const int levels = assoc::leadingInt(argv[i++]);
      if (levels > glossify::kMaxLevels) {
        std::fprintf(stderr, ">>! # aggregation levels cannot be greater than %d\n",
                     glossify::kMaxLevels);
        return usage();
      }
      // After the level count come levels - 1 sizes and one file name, which is `levels`
      // arguments: "-map 3 2 1 file" has 3 levels, sizes 2 and 1, and the file.
      if (levels < 2 || !needs(levels)) {
        std::fputs(">>! A hierarchy needs at least 2 levels, their field sizes and a file\n",
                   stderr);
        return usage();
      }
      // A repeated -map replaces the earlier sizes instead of adding to them.
      s.mapSizes.clear();
      for (int j = 0; j < levels - 1; ++j) s.mapSizes.push_back(assoc::leadingInt(argv[i++]));
      s.mapFile = argv[i++];
      s.glossary.levels = levels;
    } else {
      return usage();
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before any file is opened, because a file opened while descriptor 0, 1 or 2 is closed
  // would be given that number.
  if (!base::openClosedStandardStreams()) return 1;
  assoc::reportWriteSignalsAsErrors();
  base::cleanUpOnSignals();
  base::setProgramVersion(base::VersionWords::Harbrook);
  Settings s;
  if (auto status = readCommandLine(argc, argv, s)) return *status;
  // These comparisons come before the output is opened, while stopping still leaves it untouched
  // by this program.
  if (auto distinct = base::outputIsNotAnInput(s.output, {s.input, s.mapFile}); !distinct)
    return assoc::failWith(distinct.message());
  // Without -rin the input has no name to compare, so the standard input gets a check of its own.
  if (s.input.empty())
    if (auto distinct = base::outputIsNotTheStandardInput(s.output); !distinct)
      return assoc::failWith(distinct.message());
  for (const std::string& description : s.descriptionFiles)
    if (auto distinct = base::outputIsNotAnInput(s.output, {description}); !distinct)
      return assoc::failWith(distinct.message());
  auto rules = assoc::readInput(s.input, assoc::kLongestLine);
  if (!rules) return assoc::failWith(rules.message());
  auto out = assoc::OutputFile::open(s.output);
  if (!out) return assoc::failWith(out.message());
  if (!s.mapFile.empty()) {
    // A bad field size is reported before the map file is opened.
    if (auto st = assoc::checkFieldSizes(s.mapSizes); !st) return assoc::failWith(st.message());
    auto fd = assoc::openInput(s.mapFile);
    if (!fd) return assoc::failWith(fd.message());
    auto map = assoc::readHierarchyMap(fd->get(), s.mapFile, s.mapSizes);
    if (!map) return assoc::failWith(map.message());
    s.glossary.map = std::move(map.value());
  }
  for (std::size_t n = 0; n < s.descriptionFiles.size(); ++n) {
    // A level without a file keeps an empty optional, and putDescription then writes ids for it.
    if (s.descriptionFiles[n].empty()) continue;
    auto text = assoc::readInput(s.descriptionFiles[n]);
    if (!text) return assoc::failWith(text.message());
    s.glossary.descriptions[n] = glossify::splitLines(*text);
  }
  // Lines are views into `rules`, which must stay alive and unchanged through the loop.
  std::string_view all = *rules;
  std::string line;
  std::size_t number = 0;
  for (std::size_t from = 0; from < all.size();) {
    std::size_t nl = all.find('\n', from);
    // A last line without a line feed is still handled; `from` then passes the end and the loop
    // stops.
    if (nl == std::string_view::npos) nl = all.size();
    std::string_view text = all.substr(from, nl - from);
    from = nl + 1;
    // Counted before the skip below, so that line numbers in errors match the file even after
    // blank lines and "#" lines, which are not copied to the output.
    ++number;
    if (text.empty() || text[0] == '#') continue;
    auto rule = assoc::parseRuleLine(text, number);
    if (!rule) return assoc::failWith(rule.message());
    // Starts the line anew, and rewriteList appends to it. The start already ends in a TAB, so
    // only the one between the lists is added. The braces are not printed: with Ids, "{0 12 0 7}"
    // and "{0 3}" become "12+7", a TAB and "3".
    line = assoc::ruleLineStart(rule->lhsCount, rule->rhsCount, rule->prevalence, rule->confidence,
                                rule->expected);
    if (auto st = s.glossary.rewriteList(rule->lhs, line); !st)
      return assoc::failWith(st.message());
    line += '\t';
    if (auto st = s.glossary.rewriteList(rule->rhs, line); !st)
      return assoc::failWith(st.message());
    line += '\n';
    out->write(line);
  }
  // Reached only when every rule was rewritten; a failed commit makes the exit status an error as
  // well.
  if (auto st = out->commit(); !st) return assoc::failWith(st.message());
  return 0;
}
