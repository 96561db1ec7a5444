// Reading a weapon template's attachment list without the model reaching the running scene.
#include "weapons/modification/weapon_modification_system.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace {

// The list is taken by value and moved into the new component, and the object is created in the
// scene passed in, so a model ends up wherever the caller of the prefab wants it.
engine::GameObject& ModelWith(engine::Scene& scene, std::vector<WeaponModificationSystem::WeaponAttachment> list) {
  auto& go = scene.CreateObject("AK_Model");
  go.AddComponent<WeaponModificationSystem>().availableAttachments = std::move(list);
  return go;
}

TEST(ReadTemplateAttachments, AnswersTheRootListOrNothing) {
  using Attachment = WeaponModificationSystem::WeaponAttachment;
  // An expectedCount of nullopt means no answer at all, while 0 means a system was found and its
  // list is empty; the two must stay distinct.
  struct Case {
    const char* name;
    engine::Prefab prefab;
    std::optional<size_t> expectedCount;
  };
  std::vector<Case> cases = {
      {"no template", {}, std::nullopt},
      {"system with two attachments",
       [](engine::Scene& s, engine::Transform*) -> engine::GameObject& {
         return ModelWith(s, {{.attachmentName = "红点", .currencyType = CurrencyType::金币, .price = 500},
                              {.attachmentName = "消音器", .currencyType = CurrencyType::钻石, .price = 12}});
       },
       2},
      {"system with an empty list",
       [](engine::Scene& s, engine::Transform*) -> engine::GameObject& { return ModelWith(s, {}); }, 0},
      {"no system on the root",
       [](engine::Scene& s, engine::Transform*) -> engine::GameObject& {
         // The system sits on the child and the root has none, so the expected nullopt shows that
         // attachments further down the model do not count.
         auto& root = s.CreateObject("Knife_Model");
         auto& child = s.CreateObject("Sight", &root.transform());
         child.AddComponent<WeaponModificationSystem>().availableAttachments = {
             Attachment{.attachmentName = "红点", .currencyType = CurrencyType::金币, .price = 1}};
         return root;
       },
       std::nullopt},
      {"template that throws",
       [](engine::Scene&, engine::Transform*) -> engine::GameObject& { throw std::runtime_error("broken model"); },
       std::nullopt},
  };

  engine::Scene live;
  // An empty scene is made the active one, so a model built there instead of in a scene of its own
  // shows up in its object count.
  engine::Scene::SetActive(&live);
  for (const Case& c : cases) {
    auto got = ReadTemplateAttachments(c.prefab);
    // Presence is compared first and stops the test on a mismatch, so both optionals hold a value
    // when they are read below.
    ASSERT_EQ(got.has_value(), c.expectedCount.has_value()) << c.name;
    if (got) {
      EXPECT_EQ(got->size(), *c.expectedCount) << c.name;
    }
    // Checked after the throwing template too: a build that fails halfway must leave nothing
    // behind either.
    EXPECT_EQ(live.objectCount(), 0u) << c.name << ": the model leaked into the running scene";
  }
  engine::Scene::SetActive(nullptr);
}

TEST(WeaponModificationSystem, GetAttachmentByNameTakesTheFirstOfAName) {
  engine::Scene scene;
  auto& system = scene.CreateObject("m").AddComponent<WeaponModificationSystem>();
  // The namesakes differ in price, so 500 rather than 9 proves that the earlier entry was
  // returned.
  system.availableAttachments = {{.attachmentName = "红点", .currencyType = CurrencyType::金币, .price = 500},
                                 {.attachmentName = "红点", .currencyType = CurrencyType::钻石, .price = 9}};
  ASSERT_NE(system.GetAttachmentByName("红点"), nullptr);
  EXPECT_EQ(system.GetAttachmentByName("红点")->price, 500);
  // A leading part of a stored name is no match; names are compared whole.
  EXPECT_EQ(system.GetAttachmentByName("红"), nullptr);
  EXPECT_EQ(system.GetAttachmentByName(""), nullptr);
}

}  // namespace
