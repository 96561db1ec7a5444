// The application object: created in the menu scene first and kept across scene loads (a second
// one destroys itself). It plays the interface sounds, creates the player's id once, sends it to
// the game server's version query at start-up, and quits the game.
//
//   if (auto* a = aus::instance) a->PlayClickSound();   // every button handler
#pragma once

#include <string>
#include <string_view>

#include "engine/audio/audio.h"
#include "engine/core/object.h"
#include "match/session/player_id.h"

class TapSDKCompliance;

class aus : public engine::Component {
 public:
  static inline aus* instance = nullptr;

  static constexpr float debounceDelay = 0.2f;  // game-clock seconds between two clicks
  static constexpr const char* kPlayerIdKey = PlayerId::kKey;
  static constexpr int kPlayerIdLength = PlayerId::kLength;
  static constexpr std::string_view kIdAlphabet = PlayerId::kAlphabet;
  static constexpr int kVersionTokenMin = 100000;  // the query's cache-busting number
  static constexpr int kVersionTokenMax = 999999;  // excluded

  // Interface sounds: one source for all of them.
  engine::Ref<engine::AudioSource> audioSource;
  engine::AudioClipPtr clickSound, buySound, failSound, successSound;
  float lastClickTime = 0;  // game clock; not stored

  bool noAds = false;  // copied from the flavour switch when the menu starts
  engine::Ref<TapSDKCompliance> compliance;

  void Awake() override;
  void OnDestroy() override;

  // At most one click per 0.2 s of the scaled game clock (so none while it stands, after one).
  void PlayClickSound();
  // The click of a button handler: nothing when there is no application object.
  static void Click() {
    if (aus* a = instance) a->PlayClickSound();
  }
  // Every time, overlapping, no limit.
  void PlayBuySound();
  void PlayFailSound();
  void PlaySuccessSound();

  static std::string GenerateRandomString(int length) { return PlayerId::Generate(length); }
  // Lower-case hex MD5 of the UTF-8 bytes.
  static std::string get32(std::string_view str);

  // The menu's first frame: creates "hs" once, shows it, starts the version query.
  void StartData();
  // A trusted answer "0" logs the player out and quits; anything else changes nothing.
  engine::Routine CheckVersion();
  bool versionQueryRunning() const { return versionQuery_.IsRunning(); }
  // The no-platform flavour's first launch without a connection: a one-button notice.
  void ShowNetworkRequiredDialog();
  void Quit();

 private:
  void PlayOneShot(const engine::AudioClipPtr& clip);
  bool firstLaunch_ = false;  // "hs" was created by this run's StartData
  engine::RoutineHandle versionQuery_;
};
