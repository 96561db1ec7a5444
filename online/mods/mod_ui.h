// ModUi: the mod library. It keeps the bundles in Mods/ under the persistent data folder and the
// list of installed mods in Mods/modlist.json, loads and unloads bundles, finds and instantiates
// their templates, and answers queries by weapon type. Everything runs on the main thread; a bad
// mod only ever yields log lines and an unloaded mod.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "online/mods/mod_records.h"

namespace engine {
class AssetBundle;
class AssetTemplate;
class AudioClip;
class Mesh;
class Texture2D;
}  // namespace engine

class ModUi : public engine::Component {
 public:
  // The registered library; none once it is destroyed.
  static ModUi* Instance() { return instance_.get(); }

  void Awake() override;
  void OnDestroy() override;

  static std::filesystem::path GetModsDirectory();  // made when missing
  static std::filesystem::path GetModListFilePath();

  void LoadModList();
  void SaveModList();

  std::vector<ModInfo> GetModList() const;
  std::vector<ModInfo> GetModsByWeaponType(const std::string& weaponType) const;
  std::vector<ModInfo> GetEnabledModsByWeaponType(const std::string& weaponType) const;
  std::vector<std::string> GetAvailableWeaponTypes() const;
  const ModInfo* FindMod(const std::string& id) const;
  const ModInfo* FindModByFileName(const std::string& fileName) const;

  void LoadMod(const ModInfo* mod);
  void LoadAllMods();
  void UnloadMod(const std::string& id, bool unloadAllLoadedObjects);
  void UnloadAllMods(bool unloadAllLoadedObjects);
  bool IsLoaded(const std::string& id) const { return loadedBundles_.count(id) != 0; }
  size_t loadedCount() const { return loadedBundles_.size(); }

  std::vector<std::string> GetAllAssetNames(const std::string& id) const;
  // The named asset of a loaded mod's bundle, of the kind asked: engine::Mesh, Texture2D,
  // AudioClip or AssetTemplate. None, logged, for a mod not loaded or a name of another kind.
  template <class T>
  std::shared_ptr<T> LoadAsset(const std::string& id, const std::string& name);
  std::shared_ptr<engine::AssetTemplate> LoadPrefab(const std::string& id, const std::string& prefabName = "",
                                                    bool autoLoad = true);
  engine::GameObject* InstantiatePrefab(const std::string& id, const engine::Vector3& position,
                                        const engine::Quaternion& rotation, const std::string& prefabName = "",
                                        engine::Transform* parent = nullptr, bool autoLoad = true);
  engine::GameObject* InstantiatePrefab(const std::string& id, const std::string& prefabName = "",
                                        engine::Transform* parent = nullptr, bool autoLoad = true);

  void SetModEnabled(const std::string& id, bool enabled);
  void DeleteMod(const std::string& id);
  void ClearMod();

  std::vector<engine::GameObject*> LoadAndInstantiateModsByWeaponType(const std::string& weaponType,
                                                                      std::optional<engine::Vector3> startPosition,
                                                                      float spacing = 2);
  std::vector<engine::GameObject*> LoadAndInstantiateAllMods(std::optional<engine::Vector3> startPosition,
                                                             float spacing = 2);

  // Import: asks the FileManager for a package; ImportModFile is the road from the picker's answer.
  // Only ".mod" packages import, one at a time; `action` runs after a successful import.
  void ImportMod(std::function<void()> action);
  void ImportModFile(const std::filesystem::path& file, std::function<void()> action);
  bool importing() const { return importing_; }
  // Hands the bare bundle to FileManager::ExportFile.
  void ExportMod(const std::string& id);

  // Shows an import's outcome to the player (the menu's tip, filled by the scene).
  static inline std::function<void(const std::string&)> showTip;

  // The import's completion action (one import at a time).
  std::function<void()> _action;

 private:
  engine::Routine ImportRoutine(std::filesystem::path file);
  void ImportFailed(const std::string& logLine, const std::string& tip);
  bool importing_ = false;
  // LoadMod, then its first template at the position; false (logged) when it has none.
  bool LoadAndPlace(const ModInfo& mod, const engine::Vector3& position, std::vector<engine::GameObject*>& out);
  static inline engine::Ref<ModUi> instance_;
  std::optional<ModList> modList_;
  std::map<std::string, std::shared_ptr<engine::AssetBundle>> loadedBundles_;
};
