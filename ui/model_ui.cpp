/*
 * Drives the match display: team tickets and capture points in one mode, rank and kills in the
 * deathmatch mode. StartModeUi hands over the points, switches the matching parts on or off and,
 * for capture points, paints the widgets by the player's team. That painting also redirects the
 * static ticket pointers, through which SetTickets later finds the right bar and number. So
 * StartModeUi has to come before ticket updates that depend on the player's side.
 */
#include "ui/model_ui.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "ui/capture_point_base.h"
#include "ui/occupation_point_manager.h"
#include "ui/widget_refs.h"

namespace {
constexpr int kRed = 0;
constexpr int kBlue = 1;
constexpr int kCapturePointMode = 4;
constexpr int kDeathmatchMode = 1;

void SetColour(const engine::Ref<engine::Image>& image, const engine::Color& colour) {
  if (auto* i = image.get()) i->color = colour;
}
}  // namespace

void ModelUi::Awake() {
  engine::ClaimSingleton(this, instance, engine::SecondInstance::DestroyComponent);
  BlueTicketImageStatic = blueTicketImage.get();
  RedTicketImageStatic = redTicketImage.get();
  BlueTicketNumTextStatic = blueTicketNumText.get();
  RedTicketNumTextStatic = redTicketNumText.get();
}

void ModelUi::OnDestroy() {
  // Only the current instance clears the shared pointers, and the check comes before the release,
  // which may reset instance.
  if (instance == this) {
    BlueTicketImageStatic = RedTicketImageStatic = nullptr;
    BlueTicketNumTextStatic = RedTicketNumTextStatic = nullptr;
  }
  engine::ReleaseSingleton(this, instance);
}

void ModelUi::StartModeUi(int gameMode, int playerTeam, const std::vector<engine::Ref<CapturePointBase>>& points) {
  engine::Log::Info("StartModeUi");
  // The points go in first because SetCapturePointUi shows the list. Mode 4 turns the capture part
  // on, mode 1 the deathmatch part; other modes turn both off.
  if (gameMode == kCapturePointMode) SetCapturePoints(points);
  SetCapturePointUi(gameMode == kCapturePointMode, playerTeam);
  if (gameMode == kDeathmatchMode) InitDMUI();
  else HideDMUI();
}

void ModelUi::SetCapturePointUi(bool isActive, int playerTeam) {
  if (isActive) {
    SetActive(score, true);
    SetActive(scoreTitle, true);
    SetActive(capturePointUi, true);
    // The red-named widgets show the player's own team. For team 0 names and colours agree; for
    // any other value they swap, so blueTicketImage is painted red and its title reads 红.
    const bool straight = playerTeam == kRed;
    SetColour(blueTicketImage, straight ? blueTicketColor : redTicketColor);
    SetColour(redTicketImage, straight ? redTicketColor : blueTicketColor);
    SetColour(blueTitleBarImage, straight ? blueTitleImageColor : redTitleImageColor);
    SetColour(blueTitleImage, straight ? blueTitleImageColor : redTitleImageColor);
    SetColour(redTitleBarImage, straight ? redTitleImageColor : blueTitleImageColor);
    SetColour(redTitleImage, straight ? redTitleImageColor : blueTitleImageColor);
    SetText(blueTitleText, straight ? "蓝" : "红");
    SetText(redTitleText, straight ? "红" : "蓝");
    // The pointers follow the team and not the widget name: for player team 1
    // BlueTicketImageStatic leads to redTicketImage, which was just painted blue.
    BlueTicketImageStatic = (straight ? blueTicketImage : redTicketImage).get();
    RedTicketImageStatic = (straight ? redTicketImage : blueTicketImage).get();
    BlueTicketNumTextStatic = (straight ? blueTicketNumText : redTicketNumText).get();
    RedTicketNumTextStatic = (straight ? redTicketNumText : blueTicketNumText).get();
  } else {
    SetActive(capturePointUi, false);
  }
  SetActive(occupationPointList, isActive);
  ShowOccupationPointList();
}

void ModelUi::ShowCapturePointTip(int team, const CapturePointBase& capturePoint) {
  engine::Text* tip = capturePointTipText.get();
  if (!tip) return;
  tip->gameObject().SetActive(false);
  // Any team but 1 is announced as red.
  const std::string side = team == kBlue ? "<color=#2c8de0>蓝队</color>" : "<color=#ff7a7a>红队</color>";
  tip->SetText(side + "占领了<color=#FFFFFF>" + capturePoint.capturePointName + "</color>");
  tip->gameObject().SetActive(true);  // restarts its appear animation
  if (auto* list = occupationPointManager.get()) list->RefreshAllItems();
}

void ModelUi::SetCapturePoints(const std::vector<engine::Ref<CapturePointBase>>& points) {
  if (auto* list = occupationPointManager.get()) list->RefreshCapturePoints(points);
}

void ModelUi::ShowOccupationPointList() {
  if (auto* list = occupationPointManager.get()) list->Show();
}

void ModelUi::HideOccupationPointList() {
  if (auto* list = occupationPointManager.get()) list->Hide();
}

// Entering shows the point list with the button; leaving takes the button away and keeps the
// list as the match shows it. The settlement hides the list itself.
void ModelUi::SetSkyView(bool active) {
  if (active) ShowOccupationPointList();
  SetActive(resurrectionButton, active);
}

void ModelUi::RandomResurrection() {
  if (randomResurrection) randomResurrection();
}

void ModelUi::InitDMUI() { SetActive(DMUI, true); }

void ModelUi::HideDMUI() { SetActive(DMUI, false); }

// The rank is the position in the list, which is not sorted here, so callers pass it best first.
// With three entries the second gives 2, and a player who is not listed gets 4.
int ModelUi::GetPlayerRank(const GamePlayerData& playerData, const std::vector<GamePlayerData>& leaderboard) {
  for (size_t i = 0; i < leaderboard.size(); ++i)
    if (leaderboard[i].playerId == playerData.playerId) return static_cast<int>(i) + 1;
  return static_cast<int>(leaderboard.size()) + 1;
}

void ModelUi::UpdateDMUI(const GamePlayerData* playerData, const std::vector<GamePlayerData>& leaderboard,
                         const std::string& timeText) {
  if (!playerData) {
    engine::Log::Warning("无法更新个人竞技UI：玩家数据为空");
    return;
  }
  // An empty list has to end here, because front() below needs a first row.
  if (leaderboard.empty()) {
    engine::Log::Warning("无法更新个人竞技UI：排行榜为空");
    return;
  }
  const int rank = GetPlayerRank(*playerData, leaderboard);
  if (auto* t = killCountText1.get()) t->SetText(std::to_string(playerData->kills));
  else engine::Log::Warning("killCountText1组件为空");
  if (auto* t = rankText1.get()) t->SetText("#" + std::to_string(rank));
  else engine::Log::Warning("rankText1组件为空");
  // The first row's kills stand for the leader, which again relies on the order of the list.
  if (auto* t = killCountText2.get()) t->SetText(std::to_string(leaderboard.front().kills));
  else engine::Log::Warning("killCountText2组件为空");
  UpdateDMTimeDisplay(timeText);
  engine::Log::Info(engine::Format("个人竞技UI更新完成 - 玩家击杀: {0}, 排名: {1}", playerData->kills, rank));
}

void ModelUi::UpdateDMTimeDisplay(const std::string& timeText) {
  engine::Text* t = killTargetText.get();
  if (!t) {
    engine::Log::Warning("killTargetText组件为空，无法更新时间显示");
    return;
  }
  t->SetText(timeText);
  engine::Log::Info("DM模式时间显示更新: " + timeText);
}

// fill is passed on as given and is not derived from tickets. After a capture point start with
// player team 1, SetTickets(1, 50, 0.5) writes to redTicketImage and redTicketNumText, the pair
// that then stands for blue.
void ModelUi::SetTickets(int team, int tickets, float fill) {
  engine::Image* bar = team == kBlue ? BlueTicketImageStatic : RedTicketImageStatic;
  engine::Text* number = team == kBlue ? BlueTicketNumTextStatic : RedTicketNumTextStatic;
  if (bar) bar->SetFillAmount(fill);
  if (number) number->SetText(std::to_string(tickets));
}
