// The team-mode match scenes: "团队竞技" (build index 1, Td), "个人竞技" (2, Dm) and "占领模式" (3,
// CapturePoint), each 5 a side on one small built-in voxel map with five "BluePoint" and five
// "RedPoint" start points, navigation points of both sides, and in the capture-point scene the
// zones "A点", "B点", "C点". The start panel opens the match; the HUD, kill feed, mode panels and
// the settlement panel are laid out here and handed to their components.
#pragma once

#include "engine/core/object.h"

namespace app {

inline constexpr int kTeamDeathmatchSceneIndex = 1;
inline constexpr int kDeathmatchSceneIndex = 2;
inline constexpr int kCapturePointSceneIndex = 3;
inline constexpr const char* kTeamDeathmatchSceneName = "团队竞技";
inline constexpr const char* kDeathmatchSceneName = "个人竞技";
inline constexpr const char* kCapturePointSceneName = "占领模式";
// The built-map scene: the map of `configuration.mapData`, played in the mode of its drop-down.
inline constexpr int kBuiltMapSceneIndex = 10;
inline constexpr const char* kBuiltMapSceneName = "自建地图";

void BuildTeamDeathmatchScene(engine::Scene& scene);
void BuildDeathmatchScene(engine::Scene& scene);
void BuildCapturePointScene(engine::Scene& scene);
// "僵尸模式" (build index 5): the field with the zombie waves (app/zombie_scene.h).
void BuildZombieScene(engine::Scene& scene);
void BuildBuiltMapScene(engine::Scene& scene);
// "SoldierDemo": the built-in field with five soldiers a side and no player, a flying camera
// (W A S D, Q and E, the right mouse button to look) and P to pause and resume the match.
void BuildSoldierDemoScene(engine::Scene& scene);
// The built-in map alone: the 48 x 48 voxel field with its low walls and pillars.
void BuildMatchField(engine::Scene& scene);

}  // namespace app
