// The match set-up carried from the menu into the match scene; one instance, kept across scene
// loads (a second one destroys itself). Written by the menu and the shops, read by nearly all.
#pragma once

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "match/session/map_data.h"

class configuration : public engine::Component {
 public:
  static inline configuration* instance = nullptr;
  // The store platform's rewarded-ad SDK was started in this process.
  static inline bool InitAd = false;

  bool knife = false;     // knife-only match
  int dmzRoomType = 0;    // extraction room type
  int BlueCount = 0;      // team sizes chosen in the menu (0: the mode's own)
  int RedCount = 0;
  bool customPlayerCount = false;  // custom team sizes: no achievements, no rewards
  int blueNum = 0;
  int redNum = 0;
  int difficulty = 0;     // 0 easy .. 2 hard
  int escortLevel = -1;   // escort team preset for the extraction match, -1 none
  int sceneID = 0;        // its decimal text is the map id of map-victory conditions
  MapData mapData;        // the built map being played or edited
  bool isPlayer = false;  // played rather than edited
  bool dmzMode = false;
  int medicalKitSize = 0;  // zombie-mode supplies
  int healthBonus = 0;
  int healthBonus2 = 0;
  std::vector<std::string> allButtonKeys;  // the on-screen buttons' object names

  void Awake() override;
  void OnDestroy() override;
};
