// The session grammar on texts written by hand: the older forms it still reads, and the texts it
// must refuse, each with a message.

#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "Capture.h"
#include "session/HistoryParse.h"
#include "tooloptions/ClassifyOptions.h"

namespace {

using namespace history;
using session::HistoryParse;

// Feeds session texts to HistoryParse::parseString and checks the parsed fields or the reported
// error; no history is executed. In the two table-driven tests each text gets its own Capture and
// its own parser, so messages and settings cannot pass from one case to the next. An accepted text
// must raise no error before its own check runs, and a refused one must raise exactly one, under
// the common heading. The last two tests deal with the DBMS password: how it is hidden in errors
// and when it replaces one set earlier. The constant here is the data source clause that many of
// the texts begin with.
const std::string kSource = "datafile { \"t.schema\" }\n";

// The check runs only after a successful parse, so it may read steps and destinations that the
// text is known to produce.
struct ReadCase {
  const char* what;
  std::string text;
  std::function<void(const HistoryParse&)> check;
};

// Fits only texts whose first step is a binning. A missing step or bin makes at() throw, but the
// pointer from get is used unchecked.
const BinningDescript& firstBin(const HistoryParse& p) {
  return p.parsed_ops.at(0).get<BinParams>()->bins.at(0);
}
std::string pointfieldMappings(const HistoryParse& p) {
  return p.destination->tool_options->GetMappings(',');
}
// The cast is not checked at run time, so this may be called only for texts with a classify
// destination.
int classifierAlgorithm(const HistoryParse& p) {
  return static_cast<const tooloptions::ClassifyOptions*>(p.destination->tool_options)->algorithm;
}

TEST(SessionReader, ReadsOlderFormsSynonymsAndDrillThroughRequests) {
  // This text and the next are used both with and without the version line, so the version alone
  // accounts for the different results.
  const std::string pointfield =
      "transformations { }\nviz_tool pointfield \"\" options { options_list \"a:1\" }\n"
      "mappings { options_list \"x\", \"y\", \"z\", \"old\", \"size\" }\n";
  const std::string classify =
      "transformations { }\nclassify accuracy_only option_tree \"l\" \"n\" "
      "options { options_list \"algorithm:1\" }\n";
  const ReadCase cases[] = {
      {"an empty session", "Veldrun 2.0\n",
       [](const HistoryParse& p) {
         // With nothing but a version line these are the defaults: no source, nulls left out,
         // binary files used.
         EXPECT_FALSE(p.source_info);
         EXPECT_FALSE(p.include_nulls);
         EXPECT_TRUE(p.use_binary_files);
       }},
      {"later preference words win",
       "preferences { use_binary_files, include_nulls, dont_use_binary_files }",
       [](const HistoryParse& p) {
         EXPECT_FALSE(p.use_binary_files);
         EXPECT_TRUE(p.include_nulls);
       }},
      {"a server alone", "server { \"h\" \"me\" }",
       [](const HistoryParse& p) {
         EXPECT_EQ(p.server_host, "h");
         EXPECT_FALSE(p.source_info);
       }},
      {"a DBMS vendor keyword and a quoted one",
       "database_table { server { \"h\" \"me\" } dbms { Oracle \"db1\" \"scott\" \"tiger\" }\n"
       "  db { \"shop\" } sql \"select 1\\n-- note\\nfrom t\" }",
       [](const HistoryParse& p) {
         EXPECT_EQ(p.dbms_vendor, "Oracle");
         EXPECT_EQ(p.dbms_password, "tiger");
         EXPECT_EQ(p.database_name, "shop");
         EXPECT_EQ(p.source_info->table_type, client::TableType::sqlQuery);
         // The session text holds a backslash and an n, which the reader must turn into real line
         // ends. Otherwise the SQL comment would swallow the from clause.
         EXPECT_EQ(p.source_info->source_text, "select 1\n-- note\nfrom t");
       }},
      {"a vendor the server spells otherwise",
       "database_table { server { \"h\" \"\" } dbms { \"sqlite\" \"local\" \"\" \"\" } table \"t\" "
       "}",
       [](const HistoryParse& p) {
         EXPECT_EQ(p.dbms_vendor, "sqlite");
         EXPECT_FALSE(p.dbms_password);
         EXPECT_FALSE(p.database_name);
       }},
      {"the first automatic form",
       kSource + "transformations { bin_col { bin automatic \"a\" \"b\" entropy 3 \"1.5,2.5\" }; }",
       [](const HistoryParse& p) {
         const BinningDescript& b = firstBin(p);
         EXPECT_EQ(b.method, 1);
         EXPECT_EQ(b.delete_original, 0);
         EXPECT_EQ(b.num_bins, 3);
         EXPECT_EQ(b.auto_thresholds, "1.5,2.5");
         // The text gives neither a seed nor a minimum split, so this value and the next are the
         // reader's defaults.
         EXPECT_EQ(b.random_seed, 7258789);
         EXPECT_EQ(b.auto_disc_min_split, 1);
       }},
      {"the second automatic form and \"uniform\"",
       kSource + "transformations { bin_col { bin automatic \"a\" \"b\" delete_original uniform "
                 "\"w\" 1 0 0.5 11 7 0.1 \"l\" 5 \"1\", bin none }; }",
       [](const HistoryParse& p) {
         const BinningDescript& b = firstBin(p);
         EXPECT_EQ(b.disc_type, 1);
         // Of the six numbers after the weight column the fifth, 7, is the minimum split and the
         // sixth, 0.1, the trim fraction. The 5 after the next text is the number of bins.
         EXPECT_EQ(b.disc_min_split, 7.0);
         EXPECT_EQ(b.auto_disc_min_split, 1);
         EXPECT_EQ(b.disc_trim_fraction, 0.1);
         EXPECT_EQ(b.use_weight, 1);
         EXPECT_EQ(b.num_bins, 5);
         // A column with no binning still takes an entry, so entries keep matching columns by
         // place.
         EXPECT_EQ(p.parsed_ops[0].get<BinParams>()->bins.size(), 2u);
       }},
      {"the short change of types and the type synonyms",
       kSource + "transformations { change_types { int, bin_col, unique_string }; }",
       [](const HistoryParse& p) {
         const auto& c = p.parsed_ops.at(0).get<ChangeTypesParams>()->changes;
         ASSERT_EQ(c.size(), 3u);
         // The short form lists types without column names, so an entry has no old name and can be
         // matched only by place.
         EXPECT_FALSE(c[0].old_name);
         EXPECT_EQ(c[1].new_type, client::ColumnType::bin);
         EXPECT_EQ(c[1].new_data_type, 12);
         EXPECT_EQ(c[2].new_type, client::ColumnType::string);
       }},
      {"the parallel-list aggregate",
       kSource + "transformations { aggregate { ( key, sum ) ( -1, -1 ) ( -1, -1 ) ( -1, -1 ) "
                 "( 272, 1 ) }; }",
       [](const HistoryParse& p) {
         const auto& e = p.parsed_ops.at(0).get<AggregateParams>()->entries;
         ASSERT_EQ(e.size(), 2u);
         EXPECT_EQ(e[0].aggregation, aggregation_ops::groupBy);
         // 272 is 256 + 16, and only the 16 is kept; the 1 of the second entry passes unchanged.
         EXPECT_EQ(e[0].rows, 16u);
         EXPECT_EQ(e[1].rows, 1u);
       }},
      {"row aggregations in any order, references by item",
       kSource + "transformations { aggregate { \"c\" key { sum } none none none,\n"
                 "\"m\" remove { none } none none none,\n"
                 "\"a\" make_array { count sum sum } \"m\" \"nobody\" \"a\" }; }",
       [](const HistoryParse& p) {
         const auto& e = p.parsed_ops.at(0).get<AggregateParams>()->entries;
         ASSERT_EQ(e.size(), 3u);
         EXPECT_EQ(e[0].rows, 1u);
         // A sum alone gives 1, as in the first entry, and count adds 16. The repeated sum sets
         // the same bit again, so the result is 17 and not 18.
         EXPECT_EQ(e[2].rows, 17u);
         // References become positions in the item list, counted from 0: "m" is item 1 although it
         // is removed, "a" is item 2 itself, and the unknown "nobody" gives -1.
         EXPECT_EQ(e[2].index_col, 1);
         EXPECT_EQ(e[2].index2_col, -1);
         EXPECT_EQ(e[2].distrib_col, 2);
       }},
      {"a used column named twice is kept once",
       kSource + "transformations { add_col { date_col \"d\" = \"x\" { \"a\", \"b\", \"a\" } }; "
                 "score { int \"s\" \"tree\" }; }",
       [](const HistoryParse& p) {
         const auto* add = p.parsed_ops.at(0).get<AddColumnParams>();
         EXPECT_EQ(add->used_columns.size(), 2u);
         EXPECT_EQ(add->new_type, client::ColumnType::date);
         // The int written in the score step is not taken as the type of the new column.
         EXPECT_EQ(p.parsed_ops.at(1).get<ClassifierParams>()->new_type,
                   client::ColumnType::dataString);
       }},
      {"point-field mappings before version 2.0 lose their fourth item", kSource + pointfield,
       [](const HistoryParse& p) {
         // The list x, y, z, old, size loses "old", so "size" moves up to fourth place. The two
         // commas at the end of the prefix show that the fifth place is left empty.
         EXPECT_EQ(pointfieldMappings(p).substr(0, 12), "x,y,z,size,,");
       }},
      {"version 2.0 keeps them", "Veldrun 2.0\n" + kSource + pointfield,
       [](const HistoryParse& p) { EXPECT_EQ(pointfieldMappings(p).substr(0, 10), "x,y,z,old,"); }},
      {"an old classifier's inducer 1 is naive Bayes", kSource + classify,
       [](const HistoryParse& p) {
         // The text says algorithm 1. Without a version line it is read as 2, and the mode is set
         // to 2 along with it.
         EXPECT_EQ(classifierAlgorithm(p), 2);
         EXPECT_EQ(
             static_cast<const tooloptions::ClassifyOptions*>(p.destination->tool_options)->mode,
             2);
       }},
      {"version 2.0 keeps the option tree", "Veldrun 2.0\n" + kSource + classify,
       [](const HistoryParse& p) { EXPECT_EQ(classifierAlgorithm(p), 1); }},
      {"a history section is read as written by this version",
       "history { " + kSource + classify + " } drillThru dataOnly \"\"",
       [](const HistoryParse& p) {
         // There is no version line here either, yet algorithm 1 stays 1, because the enclosing
         // history section counts as current.
         EXPECT_EQ(classifierAlgorithm(p), 1);
         EXPECT_TRUE(p.data_only);
         EXPECT_TRUE(p.parsed_ops.empty());
       }},
      {"a drill-through selection comes after every step",
       "history { " + kSource + "transformations { sample count 5 1; } } drillThru \"a > 1\"",
       [](const HistoryParse& p) {
         // The sample step comes first and the drill-through selection is appended as a second
         // step, so it filters what the session's own steps leave.
         ASSERT_EQ(p.parsed_ops.size(), 2u);
         EXPECT_EQ(p.parsed_ops[1].get<SelectParams>()->where_expr, "a > 1");
         EXPECT_FALSE(p.data_only);
       }},
      {"viewers, quill and a tool named by text",
       kSource + "transformations { } viz_tool quill \"f\" options { options_list \"a:b\" }",
       [](const HistoryParse& p) {
         EXPECT_EQ(p.destination->kind, jobs::dest_kind::TEXT_VIEWER_DEST);
       }},
      {"a tool named by text with options is an arborlook",
       kSource + "transformations { } viz_tool \"x\" \"y\" options { word }",
       [](const HistoryParse& p) {
         EXPECT_STREQ(p.destination->tool_options->GetToolName(), "arborlook");
       }},
      {"a feature destination builds nothing", kSource + "transformations { } feature \"x\"",
       [](const HistoryParse& p) { EXPECT_FALSE(p.destination); }},
      {"the smallest seed", kSource + "transformations { sample percentage 5.0 -2147483648; }",
       [](const HistoryParse& p) {
         // The sign has to be read together with the digits, since 2147483648 by itself does not
         // fit an int. The value one lower is among the refused texts below.
         EXPECT_EQ(p.parsed_ops.at(0).get<SampleParams>()->seed, INT_MIN);
       }},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Created before the parser, so it is already the frontend when the parser reports something,
    // and it outlives the parser.
    session_test::Capture capture;
    HistoryParse p;
    // A failed parse ends the whole test here, because the check would read steps that do not
    // exist.
    ASSERT_TRUE(p.parseString(c.text)) << capture.allErrors();
    EXPECT_TRUE(capture.errors.empty());
    c.check(p);
  }
}

TEST(SessionReader, RefusesBrokenTextsWithAMessage) {
  // The transformations block is left open, so each text built on this closes it itself, unless
  // being cut short is its point.
  const std::string t = kSource + "transformations { ";
  // Many of these are near misses of accepted texts: a decimal point is fine in a percentage but
  // not in a count, "Oracle" is a keyword but "oracle" is not, and the seed is one below the
  // smallest int.
  const std::pair<const char*, std::string> cases[] = {
      {"cut inside its last text", t + "select { \"a > 1"},
      {"cut after a statement", t + "sample count 5 1;"},
      {"version 3", "Veldrun 3.0\n" + kSource},
      {"version 1", "Veldrun 1.0\n" + kSource},
      {"an unknown word", t + "rename_col \"a\" \"b\"; }"},
      {"a keyword no rule takes", t + "sort; }"},
      {"\"date\" as a type", t + "change_types { date }; }"},
      {"a vendor keyword in the wrong case",
       "database_table { server { \"h\" \"\" } dbms { oracle \"d\" \"\" \"\" } table \"t\" }"},
      {"an empty preferences section", "preferences { }"},
      {"a leading comma", t + "remove_col { , \"a\" }; }"},
      {"a count with a decimal point", t + "sample count 5.0 1; }"},
      {"a seed out of range", t + "sample count 5 -2147483649; }"},
      {"a count out of range", t + "sample count 99999999999 1; }"},
      {"change-types lists of different lengths",
       t + "change_types { int, int } { \"a\" } { \"a\", \"b\" }; }"},
      {"an empty option list", t + "} viz_tool arborlook \"\" options { options_list } "},
      {"a visualiser without mappings", t + "} viz_tool geoshade \"\" options { w }"},
      {"\"classify\" alone", t + "} classify"},
      {"an empty row aggregation", t + "aggregate { \"a\" make_array { } none none none }; }"},
      {"text after the session", kSource + "transformations { } datafile client \"x\" extra"},
      {"a destination before transformations", kSource + "datafile client \"x\""},
  };
  for (const auto& [what, text] : cases) {
    SCOPED_TRACE(what);
    session_test::Capture capture;
    HistoryParse p;
    EXPECT_FALSE(p.parseString(text));
    // One message is required, neither silence nor a chain of follow-up errors. The assertion also
    // guards the access to the first element below.
    ASSERT_EQ(capture.errors.size(), 1u) << capture.allErrors();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(capture.errors[0].rfind("Error parsing .veldrun file:\n\n", 0), 0u);
  }
}

TEST(SessionReader, AnErrorNearTheDbmsClauseDoesNotShowItsPassword) {
  // The first ending breaks the text inside the dbms clause and the second just after it has
  // closed, at a misspelt keyword. In both places the password is near enough to be quoted in the
  // message.
  for (const char* after : {" x }", " } tabel \"t\" }"}) {
    SCOPED_TRACE(after);
    session_test::Capture capture;
    HistoryParse p;
    EXPECT_FALSE(p.parseString(
        std::string(
            "database_table { server { \"h\" \"\" } dbms { Oracle \"d\" \"me\" \"Ti\\\"ger\"") +
        after));
    ASSERT_EQ(capture.errors.size(), 1u);
    // The password contains an escaped quote, so hiding must run on to the real closing quote.
    // Stopping at the inner one would leave its tail readable.
    EXPECT_EQ(capture.errors[0].find("Ti"), std::string::npos) << capture.errors[0];
    EXPECT_NE(capture.errors[0].find("\"*******\""), std::string::npos) << capture.errors[0];
  }
}

TEST(SessionReader, AnEmptyDbmsPasswordKeepsTheOneGivenBefore) {
  session_test::Capture capture;
  for (const char* given : {"", "secret"}) {
    HistoryParse p;
    // Set before parsing, so the parser must choose between this password and the one in the text.
    p.setDBPassword("before");
    std::string text = std::string("database_table { server { \"h\" \"\" } dbms { Sybase \"d\" ") +
                       "\"me\" \"" + given + "\" } table \"t\" }";
    ASSERT_TRUE(p.parseString(text)) << capture.allErrors();
    // The first character of the given text decides: an empty one leaves the earlier password in
    // place, any other replaces it.
    EXPECT_EQ(p.dbms_password, *given ? given : "before");
  }
}

}  // namespace
