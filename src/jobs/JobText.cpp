/*
 * Composes the text of a server job from three sections: the input that names the data source, the
 * processing steps and the output. The quoting helpers put names and strings into a form in which
 * delimiters and unprintable bytes are escaped, and the fault functions check lengths and
 * characters against what the reader of that text can hold. writeJob ties the sections together on
 * a copy of the history, because composing the input section changes marks in it. Each section
 * reports failure through its status, and the first failure ends the job.
 */
#include "jobs/JobText.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "config/CfLex.h"

namespace jobs {

namespace {

// Escapes the delimiter, the backslash and every byte outside 32 to 126; no text at all gives an
// empty pair of delimiters. A tab becomes \011. The octal form has three digits for every byte, so
// a digit that follows is not taken into it: a tab and "1" give \0111.
std::string quotedWith(char delimiter, std::optional<std::string_view> text) {
  std::string out(1, delimiter);
  for (char ch : text.value_or(std::string_view())) {
    // Where char is signed, a byte above 127 would be negative and would be formatted with a minus
    // sign; as unsigned, 0xE9 gives \351.
    auto byte = static_cast<unsigned char>(ch);
    if (ch == delimiter || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte >= 32 && byte <= 126) {
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else {
      out += fmt::format("\\{:03o}", byte);
    }
  }
  out += delimiter;
  return out;
}

// True for a part that can stand in SQL without quotes: sales_2 is one, while 2sales, "order
// items" and an empty part are not. The casts are needed because isalpha and isalnum are undefined
// for negative values.
bool plainSqlPart(std::string_view part) {
  if (part.empty() || !(std::isalpha(static_cast<unsigned char>(part[0])) || part[0] == '_'))
    return false;
  return std::all_of(part.begin(), part.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// Without a slash the whole path is the name; a path that ends in a slash gives an empty one.
std::string baseName(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

/// Reads one back-quoted identifier in job quoting at `pos` into `name`.
bool readIdentifier(std::string_view text, std::size_t& pos, std::string& name) {
  // The reverse of quotedWith for the back quote. On success `pos` is just past the closing quote.
  // On failure `pos` and `name` may already have moved on, so the caller must drop both.
  if (pos >= text.size() || text[pos] != '`') return false;
  for (++pos; pos < text.size(); ++pos) {
    char c = text[pos];
    if (c == '`') {
      ++pos;
      return true;
    }
    if (c != '\\') {
      name += c;
      continue;
    }
    if (++pos >= text.size()) return false;
    c = text[pos];
    if (c == 'n') {
      name += '\n';
    } else if (c >= '0' && c <= '7') {
      // All three octal digits have to be there before the loop below indexes them.
      if (pos + 2 >= text.size()) return false;
      int value = 0;
      for (int i = 0; i < 3; ++i, ++pos) {
        if (text[pos] < '0' || text[pos] > '7') return false;
        // For \011 the value goes 0, 1, 9, which is the tab.
        value = value * 8 + (text[pos] - '0');
      }
      // Three octal digits reach 511, so \400, which is 256, is refused rather than cut down to a
      // byte.
      if (value > 255) return false;
      // The digit loop ends one past the last digit and the outer loop steps on again; without
      // this step back a character would be lost.
      --pos;
      name += static_cast<char>(value);
    } else {
      // Any other escaped character stands for itself, which covers the back quote and the
      // backslash.
      name += c;
    }
  }
  // The text ended before the closing quote.
  return false;
}

/// An item's column list rewritten canonically; none unless it is identifiers joined by commas.
std::optional<std::string> canonicalItemColumns(std::string_view text) {
  std::vector<std::string> names;
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
  };
  skipBlanks();
  // Each round needs an identifier, so an empty text and a trailing comma are both refused. The
  // names are decoded and then quoted afresh: `a` ,`b` comes out as `a`, `b`, and nothing of the
  // original spacing or escaping reaches the job.
  for (;;) {
    std::string name;
    if (!readIdentifier(text, pos, name)) return std::nullopt;
    names.push_back(std::move(name));
    skipBlanks();
    if (pos == text.size()) break;
    if (text[pos] != ',') return std::nullopt;
    ++pos;
    skipBlanks();
  }
  return itemColumnList(names);
}

}  // namespace

std::string itemColumnList(const std::vector<std::string>& columns) {
  std::string out;
  for (const std::string& c : columns) {
    if (!out.empty()) out += ", ";
    out += jobIdentifier(c);
  }
  return out;
}

// Escapes like quotedWith but adds no delimiters and leaves quotes alone. Line breaks become \n,
// so the result stays on one line.
std::string jobComment(std::string_view text) {
  std::string out;
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (ch == '\\')
      out += "\\\\";
    else if (byte >= 32 && byte <= 126)
      out += ch;
    else if (ch == '\n')
      out += "\\n";
    else
      out += fmt::format("\\{:03o}", byte);
  }
  return out;
}

// Ties the length limit used here to the lexer's token limit: changing one without the other stops
// the build.
static_assert(kLongestToken == config::CfLex::kTokenLimit - 1);

std::optional<std::string> sessionTextFault(std::string_view what, std::string_view text,
                                            std::size_t room) {
  // A text exactly as long as `room` still fits.
  if (text.size() <= room) return std::nullopt;
  return fmt::format(
      "The {} is {} characters long.\nA session can read back at most {} characters of it.", what,
      text.size(), room);
}

std::optional<std::string> binnedNameFault(std::string_view name) {
  // The key "NAME_b" of the job, the longest form a first key takes.
  constexpr std::size_t longest = kLongestToken - 2;
  // This message is for the last two lengths that a plain column may have but a binned one may
  // not. A name longer still falls through to columnNameFault, which reports the general limit.
  if (name.size() > longest && name.size() <= kLongestToken)
    return fmt::format(
        "The name of the binned column is {} characters long.\nThe name of a binned column "
        "may have at most {} characters.",
        name.size(), longest);
  return columnNameFault(name);
}

// Returns the message for the first fault, or none for a usable name. Length is checked before
// content.
std::optional<std::string> columnNameFault(std::string_view name) {
  constexpr std::size_t longest = kLongestToken;
  if (name.size() > longest)
    return fmt::format(
        "The column name is {} characters long.\nA column name may have at most {} characters.",
        name.size(), longest);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // Bytes above 127 are accepted, so names outside ASCII pass. A name made of a, a tab and b is
    // refused with \011 at position 2, counted from 1.
    if (byte < 32 || byte == 127)
      return fmt::format(
          "The column name \"{}\" holds a control character ({}) at position {}.\nA column name "
          "may hold only printable characters.",
          jobComment(name), jobComment(name.substr(i, 1)), i + 1);
  }
  return std::nullopt;
}

std::string jobQuoted(std::optional<std::string_view> text) { return quotedWith('"', text); }
std::string jobIdentifier(std::optional<std::string_view> name) { return quotedWith('`', name); }

std::string sqlName(std::string_view name) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = name.find('.', start);
    std::string_view part = name.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (plainSqlPart(part)) {
      out += part;
    } else {
      out += '"';
      for (char c : part) out += c == '"' ? std::string("\"\"") : std::string(1, c);
      out += '"';
    }
    if (dot == std::string_view::npos) return out;
    out += '.';
    start = dot + 1;
  }
}

// Changes `history` as it works: the omission marks are reset and the history may be analysed
// again. A caller that must keep its history passes a copy, as writeJob does.
base::Status output_query_file_input_section(std::string& out,
                                             history::manipulation_history& history) {
  // The marks are cleared first, so that none from an earlier pass over the same history counts in
  // this one.
  for (history::table_op& op : history.ops)
    if (auto* remove = op.get<history::RemoveParams>())
      for (history::RemovedColumn& c : remove->remove_names) c.source_omitted = 0;

  // Collects the columns of an unsupported type, each name once; they have to stay out of the
  // select list.
  StringList omitted;
  for (const client::VdTable_column& c : history.current_table.columns)
    if (c.type == client::ColumnType::unsupported && c.name && !omitted.FindString(*c.name))
      omitted.Append(*c.name);
  if (history.data_source_db() && !history.ops.empty()) (void)history.analyzeHistory(omitted);

  out += "# automatically generated config file for fer-rant server\n";
  out += "# automatically generated by the Switchyard\n\n";
  out += "#\n";
  out += "input {\n";
  // The columns to select from are those before the first step, since later steps may have added,
  // renamed or removed some. With no steps the current table is the source.
  if (history.data_source_db_table()) {
    const client::VdTable& source =
        history.ops.empty() ? history.current_table : history.ops.front().start_table;
    std::string list;
    // With nothing to omit the query takes everything. Otherwise the remaining columns are written
    // out: id, photo and city with photo omitted give "id, city".
    if (omitted.empty()) list = "*";
    for (std::size_t i = 0; !omitted.empty() && i < source.columns.size(); ++i) {
      const std::optional<std::string>& name = source.columns[i].name;
      if (!name || omitted.FindString(*name)) continue;
      if (!list.empty()) list += ", ";
      list += sqlName(*name);
    }
    const std::string table = history.source->source_text.value_or("");
    // By now `out` already holds the opening lines of the section, so after a failure its text
    // must not be used.
    if (table.empty()) return base::fail("The DBMS table of the data source has no name.");
    out += "\tquery " + jobQuoted("select " + list + " from " + sqlName(table) + " ") + ";\n\n";
  } else if (history.data_source_db_query()) {
    out += "    query " + jobQuoted(history.get_source_SQL() ? *history.get_source_SQL() : "") +
           ";\n\n";
  } else if (history.data_source_file()) {
    const std::string* schema = history.get_source_file_schema_name();
    // Only the file's own name goes into the job, without its directory.
    out += "    Veldrun_schema_file " + jobQuoted(baseName(schema ? *schema : "")) + ";\n\n";
  }
  out += "}\n\n";
  out += "# end of input section\n\n";
  return {};
}

// The section is built apart and added to `out` at the end, so a failure leaves `out` as it was.
base::Status writeOutputSection(std::string& out, const OutputSpec& spec) {
  std::string section = "# output section\n\n";
  // With the name run and the suffix x the data file is run.x.data. The summary output does not
  // use the stem; it is named from spec.name alone.
  const std::string stem = spec.suffix ? spec.name + "." + *spec.suffix : spec.name;
  // Placed inside the braces of the output block, or empty when the result is to be returned.
  const char* keep = spec.server_side ? " keep_no_return file;\n" : "";
  switch (spec.type) {
    case prepare_output_type::DATA_FILE_OUTPUT:
      section += "output {\n";
      section += spec.use_binary_files ? "\tbinary file " : "\tascii file ";
      section += jobQuoted(stem + ".data") + ";\n" + keep + "}\n\n";
      break;
    case prepare_output_type::SUMMARY_OUTPUT:
      // A limit of 0 means none was given and becomes 10. The doubled braces are how the format
      // string writes a single one.
      section += fmt::format("output {{\n\tSummary ValueLimit={} file {};\n{}}}\n\n",
                             spec.value_limit == 0 ? 10 : spec.value_limit,
                             jobQuoted(spec.name + ".tmptallyview"), keep);
      break;
    case prepare_output_type::RUN_FLAT_OUTPUT: {
      if (!spec.dest) return base::fail("The transaction conversion has no destination.");
      const VdDataDest& dest = *spec.dest;
      // The two lists are paired by index; without this check the loop below would read past the
      // end of the columns.
      if (dest.item_columns.size() < dest.item_names.size())
        return base::fail("An association item has no columns.");
      const std::string d = spec.default_name.value_or("");
      section += "#\n# Here's the section to describe how to run flat\n#\n\n";
      section += "run_flat ifile = tmpfile, ofile = " + jobQuoted(d.empty() ? "" : d + ".bin") +
                 ", fmtfile = tmpfile, namesfile = " + jobQuoted(d.empty() ? "" : d + ".names") +
                 ", isize = 4 {\n";
      for (std::size_t i = 0; i < dest.item_names.size(); ++i) {
        // The column list arrives as text, so it is parsed and rewritten instead of being copied
        // into the job.
        std::optional<std::string> columns = canonicalItemColumns(dest.item_columns[i]);
        if (!columns)
          return base::fail(
              fmt::format("The columns of the association item \"{}\" are not a "
                          "list of column names.",
                          dest.item_names[i]));
        section +=
            "    item " + jobIdentifier(dest.item_names[i]) + " (bins=0) = " + *columns + ";\n";
      }
      section += "}\n\n";
      break;
    }
  }
  out += section;
  return {};
}

// Takes the name, else the default name, else "untitled", and lengthens it until the output cannot
// share a file name with the source. Sources that are not files have nothing to collide with and
// return at once.
std::string outputName(const history::manipulation_history& history,
                       const std::optional<std::string>& name,
                       const std::optional<std::string>& default_name,
                       const std::optional<std::string>& suffix) {
  std::string n = name ? *name : default_name ? *default_name : "untitled";
  if (!history.data_source_file()) return n;
  std::vector<std::string> own;
  for (const std::string* path :
       {history.get_source_file_schema_name(), history.get_source_file_data_name()})
    if (path) own.push_back(baseName(*path));
  // The output never takes its source's name, whatever suffix its files get.
  if (const std::string* schema = history.get_source_file_schema_name();
      schema && baseName(*schema) == n + ".schema")
    n += "-out";
  // Compares the names the output would really have, suffix included, with the source's schema and
  // data files. Each round adds "-out", so the name grows and the loop must end.
  auto clashes = [&](const std::string& candidate) {
    const std::string stem = suffix ? candidate + "." + *suffix : candidate;
    return std::any_of(own.begin(), own.end(), [&](const std::string& file) {
      return file == stem + ".schema" || file == stem + ".data";
    });
  };
  while (clashes(n)) n += "-out";
  return n;
}

base::Result<std::string> writeJob(const history::manipulation_history& history,
                                   const OutputSpec& spec) {
  // The sections are composed from this copy, which the input section may mark, so the caller's
  // history stays const.
  history::manipulation_history copy = history;
  std::string out = "Veldrun 2.0\n";
  // The processing section is given the same copy after the input section has worked on it, so the
  // two must stay in this order.
  if (auto s = output_query_file_input_section(out, copy); !s) return s.error();
  if (auto s = output_query_file_processing_section(out, copy); !s) return s.error();
  if (auto s = writeOutputSection(out, spec); !s) return s.error();
  return out;
}

}  // namespace jobs
