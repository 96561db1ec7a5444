/*
 * Holds the mod list read from disk and a map from mod id to opened bundle, and writes changes to
 * the list back through SaveModList. Awake fills the list first, because LoadAllMods walks it. A
 * load goes from a record through the path check to AssetBundle::LoadFromFile; asset lookups and
 * instantiation then find the bundle by id. Failures are logged and leave a null, an empty
 * container or an unopened mod, so callers test IsLoaded or the returned value.
 */
#include "online/mods/mod_ui.h"

#include <algorithm>
#include <type_traits>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_template.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/prefab.h"
#include "engine/platform/application.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "online/mods/mod_item.h"

using engine::Log;
namespace Files = engine::Files;

namespace {

std::string PlatformParagraph() {
  return "MOD的构建平台与当前平台不一致（当前平台: " + std::string(engine::Application::platformName()) +
         "）。请在引擎编辑器中为正确的目标平台重新导出MOD；保持MOD的构建平台与游戏一致；在Android上请为Android构建MOD。";
}

}  // namespace

void ModUi::Awake() {
  // A further library stops here with modList_ unset and no bundles; its queries answer empty
  // until LoadModList is called on it.
  if (instance_) return;
  instance_ = this;
  // Comes before the bundles, since their templates can name a ModItem component.
  ModItem::RegisterKind();
  LoadModList();
  LoadAllMods();
}

void ModUi::OnDestroy() {
  UnloadAllMods(false);
  // Only the registered library clears the reference; destroying a second one must not unregister
  // the first.
  if (instance_.get() == this) instance_.Reset();
}

std::filesystem::path ModUi::GetModsDirectory() {
  auto dir = engine::Paths::PersistentDataPath() / "Mods";
  if (!Files::IsDirectory(dir)) Files::CreateDirectories(dir);
  return dir;
}

std::filesystem::path ModUi::GetModListFilePath() { return GetModsDirectory() / "modlist.json"; }

void ModUi::LoadModList() {
  auto file = GetModListFilePath();
  if (!Files::Exists(file)) {
    modList_ = ModList{};
    SaveModList();
    Log::Info("创建新的MOD列表");
    return;
  }
  auto text = Files::ReadAllText(file, kMaxModListBytes);
  // A read error is turned into the same result type, so unreadable and unparsable files share the
  // failure path below.
  auto list = text ? ParseModList(*text) : engine::Result<ModList>::Fail(text.error());
  if (!list) {
    Log::Error("加载MOD列表失败: " + list.error());
    // Only the list in memory is emptied. The file keeps its text until the next SaveModList
    // replaces it.
    modList_ = ModList{};
    return;
  }
  modList_ = std::move(*list);
  Log::Info(engine::Format("成功加载MOD列表，共 {0} 个MOD", modList_->mods.size()));
}

void ModUi::SaveModList() {
  // With no list loaded nothing is written, so an idle second library cannot replace the file with
  // an empty list.
  if (!modList_) return;
  if (engine::Status s = Files::WriteFileAtomic(GetModListFilePath(), WriteModList(*modList_)); !s) {
    Log::Error("保存MOD列表失败: " + s.error);
    return;
  }
  Log::Info("MOD列表保存成功");
}

// Returns a copy, so a caller may delete or switch mods while walking it.
std::vector<ModInfo> ModUi::GetModList() const { return modList_ ? modList_->mods : std::vector<ModInfo>{}; }

// An empty weaponType matches every mod, also those without a type; otherwise the comparison is
// exact, so "ak47" does not find "AK47".
std::vector<ModInfo> ModUi::GetModsByWeaponType(const std::string& weaponType) const {
  std::vector<ModInfo> out;
  if (!modList_) return out;
  for (const ModInfo& m : modList_->mods)
    if (weaponType.empty() || m.weaponType == weaponType) out.push_back(m);
  return out;
}

std::vector<ModInfo> ModUi::GetEnabledModsByWeaponType(const std::string& weaponType) const {
  std::vector<ModInfo> out;
  // The records are copies made by GetModsByWeaponType, so moving them out leaves modList_ as it
  // was.
  for (ModInfo& m : GetModsByWeaponType(weaponType))
    if (m.isEnabled) out.push_back(std::move(m));
  return out;
}

std::vector<std::string> ModUi::GetAvailableWeaponTypes() const {
  std::vector<std::string> out;
  if (!modList_) return out;
  // Keeps the order of first appearance: types AK47, "", M4, AK47 give AK47, M4. Disabled mods
  // count too.
  for (const ModInfo& m : modList_->mods)
    if (!m.weaponType.empty() && std::find(out.begin(), out.end(), m.weaponType) == out.end()) out.push_back(m.weaponType);
  return out;
}

// The pointer leads into modList_->mods. SetModEnabled, DeleteMod, ClearMod and LoadModList
// replace or clear that vector, so don't hold it across them.
const ModInfo* ModUi::FindMod(const std::string& id) const {
  if (!modList_) return nullptr;
  for (const ModInfo& m : modList_->mods)
    if (m.id == id) return &m;
  return nullptr;
}

const ModInfo* ModUi::FindModByFileName(const std::string& fileName) const {
  if (!modList_) return nullptr;
  for (const ModInfo& m : modList_->mods)
    if (m.fileName == fileName) return &m;
  return nullptr;
}

void ModUi::LoadMod(const ModInfo* mod) {
  // Callers pass FindMod's answer straight in, so an unknown id arrives here as null.
  if (!mod) {
    Log::Error("MOD信息为空，无法加载");
    return;
  }
  if (IsLoaded(mod->id)) {
    Log::Warning("MOD已加载: " + mod->name);
    return;
  }
  // Must come before the join below: an absolute filePath would replace the Mods folder, and ".."
  // would lead out of it.
  if (!mod->pathUsable()) {
    Log::Error("MOD文件路径无效: " + mod->filePath);
    return;
  }
  auto path = GetModsDirectory() / mod->filePath;
  if (!Files::Exists(path)) {
    Log::Error("MOD文件不存在: " + path.string());
    return;
  }
  auto bundle = engine::AssetBundle::LoadFromFile(path);
  if (!bundle) {
    std::string message = "加载MOD时发生错误: " + mod->name + "\n错误信息: " + bundle.error();
    const std::string& e = bundle.error();
    // The error text is the only sign of a platform or version mismatch, so these phrases decide
    // whether the platform advice is added.
    if (e.find("build target") != std::string::npos || e.find("not compatible") != std::string::npos ||
        e.find("right version") != std::string::npos)
      message += "\n" + PlatformParagraph();
    Log::Error(message);
    Log::Error("MOD加载失败: " + mod->name + " 可能原因：1. MOD不是为当前平台构建的 2. 文件已损坏 3. 文件路径错误");
    return;
  }
  // Stored only once the bundle has opened, so a failed load leaves IsLoaded false and can be
  // tried again.
  loadedBundles_[mod->id] = std::move(*bundle);
  Log::Info("MOD加载成功: " + mod->name);
}

// LoadMod only logs its failures, so one bad mod does not stop those after it.
void ModUi::LoadAllMods() {
  for (const ModInfo& m : GetModList())
    if (m.isEnabled) LoadMod(FindMod(m.id));
}

void ModUi::UnloadMod(const std::string& id, bool unloadAllLoadedObjects) {
  auto it = loadedBundles_.find(id);
  if (it == loadedBundles_.end()) {
    Log::Warning("MOD未加载: " + id);
    return;
  }
  // Runs while the map still owns the bundle; the erase below may drop the last reference.
  if (it->second) it->second->Unload(unloadAllLoadedObjects);
  loadedBundles_.erase(it);
  Log::Info("MOD卸载成功: " + id);
}

void ModUi::UnloadAllMods(bool unloadAllLoadedObjects) {
  for (auto& [id, bundle] : loadedBundles_)
    if (bundle) bundle->Unload(unloadAllLoadedObjects);
  loadedBundles_.clear();
  Log::Info("所有MOD已卸载");
}

// A mod that is not loaded gives an empty list without a log line, unlike LoadAsset.
std::vector<std::string> ModUi::GetAllAssetNames(const std::string& id) const {
  auto it = loadedBundles_.find(id);
  return it != loadedBundles_.end() && it->second ? it->second->GetAllAssetNames() : std::vector<std::string>{};
}

namespace {
// Picks the bundle's loader at compile time. A plain if would compile all four returns for each T,
// and their result types differ. A T outside the first three falls to LoadTemplate.
template <class T>
engine::Result<std::shared_ptr<T>> LoadOfKind(engine::AssetBundle& bundle, const std::string& name) {
  if constexpr (std::is_same_v<T, engine::Mesh>) return bundle.LoadMesh(name);
  else if constexpr (std::is_same_v<T, engine::Texture2D>) return bundle.LoadTexture(name);
  else if constexpr (std::is_same_v<T, engine::AudioClip>) return bundle.LoadAudioClip(name);
  else return bundle.LoadTemplate(name);
}
}  // namespace

template <class T>
std::shared_ptr<T> ModUi::LoadAsset(const std::string& id, const std::string& name) {
  auto it = loadedBundles_.find(id);
  if (it == loadedBundles_.end()) {
    Log::Error("MOD未加载: " + id);
    return nullptr;
  }
  if (!it->second) {
    Log::Error("MOD " + id + " 的资源包为空");
    return nullptr;
  }
  auto asset = LoadOfKind<T>(*it->second, name);
  if (!asset) {
    Log::Warning("在MOD " + id + " 中未找到资源: " + name + " (" + asset.error() + ")");
    return nullptr;
  }
  return *asset;
}
// The body of LoadAsset is in this file, so other files can link only to the kinds instantiated
// here. A new kind needs a line here and a branch in LoadOfKind.
template std::shared_ptr<engine::Mesh> ModUi::LoadAsset<engine::Mesh>(const std::string&, const std::string&);
template std::shared_ptr<engine::Texture2D> ModUi::LoadAsset<engine::Texture2D>(const std::string&, const std::string&);
template std::shared_ptr<engine::AudioClip> ModUi::LoadAsset<engine::AudioClip>(const std::string&, const std::string&);
template std::shared_ptr<engine::AssetTemplate> ModUi::LoadAsset<engine::AssetTemplate>(const std::string&,
                                                                                        const std::string&);

// Tries the named template first, then the bundle's templates in entry order. A wrong name is
// therefore only a warning, and the caller may get a template other than the one asked for.
std::shared_ptr<engine::AssetTemplate> ModUi::LoadPrefab(const std::string& id, const std::string& prefabName,
                                                         bool autoLoad) {
  if (!IsLoaded(id) && autoLoad) {
    const ModInfo* mod = FindMod(id);
    if (!mod) {
      Log::Error("未找到MOD信息: " + id);
      return nullptr;
    }
    Log::Info("自动加载MOD: " + mod->name);
    LoadMod(mod);
  }
  // Looked up again because LoadMod returns nothing; a missing entry is how its failure shows
  // here.
  auto it = loadedBundles_.find(id);
  if (it == loadedBundles_.end()) {
    Log::Error("MOD未加载: " + id);
    return nullptr;
  }
  engine::AssetBundle* bundle = it->second.get();
  if (!bundle) return nullptr;
  if (!prefabName.empty()) {
    if (auto t = bundle->LoadTemplate(prefabName)) {
      Log::Info("从MOD " + id + " 加载预制体: " + prefabName);
      return *t;
    }
    Log::Warning("在MOD " + id + " 中未找到预制体: " + prefabName);
  }
  // With entries refused (a template that fails to load), mesh, first and second, the loop skips
  // two and returns first.
  for (const auto& entry : bundle->entries()) {
    if (entry.kind != engine::AssetKind::Template) continue;
    auto t = bundle->LoadTemplate(entry.name);
    if (!t) {
      Log::Warning(t.error());
      continue;
    }
    Log::Info("从MOD " + id + " 自动加载预制体: " + entry.name);
    return *t;
  }
  Log::Warning("MOD " + id + " 中没有找到预制体");
  return nullptr;
}

engine::GameObject* ModUi::InstantiatePrefab(const std::string& id, const engine::Vector3& position,
                                             const engine::Quaternion& rotation, const std::string& prefabName,
                                             engine::Transform* parent, bool autoLoad) {
  auto t = LoadPrefab(id, prefabName, autoLoad);
  // Instantiate returns a reference, so a null answer means that LoadPrefab found no template.
  if (!t) return nullptr;
  engine::GameObject& go = engine::Instantiate(t->AsPrefab(), position, rotation, parent);
  Log::Info("实例化预制体到位置: " + t->name() + " (来自MOD: " + id + ")");
  return &go;
}

engine::GameObject* ModUi::InstantiatePrefab(const std::string& id, const std::string& prefabName,
                                             engine::Transform* parent, bool autoLoad) {
  auto t = LoadPrefab(id, prefabName, autoLoad);
  if (!t) return nullptr;
  engine::GameObject& go = engine::Instantiate(t->AsPrefab(), parent);
  Log::Info("实例化预制体: " + t->name() + " (来自MOD: " + id + ")");
  return &go;
}

// Switching off closes the bundle at once. Switching on only saves the flag; the bundle opens with
// a later load. An unknown id returns before anything is saved.
void ModUi::SetModEnabled(const std::string& id, bool enabled) {
  if (!modList_) return;
  auto mods = modList_->mods;
  auto it = std::find_if(mods.begin(), mods.end(), [&](const ModInfo& m) { return m.id == id; });
  if (it == mods.end()) return;
  it->isEnabled = enabled;
  // Taken before mods is moved away, so the log line at the end needs no iterator.
  std::string name = it->name;
  modList_->mods = std::move(mods);
  SaveModList();
  if (!enabled && IsLoaded(id)) UnloadMod(id, false);
  Log::Info("MOD " + name + " 已" + (enabled ? "启用" : "禁用"));
}

void ModUi::DeleteMod(const std::string& id) {
  const ModInfo* found = FindMod(id);
  if (!found) return;
  // A copy, because found points into the vector that is replaced below, while the path and name
  // are still needed.
  ModInfo mod = *found;
  if (IsLoaded(id)) UnloadMod(id, false);
  // A broken entry only leaves the list: its path is never used.
  if (mod.pathUsable()) {
    auto path = GetModsDirectory() / mod.filePath;
    // A failed delete is logged, and the entry still leaves the list.
    if (Files::Exists(path))
      if (engine::Status s = Files::Delete(path); !s) Log::Error("删除MOD文件失败: " + s.error);
  }
  auto mods = modList_->mods;
  std::erase_if(mods, [&](const ModInfo& m) { return m.id == id; });
  modList_->mods = std::move(mods);
  SaveModList();
  Log::Info("MOD删除成功: " + mod.name);
}

void ModUi::ClearMod() {
  // The list goes first so that no later save names files that are gone.
  UnloadAllMods(false);
  if (modList_) {
    modList_->mods.clear();
    // Saving goes through GetModsDirectory, which makes the folder when it is missing, so it has
    // to come before the folder is deleted.
    SaveModList();
  }
  // Built by hand for the same reason: GetModsDirectory would create a missing folder just to have
  // it deleted.
  auto dir = engine::Paths::PersistentDataPath() / "Mods";
  if (engine::Status s = Files::DeleteDirectory(dir); !s) {
    Log::Error("删除MOD目录失败: " + s.error);
    return;
  }
  Log::Info("删除MOD目录成功");
}

bool ModUi::LoadAndPlace(const ModInfo& mod, const engine::Vector3& position, std::vector<engine::GameObject*>& out) {
  // For a mod already open this logs a warning and keeps its bundle, and the placing goes on.
  LoadMod(FindMod(mod.id));
  // autoLoad is false because the load has just been tried; true would repeat a failed one and its
  // error lines.
  engine::GameObject* go = InstantiatePrefab(mod.id, position, engine::Quat::identity, "", nullptr, false);
  if (!go) {
    Log::Warning("MOD " + mod.name + " 中没有找到预制体");
    return false;
  }
  out.push_back(go);
  return true;
}

std::vector<engine::GameObject*> ModUi::LoadAndInstantiateModsByWeaponType(const std::string& weaponType,
                                                                           std::optional<engine::Vector3> startPosition,
                                                                           float spacing) {
  std::vector<engine::GameObject*> out;
  // Includes disabled mods, so a type whose mods are all off gives no warning here, just an empty
  // result and a count of 0.
  auto mods = GetModsByWeaponType(weaponType);
  if (mods.empty()) {
    Log::Warning("未找到武器类型为 " + weaponType + " 的MOD");
    return out;
  }
  engine::Vector3 position = startPosition.value_or(engine::Vector3(0, 0, 0));
  for (const ModInfo& mod : mods) {
    if (!mod.isEnabled) continue;
    // LoadMod refuses an id that is already loaded, so the bundle is closed first to be read again
    // from its file.
    if (IsLoaded(mod.id)) UnloadMod(mod.id, false);
    if (LoadAndPlace(mod, position, out)) {
      Log::Info("已加载并实例化MOD: " + mod.name + " (武器类型: " + mod.weaponType + ")");
      // Moves on only after a mod was placed, so a failing one leaves no gap. With spacing 2 and
      // no start, three mods stand at x 0, 2 and 4; with a start all share that point.
      if (!startPosition) position.x += spacing;
    }
  }
  Log::Info(engine::Format("共加载并实例化了 {0} 个 {1} 类型的MOD", out.size(), weaponType));
  return out;
}

std::vector<engine::GameObject*> ModUi::LoadAndInstantiateAllMods(std::optional<engine::Vector3> startPosition,
                                                                  float spacing) {
  std::vector<engine::GameObject*> out;
  // Only a list that was never loaded ends here; a loaded but empty one runs through and logs 0.
  if (!modList_) {
    Log::Warning("MOD列表为空");
    return out;
  }
  engine::Vector3 position = startPosition.value_or(engine::Vector3(0, 0, 0));
  for (const ModInfo& mod : GetModList()) {
    if (!mod.isEnabled) continue;
    // Unlike the weapon type variant, this places from bundles that are already open without
    // reading them again.
    if (LoadAndPlace(mod, position, out)) {
      Log::Info("已加载并实例化MOD: " + mod.name);
      if (!startPosition) position.x += spacing;
    }
  }
  Log::Info(engine::Format("共加载并实例化了 {0} 个MOD", out.size()));
  return out;
}
