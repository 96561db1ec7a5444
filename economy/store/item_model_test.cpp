// The reward panel's queue: one record at a time, a tap dismisses only after 0.2 s, the last
// dismissal clicks, the pictures follow the kind and the currency names force their levels.
#include "economy/store/item_model.h"

#include <gtest/gtest.h>

#include "engine/testing/headless_app.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

namespace {

// Builds a panel whose text, picture and hint are children of one plan object, so switching the
// plan off hides them all.
class ItemModelTest : public ::testing::Test {
 protected:
  ItemModelTest() {
    auto& root = app.scene().CreateObject("RewardDisplay");
    plan = &app.scene().CreateObject("Plan", &root.transform());
    hint = &app.scene().CreateObject("Hint", &plan->transform());
    model = &root.AddComponent<ItemModel>();
    model->modelPlan = plan;
    model->hideHint = hint;
    model->nameText = &app.scene().CreateObject("Name", &plan->transform()).AddComponent<engine::Text>();
    model->numberText = &app.scene().CreateObject("Number", &plan->transform()).AddComponent<engine::Text>();
    model->iconImage = &app.scene().CreateObject("Icon", &plan->transform()).AddComponent<engine::Image>();
    // Three separate sprites, so that comparing pointers tells which currency picture was chosen.
    model->goldCoinSprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(4, 4));
    model->diamondSprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(4, 4));
    model->currencySprite = engine::Sprite::Create(std::make_shared<engine::Texture2D>(4, 4));
    model->clickSound = [this] { ++clicks; };
    // The panel starts hidden, so the first AddShow has to open it.
    plan->SetActive(false);
    app.Step(1);
  }
  // The lookup is static, so one set by a test would still translate names in the next.
  ~ItemModelTest() override { ShowModelData::translate = nullptr; }

  engine::HeadlessApp app{0.05};
  engine::GameObject* plan = nullptr;
  engine::GameObject* hint = nullptr;
  ItemModel* model = nullptr;
  int clicks = 0;
};

// Queues three records and walks through them, trying to dismiss each one before and after the
// delay.
TEST_F(ItemModelTest, RecordsShowOneAfterAnotherAndATapWaitsForTheHint) {
  model->AddShow({"金币", ItemModel::kCoins, 100});
  model->AddShow({"钻石", ItemModel::kDiamonds, 7});
  model->AddShow({"<b>急救包</b>", 0, 2});
  // The record on screen stays in the queue until it is dismissed, so all three are counted.
  EXPECT_EQ(model->showModels.size(), 3u);
  struct Shown {
    const char* name;
    const char* number;
    std::shared_ptr<engine::Sprite> picture;
  };
  // The third record has kind 0 and no icon, so its picture must be null; the diamond sprite of
  // the record before it must not remain.
  const Shown order[] = {{"金币", "100", model->goldCoinSprite},
                         {"钻石", "7", model->diamondSprite},
                         {"<b>急救包</b>", "2", nullptr}};
  for (const Shown& s : order) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(plan->activeSelf());
    EXPECT_EQ(model->nameText->text(), s.name);
    EXPECT_FALSE(model->nameText->supportRichText);  // server names are plain text
    EXPECT_EQ(model->numberText->text(), s.number);
    EXPECT_EQ(model->iconImage->sprite, s.picture);
    EXPECT_FALSE(hint->activeSelf());
    model->Hide();  // too early: nothing happens
    EXPECT_EQ(model->nameText->text(), s.name);
    // 0.3 s is past the 0.2 s delay, so the routine has shown the hint and allowed the dismissal.
    app.StepSeconds(0.3);
    EXPECT_TRUE(hint->activeSelf());
    // Dismissing a record draws the next one in the same call, so the next pass starts with the
    // plan active and the hint hidden again.
    model->Hide();
  }
  EXPECT_FALSE(plan->activeSelf());
  EXPECT_TRUE(model->showModels.empty());
  EXPECT_EQ(clicks, 1);  // only the last dismissal
}

// The forced level depends on the given name and overrides the given level: 金币 with level 5 ends
// at 2 although it is shown as Coins. A name outside the three currencies, such as 突击步枪, keeps its
// level 1.
TEST_F(ItemModelTest, CurrencyNamesForceTheirLevelsAndNamesAreTranslated) {
  ShowModelData::translate = [](std::string_view name) { return name == "金币" ? std::string("Coins") : std::string(name); };
  struct Case {
    const char* name;
    int given, level;
    const char* shown;
  };
  const Case cases[] = {{"货币", 0, 4, "货币"}, {"钻石", 1, 3, "钻石"}, {"金币", 5, 2, "Coins"}, {"突击步枪", 1, 1, "突击步枪"}};
  for (const Case& c : cases) {
    ShowModelData record(c.name, 0, 1, c.given);
    EXPECT_EQ(record.level, c.level) << c.name;
    EXPECT_EQ(record.name, c.shown);
  }
}

}  // namespace
