// The checks before the program is written: data set name, column types, and the data file.

#include <fmt/format.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/Files.h"
#include "converters/veldrun2sas/SasExport.h"
#include "datalib/io/DvTextInput.h"
#include "datalib/types/DvNumberTypes.h"
#include "datalib/types/DvStringTypes.h"

namespace sas {
namespace {

// Examines what the user and the schema supply, and measures the data file, before a program is
// built from them. The data set name and the column types are judged without touching the disk;
// the other functions find the data file, look at its first bytes and then scan it whole.
// IsVeldrunBinary stays silent about a file it cannot open, so FindLengths, called after it, is
// where that failure gets its message.
constexpr unsigned char kBinarySignature[28] = {
    '$', 'V', 'e', 'l', 'd', 'r', 'u',  'n',  ' ',  'B',  'i',  'n',  'a',  'r',
    'y', ' ', 'D', 'a', 't', 'a', 0x0D, 0x0A, 0x00, 0x00, 0xA4, 0x3C, 0x3E, 0x14};

bool nameCharacter(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
         c == '.';
}

}  // namespace

bool CheckSASDatafileName(const std::string& name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    fmt::print(stderr,
               "SAS datafile '{0}' specified but no libref.\n"
               "Without a libref, the data will be put in\n"
               "a temporary libref which will be immediately\n"
               "erased by SAS.  Suggest 'sasuser.{0}'.\n",
               name);
    return false;
  }
  // Only the part after the last dot is measured: for "sasuser.cars" the size is 12 and the dot is
  // at 7, which leaves 4.
  if (name.size() - dot - 1 > kMaxNameLength) {
    fmt::print(stderr, "Sorry, SAS datafile names cannot be longer than {} characters.\n",
               kMaxNameLength);
    return false;
  }
  for (char c : name) {
    if (!nameCharacter(c)) {
      fmt::print(stderr, "SAS datafile '{}' may hold only letters, digits, '_' and '.'.\n", name);
      return false;
    }
  }
  return true;
}

ColumnKind columnKind(const config::CfVar& var) {
  const DvDataType* type = var.type();
  // A variable without a type counts as unsupported, and allColumnsSupported then prints "none"
  // for it.
  if (!type) return ColumnKind::Unsupported;
  if (type->is<DvStringType>() || type->is<DvFixedStringType>()) return ColumnKind::String;
  if (type->is<DvNumberType>()) return ColumnKind::Numeric;
  return ColumnKind::Unsupported;
}

bool allColumnsSupported(const config::CfVarList& vars) {
  for (std::size_t i = 0; i < vars.count(); ++i) {
    const config::CfVar& var = *vars.at(i);
    if (columnKind(var) == ColumnKind::Unsupported) {
      fmt::print(stderr, "'{}' datatype not supported.\n",
                 var.type() ? var.type()->typeName() : "none");
      return false;
    }
  }
  return true;
}

bool IsVeldrunBinary(const std::string& path) {
  base::Result<base::Stream> f = base::openRegularStream(path);
  if (!f) return false;
  unsigned char head[sizeof kBinarySignature];
  // A file shorter than the signature cannot match, and comparing would read bytes of head that
  // were never filled.
  if (std::fread(head, 1, sizeof head, f->get()) != sizeof head) return false;
  // The signature contains zero bytes, at which a string comparison would stop early.
  return std::memcmp(head, kBinarySignature, sizeof head) == 0;
}

std::string resolveDataFile(const std::string& name, const std::vector<std::string>& schemaDirs) {
  if (name.empty() || name[0] == '/') return name;
  for (const std::string& dir : schemaDirs) {
    // No separator is added, so each directory has to end in its own slash: "maps/" and "cars.dat"
    // give "maps/cars.dat".
    std::string candidate = dir + name;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0) return candidate;
  }
  return name;
}

// Counts byte by byte in one pass. With three columns, the line "ab", tab, tab, "c" gives field
// lengths 2, 0 and 1, a line length of 5, and sets emptyField.
std::optional<Lengths> FindLengths(const std::string& path, std::size_t columns) {
  base::Result<base::Stream> opened = base::openRegularStream(path);
  if (!opened) {
    const int code = opened.error().code;
    fmt::print(stderr, "Couldn't open \"{}\".\n{}\n", path,
               code ? std::strerror(code) : "It is not a regular file.");
    return std::nullopt;
  }
  std::FILE* f = opened->get();
  Lengths out;
  out.field.assign(columns, 0);
  std::size_t column = 0;
  std::int32_t field = 0;
  std::int32_t line = 0;
  long long lines = 0;    // lines ended so far
  bool lineOpen = false;  // bytes seen since the last line end
  auto endField = [&]() {
    // Keeps the index inside out.field when a line has more tabs than the schema has columns.
    if (column >= columns) return false;
    out.field[column] = std::max(out.field[column], field);
    if (field == 0) out.emptyField = true;
    return true;
  };
  auto endLine = [&]() {
    // column counts the tabs seen, so the line has column + 1 fields. An empty line therefore has
    // one empty field and passes only when the schema has a single column.
    if (column + 1 != columns) {
      fmt::print(stderr, "Error: {} columns in data file than described in schema.\n",
                 column + 1 < columns ? "less" : "more");
      return false;
    }
    if (!endField()) return false;
    out.longestLine = std::max(out.longestLine, line);
    column = 0, field = 0, line = 0, lineOpen = false;
    ++lines;
    return true;
  };
  // The counters live outside the read loop, so a field or line may run across two buffers.
  char buffer[1 << 16];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      char c = buffer[i];
      if (c == '\t') {
        if (!endField()) {
          fmt::print(stderr, "Error: more columns in data file than described in schema.\n");
          return std::nullopt;
        }
        ++column, field = 0, ++line, lineOpen = true;
      } else if (c == '\n') {
        if (!endLine()) return std::nullopt;
      } else {
        ++field, ++line, lineOpen = true;
      }
      // Tested after each byte, so an overlong line is stopped at the limit and not at its end.
      // The message uses lines + 1 because lines counts only finished ones.
      if (static_cast<std::size_t>(line) >= kDvMaxLine) {
        fmt::print(stderr, "{}\n", dvLineTooLong(path, lines + 1));
        return std::nullopt;
      }
    }
  }
  // fread returns 0 both at the end and on an error. Without this test, a line cut off by a read
  // error would be measured as the last one.
  if (std::ferror(f)) {
    fmt::print(stderr, "Couldn't read \"{}\".\n{}\n", path, std::strerror(errno));
    return std::nullopt;
  }
  // After a final line end lineOpen is false, so no extra empty line is checked.
  if (lineOpen && !endLine()) return std::nullopt;
  return out;
}

}  // namespace sas
