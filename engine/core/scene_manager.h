// The scene table and scene loading. Loading replaces the scene's objects at the end of the frame,
// keeping the ones marked DontDestroyOnLoad, then runs the new scene's builder.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"

namespace engine {

using SceneBuilder = std::function<void(Scene&)>;

struct SceneEntry {
  std::string name;
  int buildIndex;
  SceneBuilder builder;
};

class SceneManager {
 public:
  // The scene table (app/ fills it at start-up).
  static void Register(std::string name, int buildIndex, SceneBuilder builder);
  static void ClearTable();
  static const SceneEntry* FindEntry(std::string_view name);
  static const SceneEntry* FindEntry(int buildIndex);
  static const std::vector<SceneEntry>& table();

  // Requests a load at the end of the frame; false (with an error log) when the table has no such
  // scene, leaving the current one as it is.
  static bool LoadScene(std::string_view name);
  static bool LoadScene(int buildIndex);
  static Scene& GetActiveScene();
  static bool loadPending();

  // Raised after a new scene is built (argument: the scene).
  static Event<Scene&>& sceneLoaded();

  // Frame-loop side.
  static void Attach(Scene* scene);
  static void ProcessPendingLoad();
  static bool LoadNow(const SceneEntry& entry);
};

}  // namespace engine
