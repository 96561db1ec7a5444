// The warehouse queue: its stored shape, partial placing, and nothing lost when the store refuses.
#include "inventory/warehouse_pending_items.h"

#include <gtest/gtest.h>

#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "online/read_only_store_test_support.h"

namespace {

using engine::Prefs;
using game::PendingWarehouseItem;
using game::WarehousePendingItems;

// Runs the queue against the preferences of a headless app, a new one for each test. The tests
// call the static WarehousePendingItems methods and also read or write the raw text under kKey, so
// they fix the stored JSON as well as the behaviour.
class WarehouseQueueTest : public ::testing::Test {
 protected:
  engine::HeadlessApp app;
};

TEST_F(WarehouseQueueTest, ItemsAreQueuedInOrderAndPlacedEachOnce) {
  EXPECT_FALSE(WarehousePendingItems::Add("", 1));
  EXPECT_FALSE(WarehousePendingItems::Add("急救包", 0));
  ASSERT_TRUE(WarehousePendingItems::Add("急救包", 2));
  ASSERT_TRUE(WarehousePendingItems::Add("突击步枪", 1));
  EXPECT_EQ(Prefs::GetString(WarehousePendingItems::kKey),
            "[{\"name\":\"急救包\",\"number\":2},{\"name\":\"突击步枪\",\"number\":1}]");

  // The warehouse has room for the rifle only.
  std::vector<std::string> offered;
  // The refused first item must not end the pass: both names are offered, one is placed and 急救包
  // stays queued.
  EXPECT_EQ(WarehousePendingItems::PlaceAll([&](const PendingWarehouseItem& item) {
              offered.push_back(item.name);
              return item.name == "突击步枪";
            }),
            1);
  EXPECT_EQ(offered, (std::vector<std::string>{"急救包", "突击步枪"}));
  ASSERT_EQ(WarehousePendingItems::Load().size(), 1u);
  EXPECT_EQ(WarehousePendingItems::Load()[0].name, "急救包");

  EXPECT_EQ(WarehousePendingItems::PlaceAll([](const PendingWarehouseItem&) { return true; }), 1);
  // Placing the last item deletes the key instead of storing an empty list.
  EXPECT_FALSE(Prefs::HasKey(WarehousePendingItems::kKey));
  EXPECT_EQ(WarehousePendingItems::PlaceAll([](const PendingWarehouseItem&) { return true; }), 0);
}

TEST_F(WarehouseQueueTest, ARefusedStoreOrAnUnreadableQueuePlacesNothing) {
  ASSERT_TRUE(WarehousePendingItems::Add("急救包", 2));
  {
    // The inner scope ends the read-only state before the SetString calls below, which must
    // succeed.
    ReadOnlyStore readOnly(app);
    EXPECT_EQ(WarehousePendingItems::PlaceAll([](const PendingWarehouseItem&) { return true; }), 0);
  }
  EXPECT_EQ(WarehousePendingItems::Load().size(), 1u);

  for (const char* stored : {"not json", "{\"name\":\"急救包\"}", "[[[]]]"}) {
    ASSERT_TRUE(Prefs::SetString(WarehousePendingItems::kKey, stored));
    EXPECT_TRUE(WarehousePendingItems::Load().empty()) << stored;
  }
  // 4294967296 is 2^32 and does not fit int32_t, so the rifle's number reads as 0; the third entry
  // has no name and the fourth gives its number as a string. Load drops all three.
  ASSERT_TRUE(Prefs::SetString(WarehousePendingItems::kKey,
                               "[{\"name\":\"急救包\",\"number\":2},{\"name\":\"突击步枪\",\"number\":4294967296},"
                               "{\"number\":1},{\"name\":\"绷带\",\"number\":\"3\"}]"));
  const std::vector<PendingWarehouseItem> kept = WarehousePendingItems::Load();
  ASSERT_EQ(kept.size(), 1u) << "entries without a name or a usable number are not offered";
  EXPECT_EQ(kept[0].name, "急救包");
}

}  // namespace
