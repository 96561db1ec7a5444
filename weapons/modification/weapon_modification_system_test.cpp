// Reading a weapon template's attachment list without the model reaching the running scene.
#include "weapons/modification/weapon_modification_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

engine::GameObject& ModelWith(engine::Scene& scene, std::vector<WeaponModificationSystem::WeaponAttachment> list) {
  auto& go = scene.CreateObject("AK_Model");
  go.AddComponent<WeaponModificationSystem>().availableAttachments = std::move(list);
  return go;
}

TEST(ReadTemplateAttachments, AnswersTheRootListOrNothing) {
  using Attachment = WeaponModificationSystem::WeaponAttachment;
  struct Case {
    const char* name;
    engine::Prefab prefab;
    std::optional<size_t> expectedCount;
  };
  std::vector<Case> cases = {
      {"no template", {}, std::nullopt},
      {"system with two attachments",
       [](engine::Scene& s, engine::Transform*) -> engine::GameObject& {
         return ModelWith(s, {{"红点", CurrencyType::金币, 500}, {"消音器", CurrencyType::钻石, 12}});
       },
       2},
      {"system with an empty list", [](engine::Scene& s, engine::Transform*) -> engine::GameObject& { return ModelWith(s, {}); }, 0},
      {"no system on the root",
       [](engine::Scene& s, engine::Transform*) -> engine::GameObject& {
         auto& root = s.CreateObject("Knife_Model");
         auto& child = s.CreateObject("Sight", &root.transform());
         child.AddComponent<WeaponModificationSystem>().availableAttachments = {Attachment{"红点", CurrencyType::金币, 1}};
         return root;
       },
       std::nullopt},
      {"template that throws",
       [](engine::Scene&, engine::Transform*) -> engine::GameObject& { throw std::runtime_error("broken model"); },
       std::nullopt},
  };

  engine::Scene live;
  engine::Scene::SetActive(&live);
  for (const Case& c : cases) {
    auto got = ReadTemplateAttachments(c.prefab);
    ASSERT_EQ(got.has_value(), c.expectedCount.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->size(), *c.expectedCount) << c.name;
    }
    EXPECT_EQ(live.objectCount(), 0u) << c.name << ": the model leaked into the running scene";
  }
  engine::Scene::SetActive(nullptr);
}

TEST(WeaponModificationSystem, FindAttachmentTakesTheFirstOfAName) {
  engine::Scene scene;
  auto& system = scene.CreateObject("m").AddComponent<WeaponModificationSystem>();
  system.availableAttachments = {{"红点", CurrencyType::金币, 500}, {"红点", CurrencyType::钻石, 9}};
  ASSERT_NE(system.FindAttachment("红点"), nullptr);
  EXPECT_EQ(system.FindAttachment("红点")->price, 500);
  EXPECT_EQ(system.FindAttachment("红"), nullptr);
  EXPECT_EQ(system.FindAttachment(""), nullptr);
}

}  // namespace
