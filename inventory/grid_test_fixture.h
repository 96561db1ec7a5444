// Test fixture shared by the inventory tests: a headless engine, a hub with a small item table,
// panels made to measure, and a text picture of a grid for readable expectations.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/testing/headless_app.h"
#include "inventory/grid_inventory_panel.h"
#include "inventory/grid_item_data_utility.h"
#include "inventory/grid_item_database.h"
#include "inventory/inventory_controller.h"

namespace game::testing {

inline constexpr const char* kTestItemTable = R"({"items":[
  {"itemName":"Ammo","itemType":"子弹","maxCount":10,"count":10,"value":50,
   "bulletData":{"name":"Ammo","level":2,"damage":40}},
  {"itemName":"AP Ammo","itemType":"子弹","maxCount":10,"count":5,"value":200,
   "bulletData":{"name":"AP Ammo","level":4,"damage":45}},
  {"itemName":"Rifle","itemType":"主武器","maxCount":1,"count":1,"width":4,"height":2,"value":30000,
   "weaponData":{"name":"Rifle","maxBulletCount":30,"bullets":["Ammo","AP Ammo"],
                 "currentBulletData":{"name":"Ammo","level":2,"damage":40},"reloadTime":2.5}},
  {"itemName":"Vest","itemType":"防弹衣","maxCount":1,"width":3,"height":3,"rotatable":false,
   "armorData":{"armorValue":80,"maxArmorValue":80,"armorLevel":3}},
  {"itemName":"Helmet","itemType":"头盔","maxCount":1,"width":2,"height":2,"rotatable":false,
   "armorData":{"armorValue":40,"maxArmorValue":40,"armorLevel":2}},
  {"itemName":"Bolt","itemType":"低级变卖品","maxCount":20,"count":1,"value":300},
  {"itemName":"Medkit","itemType":"药品","maxCount":3,"count":1,"value":2500},
  {"itemName":"Tall","itemType":"其他","maxCount":1,"width":2,"height":3},
  {"itemName":"Wide","itemType":"其他","maxCount":1,"width":3,"height":2},
  {"itemName":"Pole","itemType":"其他","maxCount":1,"width":1,"height":6},
  {"itemName":"Box","itemType":"其他","maxCount":1,"width":2,"height":2}
]})";

// Collects warnings (or every line) while alive.
class WarningLog {
 public:
  explicit WarningLog(bool everyLine = false)
      : sub_(engine::Log::Subscribe([this, everyLine](const engine::LogEntry& e) {
          if (everyLine || e.type == engine::LogType::Warning) lines.push_back(e.message);
        })) {}
  bool Contains(const std::string& part) const {
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  engine::LogSubscription sub_;
};

// An unplaced view under the panel with a plain record of type 其他 (no database lookup).
inline GridItemUI* PlainItem(GridInventoryBase& under, const std::string& name, int w = 1, int h = 1,
                             bool rotatable = true, int maxCount = 1, int count = 1) {
  auto rec = std::make_unique<GridItemData>();
  rec->SetItemName(name);
  rec->itemType = ItemType::其他;
  rec->width = w;
  rec->height = h;
  rec->rotatable = rotatable;
  rec->maxCount = maxCount;
  rec->count = count;
  return GridItemUIUtility::CreateItemUI(&under.transform(), std::move(rec), false);
}

class GridFixture : public ::testing::Test {
 protected:
  GridFixture() {
    auto parsed = ParseItemDatabase(kTestItemTable);
    if (!parsed) throw std::runtime_error(parsed.error());
    db = parsed.value();
    hub = &app.scene().CreateObject("Hub").AddComponent<InventoryController>();
    hub->itemDatabase = db;
    panel = &MakePanel(3, 3, 1001);
  }

  GridInventoryPanel& MakePanel(int columns, int rows, int id) {
    auto& p = app.scene().CreateObject("Panel" + std::to_string(id)).AddComponent<GridInventoryPanel>();
    p.controller = hub;
    p.inventoryID = id;
    p.SetCapacity(columns, rows);
    return p;
  }

  // An unplaced view under the panel with a plain record (no database lookup).
  GridItemUI* MakeItem(const std::string& name, int w = 1, int h = 1, bool rotatable = true, int maxCount = 1,
                       int count = 1, GridInventoryBase* under = nullptr) {
    return PlainItem(*(under ? under : panel), name, w, h, rotatable, maxCount, count);
  }

  // A view holding a copy of the table's definition.
  GridItemUI* MakeFromTable(const std::string& name, int count = -1, GridInventoryBase* under = nullptr) {
    auto rec = GridItemDataUtility::CloneItemData(db->FindByName(name), count);
    if (!rec) throw std::runtime_error("no such test item " + name);
    return GridItemUIUtility::CreateItemUI(&(under ? under : panel)->transform(), std::move(rec), false);
  }

  GridItemUI* PlaceNew(const std::string& name, int x, int y, int w = 1, int h = 1, int maxCount = 1, int count = 1,
                       GridInventoryBase* in = nullptr) {
    GridInventoryBase* target = in ? in : panel;
    GridItemUI* item = MakeItem(name, w, h, true, maxCount, count, target);
    EXPECT_TRUE(target->Place(item, x, y)) << name << " at " << x << "," << y;
    return item;
  }

  // One character per cell, row by row: the first letter of the item's name, '.' when empty.
  static std::string Picture(GridInventoryBase& p) {
    std::string out;
    for (int y = 0; y < p.rows(); ++y) {
      if (y) out += '/';
      for (int x = 0; x < p.columns(); ++x) {
        GridItemUI* item = p.ItemAt(x, y);
        out += item && item->itemData && !item->itemData->itemName().empty() ? item->itemData->itemName()[0] : '.';
      }
    }
    return out;
  }

  // Counts of the stacks of one name in reading order (rows from the top, each from the left).
  static std::vector<int> CountsInReadingOrder(GridInventoryBase& p, const std::string& name) {
    std::vector<GridItemUI*> seen;
    std::vector<int> counts;
    for (int y = 0; y < p.rows(); ++y)
      for (int x = 0; x < p.columns(); ++x) {
        GridItemUI* item = p.ItemAt(x, y);
        if (!item || std::find(seen.begin(), seen.end(), item) != seen.end()) continue;
        seen.push_back(item);
        if (item->itemData && item->itemData->itemName() == name) counts.push_back(item->itemData->count);
      }
    return counts;
  }

  // Steps frames until pred holds; the arrange's worker thread is real, so each frame also
  // yields a little. Generous bound; never hit on a healthy run.
  bool StepUntil(const std::function<bool()>& pred, int maxFrames = 5000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (pred()) return true;
      app.Step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
  }

  engine::HeadlessApp app;
  std::shared_ptr<GridItemDatabase> db;
  InventoryController* hub = nullptr;
  GridInventoryPanel* panel = nullptr;
};

}  // namespace game::testing
