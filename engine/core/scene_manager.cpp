/*
 * Keeps a static scene table, the attached scene and at most one pending load. LoadScene only
 * records which entry is wanted; ProcessPendingLoad later carries it out through LoadNow, so a
 * caller's objects are not torn down while it is still running. Attach must come first, since
 * GetActiveScene dereferences the scene unchecked.
 */
#include "engine/core/scene_manager.h"

#include <optional>

#include "engine/core/log.h"

namespace engine {
namespace {
struct State {
  std::vector<SceneEntry> table;
  Scene* scene = nullptr;
  std::optional<size_t> pending;
  Event<Scene&> loaded;
};
State& S() {
  static State s;
  return s;
}
}  // namespace

void SceneManager::Register(std::string name, int buildIndex, SceneBuilder builder) {
  auto& t = S().table;
  // Names are unique: registering one again replaces its entry and moves it to the end.
  std::erase_if(t, [&](const SceneEntry& e) { return e.name == name; });
  t.push_back({std::move(name), buildIndex, std::move(builder)});
}

void SceneManager::ClearTable() {
  S().table.clear();
  S().pending.reset();
}

const std::vector<SceneEntry>& SceneManager::table() { return S().table; }

const SceneEntry* SceneManager::FindEntry(std::string_view name) {
  for (auto& e : S().table)
    if (e.name == name) return &e;
  return nullptr;
}

// Build indexes may repeat; the first match in table order wins.
const SceneEntry* SceneManager::FindEntry(int index) {
  for (auto& e : S().table)
    if (e.buildIndex == index) return &e;
  return nullptr;
}

static bool Request(const SceneEntry* e, const std::string& what) {
  if (!e) {
    Log::Error("Scene '" + what + "' couldn't be loaded because it is not in the scene table");
    return false;
  }
  // The entry must point into the table for this subtraction to give its index. A later request
  // overwrites an earlier one.
  S().pending = static_cast<size_t>(e - S().table.data());
  return true;
}

bool SceneManager::LoadScene(std::string_view name) { return Request(FindEntry(name), std::string(name)); }
bool SceneManager::LoadScene(int index) { return Request(FindEntry(index), std::to_string(index)); }
bool SceneManager::loadPending() { return S().pending.has_value(); }

Scene& SceneManager::GetActiveScene() { return *S().scene; }
Event<Scene&>& SceneManager::sceneLoaded() { return S().loaded; }

void SceneManager::Attach(Scene* scene) {
  S().scene = scene;
  S().pending.reset();
}

void SceneManager::ProcessPendingLoad() {
  if (!S().pending || !S().scene) return;
  size_t i = *S().pending;
  // Cleared before loading, so a LoadScene call made by the builder or a sceneLoaded handler stays
  // pending for the next pass.
  S().pending.reset();
  if (i < S().table.size()) {
    SceneEntry entry = S().table[i];  // the builder may change the table
    LoadNow(entry);
  }
}

bool SceneManager::LoadNow(const SceneEntry& entry) {
  Scene* scene = S().scene;
  if (!scene) return false;
  scene->DestroyNonPersistent();
  // Set before the builder runs, so the builder and the sceneLoaded handlers work under the new
  // identity.
  scene->SetIdentity(entry.name, entry.buildIndex);
  if (entry.builder) entry.builder(*scene);
  S().loaded.Invoke(*scene);
  return true;
}

}  // namespace engine
