// The central form's table-operation callbacks over fake dialogs: the common road.

#include "FormFixture.h"

namespace {

using namespace mainwin_test;
using history::table_op;
using tabledialogs::OperationKind;

// Puts the shop table into the form with no operations, so the tests start at position 1. Answers
// for the fake dialogs are queued before a callback runs, and an empty queue acts as Cancel.
class OperationsTest : public FormTest {
 protected:
  FakeOperations dialogs;
  void SetUp() override {
    // The base set-up has to come first: it creates the form and writes the files that shop()
    // reads.
    FormTest::SetUp();
    form->setOperationDialogs(&dialogs);
    client::VdTableInfo info = shop();
    form->change_table(&info);
  }
  table_op filterOn(const std::string& expression) {
    return table_op::select(form->current_table, expression, {});
  }
};

TEST_F(OperationsTest, AnAcceptedOperationIsAppendedAtThePosition) {
  dialogs.answers.push_back(filterOn("units > 1"));
  form->filter_callback();
  ASSERT_EQ(dialogs.requests.size(), 1u);
  EXPECT_EQ(dialogs.requests[0].kind, OperationKind::filter);
  EXPECT_EQ(form->history().ops.size(), 1u);
  EXPECT_EQ(form->historyPosition(), 2);
  EXPECT_FALSE(form->saved);
  EXPECT_TRUE(recorder.questions.empty());  // nothing behind the position

  // Cancel adds nothing.
  form->sample_callback();
  EXPECT_EQ(form->history().ops.size(), 1u);

  // Removing columns takes the selected rows, without a dialog.
  screen.selection = {0, 2};
  form->remove_column_callback();
  EXPECT_EQ(dialogs.requests.size(), 2u);
  ASSERT_EQ(form->history().ops.size(), 2u);
  EXPECT_EQ(form->current_table.columns.size(), 1u);
  EXPECT_EQ(screen.columns.size(), 1u);
}

TEST_F(OperationsTest, LaterOperationsGoOnConsentBeforeTheDialog) {
  dialogs.answers.push_back(filterOn("units > 1"));
  form->filter_callback();
  dialogs.answers.push_back(table_op::select(form->current_table, "price > 1", {}));
  form->filter_callback();
  // Both are set by hand and must agree: position 1 shows the table the first operation starts
  // from, with two operations behind it.
  form->history_position = 1;  // back to the start
  form->current_table = form->history().ops[0].start_table;

  // Refusing keeps both operations, and the request count stays at 2 because the question comes
  // before the dialog.
  recorder.answers = {false};
  form->add_column_callback();
  EXPECT_EQ(recorder.questions.size(), 1u);
  EXPECT_EQ(dialogs.requests.size(), 2u);  // no dialog
  EXPECT_EQ(form->history().ops.size(), 2u);

  recorder.answers = {true};
  form->add_column_callback();  // the dialog is cancelled
  EXPECT_EQ(dialogs.requests.size(), 3u);
  // Zero operations before it shows that the later ones were already erased when the dialog
  // opened, so cancelling does not bring them back.
  EXPECT_EQ(dialogs.requests[2].operationsBefore, 0u);
  EXPECT_TRUE(form->history().ops.empty());  // stays erased
}

TEST_F(OperationsTest, PreconditionsAreCheckedInOrder) {
  // A table of texts only: no binning, and no dialog for it.
  screen.selection = {1, 2};
  form->remove_column_callback();
  ASSERT_EQ(form->current_table.columns.size(), 1u);
  form->bin_column_callback();
  EXPECT_TRUE(dialogs.requests.empty());
  ASSERT_FALSE(recorder.errors.empty());
  EXPECT_EQ(recorder.errors.back(),
            "Error: to do binning, the current table must have at least one column of type date "
            "or number.");

  screen.selection = {0};
  form->remove_column_callback();
  EXPECT_TRUE(form->current_table.columns.empty());
  // With no columns left, each of these stops at the same message. The errors are cleared per
  // round so that each callback is seen to report exactly once.
  for (auto callback : {&mainwin::TopLevelFormClass::add_column_callback,
                        &mainwin::TopLevelFormClass::aggregate_callback,
                        &mainwin::TopLevelFormClass::change_types_callback}) {
    recorder.errors.clear();
    (form.get()->*callback)();
    ASSERT_EQ(recorder.errors.size(), 1u);
    EXPECT_EQ(recorder.errors[0],
              "You must select a table before performing table processing operations.");
  }
  const std::size_t before = dialogs.requests.size();
  form->filter_callback();  // needs no column
  EXPECT_EQ(dialogs.requests.size(), before + 1);
  // The fixture never connects to a server, so this callback reports the missing connection.
  form->run_classifier_callback();
  EXPECT_EQ(recorder.errors.back(), "You must be connected to a server to apply classifiers.");
}

}  // namespace
