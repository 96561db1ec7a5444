// The hub as the extraction scenes build it, over the shipped item table plus a few records a
// figure needs, on a fresh data folder; and a count of what the store holds.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "engine/testing/headless_app.h"
#include "inventory/armor_slot.h"
#include "inventory/grid_inventory_save.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/grid_test_fixture.h"
#include "inventory/inventory_controller.h"
#include "inventory/inventory_hub_builder.h"
#include "inventory/weapon_slot.h"

namespace game::testing {

// Collects every log line while alive.
struct LogLines : WarningLog {
  LogLines() : WarningLog(true) {}
  bool Has(const std::string& part) const { return Contains(part); }
};

// Units of `name` over the saved records of the panels.
inline int StoredUnits(const std::vector<GridInventoryBase*>& panels, const std::string& name) {
  int n = 0;
  for (GridInventoryBase* p : panels) {
    const std::string text = engine::Prefs::GetString(p->SaveKey(), "");
    if (text.empty()) continue;
    auto parsed = ParseInventorySaveText(text);
    if (!parsed) continue;
    for (const ItemSaveData& s : parsed.value().i)
      if (s.n == name) n += s.c;
  }
  return n;
}

class HubFixture : public ::testing::Test {
 protected:
  explicit HubFixture(bool lobby = true) {
    auto loaded = LoadItemDatabase(DefaultItemTablePath());
    if (!loaded) throw std::runtime_error(loaded.error());
    db = loaded.value();
    AddRecord(R"({"itemName":"金砖","itemType":"超级变卖品","maxCount":2,"count":1,"value":1500000000})");
    hubObject = &app.scene().CreateObject("Canvas");
    hub = &BuildInventoryHub(hubObject->transform(), db, lobby);
    app.Step();
  }

  void AddRecord(const std::string& json) {
    auto parsed = ParseItemDatabase(R"({"items":[)" + json + "]}");
    if (!parsed) throw std::runtime_error(parsed.error());
    for (auto& rec : parsed.value()->items) db->items.push_back(std::move(rec));
  }

  GridItemUI* Make(const std::string& name, int count = -1) {
    auto rec = GridItemDataUtility::CloneItemData(db->FindByName(name), count);
    if (!rec) throw std::runtime_error("no such item " + name);
    return GridItemUIUtility::CreateItemUI(&hubObject->transform(), std::move(rec), false);
  }
  GridItemUI* Put(GridInventoryBase& panel, const std::string& name, int count = -1, int x = -1, int y = 0) {
    GridItemUI* item = Make(name, count);
    const bool placed = x < 0 ? panel.AddItem(item, false) : panel.Place(item, x, y, false);
    EXPECT_TRUE(placed) << name;
    return item;
  }

  std::vector<GridInventoryBase*> AllPanels() const {
    std::vector<GridInventoryBase*> out = hub->CarriedPanels();
    out.push_back(hub->warehousePanel.get());
    return out;
  }
  // Units of `name` over every saved panel record.
  int StoredUnits(const std::string& name) const { return testing::StoredUnits(AllPanels(), name); }
  static int Held(GridInventoryBase& p, const std::string& name) { return p.GetItemTotalCount(name); }
  // Every free cell of the panel takes one bolt.
  void Fill(GridInventoryBase& p) {
    for (int y = 0; y < p.rows(); ++y)
      for (int x = 0; x < p.columns(); ++x)
        if (!p.ItemAt(x, y)) Put(p, "螺丝", 1, x, y);
  }
  // Removes and destroys every item of the panels, then steps a frame.
  void Empty(const std::vector<GridInventoryBase*>& panels) {
    for (GridInventoryBase* p : panels)
      for (GridItemUI* item : std::vector<GridItemUI*>(p->Items())) {
        p->Remove(item);
        engine::Destroy(item->gameObject());
      }
    app.Step();
  }
  std::vector<std::string> tips() {
    return tips_;
  }
  void WatchTips() {
    tipSub_ = hub->OnMessageShown.Subscribe([this](const std::string& t) { tips_.push_back(t); });
  }

  engine::HeadlessApp app;
  std::shared_ptr<GridItemDatabase> db;
  engine::GameObject* hubObject = nullptr;
  InventoryController* hub = nullptr;
  std::vector<std::string> tips_;
  engine::EventToken tipSub_;
};

class MatchHubFixture : public HubFixture {
 protected:
  MatchHubFixture() : HubFixture(false) {}
};

}  // namespace game::testing
