// The match set-up carried from the menu into the match scene; one instance, kept across scene
// loads (a second one destroys itself). The start-up issue adds the team sizes, difficulty and
// the rest of the set-up; the voxel world reads only the built map and whether it is played.
#pragma once

#include "engine/core/object.h"
#include "match/map_data.h"

class configuration : public engine::Component {
 public:
  static inline configuration* instance = nullptr;

  MapData mapData;        // the built map being played or edited
  bool isPlayer = false;  // played rather than edited

  void Awake() override;
  void OnDestroy() override;
};
