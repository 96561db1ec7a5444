// The hub's backpack questions the weapons in hand ask: how much of an item is carried, and taking
// an amount all or nothing.
#include "inventory/inventory_controller.h"

#include "inventory/grid_test_fixture.h"

namespace game {
namespace {

using testing::GridFixture;

class BackpackTest : public GridFixture {};

TEST_F(BackpackTest, CountsAndTakesFromTheBackpackAllOrNothing) {
  EXPECT_EQ(hub->GetItemCountInBackpack("Ammo"), 0) << "no backpack";
  EXPECT_FALSE(hub->ConsumeItemInBackpack("Ammo", 1));
  auto& bag = MakePanel(3, 3, 500);
  hub->backpackPanel = bag;
  struct Case {
    int take;
    bool taken;
    int left;
  } cases[] = {{0, false, 11}, {-2, false, 11}, {12, false, 11}, {7, true, 4}, {4, true, 0}, {1, false, 0}};
  PlaceNew("Ammo", 0, 0, 1, 1, 10, 5, &bag);
  PlaceNew("Ammo", 1, 0, 1, 1, 10, 6, &bag);
  PlaceNew("Bolt", 2, 0, 1, 1, 20, 3, &bag);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.take);
    EXPECT_EQ(hub->ConsumeItemInBackpack("Ammo", c.take), c.taken);
    EXPECT_EQ(hub->GetItemCountInBackpack("Ammo"), c.left) << "a refused take leaves every stack";
    app.Step();
  }
  EXPECT_EQ(hub->GetItemCountInBackpack("Bolt"), 3);
}

}  // namespace
}  // namespace game
