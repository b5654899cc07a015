#pragma once
// The steps of veldrun2sas: checking the data set name and the schema's columns, measuring the
// tab-separated data file, turning column names into unique SAS names of at most eight
// characters, writing the SAS program and running SAS on it.
//
// Every step that can fail on outside input writes its message to the error stream and returns
// false (or an empty optional); `main` only sequences them. Nothing here keeps state.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfVar.h"

namespace sas {

/// The longest SAS variable and member name.
inline constexpr std::size_t kMaxNameLength = 8;
/// The fixed names of the program and of the log that SAS writes beside it.
inline constexpr const char* kProgramFile = "veldrun2sas.sas";
inline constexpr const char* kLogFile = "veldrun2sas.log";
/// SAS itself, unless VELDRUN_SAS names another program.
inline constexpr const char* kDefaultSas = "/usr/sbin/sas";

enum class ColumnKind { String, Numeric, Unsupported };

/// libref.member: a '.', at most eight characters after the last one, and only letters, digits,
/// '_' and '.', since the name is written into the program as it stands.
[[nodiscard]] bool CheckSASDatafileName(const std::string& name);

/// By class identity: string, interned string, expression string and fixed string types are
/// text; the number types and those derived from them are numeric.
[[nodiscard]] ColumnKind columnKind(const config::CfVar& var);
/// Reports the first column that is neither and returns false.
[[nodiscard]] bool allColumnsSupported(const config::CfVarList& vars);

/// True when the file begins with the 28-byte signature of a binary data file.
[[nodiscard]] bool IsVeldrunBinary(const std::string& path);

/// Where a data file named in a schema is read: a relative name beside the schema when it is
/// there, else as given (relative to the working directory).
[[nodiscard]] std::string resolveDataFile(const std::string& name,
                                          const std::vector<std::string>& schemaDirs);

struct Lengths {
  std::vector<std::int32_t> field;  // the longest field of each column, in bytes
  std::int32_t longestLine = 0;     // tabs counted, line end not
  bool emptyField = false;          // some field held no byte at all
};
/// Reads the data file once and measures it; fails on a line whose field count is not
/// `columns`. A last line without a line end is measured and checked like the others.
[[nodiscard]] std::optional<Lengths> FindLengths(const std::string& path, std::size_t columns);

/// Cleans each name (a leading digit gets '_' in front, every other character than an ASCII
/// letter or digit becomes '_') and shortens the result.
[[nodiscard]] std::vector<std::string> ShortenVarNames(const std::vector<std::string>& names);
/// Cuts names to `maxLength` characters; names that share their first characters (ignoring
/// case) keep fewer and take a zero-padded number. A result that still repeats another (ignoring
/// case) is numbered again until none does.
[[nodiscard]] std::vector<std::string> ChopUniqueStr(const std::vector<std::string>& names,
                                                     std::size_t maxLength);
/// The digits the number after name `i` needs among the names from `i` on.
[[nodiscard]] std::size_t UniqueSuffixWidth(std::size_t i, const std::vector<std::string>& names,
                                            std::size_t maxLength);

/// The names file: "`full` -> `short`" per column.
[[nodiscard]] std::string namesFileText(const std::vector<std::string>& full,
                                        const std::vector<std::string>& shortNames);

struct ProgramColumn {
  std::string fullName;
  std::string shortName;
  bool isString = false;
  std::int32_t length = 0;
};
/// The DATA step that reads `dataFile` into `dataSet`.
[[nodiscard]] std::string sasProgramText(const std::string& dataSet, const std::string& dataFile,
                                         const std::vector<ProgramColumn>& columns,
                                         const Lengths& lengths);

/// A text as a SAS quoted string: between single quotes, each quote inside doubled.
[[nodiscard]] std::string sasQuoted(std::string_view text);

/// Runs SAS on the program in the working directory and cleans up: returns the exit status of
/// the tool (0 when SAS ended with 0 or 1, else 1 with the program and the log kept).
[[nodiscard]] int runSasAndCleanUp(bool keepProgram);

}  // namespace sas
