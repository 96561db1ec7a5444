/*
 * Teaches the template reader the ModItem component through two callbacks working on the same
 * record. One checks that the node paths and the clip name resolve, the other adds the component
 * and fills its references.
 */
#include "online/mods/mod_item.h"

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_template.h"

namespace {

// The attach callback picks these by index, so the order has to stay gun body, magazine, arms.
constexpr const char* kNodeFields[] = {"枪身位置", "弹夹位置", "手臂位置"};
constexpr const char* kClipField = "开枪音效";

}  // namespace

void ModItem::RegisterKind() {
  if (engine::TemplateComponents::Find("ModItem")) return;
  engine::TemplateComponentKind kind;
  kind.check = [](const engine::Json& record, const engine::TemplateLookup& lookup) {
    for (const char* field : kNodeFields) {
      // A field that is absent or null passes, and attach then leaves that reference null.
      if (!record.contains(field) || record[field].is_null()) continue;
      if (!record[field].is_string()) return engine::Status::Fail(std::string(field) + " is not a node path");
      std::string path = record[field].get<std::string>();
      if (!lookup.hasNode(path)) return engine::Status::Fail(std::string(field) + " names no node: " + path);
    }
    if (record.contains(kClipField) && !record[kClipField].is_null()) {
      if (!record[kClipField].is_string()) return engine::Status::Fail("开枪音效 is not a clip name");
      // Loaded to prove that the bundle has the clip; the component keeps just its name.
      auto clip = lookup.bundle->LoadAudioClip(record[kClipField].get<std::string>());
      if (!clip) return engine::Status::Fail(clip.error());
    }
    return engine::Status::Ok();
  };
  kind.attach = [](engine::GameObject& owner, const engine::Json& record,
                   const std::function<engine::GameObject*(std::string_view)>& nodeAt) {
    auto& item = owner.AddComponent<ModItem>();
    // For a record holding only "枪身位置": "Body", gunBody becomes that node while magazine and arms
    // become null.
    auto node = [&](const char* field) -> engine::GameObject* {
      return record.contains(field) && record[field].is_string() ? nodeAt(record[field].get<std::string>()) : nullptr;
    };
    item.gunBody = node(kNodeFields[0]);
    item.magazine = node(kNodeFields[1]);
    item.arms = node(kNodeFields[2]);
    if (record.contains(kClipField) && record[kClipField].is_string()) item.fireSound = record[kClipField].get<std::string>();
  };
  engine::TemplateComponents::Register("ModItem", std::move(kind));
}
