/*
 * Writes a light record as JSON and reads it back, with the position nested as an object of its
 * own.
 */
#include "mapeditor/light_data.h"

using engine::json_detail::ReadField;
using engine::json_detail::WriteField;

void to_json(engine::Json& j, const LightData& d) {
  j = engine::Json::object();
  WriteField(j, "prefabIndex", d.prefabIndex);
  engine::Json position = engine::Json::object();
  WriteField(position, "x", d.position.x);
  WriteField(position, "y", d.position.y);
  WriteField(position, "z", d.position.z);
  j["position"] = std::move(position);
  WriteField(j, "range", d.range);
  WriteField(j, "intensity", d.intensity);
}

// A value that is no object leaves d untouched, and a position that is missing or no object keeps
// the coordinates d already has.
void from_json(const engine::Json& j, LightData& d) {
  if (!j.is_object()) return;
  ReadField(j, "prefabIndex", d.prefabIndex);
  if (auto it = j.find("position"); it != j.end() && it->is_object()) {
    ReadField(*it, "x", d.position.x);
    ReadField(*it, "y", d.position.y);
    ReadField(*it, "z", d.position.z);
  }
  ReadField(j, "range", d.range);
  ReadField(j, "intensity", d.intensity);
}
