// A job gives the same bytes on one thread and on many: every statement kind, each output
// kind, from a text file the client sends and from a binary table kept on the server, over
// rows enough for many blocks in flight at once; and a job that fails, fails with the same text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "client/VdConnection.h"
#include "companions/ferrant/Parallel.h"
#include "companions/ferrant/Rows.h"
#include "datalib/io/DvTextInput.h"
#include "datalib/types/DvNumberTypes.h"
#include "fmt/format.h"
#include "support/TestSupport.h"

namespace {

using namespace client;
namespace fs = std::filesystem;
using testing_support::slurp;

std::vector<std::string> errors;
void onError(std::string_view t) { errors.emplace_back(t); }
void onWarning(std::string_view) {}

const char* kSchema =
    "Veldrun 2.0\ninput { file \"sales.data\"; int units; double price; string region; "
    "dataString product; int bucket; int id; };\n";

// units <= 4.5 is mostly lo; above it the region decides.
const char* kClassifier =
    "delvix classifier 1\nkind tree\nlabel note\nclasses 2 lo hi\nattributes 2\n"
    "numeric units 0\nnominal region 3 east west north\nnodes 6\nsplit 0 4.5 10 10\n"
    "leaf 8 2\nsplit 1 2 8\nleaf 0 5\nleaf 1 2\nleaf 1 1\nend\n";

/// Rows of every kind of value, nulls in each column, about 40 blocks of text.
std::string manyRows() {
  const char* regions[] = {"east", "west", "north", "south", "hills"};
  std::string rows;
  for (int i = 0; i < 150000; ++i) {
    std::string units = i % 97 == 0 ? "?" : fmt::format("{}", (i * 37) % 11);
    std::string price = i % 89 == 0 ? "?" : fmt::format("{}", (i % 1000) * 0.37);
    std::string region = i % 101 == 0 ? "?" : regions[(i * 7) % 5];
    rows += fmt::format("{}\t{}\t{}\titem{:03}\t{}\t{}\n", units, price, region, (i * 13) % 400,
                        i % 7 == 0 ? std::string("?") : fmt::format("{}", i % 4), i);
  }
  return rows;
}

struct Server {
  testing_support::Scratch home, receipt;
  VdConnection conn;
};

class FerrantThreads : public ::testing::Test {
 protected:
  testing_support::Scratch local;
  Server one, many;

  // A count given from outside, for the tests that follow, is put back once the servers are up.
  std::optional<std::string> threadsGiven;
  void putBackThreads() {
    if (threadsGiven)
      ::setenv("FERRANT_THREADS", threadsGiven->c_str(), 1);
    else
      ::unsetenv("FERRANT_THREADS");
  }

  void SetUp() override {
    if (const char* given = std::getenv("FERRANT_THREADS")) threadsGiven = given;
    ::setenv("FERRANT_PATH", fs::path(testing_support::program("ferrant")).parent_path().c_str(),
             1);
    local.write("sales.schema", kSchema);
    local.write("sales.data", manyRows());
    for (auto [server, threads] : {std::pair{&one, "1"}, std::pair{&many, "7"}}) {
      ::setenv("FERRANT_HOME", server->home.path().c_str(), 1);
      ::setenv("FERRANT_THREADS", threads, 1);
      server->home.write("tree.class", kClassifier);
      server->conn.errorHook = onError;
      server->conn.warningHook = onWarning;
      server->conn.setFileReceiptDirectory(server->receipt.path());
      ASSERT_EQ(server->conn.ConnectToServer("localhost", "", ""), 1);
      ASSERT_EQ(server->conn.send_data_file_to_server(local.file("sales.schema"), ""), 1);
      ASSERT_EQ(server->conn.send_data_file_to_server(local.file("sales.data"), ""), 1);
    }
    putBackThreads();
    // The same rows as a binary table kept by each server.
    for (Server* server : {&one, &many})
      ASSERT_EQ(
          run(*server, "sales.schema", "",
              "int units; double price; string region; dataString product; int bucket; int id;",
              "binary file \"kept.data\";\n keep_no_return file;"),
          "");
  }
  void TearDown() override {
    putBackThreads();
    ::unsetenv("FERRANT_PATH");
    ::unsetenv("FERRANT_HOME");
  }

  /// The result's bytes of `processing` over `input`, or "failed: " and the error.
  std::string run(Server& server, const std::string& input, const std::string& processing,
                  const std::string& columns, const std::string& output) {
    errors.clear();
    std::string name = output.starts_with("Summary") ? "s.tmptallyview" : "kept.data";
    if (output.find("kept.data") == std::string::npos) name = "out.data";
    if (name != "s.tmptallyview") {
      std::string stem = name.substr(0, name.size() - 5);
      std::string schema = "Veldrun 2.0\ninput { file \"" + name + "\"; " + columns + " };\n";
      if (server.conn.send_data_file_to_server(local.write(stem + ".schema", schema), "") != 1)
        return "failed: no schema sent";
    }
    std::string job =
        "Veldrun 2.0\ninput {\n\tVeldrun_schema_file \"" + input + "\";\n}\n" +
        (processing.empty() ? ""
                            : "processing {\n    date format = \"%V1\";\n" + processing + "}\n") +
        "output {\n\t" + output + "\n}\n";
    fs::remove(server.receipt.file(name));
    if (server.conn.send_config_file_to_server(local.write("out.server-query", job)) != 1)
      return "failed: " + (errors.empty() ? std::string() : errors[0]);
    return fs::exists(server.receipt.file(name)) ? slurp(server.receipt.file(name)) : "";
  }
};

TEST_F(FerrantThreads, EveryStatementGivesTheSameBytesOnOneThreadAndOnMany) {
  const std::string all =
      "int units; double price; string region; dataString product; int bucket; int id;";
  struct Case {
    std::string processing, columns;
    bool fails = false;
  };
  const Case cases[] = {
      {"    select if units > 2 && price < 200;\n", all},
      {"    eval double`rev` = units * price;\n", all + " double rev;"},
      // Texts made by expressions, each thread's in its own buffers.
      {"    eval dataString`tag` = region + product;\n    eval dataString`us` = "
       "(dataString)units;\n"
       "    eval dataString`ps` = (dataString)price;\n",
       all + " dataString tag; dataString us; dataString ps;"},
      {"    drop column `product`, `bucket`, `id`;\n", "int units; double price; string region;"},
      {"    rename column `price` to be `cost`;\n",
       "int units; double cost; string region; dataString product; int bucket; int id;"},
      {"\tcast `units` to double;\n",
       "double units; double price; string region; dataString product; int bucket; int id;"},
      {"    key string `units_b` {\"lo\", \"hi\"};\n"
       "    key `units_b` `u` = bin `units` thresholds ( 3 );\n"
       "    key `pb` = bin `price` start 0 end 300 binsize 100 labels { \"- 0\", \"0-100\", "
       "\"100-200\", \"200-300\", \"300+\"};\n",
       all + " int u; int pb;"},
      {"    random select percent 30 seed 5;\n", all},
      {"    random select 700 seed 3;\n", all},
      {"    `c` = classify(\"tree.class\");\n    `s` = score(\"tree.class\") label_val \"hi\";\n",
       all + " string c; double s;"},
      {"    {\n    ( `total`) = aggregate `price`sum\n    ( `n`) = aggregate `units`count\n"
       "    ( `least`) = aggregate `units`min\n    ( `most`) = aggregate `price`max\n"
       "    ( `mean`) = aggregate `price`average\n    distribute\n\t}\n"
       "\tgroup by (`region`, `product`);\n",
       "string region; dataString product; double total; int n; int least; double most; "
       "double mean;"},
      {"    {\n    ( `b0`, `b1`, `b2`, `b3`) = aggregate `price`sum\n    distribute\n"
       "\tcolumns by `bucket`, \n\t}\n\tgroup by (`product`);\n",
       "dataString product; double b0; double b1; double b2; double b3;"},
      {"    key string `units_b` {\"lo\", \"hi\"};\n"
       "    key `units_b` `u` = bin `units` thresholds ( 3 );\n"
       "    {\n    ( `a`) = aggregate `price`sum\n    distribute\n\tindex by null `u`,\n"
       "\t}\n\tgroup by (`region`);\n",
       "string region; double a[3];"},
      {"    {\n    ( `t`) = aggregate `price`sum\n    distribute\n\t}\n\tgroup by TRUE;\n",
       "double t;"},
      // The job of the benchmark, and a select after an order-keeping stage.
      {"    select if units > 2;\n    eval double`revenue` = units * price;\n"
       "    {\n    ( `s`) = aggregate `revenue`sum\n    ( `n`) = aggregate `revenue`count\n"
       "    distribute\n\t}\n\tgroup by (`region`, `product`);\n",
       "string region; dataString product; double s; int n;"},
      // Keys of numbers and texts with nulls in each, every kind of output, a text counted.
      {"    {\n    ( `s`) = aggregate `price`sum\n    ( `n`) = aggregate `price`count\n"
       "    ( `lo`) = aggregate `price`min\n    ( `hi`) = aggregate `units`max\n"
       "    ( `m`) = aggregate `units`average\n    ( `c`) = aggregate `region`count\n"
       "    distribute\n\t}\n\tgroup by (`units`, `region`, `bucket`);\n",
       "int units; string region; int bucket; double s; int n; double lo; int hi; int m; int c;"},
      // A real as the key: a thousand groups and the null.
      {"    {\n    ( `s`) = aggregate `units`sum\n    ( `a`) = aggregate `units`average\n"
       "    distribute\n\t}\n\tgroup by (`price`);\n",
       "double price; int s; int a;"},
      // Texts interned in each block's own type, and texts made of numbers.
      {"\tcast `product` to string;\n\tcast `units` to dataString;\n"
       "    {\n    ( `s`) = aggregate `price`sum\n    ( `lo`) = aggregate `price`min\n"
       "    distribute\n\t}\n\tgroup by (`product`, `units`, `region`);\n",
       "string product; dataString units; string region; double s; double lo;"},
      // Blocks that no worker looked at: those a count sample passes on at its end.
      {"    random select 3000 seed 4;\n    {\n    ( `s`) = aggregate `price`sum\n"
       "    ( `hi`) = aggregate `price`max\n    distribute\n\t}\n"
       "\tgroup by (`product`, `region`);\n",
       "dataString product; string region; double s; double hi;"},
      // Spread over columns and array cells at once, with every kind of output.
      {"    key string `units_b` {\"lo\", \"hi\"};\n"
       "    key `units_b` `u` = bin `units` thresholds ( 3 );\n"
       "    {\n    ( `s0`, `s1`, `s2`, `s3`) = aggregate `price`sum\n"
       "    ( `n0`, `n1`, `n2`, `n3`) = aggregate `units`count\n"
       "    ( `l0`, `l1`, `l2`, `l3`) = aggregate `price`min\n"
       "    ( `h0`, `h1`, `h2`, `h3`) = aggregate `units`max\n"
       "    ( `a0`, `a1`, `a2`, `a3`) = aggregate `price`average\n    distribute\n"
       "\tcolumns by `bucket`, \n\tindex by null `u`,\n\t}\n\tgroup by (`region`, `product`);\n",
       "string region; dataString product; double s0[3]; double s1[3]; double s2[3]; "
       "double s3[3]; int n0[3]; int n1[3]; int n2[3]; int n3[3]; double l0[3]; double l1[3]; "
       "double l2[3]; double l3[3]; int h0[3]; int h1[3]; int h2[3]; int h3[3]; double a0[3]; "
       "double a1[3]; double a2[3]; double a3[3];"},
      {"    random select percent 50 seed 9;\n    select if bucket == 2;\n"
       "    eval int`twice` = units * 2;\n",
       all + " int twice;"},
      // Failures far into the file: an overflow, and a division by zero after a select.
      {"    eval int`big` = id * 20000;\n", all + " int big;", true},
      {"    select if units > 2;\n    select if units > 100 / (id - 120000);\n", all, true},
  };
  const std::string outputs[] = {"ascii file \"out.data\";", "binary file \"out.data\";"};
  for (const std::string input : {"sales.schema", "kept.schema"}) {
    for (const Case& c : cases) {
      for (const std::string& output : outputs) {
        std::string alone = run(one, input, c.processing, c.columns, output);
        EXPECT_EQ(alone.starts_with("failed: "), c.fails) << c.processing << alone.substr(0, 200);
        EXPECT_GT(alone.size(), 10u) << c.processing;
        EXPECT_EQ(run(many, input, c.processing, c.columns, output), alone)
            << input << " " << output << "\n"
            << c.processing;
      }
      std::string summary = "Summary ValueLimit=20 file \"s.tmptallyview\";";
      std::string alone = run(one, input, c.processing, c.columns, summary);
      EXPECT_EQ(run(many, input, c.processing, c.columns, summary), alone) << c.processing;
    }
  }
}

// The server reads a regular file in pieces of 128 KiB, each worker its own, and a piece holds
// the lines that start in it. Every line is read once wherever a piece's edge falls: on a
// line's first byte or its second, on its line feed, on an empty line, in a line that runs on
// for some KiB past the edge, and in one that covers a whole piece. The last line has no feed.
TEST_F(FerrantThreads, EveryLineIsReadOnceWhereverAPieceOfTheFileEnds) {
  constexpr std::size_t kPiece = 128 * 1024;
  std::string rows, expected;
  int id = 0;
  auto add = [&](std::size_t length) {  // a record of `length` bytes with its line feed
    std::string line = fmt::format("{}\t", id++);
    line.append(length - line.size() - 1, static_cast<char>('a' + id % 26));
    rows += line + "\n";
    expected += line + "\n";
  };
  for (std::size_t k = 1; k <= 36; ++k) {
    std::size_t edge = k * kPiece;
    if (rows.size() + 6000 > edge) continue;  // inside a long line
    while (rows.size() + 6000 < edge) add(20 + static_cast<std::size_t>(id % 61));
    // Where the line at the edge starts (bytes before it) and its length; 0, an empty line.
    // The sixth runs over the next piece to end on the edge after it; those two edges are
    // passed by.
    const std::pair<std::size_t, std::size_t> lines[] = {
        {0, 50}, {1, 50}, {29, 30}, {0, 0}, {5000, 10000}, {10, 2 * kPiece + 10}, {}, {}};
    auto [before, length] = lines[k % 8];
    add(edge - before - rows.size());
    if (length == 0) rows += "\n";
    if (length > 0) add(length);
  }
  add(40);
  rows.pop_back();
  local.write("lines.schema", "Veldrun 2.0\ninput { file \"lines.data\"; int id; string pad; };\n");
  local.write("lines.data", rows);
  for (Server* server : {&one, &many}) {
    ASSERT_EQ(server->conn.send_data_file_to_server(local.file("lines.schema"), ""), 1);
    ASSERT_EQ(server->conn.send_data_file_to_server(local.file("lines.data"), ""), 1);
    std::string result =
        run(*server, "lines.schema", "", "int id; string pad;", "ascii file \"out.data\";");
    EXPECT_EQ(std::count(result.begin(), result.end(), '\n'), id);
    EXPECT_TRUE(result == expected) << result.substr(0, 200);
  }
}

// A malformed record, and a line too long to be one (whose number once left out the records of
// the pieces still being parsed), far into the file.
TEST_F(FerrantThreads, AFaultFarIntoTheFileIsToldAsOnOneThreadWithItsLine) {
  const std::string faults[] = {"12\tnot a number\teast\titem001\t1\t0\n",
                                "12\t" + std::string(1100000, '7') + "\n"};
  for (const std::string& fault : faults) {
    std::string rows = manyRows();
    std::size_t at = rows.find('\n', rows.size() * 3 / 4);
    rows.insert(at + 1, fault);
    auto line =
        std::count(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(at) + 1, '\n') + 1;
    local.write("bad.data", rows);
    local.write("bad.schema",
                std::string(kSchema).replace(std::string(kSchema).find("sales"), 5, "bad"));
    std::string told;
    for (Server* server : {&one, &many}) {
      ASSERT_EQ(server->conn.send_data_file_to_server(local.file("bad.schema"), ""), 1);
      ASSERT_EQ(server->conn.send_data_file_to_server(local.file("bad.data"), ""), 1);
      std::string result = run(*server, "bad.schema", "    select if units > 2;\n",
                               "int units; double price; string region; dataString product; "
                               "int bucket; int id;",
                               "ascii file \"out.data\";");
      EXPECT_TRUE(result.starts_with("failed: ")) << result.substr(0, 200);
      if (server == &one) told = result;
      EXPECT_EQ(result, told);
    }
    EXPECT_NE(told.find(fmt::format("line {} ", line)), std::string::npos) << told;
  }
}

// A record line may hold 1,048,576 bytes with its line feed, and the last line as many without
// it, less one: a byte more is a line too long, told with its record number. Blank lines before
// it are not counted.
TEST_F(FerrantThreads, TheLongestLineIsReadAndOneByteMoreIsTooLong) {
  auto record = [](std::size_t bytes) { return "2\t" + std::string(bytes - 2, 'x'); };
  const struct {
    std::string rows;
    bool fits;
  } cases[] = {
      {"1\ta\n\n" + record(kDvMaxLine - 1) + "\n3\tb\n", true},
      {"1\ta\n\n" + record(kDvMaxLine) + "\n3\tb\n", false},
      {"1\ta\n\n" + record(kDvMaxLine - 1), true},
      {"1\ta\n\n" + record(kDvMaxLine), false},
  };
  local.write("long.schema", "Veldrun 2.0\ninput { file \"long.data\"; int id; string pad; };\n");
  for (const auto& c : cases) {
    local.write("long.data", c.rows);
    for (Server* server : {&one, &many}) {
      ASSERT_EQ(server->conn.send_data_file_to_server(local.file("long.schema"), ""), 1);
      ASSERT_EQ(server->conn.send_data_file_to_server(local.file("long.data"), ""), 1);
      std::string result =
          run(*server, "long.schema", "", "int id; string pad;", "ascii file \"out.data\";");
      std::string rows = c.rows;
      rows.erase(rows.find("\n\n"), 1);
      if (rows.back() != '\n') rows += '\n';
      if (c.fits) {
        EXPECT_TRUE(result == rows) << result.substr(0, 200);
      } else {
        EXPECT_NE(result.find("long.data: line 2 Out of memory"), std::string::npos)
            << result.substr(0, 200);
      }
    }
  }
}

// A table of very many columns runs on fewer workers, each block and each worker costing every
// column some memory: the rows, and the groups of an aggregate whose look-up ran ahead on the
// workers kept, are those of one thread.
TEST_F(FerrantThreads, AWideTableGivesTheSameBytesOnOneThreadAndOnMany) {
  constexpr int kColumns = 20000;
  std::string schema = "Veldrun 2.0\ninput { file \"wide.data\"; int k;", columns = "int k;";
  for (int c = 0; c < kColumns; ++c) columns += fmt::format(" int w{};", c);
  schema += columns.substr(6) + " };\n";
  std::string data;
  for (int r = 0; r < 200; ++r) {
    data += std::to_string(r % 5);
    for (int c = 0; c < kColumns; ++c) data += '\t' + std::to_string((r + c) % 10);
    data += '\n';
  }
  local.write("wide.schema", schema);
  local.write("wide.data", data);
  for (Server* server : {&one, &many}) {
    ASSERT_EQ(server->conn.send_data_file_to_server(local.file("wide.schema"), ""), 1);
    ASSERT_EQ(server->conn.send_data_file_to_server(local.file("wide.data"), ""), 1);
  }
  const std::string selected =
      run(one, "wide.schema", "    select if w0 > 2;\n", columns, "ascii file \"out.data\";");
  ASSERT_FALSE(selected.empty());
  EXPECT_EQ(selected.substr(0, 8), "3\t3\t4\t5\t");  // the first row with w0 past 2
  EXPECT_EQ(
      run(many, "wide.schema", "    select if w0 > 2;\n", columns, "ascii file \"out.data\";"),
      selected);
  const std::string grouping =
      "    {\n    ( `t`) = aggregate `w1`sum\n    distribute\n\t}\n\tgroup by (`k`);\n";
  const std::string grouped =
      run(one, "wide.schema", grouping, "int k; int t;", "ascii file \"out.data\";");
  EXPECT_EQ(std::count(grouped.begin(), grouped.end(), '\n'), 5) << grouped;
  EXPECT_EQ(run(many, "wide.schema", grouping, "int k; int t;", "ascii file \"out.data\";"),
            grouped);
}

}  // namespace

// A kept binary table whose row is damaged a few rows after a block that fails in the stages:
// one thread meets the failure first, and so must many, although the reading thread reaches
// the damage while the failing block is still being worked on; and the failure gives its row
// in the file, not in its block.
TEST_F(FerrantThreads, AStageFailureBeforeDamageInABinaryFileIsTheOneTold) {
  std::string told;
  for (Server* server : {&one, &many}) {
    std::string bytes = slurp(server->home.file("kept.data"));
    // Rows are 32 bytes (units, a gap, price, region, product, bucket, id); find row 41000 by
    // its id and the id before it, and give its region a number past every interned text.
    auto be = [](std::uint32_t v) {
      return std::string{char(v >> 24), char(v >> 16 & 255), char(v >> 8 & 255), char(v & 255)};
    };
    std::size_t at = bytes.find(be(41000));
    for (; at != std::string::npos; at = bytes.find(be(41000), at + 1))
      if (at >= 32 && bytes.compare(at - 32, 4, be(40999)) == 0) break;
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at - 12, 4, be(0x7fffffff));
    server->home.write("kept.data", bytes);
    std::string result = run(*server, "kept.schema", "    eval int`q` = 100 / (id - 38000);\n",
                             "int units; double price; string region; dataString product; "
                             "int bucket; int id; int q;",
                             "ascii file \"out.data\";");
    EXPECT_TRUE(result.starts_with("failed: ")) << result.substr(0, 200);
    if (server == &one) told = result;
    EXPECT_EQ(result, told);
  }
  EXPECT_EQ(told.find("binary file"), std::string::npos) << told;
  // Row 38001 lies in the block of rows 36865 to 40960, in its second piece of 1024 rows.
  EXPECT_NE(told.find("row 37889 or after"), std::string::npos) << told;
}

namespace {

/// Counts the rows that reach it; at the first block it adds `more` to the end of the file, as
/// a program still writing the file would.
class GrowingFile : public ferrant::Stage {
 public:
  GrowingFile(std::string path, std::string more)
      : path_(std::move(path)), more_(std::move(more)) {}
  base::Status start(ferrant::RowSet&) override { return {}; }
  base::Status push(ferrant::RowSet& block) override {
    if (!more_.empty()) {
      std::FILE* out = std::fopen(path_.c_str(), "ab");
      EXPECT_TRUE(out && std::fwrite(more_.data(), 1, more_.size(), out) == more_.size());
      if (out) std::fclose(out);
      more_.clear();
    }
    rows += block.rows;
    return {};
  }
  base::Status finish() override { return {}; }
  std::uint64_t rows = 0;

 private:
  std::string path_, more_;
};

// A data file that grows while it is read is read to its new end, as a stream is: the rows
// added after its first piece went on come too.
TEST(FerrantTextRows, AFileThatGrowsWhileReadIsReadToItsNewEnd) {
  testing_support::Scratch dir;
  std::string rows, more;
  for (int i = 0; i < 40000; ++i) rows += fmt::format("{}\n", i);  // two pieces and more
  for (int i = 40000; i < 40100; ++i) more += fmt::format("{}\n", i);
  std::string path = dir.write("growing.data", rows);
  GrowingFile sink(path, more);
  ferrant::ParallelStages stages({}, sink, 1);  // each block goes on before the next is read
  ferrant::RowSet header;
  header.columns.push_back({DvName("id"), dvMake<DvIntType>(), nullptr, {}});
  ferrant::RowSet described = header;
  ASSERT_TRUE(stages.start(described));
  DvTextInput input;  // closes the stream
  input.setFile(std::fopen(path.c_str(), "rb"));
  ASSERT_TRUE(input.stream());
  base::Status read = ferrant::streamTextRows(input, "growing.data", header, '\t', false, stages);
  EXPECT_TRUE(read) << read.message();
  EXPECT_EQ(sink.rows, 40100u);
}

}  // namespace
