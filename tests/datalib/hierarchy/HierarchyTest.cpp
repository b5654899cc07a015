// Paths, row entries and hierarchies with their search.

#include <gtest/gtest.h>

#include <deque>

#include "../expr/ExpFixture.h"
#include "datalib/expr/DvCompareExp.h"
#include "datalib/hierarchy/DvHierarchy.h"

using namespace exptest;

namespace {

// Checks how paths, tables and hierarchies refer to one another. A path is a list of shared
// entries, in which a row needs its table before it and a node its hierarchy. Positions can be
// turned into key texts and found again from them, which is what the safe paths carry. In the
// fixture a node's number ties everything together: it is the node's row in the summary table and
// the index of its data table. A search walks the nodes, tests these rows and reports each hit as
// a path.
DvExp* gt(const char* column, int value) {
  return new DvGtExp(intRef(column), new DvConstantExp(value));
}

/// The path as "Hierarchy/HierarchyTable/SummaryTable/TableRow3".
std::string describe(const DvPath* path) {
  // Only row entries add a number to their type name, so two different tables or nodes give the
  // same text.
  std::string text;
  for (unsigned i = 0; i < path->count(); ++i) {
    if (i) text += '/';
    text += path->entry(i)->typeName();
    if (auto* r = dvCast<DvTableRowPathEntry>(path->entry(i))) text += std::to_string(r->row());
  }
  return text;
}

TEST(Path, RowEntriesAreSharedAndLeaveTheCacheWithTheirLastHolder) {
  DvPtr<DvTableRowPathEntry> a = DvTableRowPathEntry::getEntry(5);
  EXPECT_EQ(DvTableRowPathEntry::getEntry(5), a);
  // The temporary from the line above is gone and the cache counts no reference of its own, so
  // only the local pointer is left.
  EXPECT_EQ(a->refCount(), 1);
  DvPtr<DvPath> path(new DvPath(1));
  path->addEntry(a.get());
  // The path still holds the entry after this reset, and resetting the path releases it. A fresh
  // lookup then starts again with a count of 1.
  a.reset();
  path.reset();
  EXPECT_EQ(DvTableRowPathEntry::getEntry(5)->refCount(), 1);
  // A row entry needs a table before it.
  DvPtr<DvPath> first(new DvPath);
  DvPtr<DvTableRowPathEntry> row = DvTableRowPathEntry::getEntry(1);
  first->addEntry(row.get());
  // Adding the row to an empty path is not refused; the missing table shows only when the entry is
  // checked at its position.
  EXPECT_FALSE(row->checkInPath(first.get(), 0));
}

TEST(Path, ListsFindPathsByTheirEntries) {
  DvPtr<DvTable> t(new DvTable);
  DvPtr<DvPath> p(new DvPath);
  p->addEntry(t.get());
  p->addEntry(DvTableRowPathEntry::getEntry(2).get());
  DvPtr<DvPath> reversed(new DvPath);
  reversed->addEntry(p->entry(1));
  reversed->addEntry(t.get());
  DvPathList list(0);
  // A requested capacity of zero still gives room for five paths.
  EXPECT_EQ(list.capacity(), 5u);
  list.addPath(reversed.get());
  list.addPath(p->copy().get());
  // The list holds a copy of the path, so a match is made by entries and not by the path's
  // address. The reversed path at index 0 has the same two entries in the other order and must not
  // match, hence index 1.
  EXPECT_EQ(list.findPath(p.get()), 1u);
  // Deleting also goes by entries: it removes the copy, although this path itself was never added.
  list.deletePath(p.get());
  // The largest unsigned value stands for "not found", so a caller must test for it before using
  // the result as an index.
  EXPECT_EQ(list.findPath(p.get()), 0xFFFFFFFFu);
  EXPECT_EQ(list.count(), 1u);
}

TEST(Path, RowsAreDescribedAndFoundByTheirKeys) {
  DvPtr<DvTable> t = table({texts("k1", {"a", "a", "b"}), ints("k2", {"1", "2", "1"})});
  std::uint32_t both[] = {0, 1};
  // The keys are column positions. With two of them a row is described in the list of texts and
  // the single text stays as it was; with one key, further down, the single text is filled
  // instead.
  t->setKeys(both, 2, nullptr);
  DvPtr<DvPath> path(new DvPath);
  path->addEntry(t.get());
  DvPtr<DvTableRowPathEntry> row = DvTableRowPathEntry::getEntry(1);
  path->addEntry(row.get());
  std::string text = "untouched";
  std::vector<std::string> texts;
  row->getStringDescription(path.get(), 1, text, texts);
  EXPECT_EQ(text, "untouched");
  EXPECT_EQ(texts, (std::vector<std::string>{"a", "2"}));

  DvSafePath safe{{{"b", "1"}, {"a", "9"}}};
  path->truncate(1);
  // Looks for the row whose keys are "b" and "1", which is row 2. The path must end with the table
  // at this point, so the earlier row is cut off first.
  ASSERT_TRUE(DvTableRowPathEntry::convertDvSafePathEntry(&safe, path.get(), 0));
  EXPECT_EQ(describe(path.get()), "Table/TableRow2");
  path->truncate(1);
  // No row has the keys "a" and "9", so the conversion fails and leaves the path at its one entry,
  // the table.
  EXPECT_FALSE(DvTableRowPathEntry::convertDvSafePathEntry(&safe, path.get(), 1));
  EXPECT_EQ(path->count(), 1u);

  std::uint32_t one[] = {0};
  t->setKeys(one, 1, nullptr);
  path->addEntry(row.get());
  row->getStringDescription(path.get(), 1, text, texts);
  EXPECT_EQ(text, "a");
}

/// all: east (0) { x (2) }, west (1); summary n: 10 20 30; data tables of nodes 0 and 1.
class HierarchyFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    h.setRoot(DvHierarchyTable::create(DvName()).get());
    h.setRootLabel("all");
    DvPtr<DvDataType> text(new DvStringType);
    // The order of these calls matters, because nodes are numbered as they are made: east 0, west
    // 1, x 2. Making x before west would swap their summary rows and give x a data table.
    east = h.root()->findChild(key(text.get(), "east"), true, text.get(), &h);
    west = h.root()->findChild(key(text.get(), "west"), true, text.get(), &h);
    x = east->findChild(key(text.get(), "x"), true, text.get(), &h);
    DvPtr<DvSummaryTable> summary = DvSummaryTable::create(DvName(), 1);
    summary->addColumn(ints("n", {"10", "20", "30"}));
    h.setSummaryTable(summary.get());
    DvPtr<DvTableList> data(new DvTableList);
    data->add(table({ints("v", {"1", "2", "3"})}).get());
    data->add(table({ints("v", {"4"})}).get());
    h.setDataTables(data.get());
  }
  const void* key(DvDataType* type, const char* text) {
    // Growing a deque at its end leaves the existing elements where they are, so key pointers
    // handed out earlier stay valid until the fixture goes. A vector could move them.
    keys_.emplace_back();
    keys_.back().setSize(type->size());
    (void)type->setFromString(keys_.back().data(), text, false);
    return keys_.back().data();
  }
  std::vector<std::string> search(DvExp* node, DvExp* rows) {
    std::vector<std::string> found;
    // Each path is turned into text inside the callback, so none is kept after the search.
    h.search(node, rows, [&](DvPath* p) { found.push_back(describe(p)); });
    return found;
  }

  // Paths hold their entries, so the hierarchy lives on the heap.
  DvPtr<DvHierarchy> held{new DvHierarchy(DvName("sales by region"))};
  // Members are initialised in the order they are declared, so the owning pointer must stand
  // before this reference to its target.
  DvHierarchy& h = *held;
  DvHierarchyTable *east = nullptr, *west = nullptr, *x = nullptr;
  std::deque<DvValue> keys_;
};

TEST_F(HierarchyFixture, NodesAreNumberedAndWalkedInOrder) {
  // The root is not counted as a node, but it does count as a level, which is why three nodes and
  // three levels go together here.
  EXPECT_EQ(h.node_count, 3);
  EXPECT_EQ(h.level_count, 3u);
  EXPECT_EQ((std::vector<int>{east->node_number, west->node_number, x->node_number}),
            (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(x->depth, 2);
  std::vector<std::string> order;
  // The first callback runs on the way down and the second after a node's children, once for each
  // node and the root. The root has no key and arrives with null. West follows x although its
  // number is lower, since the walk goes by depth.
  h.traverse(
      [&](DvHierarchy*, DvHierarchyTable* n, const void* k) {
        order.push_back(k ? DvStringType::textOf(k) : "root");
        (void)n;
      },
      [&](DvHierarchy*, DvHierarchyTable*, const void*) { order.push_back("up"); });
  EXPECT_EQ(order, (std::vector<std::string>{"root", "east", "x", "up", "up", "west", "up", "up"}));
  EXPECT_EQ(x->getHierarchyTableString(&h), "all:east:x:");
  // An existing key is found, not made again.
  DvPtr<DvDataType> text(new DvStringType);
  EXPECT_EQ(h.root()->findChild(key(text.get(), "west"), true, text.get(), &h), west);
  EXPECT_EQ(h.node_count, 3);
  // With the create flag off, an unknown key gives null and adds no node.
  EXPECT_EQ(h.root()->findChild(key(text.get(), "north"), false, text.get(), &h), nullptr);
}

TEST_F(HierarchyFixture, NodesAreDescribedAndFoundAgainByTheirKeys) {
  DvPtr<DvPath> path(new DvPath);
  path->addEntry(&h);
  path->addEntry(x);
  EXPECT_TRUE(x->checkInPath(path.get(), 1));
  std::string text;
  std::vector<std::string> texts;
  x->getStringDescription(path.get(), 1, text, texts);
  // There is one text for each level from the root down. The root has no key, so its text is empty
  // and its label "all" is not used.
  EXPECT_EQ(texts, (std::vector<std::string>{"", "east", "x"}));

  DvSafePath safe{{texts, {"", "east", "y"}}};
  path->truncate(1);
  ASSERT_TRUE(DvHierarchyTable::convertDvSafePathEntry(&safe, path.get(), 0));
  EXPECT_EQ(path->entry(1), x);
  path->truncate(1);
  EXPECT_FALSE(DvHierarchyTable::convertDvSafePathEntry(&safe, path.get(), 1));
  // After the node, its data table and the summary table.
  path->addEntry(east);
  // East is number 0, so data table 0 is expected, although the keys in the safe path lead to x.
  ASSERT_TRUE(dvTableConvertSafePathEntry(&safe, path.get(), 0u));
  EXPECT_EQ(path->entry(2), h.dataTables()->table(0));
  ASSERT_TRUE(DvSummaryTable::convertDvSafePathEntry(&safe, path.get(), 0));
  EXPECT_EQ(path->entry(3), h.summaryTable());
}

TEST_F(HierarchyFixture, SearchReportsNodesAndRows) {
  // The node test reads the summary rows 10, 20 and 30, so west and x pass. X is reported first
  // because it lies below east, which is walked before west.
  EXPECT_EQ(search(gt("n", 15), nullptr),
            (std::vector<std::string>{"Hierarchy/HierarchyTable/SummaryTable/TableRow2",
                                      "Hierarchy/HierarchyTable/SummaryTable/TableRow1"}));
  // Without a node test the rows of both data tables are tried: values 2 and 3 in rows 1 and 2 of
  // east, and 4 in row 0 of west.
  EXPECT_EQ(search(nullptr, gt("v", 1)),
            (std::vector<std::string>{"Hierarchy/HierarchyTable/Table/TableRow1",
                                      "Hierarchy/HierarchyTable/Table/TableRow2",
                                      "Hierarchy/HierarchyTable/Table/TableRow0"}));
  // Only the rows of nodes that match: east (10) but not west (20) or x (30, no data).
  EXPECT_EQ(search(new DvLtExp(intRef("n"), new DvConstantExp(15)), gt("v", 1)),
            (std::vector<std::string>{"Hierarchy/HierarchyTable/Table/TableRow1",
                                      "Hierarchy/HierarchyTable/Table/TableRow2"}));
  EXPECT_TRUE(search(nullptr, nullptr).empty());
  DvPtr<DvPathList> list = h.searchForPathList(gt("n", 25), nullptr);
  ASSERT_EQ(list->count(), 1u);
  EXPECT_EQ(list->path(0)->entry(1), x);
  // The hierarchy keeps the list of this search as its current one.
  EXPECT_EQ(h.path_list(), list.get());
  // The evaluation state of such a path names the summary row.
  DvEvalState state;
  state.set(*list->path(0));
  EXPECT_EQ(state.table, h.summaryTable());
  // The row is the number of x, which is also its row in the summary table.
  EXPECT_EQ(state.row, 2u);
  EXPECT_EQ(state.hierarchy, &h);
  EXPECT_EQ(state.hierarchy_table, x);
  EXPECT_TRUE(state.is_summary);
}

TEST_F(HierarchyFixture, KeyTypesCopiesAndTheRegistry) {
  // All levels have text keys: right only when text keys are declared.
  EXPECT_FALSE(h.verifyKeyType());
  h.setKeyType(new DvStringType);
  EXPECT_TRUE(h.verifyKeyType());
  // Levels with text and int keys disagree.
  DvPtr<DvDataType> number(new DvIntType);
  int seven = 7;
  // Puts an int key beneath west, on the same level as the text key of x, so one declared type can
  // no longer fit. With no type declared, such a mixture is accepted.
  west->findChild(&seven, true, number.get(), &h);
  EXPECT_FALSE(h.verifyKeyType());
  h.setKeyType(nullptr);
  EXPECT_TRUE(h.verifyKeyType());

  EXPECT_EQ(DvHierarchy::findHierarchy(DvName("sales by region")), &h);
  {
    // This copy shares the data tables but gets no root and no summary table. It still carries the
    // node count, so that count says nothing about whether a tree is present.
    DvPtr<DvHierarchy> copy =
        DvHierarchy::copyHierarchy(&h, false, true, false, DvName("sales by region"));
    EXPECT_EQ(copy->root(), nullptr);
    EXPECT_EQ(copy->node_count, h.node_count);
    EXPECT_EQ(copy->dataTables(), h.dataTables());
    EXPECT_EQ(copy->summaryTable(), nullptr);
    EXPECT_EQ(copy->findADataTable(), h.dataTables()->table(0));
    // Two hierarchies now have one name, and the lookup gives the newer. When the block ends the
    // copy is released, and the same name leads to the older one again.
    EXPECT_EQ(DvHierarchy::findHierarchy(DvName("sales by region")), copy.get());
  }
  EXPECT_EQ(DvHierarchy::findHierarchy(DvName("sales by region")), &h);
}

}  // namespace
