// The extraction lobby's opening road: the last raid settled at 0.1 s, the backpack read at 0.4 s,
// and no window opens on panels not read yet.
#include "match/dmz_ui_manager.h"

#include <gtest/gtest.h>

#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/canvas.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_hub_builder.h"

namespace {

// Both cases start from the same stored stack and differ only in the raid flag; the checks fall
// between the routine's two waits and after the second.
TEST(DmzLobbyTest, ARaidThatEndedOutsideTheGameLosesTheBackpackBeforeTheRead) {
  struct Case {
    bool raidOpen;
    bool backpackKept;
  } cases[] = {{true, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raidOpen);
    engine::HeadlessApp app;
    auto db = std::make_shared<game::GridItemDatabase>();
    engine::Prefs::SetString("GridInventory_1001", R"({"c":6,"r":5,"i":[{"n":"螺丝","t":7,"c":2,"w":1,"h":1,"mc":20}]})");
    engine::Prefs::SetInt("dnot", c.raidOpen ? 1 : 0);
    // Set in both cases, so either road has to bring it back to 0.
    engine::Prefs::SetInt("dnots", 1);
    game::InventoryController& hub = game::BuildInventoryHub(app.scene().CreateObject("Canvas").transform(), db, true);
    auto& lobby = app.scene().CreateObject("Lobby").AddComponent<DmzUiManager>();
    lobby.hub = hub;
    app.Step();
    hub.OpenWarehousePanel();
    EXPECT_FALSE(hub.IsInventoryVisible()) << "the lobby is still loading";
    // 0.12 s is past the first wait (0.1 s) but short of the second (0.4 s in all): the raid is
    // settled while the backpack is still unread.
    app.StepSeconds(0.12);
    EXPECT_EQ(engine::Prefs::HasKey("GridInventory_1001"), c.backpackKept);
    EXPECT_EQ(engine::Prefs::GetInt("dnot"), 0);
    EXPECT_EQ(engine::Prefs::GetInt("dnots"), 0) << (c.raidOpen ? "insurance used up" : "cleared by the lobby");
    EXPECT_TRUE(hub.noSave);
    EXPECT_TRUE(lobby.loading);
    // 0.12 + 0.32 = 0.44 s, just past the read at 0.4 s.
    app.StepSeconds(0.32);
    EXPECT_FALSE(lobby.loading);
    EXPECT_FALSE(hub.noSave);
    // The stored stack holds two (`c` is 2), so a kept backpack counts 2.
    EXPECT_EQ(hub.backpackPanel->GetItemTotalCount("螺丝"), c.backpackKept ? 2 : 0);
    hub.OpenWarehousePanel();
    EXPECT_TRUE(hub.IsInventoryVisible());
  }
}

}  // namespace
