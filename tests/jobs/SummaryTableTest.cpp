#include <gtest/gtest.h>

#include "Recorder.h"
#include "jobs/DistinctValues.h"
#include "jobs/SummaryTable.h"
#include "support/TestSupport.h"

namespace {

using jobs::SummaryRow;

// Two rows as the server writes them: a numeric column with a null listed first, and a text
// column one of whose values holds an escaped comma.
const char* kData =
    "price\t2\t6\t1\t4\t5\t11\t27\t4\t1,2,1,2\t?,1,2,4\n"
    "city\t4\t6\t?\t?\t6\t?\t?\t2\t5,1\tOslo,Rome\\, Italy\n";

TEST(SummaryTable, SchemaReadsTheServersFileEvenFromAnAwkwardPath) {
  jobs_test::Recorder rec;
  testing_support::Scratch dir;
  // A quote and a line end in the path must not end the file item or the comment.
  const std::string data = dir.write("odd \"name\"\n# x.tmptallyview", kData);
  const std::string schema = dir.file("s.schema");
  ASSERT_TRUE(jobs::write_summary_info_schema(schema, data).ok());
  std::string text = testing_support::slurp(schema);
  EXPECT_TRUE(text.starts_with("Veldrun 2.0\n#\n# summary info schema file for "));
  EXPECT_NE(text.find("\tstring\t valuei[] separator ',';\n"), std::string::npos);

  DvPtr<DvTable> table = jobs::read_summary_info_file(schema);
  ASSERT_TRUE(table) << rec.allErrors();
  auto rows = jobs::summaryRows(*table);
  ASSERT_TRUE(rows.ok()) << rows.message();
  ASSERT_EQ(rows->size(), 2u);
  const SummaryRow& price = (*rows)[0];
  EXPECT_EQ(price.column_name, "price");
  EXPECT_TRUE(price.numeric());
  EXPECT_EQ(price.num_distinct, 4);
  EXPECT_EQ(price.values, (std::vector<std::string>{"?", "1", "2", "4"}));
  EXPECT_EQ(price.counts, (std::vector<std::int32_t>{1, 2, 1, 2}));
  EXPECT_EQ(price.firstValue(), 1u);
  const SummaryRow& city = (*rows)[1];
  EXPECT_FALSE(city.numeric());
  EXPECT_FALSE(city.min_value);
  EXPECT_EQ(city.values, (std::vector<std::string>{"Oslo", "Rome, Italy"}));
  EXPECT_EQ(city.firstValue(), 0u);
  EXPECT_TRUE(rec.errors.empty());

  // The cache takes the named row's values, and none when no row names the column.
  EXPECT_EQ(jobs::listedValues(*rows, "city"), city.values);
  EXPECT_FALSE(jobs::listedValues(*rows, "town"));
}

TEST(SummaryTable, ACorruptFileGivesOneErrorNoTableAndNoBusyState) {
  jobs_test::Recorder rec;
  testing_support::Scratch dir;
  const std::string data = dir.write("bad.tmptallyview", "price\tnot-a-number\t6\n");
  const std::string schema = dir.file("bad.schema");
  ASSERT_TRUE(jobs::write_summary_info_schema(schema, data).ok());
  EXPECT_FALSE(jobs::read_summary_info_file(schema));
  EXPECT_EQ(rec.errors.size(), 1u) << rec.allErrors();
  EXPECT_EQ(rec.busyDepth, 0);

  rec.errors.clear();
  EXPECT_FALSE(jobs::read_summary_info_file(dir.file("missing.schema")));
  EXPECT_EQ(rec.errors.size(), 1u);
  EXPECT_FALSE(jobs::write_summary_info_schema(dir.file("no/such/dir/s.schema"), data).ok());
}

TEST(SummaryTable, StatisticsOfARow) {
  // Values 1 (twice), 2 and 4 (twice) and one null: mean 2.4, quartiles at 1, 2 and 4.
  SummaryRow row;
  row.column_type = 2;
  row.min_value = 1;
  row.max_value = 4;
  row.value_count = 5;
  row.value_sum = 12;
  row.sum_of_squares = 1 + 1 + 4 + 16 + 16;
  row.num_distinct = 4;
  row.values = {"?", "1", "2", "4"};
  row.counts = {1, 2, 1, 2};
  jobs::SummaryStats s = jobs::summaryStats(row, 50000);
  EXPECT_DOUBLE_EQ(*s.mean, 2.4);
  EXPECT_NEAR(*s.std_dev, std::sqrt(2.3), 1e-12);
  EXPECT_EQ(s.nulls, 1);
  EXPECT_EQ(s.distinct, 3u);
  EXPECT_EQ(s.quartiles[0], 1);
  EXPECT_EQ(s.quartiles[1], 1);
  EXPECT_EQ(s.quartiles[2], 2);
  EXPECT_EQ(s.quartiles[3], 4);
  EXPECT_EQ(s.quartiles[4], 4);

  // Above the value limit: no quartiles and no distinct count, the moments stay.
  s = jobs::summaryStats(row, 3);
  EXPECT_TRUE(s.mean);
  EXPECT_FALSE(s.quartiles[2]);
  EXPECT_FALSE(s.distinct);

  // No distinct count from the server: values listed or not, no quartiles and no count.
  row.num_distinct.reset();
  s = jobs::summaryStats(row, 50000);
  EXPECT_TRUE(s.mean);
  EXPECT_TRUE(s.quartiles[0]);
  EXPECT_FALSE(s.quartiles[1]);
  EXPECT_FALSE(s.distinct);

  // Every value null: the total and the nulls, a distinct count of 0, no quartiles.
  SummaryRow nulls;
  nulls.column_type = 0;
  nulls.value_count = 0;
  nulls.num_distinct = 1;
  nulls.values = {"?"};
  nulls.counts = {3};
  s = jobs::summaryStats(nulls, 50000);
  EXPECT_EQ(s.nulls, 3);
  EXPECT_EQ(s.distinct, 0u);
  EXPECT_FALSE(s.mean);
  EXPECT_FALSE(s.quartiles[1]);
}

}  // namespace
