#include "companions/delvix/Dataset.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <unordered_map>

#include "base/BigEndian.h"
#include "base/Files.h"
#include "config/SchemaParser.h"
#include "datalib/core/DvError.h"
#include "datalib/types/DvVectorTypes.h"

namespace delvix {

int Dataset::find(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].name == name) return static_cast<int>(i);
  return -1;
}

void Dataset::makeNominal(std::size_t c) {
  Attribute& a = columns[c];
  if (!a.numeric) return;
  std::map<double, int> codes;
  for (double v : values[c])
    if (!std::isnan(v)) codes.emplace(v, 0);
  a.numeric = false;
  a.values.clear();
  for (auto& [v, code] : codes) {
    code = static_cast<int>(a.values.size());
    a.values.push_back(fmt::format("{}", v));
  }
  for (double& v : values[c])
    if (!std::isnan(v)) v = codes[v];
}

namespace {

// Gives each distinct text of a nominal column its code.
struct Coder {
  std::unordered_map<std::string, int> codes;
  double code(Attribute& a, std::string_view text) {
    if (text == "?" || text.empty()) return kMissing;
    auto [it, fresh] = codes.try_emplace(std::string(text), static_cast<int>(a.values.size()));
    if (fresh) a.values.emplace_back(text);
    return it->second;
  }
};

base::Error corrupt() { return base::fail("Error: corrupt binary data file"); }

}  // namespace

bool Dataset::isDate(std::size_t c) const {
  return c < types.size() && types[c] && types[c]->typeCode() == dvDateTimeTE;
}

std::string Dataset::dateText(std::size_t c, double value) const {
  auto seconds = static_cast<std::int64_t>(value);
  const char* text = types[c]->stringValue(&seconds);
  std::string out = text ? text : fmt::format("{}", value);
  return out.substr(0, out.find(' '));
}

base::Result<Dataset> decodeBinary(std::string_view bytes, const std::vector<std::string>& names,
                                   const std::vector<std::vector<std::string>>& keys,
                                   const std::vector<unsigned>& widths) {
  base::BeReader r(bytes);
  if (r.text(20) != "$Veldrun Binary Data" || r.u32() != 0x0D0A0000 || r.u32() != 0xA43C3E14)
    return base::fail("Error: bad data format");
  if (r.u32() != 0x01020304) return base::fail("Error: binary data file is little endian");
  if (r.u32() != 0) return base::fail("Error: binary data file of a newer version");
  r.u32();  // total length
  std::uint32_t nColumns = r.u32(), columnTable = r.u32(), nSections = r.u32(),
                sectionTable = r.u32(), nBlocks = r.u32(), blockTable = r.u32();
  if (!r.ok() || nColumns != names.size())
    return base::fail("Error: binary data file does not match the schema");
  if (nBlocks != 1 || columnTable >= bytes.size() || sectionTable >= bytes.size() ||
      blockTable >= bytes.size())
    return corrupt();
  base::BeReader ct(bytes.substr(columnTable));
  if (!ct.has(std::uint64_t{nColumns} * 8)) return corrupt();
  std::vector<std::uint32_t> type(nColumns), section(nColumns);
  for (std::uint32_t c = 0; c < nColumns; ++c) type[c] = ct.u32(), section[c] = ct.u32();
  base::BeReader st(bytes.substr(sectionTable));
  if (!st.has(std::uint64_t{nSections} * 12)) return corrupt();
  struct Section {
    std::uint32_t kind, offset, length;
  };
  std::vector<Section> sections(nSections);
  for (auto& s : sections) {
    s.kind = st.u32(), s.offset = st.u32(), s.length = st.u32();
    if (std::uint64_t{s.offset} + s.length > bytes.size()) return corrupt();
  }
  base::BeReader bt(bytes.substr(blockTable));
  std::uint32_t rowOffset = bt.u32(), first = bt.u32(), perRow = bt.u32(), rowSize = bt.u32(),
                nRows = bt.u32();
  if (!bt.ok() || first != 0 || perRow != nColumns) return corrupt();
  if (rowOffset > bytes.size() || (rowSize && nRows > (bytes.size() - rowOffset) / rowSize))
    return corrupt();
  Dataset d;
  d.rows = nRows;
  d.columns.resize(nColumns);
  d.values.assign(nColumns, std::vector<double>(nRows));
  std::vector<std::uint32_t> offset(nColumns), width(nColumns);
  std::uint32_t at = 0;
  for (std::uint32_t c = 0; c < nColumns; ++c) {
    d.columns[c].name = names[c];
    std::uint32_t size = 4, align = 4;
    switch (type[c]) {
      case 0:
      case 1:
      case 3:
      case 4:
      case 8:
        break;
      case 2:
      case 6:
        size = align = 8;
        break;
      case 5:
        size = c < widths.size() ? widths[c] : 0;
        if (size == 0) return base::fail("Error: binary data file does not match the schema");
        break;
      default:
        return base::fail("Error: column ", names[c], " holds vectors, which delvix cannot use");
    }
    at = (at + align - 1) / align * align;
    offset[c] = at;
    width[c] = size;
    at += size;
    d.columns[c].numeric = type[c] <= 2 || type[c] == 6;
    if (type[c] == 8 && c < keys.size()) d.columns[c].values = keys[c];
  }
  if ((at + 7) / 8 * 8 != rowSize)
    return base::fail("Error: binary data file does not match the schema");
  for (std::uint32_t c = 0; c < nColumns; ++c) {
    Coder coder;
    std::unordered_map<std::uint32_t, double> byNumber;  // quark, text offset or key row
    std::string_view pool;
    if (type[c] == 3 || type[c] == 4) {
      if (section[c] >= nSections) return corrupt();
      const Section& s = sections[section[c]];
      pool = bytes.substr(s.offset, s.length);
      if (type[c] == 4) {  // five words, then the quark space; a quark is an offset in it
        base::BeReader q(pool);
        q.u32(), q.u32(), q.u32(), q.u32();
        std::uint32_t space = q.u32();
        if (s.kind != 1 || !q.ok() || space > pool.size() - 20) return corrupt();
        pool = pool.substr(20, space);
      } else if (s.kind != 2) {
        return corrupt();
      }
    }
    auto& out = d.values[c];
    for (std::uint32_t row = 0; row < nRows; ++row) {
      const char* p = bytes.data() + rowOffset + std::size_t{row} * rowSize + offset[c];
      base::BeReader v(std::string_view(p, width[c]));
      switch (type[c]) {
        case 0: {
          std::int32_t x = v.i32();
          out[row] = x == INT32_MIN ? kMissing : x;
          break;
        }
        case 1:
          out[row] = v.f32();
          break;
        case 2:
          out[row] = v.f64();
          break;
        case 5: {  // up to its NUL; "?" and blanks is the missing value
          std::string_view t(p, width[c]);
          t = t.substr(0, t.find('\0'));
          while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
          out[row] = coder.code(d.columns[c], t);
          break;
        }
        case 6: {
          std::int64_t x = v.i64();
          out[row] = x == INT64_MIN ? kMissing : double(x);
          break;
        }
        default: {
          std::uint32_t n = v.u32();
          if (type[c] == 8 && n == 0x80000000u) {
            out[row] = kMissing;
            break;
          }
          if (type[c] == 8 && !d.columns[c].values.empty()) {  // a bin: its code is its number
            if (n >= d.columns[c].values.size()) return corrupt();
            out[row] = n;
            break;
          }
          auto [it, fresh] = byNumber.try_emplace(n, 0.0);
          if (fresh) {
            std::string text;
            if (type[c] == 8) {
              text = fmt::format("{}", n);
            } else {
              if (n >= pool.size()) return corrupt();
              auto end = pool.find('\0', n);
              if (end == std::string_view::npos) return corrupt();
              text = pool.substr(n, end - n);
            }
            it->second = coder.code(d.columns[c], text);
          }
          out[row] = it->second;
        }
      }
    }
  }
  return d;
}

namespace {

base::Result<Dataset> decodeText(std::string_view text, char separator,
                                 const std::vector<std::string>& names,
                                 const std::vector<bool>& numeric,
                                 const std::vector<std::vector<std::string>>& keys,
                                 const std::vector<DvPtr<DvDataType>>& types) {
  Dataset d;
  const std::size_t n = names.size();
  d.columns.resize(n);
  d.values.resize(n);
  for (std::size_t c = 0; c < n; ++c)
    d.columns[c].name = names[c], d.columns[c].numeric = numeric[c];
  std::vector<Coder> coders(n);
  for (std::size_t c = 0; c < n; ++c)  // a bin column's values come in bin order
    for (const auto& k : keys[c]) (void)coders[c].code(d.columns[c], k);
  std::size_t pos = 0, line = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    pos = end + 1;
    ++line;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (l.empty()) continue;
    for (std::size_t c = 0; c < n; ++c) {
      auto cut = c + 1 < n ? l.find(separator) : l.size();
      if (cut == std::string_view::npos)
        return base::fail(fmt::format("Error: data line {} has too few fields", line));
      std::string_view field = l.substr(0, cut);
      l.remove_prefix(std::min(l.size(), cut + 1));
      while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
      while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
      if (numeric[c]) {
        double v = kMissing;
        if (types[c] && types[c]->typeCode() == dvDateTimeTE && !field.empty() && field != "?") {
          std::int64_t seconds = 0;
          if (types[c]->setFromString(&seconds, field, false) != DV_OK)
            return base::fail(
                fmt::format("Error: data line {}: \"{}\" is not a date", line, field));
          if (seconds != INT64_MIN) v = static_cast<double>(seconds);
        } else if (!field.empty() && field != "?") {
          auto [p, ec] = std::from_chars(field.data(), field.data() + field.size(), v);
          if (ec != std::errc() || p != field.data() + field.size())
            return base::fail(
                fmt::format("Error: data line {}: \"{}\" is not a number", line, field));
        }
        d.values[c].push_back(v);
      } else {
        d.values[c].push_back(coders[c].code(d.columns[c], field));
      }
    }
    ++d.rows;
  }
  return d;
}

}  // namespace

base::Result<Dataset> loadDataset(const std::string& schemaPath) {
  config::SchemaParser parser;
  std::string errors;
  if (!parser.parseFile(schemaPath, [&](std::string_view e) { errors.append(e).append("\n"); }) ||
      !parser.inputSpec || !parser.table)
    return base::fail("Error: cannot read schema file ", schemaPath, "\n", errors);
  std::vector<std::string> names;
  std::vector<bool> numeric;
  std::vector<std::vector<std::string>> keys;
  std::vector<DvPtr<DvDataType>> types;
  std::vector<unsigned> widths;
  for (unsigned c = 0; c < parser.table->nColumns(); ++c) {
    DvColumn* col = parser.table->column(c);
    names.emplace_back(col->name().view());
    auto code = col->type() ? col->type()->typeCode() : dvNoneTE;
    numeric.push_back(code == dvIntTE || code == dvFloatTE || code == dvDoubleTE ||
                      code == dvDateTimeTE);
    types.emplace_back(col->type());
    widths.push_back(code == dvFixedStringTE ? col->type()->size() : 0);
    keys.emplace_back();
    if (auto* key = dynamic_cast<DvKeyIndexType*>(col->type())) {
      std::uint32_t count = key->keyTable() ? key->keyTable()->nRows() : 0;
      for (std::int32_t i = 0; i < static_cast<std::int32_t>(count); ++i) {
        const char* t = key->stringValue(&i);
        keys.back().emplace_back(t ? t : fmt::format("{}", i));
      }
    }
  }
  std::string file = parser.inputSpec->fileName.value_or(parser.dataFileName.value_or(""));
  if (file.empty()) return base::fail("Error: schema file ", schemaPath, " names no data file");
  if (file.front() != '/') {
    auto slash = schemaPath.rfind('/');
    if (slash != std::string::npos) file = schemaPath.substr(0, slash + 1) + file;
  }
  auto bytes = base::readFile(file);
  if (!bytes) return base::fail("Error: cannot read data file ", file, ": ", bytes.message());
  auto d =
      bytes->starts_with("$Veldrun Binary Data")
          ? decodeBinary(*bytes, names, keys, widths)
          : decodeText(*bytes, parser.inputSpec->separator ? parser.inputSpec->separator : '\t',
                       names, numeric, keys, types);
  if (d) d->types = std::move(types);
  return d;
}

}  // namespace delvix
