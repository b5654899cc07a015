// The session writer: frame, preferences, data source, one statement per step, destination.

#include "session/SessionWriter.h"

#include <filesystem>

#include "base/Messages.h"
#include "session/SessionWords.h"
#include "tooloptions/ClassifyOptions.h"
#include "tooloptions/ToolOptions.h"

namespace session {

namespace {

using namespace history;
using client::TableType;
using tooloptions::sessionQuote;

constexpr char kSeparator = 27;

std::string q(const std::optional<std::string>& text) { return sessionQuote(text.value_or("")); }
std::string q(const std::string& text) { return sessionQuote(text); }

std::string quotedList(const auto& names) {
  std::string out;
  for (const auto& name : names) {
    if (!out.empty()) out += ", ";
    out += q(name);
  }
  return out;
}

std::string columnAt(const VdTable& table, std::int32_t position) {
  if (position < 0 || static_cast<std::size_t>(position) >= table.columns.size()) return " none";
  return q(table.columns[static_cast<std::size_t>(position)].name);
}

void writeBinning(std::string& out, const BinningDescript& b) {
  std::string names = q(b.old_col_name) + " " + q(b.new_col_name);
  switch (b.method) {
    case 1:
      out += "automatic " + names + " ";
      if (b.delete_original) out += "delete_original ";
      out += std::string(algorithmWord(b.disc_type)) + " ";
      out += b.use_weight ? q(b.weight_label) : std::string("\"\"");
      out += " " + std::to_string(b.weight_is_attribute) + " " + std::to_string(b.disc_train_only) +
             " " + sessionReal(b.holdout_percent) + " " + std::to_string(b.random_seed) + " " +
             std::to_string(b.auto_disc_min_split) + " " + sessionReal(b.disc_min_split) + " " +
             sessionReal(b.disc_trim_fraction) + " " + q(b.label) + " " +
             std::to_string(b.num_bins) + " " + q(b.auto_thresholds);
      break;
    // Without "delete_original" the new name and the next text touch: a quoted text ends at its
    // closing quote, so they still read as two, and sessions of earlier releases look the same.
    case 2:
      out += "custom " + names + (b.delete_original ? " delete_original " : "") +
             q(b.custom_thresholds);
      break;
    case 3:
      out += "even " + names + (b.delete_original ? " delete_original " : "") + q(b.range_start) +
             " " + q(b.range_end) + " " + q(b.bin_size) + " " + std::string(unitWord(b.date_unit));
      break;
    default:
      out += "none";
  }
}

void writeAggregate(std::string& out, const table_op& op, const AggregateParams& p) {
  out += "\taggregate {\n";
  for (std::size_t j = 0; j < p.entries.size(); ++j) {
    const AggregateEntry& e = p.entries[j];
    const std::optional<std::string>& name =
        j < op.start_table.columns.size() ? op.start_table.columns[j].name : e.aggregate_name;
    out += q(name) + " " + std::string(aggregationWord(e.aggregation)) + " {";
    if (e.aggregation == aggregation_ops::makeArray ||
        e.aggregation == aggregation_ops::breakIntoColumns) {
      // Such a column always has a row aggregation; an empty set would not read back.
      row_aggregations rows = e.rows != 0 ? e.rows : 16;
      for (std::size_t r = 0; r < std::size(kRowAggregationWords); ++r)
        if (rows & (1U << r)) out += " " + std::string(kRowAggregationWords[r]);
    } else {
      out += " none";
    }
    out += " } ";
    for (std::int32_t position : {e.index_col, e.index2_col, e.distrib_col})
      out += columnAt(op.start_table, position) + " ";
    if (j + 1 < p.entries.size()) out += ",\n";
  }
  out += "\t};\n";
}

void writeOp(std::string& out, const table_op& op) {
  if (const auto* p = op.get<SelectParams>()) {
    out += "       select { " + q(p->where_expr) + " { " + quotedList(p->used_columns) + "} };\n";
  } else if (const auto* p = op.get<RemoveParams>()) {
    std::vector<std::string> names;
    for (const RemovedColumn& r : p->remove_names) names.push_back(r.name);
    out += "\tremove_col { " + quotedList(names) + "};\n";
  } else if (const auto* p = op.get<AddColumnParams>()) {
    out += "\tadd_col { " + std::string(typeWord(p->new_type)) + " " + q(p->new_name) + " = " +
           q(p->expression) + " { " + quotedList(p->used_columns) + "} };\n";
  } else if (const auto* p = op.get<BinParams>()) {
    out += "\tbin_col {\n";
    for (std::size_t i = 0; i < p->bins.size(); ++i) {
      if (i > 0) out += ",\n";
      out += "\t    bin ";
      writeBinning(out, p->bins[i]);
    }
    out += "\n\t};\n";
  } else if (const auto* p = op.get<AggregateParams>()) {
    writeAggregate(out, op, *p);
  } else if (const auto* p = op.get<ChangeTypesParams>()) {
    std::string types, olds, news;
    for (const TypeChange& c : p->changes) {
      if (!types.empty()) types += ", ";
      types += typeWord(c.new_type);
    }
    std::vector<Text> oldNames, newNames;
    for (const TypeChange& c : p->changes) {
      oldNames.push_back(c.old_name);
      newNames.push_back(c.new_name);
    }
    out += "\tchange_types { " + types + "}\n        {" + quotedList(oldNames) + "}\n        {" +
           quotedList(newNames) + "};\n";
  } else if (const auto* p = op.get<ClassifierParams>()) {
    out += "\tscore { " + std::string(typeWord(p->new_type)) + " " + q(p->new_name) + " " +
           q(p->expression) + " ";
    if (p->label_value) out += q(*p->label_value);
    out += "};\n";
  } else if (const auto* p = op.get<SampleParams>()) {
    out += " sample ";
    if (p->by_count)
      out += " count " + std::to_string(static_cast<long long>(p->amount));
    else
      out += " percentage " + sessionReal(p->amount);
    out += " " + std::to_string(p->seed) + ";\n";
  } else if (const auto* p = op.get<RenameParams>()) {
    out += " rename " + q(p->old_name) + " " + q(p->new_name) + ";\n";
  }
}

std::string optionList(const tooloptions::ToolOptions& options) {
  return tooloptions::convert_option_string_to_comma_list(options.GetOptions(kSeparator),
                                                          kSeparator);
}
std::string mappingList(const tooloptions::ToolOptions& options) {
  return tooloptions::convert_mapping_string_to_comma_list(options.GetMappings(kSeparator),
                                                           kSeparator);
}

void writeAssoc(std::string& out, const jobs::VdDataDest& d) {
  out += "assoc\n";
  if (d.use_bin_file) {
    out += "\tbin_file { " + q(d.bin_file) + " }\n";
  } else {
    out += "\ttx_basket { " + q(d.bin_file) + " mappings { " + quotedList(d.item_names) +
           " }\n\t\t{ " + quotedList(d.item_columns) + " }\n\t\t{";
    std::string lists;
    for (const std::vector<std::int32_t>& indices : d.item_column_indices) {
      if (!lists.empty()) lists += ",";
      lists += "{";
      for (std::size_t i = 0; i < indices.size(); ++i)
        lists += (i > 0 ? "," : "") + std::to_string(indices[i]);
      lists += "}";
    }
    out += (lists.empty() ? "{}" : lists) + "} }\n";
  }
  if (d.use_rule_file || d.tool_options == nullptr)
    out += "\trule_file { " + q(d.rule_file) + " }\n";
  else
    out += "\trun_assoc { options_list " + optionList(*d.tool_options) + " }\n";
  if (d.antecedo_options != nullptr) {
    out += "\tantecedo options { options_list " + optionList(*d.antecedo_options) + " }\n";
    out += "\t\tmappings { options_list " + mappingList(*d.antecedo_options) + " }\n";
  } else {
    tooloptions::AntecedoOptions defaults;
    defaults.Init();
    out += "\tantecedo options { options_list " + optionList(defaults) + " }\n";
    out += "\t\tmappings { options_list " + mappingList(defaults) + " }\n";
  }
}

void writeClassifier(std::string& out, const tooloptions::ClassifyOptions& c) {
  out += "classify " + std::string(classifyModeWord(c.mode)) + " ";
  // An inducer without a word still needs one to read back; the option list restores it.
  std::string_view inducer = inducerWord(c.algorithm);
  out += std::string(inducer.empty() ? inducerWord(0) : inducer) + " ";
  out += q(c.label) + " " + q(c.name) + "\n";
  bool large = c.use_loss_matrix && c.loss_rows.size() > 200;
  if (large) reportBusy("Saving large loss matrix to disk.  Please be patient.");
  out += "\t\n\noptions { options_list " + optionList(c) + " }\n";
  if (large) reportNotBusy();
}

void writeDestination(std::string& out, const jobs::VdDataDest& d) {
  using jobs::dest_kind;
  switch (d.kind) {
    case dest_kind::CLIENT_FILE_DEST:
      out += "datafile client " + q(d.file_name) + "\n";
      break;
    case dest_kind::SERVER_FILE_DEST:
      out += "datafile server " + q(d.file_name) + "\n";
      break;
    case dest_kind::TOOL_DEST: {
      if (d.tool_options == nullptr) break;
      std::string_view tool = d.tool_options->GetToolName();
      if (tool == "Delvix") {
        if (auto* c = dynamic_cast<const tooloptions::ClassifyOptions*>(d.tool_options))
          writeClassifier(out, *c);
      } else if (tool == "arborlook" || tool == "geoshade" || tool == "pointfield" ||
                 tool == "densecloud") {
        out += "viz_tool " + std::string(tool) + " \"\" \n\noptions { options_list " +
               optionList(*d.tool_options) + " }\n\nmappings { options_list " +
               mappingList(*d.tool_options) + " }\n";
      }
      break;
    }
    case dest_kind::ASSOC_DEST:
      writeAssoc(out, d);
      break;
    case dest_kind::TEXT_VIEWER_DEST:
      out += "viz_tool TEXT_VIEWER " + q(d.file_name) + "\n";
      break;
    case dest_kind::RECORD_VIEWER_DEST:
      out += "viz_tool rowscope " + q(d.file_name) + "\n";
      break;
    case dest_kind::STATS_DEST:
      out += "viz_tool tallyview \"\"\n";
      break;
  }
}

std::string serverClause(const client::VdConnection& c) {
  return "\tserver { " + q(c.host) + " " + q(c.login) + "}\n";
}

/// The server a file source is read over: the connection's, or the one whose server went away
/// since its start, which the next server action starts again. None without either.
std::optional<std::string> fileServerClause(const client::VdConnection* c) {
  if (c == nullptr) return std::nullopt;
  if (c->stateBits & client::kConnected) return serverClause(*c);
  if (const auto& lost = c->lostServer())
    return "\tserver { " + q(lost->first) + " " + q(lost->second) + "}\n";
  return std::nullopt;
}

/// The DBMS vendor as a keyword when it names one, else quoted (the reader takes both).
std::string vendorText(const std::optional<std::string>& vendor) {
  if (auto keyword = vendorKeyword(vendor.value_or(""))) return std::string(*keyword);
  return q(vendor);
}

}  // namespace

base::Status write_session_to_file(std::string& out, bool include_nulls, bool use_binary_files,
                                   const history::manipulation_history* history,
                                   const client::VdConnection* connection,
                                   const jobs::VdDataDest* destination, bool write_preferences) {
  if (history == nullptr) return {};
  std::string text = "#\n# Veldrun session file.  Do not edit.\n#\n\n";
  if (write_preferences)
    text += std::string("preferences { ") +
            (include_nulls ? "include_nulls" : "dont_include_nulls") + ", " +
            (use_binary_files ? "use_binary_files" : "dont_use_binary_files") + "}\n\n";

  bool connected = connection != nullptr && (connection->stateBits & client::kConnected);
  const std::optional<client::VdTableInfo>& source = history->source;
  TableType kind = source ? source->table_type : TableType::none;
  auto finish = [&]() -> base::Status {
    out += text;
    return {};
  };
  switch (kind) {
    case TableType::dbmsTable:
    case TableType::sqlQuery: {
      if (!connected || !(connection->stateBits & client::kLoggedInToDbms))
        return base::fail(
            "The session cannot be saved: its data source is a DBMS table or query, and the "
            "connection to the server or the DBMS is closed.");
      client::VdDBMSinfo dbms = connection->GetCurrentDBMS();
      text += "database_table {\n" + serverClause(*connection) + "\tdbms { " +
              vendorText(dbms.vendor) + " " + q(dbms.name) + " " + q(connection->dbmsLogin) +
              " \"\"}\n";
      if (source->database_name) text += "      db { " + q(*source->database_name) + " }\n";
      // A query keeps its line breaks: escaped, a "--" comment still ends at its line.
      text += (kind == TableType::dbmsTable ? "\ttable " : "\tsql ") + q(source->source_text) +
              "\n}\n\n";
      break;
    }
    case TableType::clientFile:
    case TableType::serverFile: {
      const std::optional<std::string> server = fileServerClause(connection);
      if (kind == TableType::serverFile && !server)
        return base::fail(
            "The session cannot be saved: its data source is a file on the server, and the "
            "connection to the server is closed.");
      text += kind == TableType::clientFile ? "datafile { \n" : "serverfile { \n";
      if (server) text += *server;
      text += "\t" + q(source->source_text) + "}\n\n";
      break;
    }
    case TableType::none:
      if (source && connected) text += serverClause(*connection);
      return finish();
    default:
      return finish();
  }
  if (history->current_table.columns.empty()) return finish();

  text += "transformations {\n";
  for (const table_op& op : history->ops) writeOp(text, op);
  text += "}\n\n";
  if (destination != nullptr) writeDestination(text, *destination);
  return finish();
}

std::string stepText(const table_op& op) {
  std::string text;
  writeOp(text, op);
  std::size_t start = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of("\n");
  return start == std::string::npos ? text : text.substr(start, end + 1 - start);
}

base::Result<std::string> sessionText(const history::manipulation_history& history,
                                      const client::VdConnection& connection,
                                      const jobs::VdDataDest& dest, bool include_nulls,
                                      bool use_binary_files) {
  // A drill-through sends this text back to a veldrun whose working directory may be another
  // folder by then, where a relative name would find another file of that name or none. A
  // client file is named in full, as it is found from the current directory that the run read
  // it from.
  std::optional<history::manipulation_history> anchored;
  auto relative = [](const std::optional<std::string>& name) {
    return name && !name->empty() && name->front() != '/';
  };
  if (history.data_source_client_file() &&
      (relative(history.source->source_text) || relative(history.source->data_file_name))) {
    std::error_code error;
    const std::filesystem::path here = std::filesystem::current_path(error);
    if (!error) {
      anchored = history;
      for (std::optional<std::string>* name :
           {&anchored->source->source_text, &anchored->source->data_file_name})
        if (relative(*name)) **name = (here / **name).lexically_normal().string();
    }
  }
  std::string text;
  base::Status s =
      write_session_to_file(text, include_nulls, use_binary_files, anchored ? &*anchored : &history,
                            &connection, &dest, true);
  if (!s) return s.error();
  return text;
}

}  // namespace session
