// The central form moving through its history and editing the operation before the position,
// on the fake operation dialogs.

#include <gtest/gtest.h>

#include <filesystem>

#include "FormFixture.h"
#include "mainwin/sources/SourceSurvival.h"
#include "support/TestSupport.h"

namespace {

using namespace mainwin;
using history::table_op;
using mainwin_test::FakeOperations;
using mainwin_test::FormTest;

// Builds the list of column names that an operation's expression reads, in the type that the
// table_op factories take.
StringList used(std::initializer_list<const char*> names) {
  StringList list;
  for (const char* n : names) list.Append(n);
  return list;
}

// Adds a three-step history to the base fixture. A position p stands between ops[p-2] and
// ops[p-1], counted from 1, so three operations give positions 1 to 4, and the "previous
// operation" at position 3 is ops[1].
class FormHistoryTest : public FormTest {
 protected:
  // The form is given this object's address. TearDown resets the form before the fixture's members
  // are destroyed, so the pointer does not outlive its target. With nothing queued in `edits`, an
  // edit counts as cancelled.
  FakeOperations operations;

  /// The shop table with three operations: a sample, a new column `total` and a filter on it.
  void threeOperations() {
    form->setOperationDialogs(&operations);
    form->init_session_file(std::nullopt, std::nullopt);  // keeps the auto-saved session
    client::VdTableInfo info = shop();
    form->change_table(&info);
    // The order matters: each operation is built on the table the one before it left, and the
    // filter needs the `total` column that the second operation adds.
    form->AddOpToHistory(table_op::sample(form->currentTable(), true, 2, 7));
    form->AddOpToHistory(table_op::addColumn(form->currentTable(), "total", "units * price",
                                             client::ColumnType::doubleType,
                                             used({"units", "price"})));
    form->AddOpToHistory(table_op::select(form->currentTable(), "total > 1", used({"total"})));
    form->update_manipulated_table(true);
    // Adding operations marks the session as changed, so the flag is set by hand here. Tests can
    // then tell a callback that changes the session from one that does not.
    form->saved = true;
  }
  // A column without a name comes out as an empty string, so it shows up as a mismatch in the
  // comparison instead of throwing.
  [[nodiscard]] std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& c : form->currentTable().columns) out.push_back(c.name.value_or(""));
    return out;
  }
};

TEST_F(FormHistoryTest, TheArrowsStepThroughTheHistoryWithoutChangingIt) {
  threeOperations();
  // These are copies, not references, because the form's own state moves with the steps below and
  // is compared with them afterwards.
  const history::manipulation_history before = form->history();
  const client::VdTable end = form->currentTable();
  const client::VdTable source = *form->history().source->schema;

  // Each row is one arrow press and the state after it. The row's fields are the position, the
  // number of positions, the previous and the next operation, then whether there is a later and an
  // earlier one. The fourth and eighth presses run past an end: back at 1 stays at 1, forward at 4
  // stays at 4.
  struct Step {
    bool back;
    int position;
    HistoryRow row;
    std::vector<std::string> columns;
  } steps[] = {
      {true,
       3,
       {3, 4, "Add Col", "Filter Records", true, true},
       {"region", "units", "price", "total"}},
      {true, 2, {2, 4, "Sample Records", "Add Col", true, true}, {"region", "units", "price"}},
      {true, 1, {1, 4, "", "Sample Records", true, false}, {"region", "units", "price"}},
      {true, 1, {1, 4, "", "Sample Records", true, false}, {"region", "units", "price"}},
      {false, 2, {2, 4, "Sample Records", "Add Col", true, true}, {"region", "units", "price"}},
      {false,
       3,
       {3, 4, "Add Col", "Filter Records", true, true},
       {"region", "units", "price", "total"}},
      {false, 4, {4, 4, "Filter Records", "", false, true}, {"region", "units", "price", "total"}},
      {false, 4, {4, 4, "Filter Records", "", false, true}, {"region", "units", "price", "total"}},
  };
  int n = 0;
  for (const Step& s : steps) {
    // Removed before each press, so that finding the file afterwards proves this press wrote it,
    // including the presses that stay at an end.
    std::filesystem::remove(autoSave());
    s.back ? form->back_history_callback() : form->foreward_history_callback();
    SCOPED_TRACE("step " + std::to_string(n++));
    EXPECT_EQ(form->historyPosition(), s.position);
    EXPECT_EQ(screen.row, s.row);
    EXPECT_EQ(names(), s.columns);
    EXPECT_EQ(screen.columns.size(), s.columns.size());
    EXPECT_TRUE(std::filesystem::exists(autoSave())) << "each step rewrites the auto-save";
    // The two ends have known tables: the source's schema before the first operation and the
    // original end table after the last. The positions between are checked by their column names.
    if (s.position == 1) {
      EXPECT_EQ(form->currentTable(), source);
    } else if (s.position == 4) {
      EXPECT_EQ(form->currentTable(), end);
    }
  }
  EXPECT_TRUE(form->history() == before);
  EXPECT_EQ(form->history().ops.size(), 3u);
  EXPECT_TRUE(form->saved);
  EXPECT_FALSE(form->sourceAsIs());
  EXPECT_TRUE(operations.edited.empty());
}

// With no operations, position 1 is both the start and the end, so neither arrow has anywhere to
// go and the source still counts as used as it is.
TEST_F(FormHistoryTest, AnEmptyHistoryGoesNowhere) {
  client::VdTableInfo info = shop();
  form->change_table(&info);
  const client::VdTable source = form->currentTable();
  form->back_history_callback();
  form->foreward_history_callback();
  EXPECT_EQ(form->historyPosition(), 1);
  EXPECT_EQ(form->currentTable(), source);
  EXPECT_TRUE(form->sourceAsIs());
}

TEST_F(FormHistoryTest, EditingThePreviousOperationInTheMiddleReappliesTheRest) {
  threeOperations();
  form->back_history_callback();  // position 3: the new column is the previous operation
  // The replacement must start from the same table as the operation it replaces. Position 3 edits
  // ops[1], hence that operation's start table.
  const client::VdTable start = form->history().ops[1].start_table;
  // The column gets another name, so the filter on `total` no longer fits and goes.
  operations.edits.push_back({table_op::addColumn(start, "twice", "units * 2",
                                                  client::ColumnType::intType, used({"units"})),
                              false});
  form->edit_prev_op_callback();
  ASSERT_EQ(operations.edited, std::vector<history::op_kind>{history::op_kind::ADD_COL_OP});
  EXPECT_EQ(operations.editedAfter, std::vector<std::size_t>{1}) << "the sample stands before it";
  EXPECT_EQ(recorder.warnings,
            std::vector<std::string>{"Warning, the last change made 1 later operation(s) "
                                     "invalid.\nThose operations were removed."});
  // Of the three operations the sample and the replaced column are left, so the end position is 2
  // + 1 = 3.
  ASSERT_EQ(form->history().ops.size(), 2u);
  EXPECT_EQ(form->historyPosition(), 3) << "the position goes to the end";
  EXPECT_EQ(names(), (std::vector<std::string>{"region", "units", "price", "twice"}));
  EXPECT_EQ(form->currentTable(), form->history().current_table);
  EXPECT_EQ(screen.row, (HistoryRow{3, 3, "Add Col", "", false, true}));
  EXPECT_FALSE(form->saved);
}

TEST_F(FormHistoryTest, ARemovalOrACancelOfThePreviousOperation) {
  threeOperations();
  form->back_history_callback();
  form->back_history_callback();  // position 2: the sample is the previous operation

  // Cancelled: nothing changes, not even the position.
  const history::manipulation_history before = form->history();
  // No edit is queued, so the dialog opens, is recorded and returns a cancel.
  form->edit_prev_op_callback();
  EXPECT_EQ(operations.edited, std::vector<history::op_kind>{history::op_kind::SAMPLE_OP});
  EXPECT_EQ(operations.editedAfter, std::vector<std::size_t>{0});
  EXPECT_TRUE(form->history() == before);
  EXPECT_EQ(form->historyPosition(), 2);
  EXPECT_TRUE(form->saved);

  // Dropped: the later operations are re-based onto the source and all stay.
  operations.edits.push_back({std::nullopt, true});
  form->edit_prev_op_callback();
  // The sample leaves the columns alone, so `total` and its filter still fit without it. The added
  // column moves from index 1 to 0 and now starts from the source's schema, and the end position
  // is 2 + 1 = 3.
  ASSERT_EQ(form->history().ops.size(), 2u);
  EXPECT_EQ(form->history().ops[0].kind(), history::op_kind::ADD_COL_OP);
  EXPECT_EQ(form->history().ops[0].start_table, *form->history().source->schema);
  EXPECT_EQ(form->historyPosition(), 3);
  EXPECT_TRUE(recorder.warnings.empty()) << recorder.all();
  EXPECT_FALSE(form->saved);

  // At position 1 there is nothing before to edit.
  form->history_position = 1;
  // The count of edited operations stays at the two from above, which shows that no dialog was
  // opened.
  form->edit_prev_op_callback();
  EXPECT_EQ(operations.edited.size(), 2u);
}

TEST_F(FormHistoryTest, AChangedSeedReachesTheHistory) {
  threeOperations();
  // Position and current table are set directly instead of through the arrows, so they have to
  // agree: position 2 shows the table that ops[1] starts from.
  form->history_position = 2;
  form->current_table = form->history().ops[1].start_table;
  const client::VdTable start = form->history().ops[0].start_table;
  // This differs from the old sample in its seed alone, 99 for 7. Comparing histories would not
  // reveal that, so the seed itself is read back below.
  operations.edits.push_back({table_op::sample(start, true, 2, 99), false});
  form->edit_prev_op_callback();
  ASSERT_EQ(form->history().ops.size(), 3u);
  EXPECT_EQ(form->history().ops[0].get<history::SampleParams>()->seed, 99);
  EXPECT_EQ(form->historyPosition(), 4);
}

// The editor's applied copy is taken whole, even when the history's comparison cannot tell it
// from the old one (a seed is no part of it).
TEST_F(FormHistoryTest, TheEditorsAppliedCopyBecomesTheHistory) {
  threeOperations();
  form->back_history_callback();
  form->back_history_callback();
  // The fake editor gets the form's history by const reference and returns a changed copy, which
  // stands for Apply. An empty optional stands for Discard.
  operations.historyEditor = [&](const history::manipulation_history& h) {
    EXPECT_TRUE(h == form->history());
    history::manipulation_history copy = h;
    copy.ops[0].get<history::SampleParams>()->seed = 99;
    return std::optional(copy);
  };
  form->edit_history_callback();
  ASSERT_EQ(form->history().ops.size(), 3u);
  EXPECT_EQ(form->history().ops[0].get<history::SampleParams>()->seed, 99);
  EXPECT_EQ(form->historyPosition(), 4) << "the position goes to the end";
  EXPECT_EQ(form->currentTable(), form->history().current_table);
  EXPECT_EQ(screen.row, (HistoryRow{4, 4, "Filter Records", "", false, true}));
  EXPECT_FALSE(form->saved);
  EXPECT_FALSE(form->sourceAsIs());

  // Every operation deleted over a client file: the file may be used as it is again.
  const int stale = deck.staleMarks;
  operations.historyEditor = [&](const history::manipulation_history& h) {
    history::manipulation_history copy = h;
    copy.erase_all_history();
    // With the operations gone, the end of the history is the source itself, so the copy's current
    // table is set to match.
    copy.current_table = *copy.source->schema;
    return std::optional(copy);
  };
  form->edit_history_callback();
  EXPECT_TRUE(form->history().ops.empty());
  EXPECT_EQ(form->historyPosition(), 1);
  EXPECT_TRUE(form->sourceAsIs());
  EXPECT_EQ(deck.staleMarks, stale + 1);
  EXPECT_TRUE(recorder.warnings.empty()) << recorder.all();
}

// Discarded: the history stays, and a source other than a client file must still be reachable
// over the connection that the editor's open-data dialogs may have changed.
TEST_F(FormHistoryTest, ADiscardedEditorKeepsTheHistoryAndChecksTheSource) {
  threeOperations();
  const history::manipulation_history before = form->history();
  // Plays an editor whose dialogs lost the server and which was then discarded. The form has to
  // notice this from the connection, since the returned value is as empty as for a plain discard.
  auto dropConnection = [&](const history::manipulation_history&) {
    form->connection().netConn.reset();
    form->connection().stateBits = 0;
    return std::optional<history::manipulation_history>();
  };
  ASSERT_EQ(form->connection().ConnectToServer("localhost", "", ""), 1);
  operations.historyEditor = dropConnection;
  form->edit_history_callback();
  EXPECT_TRUE(form->history() == before) << "a client file is never dropped";
  EXPECT_EQ(form->historyPosition(), 4);
  EXPECT_TRUE(form->saved);
  EXPECT_TRUE(recorder.warnings.empty()) << recorder.all();

  // The editor above dropped the connection, so it is made again before a server file can become
  // the source. The file goes into the `server` directory, which the fixture sets as FERRANT_HOME.
  ASSERT_EQ(form->connection().ConnectToServer("localhost", "", ""), 1);
  server.write("shop.schema", mainwin_test::kShopSchema);
  server.write("shop.data", "east\t3\t0.5\n");
  client::VdTableInfo file = form->connection().GetServerFileInfo("shop.schema");
  form->change_table(&file);
  form->AddOpToHistory(history::table_op::sample(form->currentTable(), true, 2, 7));
  operations.historyEditor = [](const history::manipulation_history&) {
    return std::optional<history::manipulation_history>();
  };
  // This discard leaves the connection alone, in contrast to the next one.
  form->edit_history_callback();
  EXPECT_EQ(form->history().ops.size(), 1u) << "the same server: the source stays";
  EXPECT_TRUE(recorder.warnings.empty()) << recorder.all();

  operations.historyEditor = dropConnection;
  form->edit_history_callback();
  EXPECT_EQ(recorder.warnings, std::vector<std::string>{mainwin::kSourceInvalidated});
  EXPECT_TRUE(form->history().ops.empty());
  // The source may be gone altogether or be left with the type none; both pass. Whether one is
  // specified is asked first, before `source` is dereferenced.
  EXPECT_FALSE(form->history().data_source_specified() &&
               form->history().source->table_type != client::TableType::none);
}

}  // namespace
