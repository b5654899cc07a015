/*
 * Checks column storages, tables, table operations, shared sort orders, row layouts and
 * aggregators on small tables built from texts. Most tests fill columns with `textColumn`, run one
 * operation and read the result back with `texts`, where "?" stands for null. Two kinds of state
 * reach beyond a single call: named tables can be found while they live, and a sort order is
 * shared while something holds it. Sorting also replaces the storage of its key columns, so a
 * storage pointer taken before a sort must not be used after it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "TableFixtures.h"
#include "datalib/tables/DvRowInfo.h"
#include "datalib/tables/DvSortedIndexList.h"
#include "datalib/tables/DvTableOps.h"
#include "datalib/types/DvDateTimeType.h"

TEST(Storages, GrowthViewsAndExtremes) {
  auto integer = dvMake<DvIntType>();
  auto data = dvMake<DvDataColumnStorage>(integer.get(), 0u);
  EXPECT_EQ(data->capacity(), 100u);
  // Asking for the address of a row past the end makes room for it: row 100 is the 101st and
  // doubles the capacity from 100 to 200.
  for (std::uint32_t i = 0; i < 101; ++i)
    *static_cast<std::int32_t*>(data->datap(i)) = 100 - static_cast<std::int32_t>(i);
  EXPECT_EQ(data->capacity(), 200u);
  // The argument is a row index, not a count: room for row 500 means 501 rows.
  data->grow(500);
  EXPECT_EQ(data->capacity(), 501u);

  DvPtr<DvColumn> c = textColumn("c", integer.get(), {"5", "?", "3", "3"});
  // The null in row 1 is passed over, and of the two equal 3s the first, row 2, is returned.
  EXPECT_EQ(c->storage()->min(dvCompareOrder), c->storage()->datap(2));
  EXPECT_EQ(c->storage()->max(dvCompareOrder), c->storage()->datap(0));
  DvPtr<DvColumn> nulls = textColumn("n", integer.get(), {"?", "?"});
  // With nothing but nulls there is no smallest number, so the result is a null value and not a
  // null pointer.
  EXPECT_TRUE(integer->isNull(nulls->storage()->min(dvCompareOrder)));

  auto list = dvMake<DvIndexList>(std::vector<std::uint32_t>{2, 0, 1});
  // The view reads c through the list: rows 2, 0, 1 of 5, ?, 3, 3 give 3, 5, ?.
  auto view = dvMake<DvIndexColumnStorage>(list.get(), c.get());
  DvColumn viewed(DvName("v"), view.get());
  EXPECT_EQ(texts(&viewed), (std::vector<std::string>{"3", "5", "?"}));
  EXPECT_NE(viewed.array(), nullptr);  // converted into an array of copies
  EXPECT_TRUE(viewed.storage()->is<DvArrayColumnStorage>());
  EXPECT_EQ(texts(&viewed), (std::vector<std::string>{"3", "5", "?"}));

  DvColumn prepended(DvName("p"), dvMake<DvPrependNullColumnStorage>(c.get()).get());
  // Row 0 is the added null, and row i of c appears as row i + 1.
  EXPECT_EQ(texts(&prepended), (std::vector<std::string>{"?", "5", "?", "3", "3"}));

  std::int32_t seven = 7;
  DvFixedValueColumnStorage fixed(integer.get(), &seven, 0);
  fixed.grow(5);
  EXPECT_EQ(fixed.nItems(), 5u);
  // One value serves the whole column, so rows 0 and 4 have the same address. Writing through one
  // would change the other.
  EXPECT_EQ(fixed.datap(0), fixed.datap(4));
}

TEST(Storages, ConvertingAnOnlyHeldDataStorageMovesItsArray) {
  auto integer = dvMake<DvIntType>();
  DvPtr<DvColumn> c = textColumn("c", integer.get(), {"1", "2", "3"});
  // Taken before `array()` replaces the storage. `textColumn` gave up its own hold on returning,
  // so the column is the sole holder and the buffer can be handed over; a copy would show a
  // different address.
  void* before = static_cast<DvDataColumnStorage*>(c->storage())->base();
  EXPECT_EQ(c->array(), before);
  EXPECT_TRUE(c->storage()->is<DvArrayColumnStorage>());
  EXPECT_EQ(texts(c.get()), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(Tables, ColumnListsRegistryAndKeySearch) {
  auto integer = dvMake<DvIntType>();
  DvPtr<DvTable> t = DvTable::create(DvName("registered"), 0);
  EXPECT_EQ(DvTable::findTable(DvName("registered")), t.get());
  DvPtr<DvColumn> a =
      textColumn("x", integer.get(), {"5", "6", "7", "8", "9", "0", "1", "2", "3", "4"});
  DvPtr<DvColumn> b =
      textColumn("x", integer.get(), {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0"});
  t->addColumn(a.get());
  t->addColumn(b.get());
  // Both columns are named x. True finds the first of them, false the last.
  EXPECT_EQ(t->findColumn(DvName("x"), true), a.get());
  EXPECT_EQ(t->findColumn(DvName("x"), false), b.get());
  EXPECT_EQ(t->findColumnIndex(DvName("nope")), kDvNoRow);
  // The copy shares the column objects and reserves room for 2 more: 2 + 2 = 4.
  DvPtr<DvTable> copy = t->copy(2, DvName());
  EXPECT_EQ(copy->column(1), b.get());
  EXPECT_EQ(copy->columns().capacity(), 4u);

  // `key` is the index of the column to search, and `values` holds a pointer to the wanted value
  // for that key.
  std::uint32_t key = 0;
  std::int32_t wanted = 2;
  const void* values[1] = {&wanted};
  t->setCursor(5);
  EXPECT_EQ(t->search(&key, values, 1), 7u);  // tried 5 to 9, then 0 to 7
  EXPECT_EQ(t->cursor(), 7u);
  wanted = 42;
  EXPECT_EQ(t->search(&key, values, 1), kDvNoRow);
  // A hit moves the cursor to the found row, while a miss leaves it where it was.
  EXPECT_EQ(t->cursor(), 7u);

  DvPtr<DvColumn> sortedColumn = textColumn("s", integer.get(), {"1", "3", "5", "7", "9"});
  DvPtr<DvTable> sorted = DvTable::create(DvName(), 1);
  sorted->addColumn(sortedColumn.get());
  // The odd value v sits in row v / 2, so 7 is in row 3. Going from 9 back to 1 checks that an
  // earlier hit does not hide lower rows, and 4 falls between two rows.
  for (std::int32_t v : {7, 9, 1, 4}) {
    wanted = v;
    std::uint32_t row = sorted->search(&key, values, 1, true, dvCompareOrder, dvAscending);
    EXPECT_EQ(row, v == 4 ? kDvNoRow : static_cast<std::uint32_t>(v / 2)) << v;
  }
  // This drops the last holder. The registry does not keep a table alive, so the name is gone with
  // it.
  t.reset();
  EXPECT_EQ(DvTable::findTable(DvName("registered")), nullptr);
}

TEST(TableOps, SortProjectPrependUnique) {
  auto integer = dvMake<DvIntType>();
  auto text = dvMake<DvUniqueStringType>();
  DvPtr<DvTable> t = DvTable::create(DvName(), 2);
  t->addColumn(textColumn("n", integer.get(), {"3", "1", "3", "2"}).get());
  t->addColumn(textColumn("s", text.get(), {"c", "?", "a", "b"}).get());

  DvSortOp sort(0u, dvCompareOrder, dvDescending);
  DvPtr<DvTable> sorted = sort.operate(t.get(), DvName());
  EXPECT_TRUE(sort.preservesRows());
  EXPECT_EQ(texts(sorted->column(0)), (std::vector<std::string>{"3", "3", "2", "1"}));
  DvSortOp byText(1u, dvCompareOrder, dvAscending);
  DvPtr<DvTable> byS = byText.operate(t.get(), DvName());
  // Nulls come first in ascending order.
  EXPECT_EQ(texts(byS->column(1)), (std::vector<std::string>{"?", "a", "b", "c"}));

  std::uint32_t indices[2] = {1, 0};
  DvProjectOp project(indices, 2);
  // The projection refuses key generation, while the sort accepts it.
  EXPECT_FALSE(project.setKeyGeneration(1));
  EXPECT_TRUE(sort.setKeyGeneration(1));
  DvPtr<DvTable> projected = project.operate(t.get(), DvName());
  // Projecting reuses the column object itself, so a change to its data shows in both tables.
  EXPECT_EQ(projected->column(0), t->column(1));

  DvPrependNullOp prepend;
  DvPtr<DvTable> withNull = prepend.operate(t.get(), DvName());
  // The null row is added to the table as a whole: 4 + 1 = 5 rows, with a null on top of the
  // integer column.
  EXPECT_EQ(withNull->nRows(), 5u);
  EXPECT_TRUE(integer->isNull(withNull->column(0)->storage()->datap(0)));

  DvSortedUniqueOp unique(0u, dvCompareOrder, dvAscending);
  DvPtr<DvTable> distinct = unique.operate(t.get(), DvName());
  EXPECT_EQ(texts(distinct->column(0)), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(TableOps, AnUnheldInputGoesButTheResultStays) {
  auto integer = dvMake<DvIntType>();
  // A raw pointer on purpose: nothing holds the table, so the hold taken during `operate` is the
  // last one, and its release deletes the table. t must not be touched after that call.
  auto* t = new DvTable(DvName(), 1);
  t->addColumn(textColumn("n", integer.get(), {"2", "1"}).get());
  DvSortOp sort(0u, dvCompareOrder, dvAscending);
  DvPtr<DvTable> sorted = sort.operate(t, DvName());  // t had no holder and is gone now
  EXPECT_EQ(texts(sorted->column(0)), (std::vector<std::string>{"1", "2"}));
}

TEST(SortedIndexLists, AreSharedWhileAlive) {
  auto integer = dvMake<DvIntType>();
  DvPtr<DvTable> t = DvTable::create(DvName(), 2);
  t->addColumn(textColumn("a", integer.get(), {"2", "1"}).get());
  t->addColumn(textColumn("b", integer.get(), {"1", "2"}).get());
  std::uint32_t ab[2] = {0, 1}, ba[2] = {1, 0};
  // The column list is a new temporary in each call, so an order is matched by its columns, their
  // sequence and the direction, not by the list object. `first` keeps the order alive for the next
  // call to find.
  auto first = DvSortedIndexList::findSortedIndexList(dvMake<DvColumnList>(t.get(), ab, 2).get(),
                                                      dvCompareOrder, dvAscending);
  auto again = DvSortedIndexList::findSortedIndexList(dvMake<DvColumnList>(t.get(), ab, 2).get(),
                                                      dvCompareOrder, dvAscending);
  auto other = DvSortedIndexList::findSortedIndexList(dvMake<DvColumnList>(t.get(), ba, 2).get(),
                                                      dvCompareOrder, dvAscending);
  auto descending = DvSortedIndexList::findSortedIndexList(
      dvMake<DvColumnList>(t.get(), ab, 2).get(), dvCompareOrder, dvDescending);
  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_NE(first, descending);
  // Column a holds 2, 1, so row 1 comes first.
  EXPECT_EQ((*first)[0], 1u);
}

// A NaN that is not the null pattern (from arithmetic or a binary file) must still give the
// sort a consistent order: it goes with the nulls, and the numbers stay in order.
TEST(SortedIndexLists, ANonNullNaNSortsWithTheNulls) {
  auto real = dvMake<DvDoubleType>();
  DvPtr<DvColumn> c = textColumn("r", real.get(), {"3", "0", "1", "2", "?"});
  double nan = std::numeric_limits<double>::quiet_NaN();
  // Overwrites the 0 in row 1 with the bits of the NaN, bypassing the text parser.
  std::memcpy(c->storage()->datap(1), &nan, sizeof nan);
  DvPtr<DvTable> t = DvTable::create(DvName(), 1);
  t->addColumn(c.get());
  std::uint32_t first[1] = {0};
  auto sorted = DvSortedIndexList::findSortedIndexList(
      dvMake<DvColumnList>(t.get(), first, 1).get(), dvCompareOrder, dvAscending);
  std::vector<std::uint32_t> numbers;
  for (unsigned i = 0; i < sorted->count(); ++i) numbers.push_back((*sorted)[i]);
  // Rows 1 (NaN) and 4 (null) take the first two places in either order, so they are skipped. The
  // numbers 1, 2, 3 follow from rows 2, 3 and 0.
  EXPECT_EQ(std::vector<std::uint32_t>(numbers.begin() + 2, numbers.end()),
            (std::vector<std::uint32_t>{2, 3, 0}));
}

// A sorted order still in use describes the rows as they were; rows added since must not make
// the unique operation read past its end.
TEST(TableOps, UniqueKeepsToACachedOrderOfFewerRows) {
  auto integer = dvMake<DvIntType>();
  DvPtr<DvColumn> c = textColumn("k", integer.get(), {"3", "1", "3", "2"});
  DvPtr<DvTable> t = DvTable::create(DvName(), 1);
  t->addColumn(c.get());
  DvSortOp sort(0u, dvCompareOrder, dvAscending);
  DvPtr<DvTable> sorted = sort.operate(t.get(), DvName());  // holds the order of 4 rows
  for (std::uint32_t row = 4; row < 4000; ++row)  // sorting left an array storage; it appends
    *static_cast<std::int32_t*>(c->storage()->datap(row)) = static_cast<std::int32_t>(row);
  // Same column, comparison and direction as the sort above, so this operation meets the order
  // that `sorted` still holds.
  DvSortedUniqueOp unique(0u, dvCompareOrder, dvAscending);
  DvPtr<DvTable> distinct = unique.operate(t.get(), DvName());
  // Just the first four rows count. The values 4 to 3999 are in the column but not in the held
  // order.
  EXPECT_EQ(texts(distinct->column(0)), (std::vector<std::string>{"1", "2", "3"}));
}

TEST(RowInfo, OffsetsFollowAlignment) {
  auto integer = dvMake<DvIntType>();
  auto real = dvMake<DvDoubleType>();
  auto fixed = dvMake<DvFixedStringType>(3u);
  DvRowInfo row;
  EXPECT_EQ(row.getStructSize(8), 0u);
  for (DvDataType* type :
       {static_cast<DvDataType*>(integer.get()), static_cast<DvDataType*>(real.get()),
        static_cast<DvDataType*>(integer.get()), static_cast<DvDataType*>(fixed.get())})
    row.addAttrib(dvMake<DvAttribDesc>(DvName("a"), type).get());
  // The int fills bytes 0 to 3, and the double moves up to a multiple of 8. The second int follows
  // at 16, and the 3-byte string needs no alignment, so it starts at 20.
  EXPECT_EQ(row.offset(1), 8);
  EXPECT_EQ(row.offset(2), 16);
  EXPECT_EQ(row.offset(3), 20);
  // The fields end at byte 23, rounded up to 24 so that the next row's double is aligned too.
  EXPECT_EQ(row.getStructSize(8), 24u);
  // The four attributes share the name a, and the first one is found.
  EXPECT_EQ(row.getIndex(DvName("a")), 0u);
  // Valid indices are 0 to 3; one below and one above both give the error code and rename nothing.
  EXPECT_EQ(row.renameAttrib(-1, DvName("b")), -40);
  EXPECT_EQ(row.renameAttrib(4, DvName("b")), -40);
  // The copy has its own attribute descriptions, so renaming in it leaves the source row as it
  // was.
  DvRowInfo copy(row);
  EXPECT_EQ(copy.renameAttrib(0, DvName("b")), 0);
  EXPECT_EQ(row.attribute(0)->name, DvName("a"));
  EXPECT_EQ(copy.attribute(0)->name, DvName("b"));
  DvPtr<DvTable> made = row.makeTable(DvName());
  EXPECT_EQ(made->nColumns(), 4u);
}

namespace {
/// Sums the integers of a group; the library itself has no aggregators.
struct SumAgg : DvAgg {
  const char* typeName() const override { return "sum"; }
  std::int64_t sum = 0;
  // Clears the sum for a new group; without this, totals would run on from the group before. The
  // base class is called first, here and in `value`, so that its own state keeps up.
  void reset(unsigned index) override {
    DvAgg::reset(index);
    sum = 0;
  }
  // Reads the slot as a 32-bit integer, so the source column must be of the integer type.
  void value(const void* v, unsigned index) override {
    DvAgg::value(v, index);
    sum += *static_cast<const std::int32_t*>(v);
  }
  // Summing is done in 64 bits but the result slot has 32, so a group's total must fit an int32.
  void writeResult(void* out, unsigned) override {
    *static_cast<std::int32_t*>(out) = static_cast<std::int32_t>(sum);
  }
  // The result takes the source's type, which is what makes the int32 write in `writeResult` fit
  // its slot.
  void deriveResultType(DvDataType* source) override { setResultType(source); }
};
}  // namespace

TEST(TableOps, SortedUniqueFeedsEveryRowOfAGroupToItsAggregators) {
  auto integer = dvMake<DvIntType>();
  auto text = dvMake<DvUniqueStringType>();
  DvPtr<DvTable> t = DvTable::create(DvName(), 2);
  t->addColumn(textColumn("k", text.get(), {"b", "a", "b", "c", "b"}).get());
  t->addColumn(textColumn("n", integer.get(), {"1", "2", "3", "4", "5"}).get());
  DvSortedUniqueOp op(0u, dvCompareOrder, dvAscending);
  auto sum = dvMake<SumAgg>();
  // Column 1 is the source to sum. The result column gets the given name and comes after the key.
  op.addAggColumn(sum.get(), 1, DvName("total"));
  DvPtr<DvTable> groups = op.operate(t.get(), DvName());
  ASSERT_EQ(groups->nColumns(), 2u);
  EXPECT_EQ(texts(groups->column(0)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(groups->column(1)->name(), DvName("total"));
  // Group b collects rows 0, 2 and 4: 1 + 3 + 5 = 9. Its rows are not adjacent in the table, so
  // they must be visited in sorted order.
  EXPECT_EQ(texts(groups->column(1)), (std::vector<std::string>{"2", "9", "4"}));
  EXPECT_EQ(sum->setSourceType(integer.get()), integer.get());  // the same source keeps it
}

// Sorting turns the key columns into arrays, replacing their storages: an aggregate over a key
// column must read the storage the column has after that.
TEST(TableOps, SortedUniqueAggregatesAKeyColumn) {
  auto integer = dvMake<DvIntType>();
  DvPtr<DvTable> t = DvTable::create(DvName(), 1);
  t->addColumn(textColumn("k", integer.get(), {"2", "1", "2", "3", "2"}).get());
  DvSortedUniqueOp op(0u, dvCompareOrder, dvAscending);
  auto sum = dvMake<SumAgg>();
  // Source column 0 is also the sort key.
  op.addAggColumn(sum.get(), 0, DvName("total"));
  DvPtr<DvTable> groups = op.operate(t.get(), DvName());
  EXPECT_EQ(texts(groups->column(0)), (std::vector<std::string>{"1", "2", "3"}));
  // Key 2 occurs three times, giving 6.
  EXPECT_EQ(texts(groups->column(1)), (std::vector<std::string>{"1", "6", "3"}));
}
