// Every option record survives its option and mapping strings, directly and through the quoted
// lists of a session file, with awkward values in every text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "config/CfLex.h"
#include "tooloptions/ToolTable.h"

namespace {

using namespace tooloptions;

constexpr char kEsc = 27;
constexpr char kTab = 9;

/// Every tool of the table, each record made fresh.
const std::span<const ToolInfo> records() { return toolTable(); }

bool isNumber(std::string_view text) {
  if (text.empty()) return false;
  std::string copy(text);
  char* end = nullptr;
  std::strtod(copy.c_str(), &end);
  return *end == '\0';
}

/// The record's option string with every value changed: numbers to 7 (a byte still holds it),
/// texts to a text holding colons, quotes, backslashes, a newline, a tab (for the session
/// separator) and bytes above 126.
std::string changedOptions(const ToolOptions& record, char separator) {
  std::string out;
  forEachOption(record.GetOptions(separator), separator,
                [&](std::string_view key, std::string_view value) {
                  out += key;
                  out += ':';
                  if (isNumber(value)) {
                    out += "7";
                  } else {
                    out += "c:\\d \"q\" `b` \xc3\xa9";
                    if (separator != kTab) out += "\t\n";
                  }
                  out += separator;
                });
  return out;
}

/// Decodes a session list with the configuration lexer, as the session reader does.
std::vector<std::string> readSessionList(const std::string& list) {
  constexpr config::LexStdTokens tokens{257, 258, 261, 259, 260, 263, 262, 264, 265, 266, 267};
  config::CfLex lex{tokens, {}};
  std::string errors;
  lex.setReporter([&](std::string_view m) { errors += m; });
  lex.pushString(list);
  std::vector<std::string> items;
  for (int t; (t = lex._yylex()) != 0;)
    if (t == 258) items.push_back(lex.value().text);
  EXPECT_EQ(errors, "");
  return items;
}

TEST(RoundTrip, OptionStringsComeBackUnchanged) {
  for (const ToolInfo& tool : records()) {
    const char* name = tool.name;
    auto factory = tool.make;
    for (char separator : {kEsc, kTab}) {
      std::unique_ptr<ToolOptions> first = factory();
      std::string options = changedOptions(*first, separator);
      first->SetOptions(options, separator);
      EXPECT_EQ(first->GetOptions(separator), options) << name;

      std::unique_ptr<ToolOptions> copy = factory();
      copy->SetOptions(first->GetOptions(separator), separator);
      EXPECT_EQ(copy->GetOptions(separator), options) << name;
    }
  }
}

TEST(RoundTrip, SessionListsReadBackIntoEqualRecords) {
  for (const ToolInfo& tool : records()) {
    const char* name = tool.name;
    auto factory = tool.make;
    std::unique_ptr<ToolOptions> first = factory();
    first->SetOptions(changedOptions(*first, kEsc), kEsc);
    for (auto& slot : first->mappings) slot = "a\"b\\c d\te\xc3\xa9";
    if (!first->mappings.empty()) first->mappings.back().reset();

    std::string options = convert_option_string_to_comma_list(first->GetOptions(kEsc), kEsc);
    std::string mapped = convert_mapping_string_to_comma_list(first->GetMappings(kEsc), kEsc);

    std::unique_ptr<ToolOptions> second = factory();
    second->SetOptions(convert_list_to_options_string(readSessionList(options), kEsc), kEsc);
    second->SetMappings(convert_list_to_options_string(readSessionList(mapped), kEsc), kEsc);
    EXPECT_EQ(second->GetOptions(kEsc), first->GetOptions(kEsc)) << name;
    EXPECT_EQ(second->GetMappings(kEsc), first->GetMappings(kEsc)) << name;
    // A record without slots reads its empty mapping string as one unmapped slot.
    if (first->mapping_count > 0) {
      EXPECT_EQ(second->mappings, first->mappings) << name;
    }
  }
}

}  // namespace

namespace {

TEST(ToolTable, EveryToolNamesItselfAndItsInputs) {
  for (const ToolInfo& tool : records()) {
    std::unique_ptr<ToolOptions> record = tool.make();
    EXPECT_STREQ(record->GetToolName(), tool.name);
    EXPECT_EQ(static_cast<std::size_t>(record->mapping_count), tool.requirements.size())
        << tool.name;
    EXPECT_EQ(record->mappings.size(), tool.requirements.size()) << tool.name;
  }
  EXPECT_EQ(findTool("geoshade")->slider_slots, (std::array<int, 2>{3, 4}));
  EXPECT_EQ(findTool("nothing"), nullptr);
}

}  // namespace
