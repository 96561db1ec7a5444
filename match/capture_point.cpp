/*
 * Runs the capture zones of a match and the icons that mark them. Each frame Update counts the
 * living fighters inside and hands the numbers to Step, which moves progress and changes the
 * owner. Two timers then follow: one scores for the player inside, the other adds tickets for a
 * fully held point. Capture announces a new holder by voice and on the HUD.
 */
#include "match/capture_point.h"

#include <algorithm>

#include "economy/experience_manager.h"
#include "engine/core/time.h"
#include "engine/render/render.h"
#include "engine/ui/ui_factory.h"
#include "match/game.h"
#include "ui/model_ui.h"
#include "ui/sound_bank.h"
#include "ui/ui_control.h"

namespace {
bool Alive(const IDamageable* d) { return d && d->health > 0 && d->gameObject().activeInHierarchy(); }
}  // namespace

// Height is ignored and the edge counts as inside: with radius 5, an offset of 3 and 4 gives 25 <=
// 25.
bool CapturePoint::Contains(const engine::Vector3& position) const {
  const engine::Vector3 c = transform().position();
  const float dx = position.x - c.x, dz = position.z - c.z;
  return dx * dx + dz * dz <= radius * radius;
}

// Owning is not yet holding: a Blue point pushed back to 0.9 keeps its owner but fails here until
// progress is 1 again. Team::None never holds.
bool CapturePoint::HeldBy(Team team) const {
  if (owner != team) return false;
  return team == Team::Blue ? progress >= 1 : team == Team::Red && progress <= -1;
}

void CapturePoint::Reset() {
  state = State::Neutral;
  progress = 0;
  owner = Team::None;
  playerInside = false;
  scoring = false;
  scoreTimer_ = ticketTimer_ = 0;
  SetCircleColor(baseColor);
}

void CapturePoint::SetCircleColor(const engine::Color& c) {
  circleColor_ = c;
  if (auto* r = circle.get())
    if (auto m = r->material()) m->SetColor(c);
}

void CapturePoint::Capture(Team team) {
  owner = team;
  state = team == Team::Blue ? State::Blue : State::Red;
  SetCircleColor(team == Team::Blue ? blueColor : redColor);
  if (auto* voice = GameVoice::instance) voice->PlayCapturePointVoice(static_cast<int>(team), index);
  if (auto* hud = ModelUi::instance) hud->ShowCapturePointTip(static_cast<int>(team), *this);
}

void CapturePoint::Step(float dt, int blueInside, int redInside) {
  const State held = owner == Team::Blue ? State::Blue : owner == Team::Red ? State::Red : State::Neutral;
  // A contested point keeps its progress and owner; only the state changes, until one side is
  // alone or the zone is empty.
  if (blueInside > 0 && redInside > 0) {
    state = State::Contesting;
    return;
  }
  if (blueInside == 0 && redInside == 0) {
    state = held;
    return;
  }
  // Kept to detect a crossing: a Blue point going from 0.05 to -0.05 gives a negative product and
  // loses its owner. Landing exactly on 0 counts as well.
  const float before = progress;
  const float dir = blueInside > 0 ? 1.0f : -1.0f;
  progress = std::clamp(progress + dir * captureSpeed * dt, -1.0f, 1.0f);
  // The holder loses the point once its progress crosses the middle.
  if (owner != Team::None && before * progress <= 0 && before != progress) {
    owner = Team::None;
    SetCircleColor(baseColor);
  }
  // Follows the owner, so a point on its way to a side reads Neutral until progress reaches the
  // end. It must come before the lines below, where Capture sets the final state.
  state = owner == Team::Blue ? State::Blue : owner == Team::Red ? State::Red : State::Neutral;
  // The owner test makes the announcement happen once per capture and not on every step spent at
  // the limit.
  if (progress >= 1 && owner != Team::Blue) Capture(Team::Blue);
  else if (progress <= -1 && owner != Team::Red) Capture(Team::Red);
}

void CapturePoint::AddPlayerScore() {
  if (auto* feed = ExperienceManager::Instance) feed->AddExperience(capturePointName, score, true, false);
}

void CapturePoint::Update() {
  Game* game = Game::Instance;
  // Outside an open, running capture-point match nothing moves: progress and both timers keep
  // their values.
  if (!game || Game::Stop || game->gameMode != Game::GameMode::CapturePoint || !game->isOpen() || game->isEnding())
    return;
  int blue = 0, red = 0;
  for (const DamageableListPtr& list : {game->blueList, game->redList})
    for (const auto& ref : *list) {
      const IDamageable* d = ref.get();
      if (!Alive(d) || !Contains(d->transform().position())) continue;
      if (d->team == Team::Blue) ++blue;
      else if (d->team == Team::Red) ++red;
    }
  const float dt = engine::Time::deltaTime();
  Step(dt, blue, red);
  const IDamageable* player = game->player.get();
  playerInside = Alive(player) && Contains(player->transform().position());
  scoring = playerInside;
  // Leaving the zone or dying discards the started interval, so short visits don't add up to a
  // score.
  if (!scoring) scoreTimer_ = 0;
  else if ((scoreTimer_ += dt) >= scoreInterval) {
    // Subtracting keeps the overshoot: 1.03 s with an interval of 1 carries 0.03 over.
    scoreTimer_ -= scoreInterval;
    AddPlayerScore();
  }
  // As soon as progress leaves the full mark, the started ticket interval is lost.
  if (!HeldBy(owner)) ticketTimer_ = 0;
  else if ((ticketTimer_ += dt) >= ticketInterval) {
    ticketTimer_ -= ticketInterval;
    game->AddTickets(owner, ticketAmount);
  }
}

// ---------------------------------------------------------------------------------------------
// CapturePointUIManager

void CapturePointUIManager::Awake() {
  engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent);
}

void CapturePointUIManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void CapturePointUIManager::Clear() {
  for (auto& icon : icons_)
    if (auto* go = icon.get()) engine::Destroy(*go);
  icons_.clear();
}

// The old icons go first, so a repeated start doesn't double them. Points that no longer exist are
// skipped, so an icon's index can differ from its point's place in the list.
void CapturePointUIManager::StartGame(const std::vector<engine::Ref<CapturePoint>>& points) {
  Clear();
  engine::Transform& parent = iconParent.get() ? iconParent->transform() : transform();
  for (const auto& p : points) {
    if (!p.get()) continue;
    auto& icon = engine::UiFactory::CreateImage(parent, "CapturePointIcon_" + p->capturePointName);
    icons_.push_back(icon.gameObject());
  }
  UpdateAlpha();
}

void CapturePointUIManager::UpdateAlpha() {
  for (auto& icon : icons_)
    if (auto* go = icon.get())
      if (auto* image = go->GetComponent<engine::Image>()) image->color.a = UiControl::MarkOpacity;
}

int CapturePointUIManager::iconCount() const {
  return static_cast<int>(std::count_if(icons_.begin(), icons_.end(), [](const auto& i) { return i.get() != nullptr; }));
}

// A bad index, a destroyed icon and a missing image all give 0, the same as a fully transparent
// icon.
float CapturePointUIManager::iconAlpha(int i) const {
  const engine::GameObject* go = i >= 0 && i < static_cast<int>(icons_.size()) ? icons_[i].get() : nullptr;
  const engine::Image* image = go ? go->GetComponent<engine::Image>() : nullptr;
  return image ? image->color.a : 0;
}
