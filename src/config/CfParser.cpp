#include "config/CfParser.h"

#include <iostream>

#include "base/ScopeGuard.h"
#include "datalib/core/DvError.h"

namespace config {

CfParser::~CfParser() = default;

void CfParser::Init() {
  const LexStdTokens* tokens = getStandardTokens();
  std::span<const LexKeyword> keywords = getBaseKeywords();
  if (tokens == nullptr || keywords.empty()) return;
  lexer_ = std::make_unique<CfLex>(*tokens, keywords);
}

void CfParser::defaultReportParserError(std::string_view message) {
  std::cerr << (active_ ? active_->expandError(message) : std::string(message)) << '\n';
}

bool CfParser::parseFile(const std::string& path) { return parseIt(path, true); }
bool CfParser::parseString(std::string_view text, std::string_view name) {
  return parseIt(text, false, name);
}

bool CfParser::parseIt(std::string_view source, bool isFile, std::string_view name) {
  if (!lexer_) return false;
  CfLex* previous = active_;
  active_ = lexer_.get();
  lexer_->setReporter([this](std::string_view message) { reportParserError(message); });
  auto restore = base::ScopeGuard([&] {
    lexer_->closeAll();
    lexer_->setReporter(nullptr);
    active_ = previous;
  });
  // Errors the data library reports while the text is read come out with its location too.
  DvErrorHandlerScope handler([this](const char* text) { reportParserError(text); });
  if (isFile)
    lexer_->pushFile(std::string(source), true, anyKind_);
  else
    lexer_->pushString(source, name);
  if (!lexer_->hasInput()) return false;
  // A halted lexer stopped short of the text's end: what the grammar made of it is not the text.
  return yyparse() == 0 && !lexer_->halted();
}

}  // namespace config
