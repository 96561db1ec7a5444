// The light values of placed props as the voxel map file's extension block carries them:
// {"list":[{"prefabIndex":0,"position":{"x":0,"y":0,"z":0},"range":1,"intensity":1}, ...]}.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/result.h"
#include "engine/platform/json.h"

struct LightData {
  int prefabIndex = 0;
  engine::Vector3 position{0, 0, 0};
  float range = 1.0f;
  float intensity = 1.0f;
  bool operator==(const LightData&) const = default;
};

// The record serialiser's form: fields in this order, position as {x, y, z}.
void to_json(engine::Json& j, const LightData& d);
void from_json(const engine::Json& j, LightData& d);

struct LightDataWrapper {
  std::vector<LightData> list;
};
GAME_JSON_RECORD(LightDataWrapper, list)
