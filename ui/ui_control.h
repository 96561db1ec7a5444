// The match HUD and settings hub: the settings the fighters read, the tip strip, the controls'
// visibility, the HUD switch, the score bars and the settlement panel the match driver fills,
// and the way back to the menu. The HUD's own issue grows the rest (settings panels, exits by
// mode, the custom match panel).
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"

class UiControl : public engine::Component {
 public:
  static inline UiControl* Instance = nullptr;
  static constexpr const char* kMenuScene = "main";

  // Chunk rebuilds merge faces only while this is set; the settings apply it as the inverse of
  // the saved "highQuality" toggle.
  static inline bool greedyMeshingEnabled = true;
  // A HUD panel holds the game (settings, settlement): look and footsteps stop.
  static inline bool Stop = false;
  // Settings the player's look reads: leaning ("peek") and the gyroscope's reversed axes.
  static inline bool peekEnabled = true;
  static inline bool xReverse = false;
  static inline bool yReverse = false;
  // A lean also aims and its end stops that aim; every shot shakes the camera.
  static inline bool autoLook = false;
  static inline bool cameraShake = true;
  // Alpha of the world markers (capture-point icons).
  static inline float MarkOpacity = 1;

  // The HUD root (shown when the match opens) and the two canvas groups SwitchNoUI fades.
  engine::Ref<engine::GameObject> hud;
  engine::Ref<engine::CanvasGroup> canvasGroup, canvasGroup2;
  bool _isNoUi = false;
  bool zombieModeShowHealthBar = true;  // enemy health bars in the wave modes

  // Team deathmatch score bars (respawns left).
  engine::Ref<engine::Image> blueImage, redImage;
  engine::Ref<engine::Text> blueText, redText;

  // The settlement panel, filled by the match driver.
  engine::Ref<engine::GameObject> settlementPanel;
  engine::Ref<engine::Text> settlementTitle, settlementKillTitle, settlementKill, settlementScoreTitle, settlementScore,
      settlementExp, settlementGold;
  // The second settlement panel's reward numbers (zombie and infection modes).
  engine::Ref<engine::Text> settlementNanoGold, settlementNanoDiamond;

  void Awake() override;
  void OnDestroy() override;

  // The tip strip: shown for kTipSeconds over everything else on its own overlay canvas (made on
  // the first tip when the scene authored none); a new tip replaces the one showing.
  static constexpr float kTipSeconds = 2.5f;
  static constexpr int kTipCanvasOrder = 100;  // above the HUD and the match panels
  engine::Ref<engine::GameObject> tipStrip;
  engine::Ref<engine::Text> tipText;

  void ShowTip(const std::string& text);
  const std::string& currentTip() const { return currentTip_; }
  bool tipShown() const;

  // The touch controls: shown again on respawn, hidden on death; `free` keeps the look pad.
  void ShowControl();
  void HideControl(bool free);
  bool controlsShown() const { return controlsShown_; }

  // The cancel-aim button stays hidden: asking for it changes nothing.
  engine::Ref<engine::GameObject> cancelLookButton;
  void ShowCancelLookButton() {}
  void HideCancelLookButton();

  // A kill by or with the player: a headshot plays the banner's headshot mark, then the reason
  // ("辅助击杀", "爆头击杀敌人" or "击杀敌人") and `exp` go to the score feed. `tip` is unused.
  void ShowKillTip(const std::string& tip, bool assist, bool isHeadShot, int exp);

  void ShowHud();
  // Flips `_isNoUi`: both canvas groups go to alpha 0 when it is set, back to 1 when cleared.
  void SwitchNoUI();
  // Time scale 1, then the menu.
  void ReturnLobby();

 private:
  void BuildTipStrip();
  void HideTip();
  std::string currentTip_;
  bool controlsShown_ = true;
};
