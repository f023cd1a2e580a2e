// The list model and its sort proxy: what the rows look like after sorts, changes and filters.
#include <gtest/gtest.h>

#include "lists/ListModel.h"

namespace {

ListRow Row(const QString& key, const QString& a, const QString& b) { return {key, {a, b}}; }

// Reads the keys in the order the proxy shows its rows, so each test compares visible order and
// hidden rows simply drop out.
QStringList Keys(const ListSortProxy& p) {
  QStringList k;
  for (int r = 0; r < p.rowCount(); ++r) k << p.index(r, 0).data(ListModel::kKeyRole).toString();
  return k;
}

// The model must be declared before the proxy: members are built in this order, and the proxy
// takes the model's address.
struct Fixture {
  ListModel model{{"Name", "Kind"}};
  ListSortProxy proxy{&model};
  Fixture() {
    // "Apple" and "apple" differ only in case, which makes K2 and K3 the tie for the sort tests.
    model.SetRows({Row("K1", "bream", "x"), Row("K2", "Apple", "y"), Row("K3", "apple", "x"), Row("K4", "Cod", "y")});
  }
};

TEST(ListSortProxy, SortsWithoutCaseAndEqualTextsKeepTheirShownOrder) {
  Fixture f;
  EXPECT_EQ(Keys(f.proxy), QStringList({"K1", "K2", "K3", "K4"})) << "unsorted: file order";
  f.proxy.sort(0, Qt::AscendingOrder);
  EXPECT_EQ(Keys(f.proxy), QStringList({"K2", "K3", "K1", "K4"}));
  f.proxy.sort(0, Qt::DescendingOrder);
  // Reversing the ascending list would put K3 before K2; the tie must stay K2, K3.
  EXPECT_EQ(Keys(f.proxy), QStringList({"K4", "K1", "K2", "K3"})) << "equal names keep their order descending too";
  // A sort by the second column keeps the order of the first within equal kinds.
  f.proxy.sort(1, Qt::AscendingOrder);
  EXPECT_EQ(Keys(f.proxy), QStringList({"K1", "K3", "K4", "K2"}));
  f.proxy.sort(1, Qt::DescendingOrder);
  EXPECT_EQ(Keys(f.proxy), QStringList({"K4", "K2", "K1", "K3"}));
  // A changed row goes to its place; the others keep theirs.
  f.model.PutRow(Row("K1", "bream", "y"));
  // K1 now ties with K4 and K2 on "y" and is expected in front of them.
  EXPECT_EQ(Keys(f.proxy), QStringList({"K1", "K4", "K2", "K3"}));
}

TEST(ListSortProxy, ChangedAddedAndRemovedRowsGoToTheirPlace) {
  Fixture f;
  f.proxy.sort(0, Qt::AscendingOrder);
  EXPECT_EQ(f.model.PutRow(Row("K4", "Aardvark", "y")), 3);
  EXPECT_EQ(Keys(f.proxy), QStringList({"K4", "K2", "K3", "K1"}));
  // An unknown key is appended as model row 4, while the known K4 above was replaced in place at
  // row 3.
  EXPECT_EQ(f.model.PutRow(Row("K9", "carp", "z")), 4);
  EXPECT_EQ(Keys(f.proxy), QStringList({"K4", "K2", "K3", "K1", "K9"}));
  EXPECT_TRUE(f.model.RemoveRow("K2"));
  EXPECT_FALSE(f.model.RemoveRow("K2"));
  EXPECT_EQ(Keys(f.proxy), QStringList({"K4", "K3", "K1", "K9"}));
  // Keys after the removed row still find their rows.
  EXPECT_EQ(f.model.Row(f.model.RowOfKey("K9")).texts[0], "carp");
  EXPECT_EQ(f.model.Row(f.model.RowOfKey("K4")).texts[0], "Aardvark");
}

TEST(ListSortProxy, FilterHidesRowsButPinnedRowsStayUntilTheFilterChanges) {
  Fixture f;
  f.proxy.sort(0, Qt::AscendingOrder);
  // The filter receives a row number of the model, not of the proxy.
  const auto kindX = [&](int row) { return f.model.Row(row).texts[1] == "x"; };
  f.proxy.SetFilter(kindX);
  EXPECT_EQ(Keys(f.proxy), QStringList({"K3", "K1"}));
  f.proxy.Pin("K1");
  f.model.PutRow(Row("K1", "bream", "y"));  // no longer matches
  EXPECT_EQ(Keys(f.proxy), QStringList({"K3", "K1"}));
  // Setting even the same filter again drops the pin, so K1, now of kind "y", disappears.
  f.proxy.SetFilter(kindX);
  EXPECT_EQ(Keys(f.proxy), QStringList({"K3"}));
  f.proxy.SetFilter({});
  EXPECT_EQ(Keys(f.proxy), QStringList({"K2", "K3", "K1", "K4"})) << "back in sort order";
}

TEST(ListModel, SortArrowsShowOnTheSortColumnOnly) {
  Fixture f;
  // A QPixmap needs a running QGuiApplication. Copies of a QIcon share its cacheKey, so the keys
  // below tell which icon came back.
  QIcon up(QPixmap(4, 4)), down(QPixmap(5, 5));
  f.model.SetSortArrows(1, Qt::DescendingOrder, up, down);
  EXPECT_TRUE(f.model.headerData(0, Qt::Horizontal, Qt::DecorationRole).isNull());
  EXPECT_EQ(f.model.headerData(1, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().cacheKey(), down.cacheKey());
  f.model.SetSortArrows(0, Qt::AscendingOrder, up, down);
  EXPECT_EQ(f.model.headerData(0, Qt::Horizontal, Qt::DecorationRole).value<QIcon>().cacheKey(), up.cacheKey());
  EXPECT_TRUE(f.model.headerData(1, Qt::Horizontal, Qt::DecorationRole).isNull());
  EXPECT_EQ(f.model.headerData(1, Qt::Horizontal).toString(), "Kind");
}

}  // namespace
