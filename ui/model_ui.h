// The mode-specific HUD of a match: the capture-point ticket bars, side titles, capture tip and
// point list with the sky view's resurrection button; the deathmatch panel (own kills, rank, the
// leader's kills, the clock). The match driver calls it and hands it the figures it shows.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/ui/widgets.h"
#include "match/session/game_player_data.h"

class CapturePointBase;
class OccupationPointManager;

class ModelUi : public engine::Component {
 public:
  static inline ModelUi* instance = nullptr;
  // The bars and numbers that show Blue's and Red's tickets, whichever widget that is.
  static inline engine::Image* BlueTicketImageStatic = nullptr;
  static inline engine::Image* RedTicketImageStatic = nullptr;
  static inline engine::Text* BlueTicketNumTextStatic = nullptr;
  static inline engine::Text* RedTicketNumTextStatic = nullptr;
  static constexpr int kLeaderboardSize = 10;

  engine::Ref<engine::GameObject> capturePointUi;
  engine::Ref<engine::Image> blueTicketImage, redTicketImage;
  engine::Color blueTicketColor{0.17f, 0.55f, 0.88f, 1}, redTicketColor{1, 0.48f, 0.48f, 1};
  engine::Ref<engine::Image> blueTitleBarImage, redTitleBarImage, blueTitleImage, redTitleImage;
  engine::Color blueTitleImageColor{0.17f, 0.55f, 0.88f, 1}, redTitleImageColor{1, 0.48f, 0.48f, 1};
  engine::Ref<engine::Text> blueTitleText, redTitleText;
  engine::Ref<engine::Text> blueTicketNumText, redTicketNumText;
  engine::Ref<engine::Text> capturePointTipText;
  engine::Ref<OccupationPointManager> occupationPointManager;
  engine::Ref<engine::GameObject> occupationPointList;
  engine::Ref<engine::GameObject> score, scoreTitle;
  engine::Ref<engine::GameObject> DMUI;
  engine::Ref<engine::Text> killCountText1, rankText1, killCountText2, killTargetText;
  engine::Ref<engine::GameObject> resurrectionButton;  // shown only in the sky view

  // The button's action, wired by the scene to the match driver (which sits above this room).
  std::function<void()> randomResurrection;

  void Awake() override;
  void OnDestroy() override;

  // Capture-point HUD exactly in the capture-point mode (4); the deathmatch panel in mode 1.
  void StartModeUi(int gameMode, int playerTeam, const std::vector<engine::Ref<CapturePointBase>>& points);
  // Widgets whose names begin with red show the player's own side.
  void SetCapturePointUi(bool isActive, int playerTeam);
  void ShowCapturePointTip(int team, const CapturePointBase& capturePoint);
  void ShowOccupationPointList();
  void HideOccupationPointList();
  // The respawn screen of the capture-point mode: the point list and the resurrection button.
  void SetSkyView(bool active);
  // The sky view's button.
  void RandomResurrection();
  void SetCapturePoints(const std::vector<engine::Ref<CapturePointBase>>& points);
  void InitDMUI();
  void HideDMUI();
  // Own kills, rank among the top 10 ("#11" beyond them), the leader's kills, the clock.
  void UpdateDMUI(const GamePlayerData* playerData, const std::vector<GamePlayerData>& leaderboard,
                  const std::string& timeText);
  void UpdateDMTimeDisplay(const std::string& timeText);
  static int GetPlayerRank(const GamePlayerData& playerData, const std::vector<GamePlayerData>& leaderboard);
  // Ticket bar fill (0..1) and number of one side.
  static void SetTickets(int team, int tickets, float fill);
};
