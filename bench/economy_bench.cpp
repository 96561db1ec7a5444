// Attachment price queries: a shop's list asks once per attachment row on every redraw.
// Before, each query built the weapon's template in a scratch scene; now a table read once per
// weapon list answers. The template here is a small model (a root with the attachment system and
// eight parts), far lighter than an authored weapon, so the old cost is a lower bound.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "economy/utilitys.h"
#include "engine/core/object.h"
#include "weapons/modification/weapon_modification_system.h"

namespace {

using Attachment = WeaponModificationSystem::WeaponAttachment;

weapons MakeList(int weaponCount, int attachmentsPerWeapon) {
  weapons list;
  for (int w = 0; w < weaponCount; ++w) {
    auto data = std::make_shared<FP_WeaponData>();
    data->weaponName = "weapon" + std::to_string(w);
    std::vector<Attachment> attachments;
    for (int a = 0; a < attachmentsPerWeapon; ++a)
      attachments.push_back({.attachmentName = "part" + std::to_string(a), .currencyType = a % 2 ? CurrencyType::钻石 : CurrencyType::金币, .price = 100 + a});
    data->weaponPrefab = [attachments](engine::Scene& scene, engine::Transform*) -> engine::GameObject& {
      auto& root = scene.CreateObject("model");
      root.AddComponent<WeaponModificationSystem>().availableAttachments = attachments;
      for (int part = 0; part < 8; ++part) scene.CreateObject("part", &root.transform());
      return root;
    };
    list.weaponDatas.push_back(std::move(data));
  }
  return list;
}

// The old road: the matching entry's template built for the one answer.
void BM_AttachmentPrice_TemplatePerQuery(benchmark::State& state) {
  const weapons list = MakeList(static_cast<int>(state.range(0)), 10);
  const auto& entry = *list.weaponDatas.back();
  for (auto _ : state) {
    int price = 0;
    if (auto attachments = ReadTemplateAttachments(entry.weaponPrefab))
      for (const Attachment& a : *attachments)
        if (a.attachmentName == "part9") price = a.price;
    benchmark::DoNotOptimize(price);
  }
  state.counters["weapons"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AttachmentPrice_TemplatePerQuery)->Arg(30);

// Now: the table, checked against the list on every query.
void BM_AttachmentPrice_Table(benchmark::State& state) {
  const weapons list = MakeList(static_cast<int>(state.range(0)), 10);
  const std::string weapon = list.weaponDatas.back()->weaponName;
  benchmark::DoNotOptimize(Utilitys::GetAttachmentPrice("part9", &list, weapon));  // the one read
  for (auto _ : state) benchmark::DoNotOptimize(Utilitys::GetAttachmentPrice("part9", &list, weapon));
  state.counters["weapons"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AttachmentPrice_Table)->Arg(30);

// The one read of a whole list (every template built once).
void BM_AttachmentPrice_TableRead(benchmark::State& state) {
  const weapons list = MakeList(static_cast<int>(state.range(0)), 10);
  for (auto _ : state) benchmark::DoNotOptimize(AttachmentPriceTable(list));
  state.counters["weapons"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_AttachmentPrice_TableRead)->Arg(30);

}  // namespace
