// The build flavour switch: which store channel this build serves and whether rewarded ads are
// off. When the menu scene is created it hides the entries the channel has no use for and sets
// the privacy text; it publishes the channel and the ad switch for the rest of the run.
//
//   if (SDKManagement::i->noAds) ...   // valid in every scene, also after the menu is gone
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "match/session/build_settings.h"

// What other scenes read of the switch; it outlives the menu scene that holds the component.
struct SDKPublished {
  SDKType currentSDKType = SDKType::TapTap;
  bool noAds = false;
};

class SDKManagement : public engine::Component {
 public:
  using SDKType = ::SDKType;
  using Published = SDKPublished;
  static inline const Published* i = nullptr;

  // Scene values; the build settings give their defaults.
  bool noAds = BuildSettings::Current().noAds;
  SDKType currentSDKType = BuildSettings::Current().flavour;
  engine::Ref<engine::Text> privacyText;
  engine::Ref<engine::GameObject> rankingList;
  engine::Ref<engine::GameObject> saveSystem;
  engine::Ref<engine::GameObject> checkUpdate;
  std::vector<engine::Ref<engine::GameObject>> platforms;
  std::vector<engine::Ref<engine::GameObject>> noAdObjects;

  // On the first frame, with the ad switch: the application object (above) copies it.
  static inline std::function<void(bool noAds)> onStart;

  void Awake() override;
  void Start() override;
  // Forgets the published switch, as a new process would start (tests).
  static void Forget() { i = nullptr; }

 private:
  static inline Published published_;
};

// The flavour as the platform glue sees it: the published one, else the build's.
SDKType CurrentSDKType();

// The second store platform's place; it holds the switch and does nothing.
class haoyouSDK : public engine::Component {
 public:
  engine::Ref<SDKManagement> sdkManagement;
};
