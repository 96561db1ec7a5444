// Test support for the match driver: a headless app with a Game, the soldier template, a player
// object and tagged spawn points, and a soldier stand-in that counts its ticks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ai/soldier/ai.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/testing/headless_app.h"
#include "match/game.h"
#include "match/session/configuration.h"
#include "ui/ui_control.h"

// Counts TickAI calls; an optional hook runs inside the tick (a soldier leaving the list).
class CountingAI : public MatchAI {
 public:
  // Raised before the hook runs, so a hook in the first tick already reads 1.
  int ticks = 0;
  int pauses = 0;
  int resumes = 0;
  std::function<void()> onTick;
  void TickAI() override {
    ++ticks;
    if (onTick) onTick();
  }
  void PauseAI() override { ++pauses; }
  void ResumeAI() override { ++resumes; }
};

// The scene inside app owns the objects, and the raw pointers here only borrow them, so none may
// be used after a test destroys the scene's objects.
class MatchFixture {
 public:
  engine::HeadlessApp app;
  Game* game = nullptr;
  engine::GameObject* playerObject = nullptr;
  IDamageable* playerReceiver = nullptr;

  explicit MatchFixture(Game::GameMode mode = Game::GameMode::Td, int pointsPerSide = 3) {
    // These flags are static and the time scale is global, so both outlive a test. Without the
    // reset, a match stopped or slowed in one test would carry over into the next.
    Game::Stop = Game::toolStop = false;
    engine::Time::SetTimeScale(1);
    // With the default 3, blue points stand at x -10 and red ones at x 10, with z 0, 1 and 2. Zero
    // leaves both sides without spawn points, but the two nav points are still added.
    for (int i = 0; i < pointsPerSide; ++i) {
      AddPoint(Game::kBluePointTag, {-10.0f, 0, static_cast<float>(i)});
      AddPoint(Game::kRedPointTag, {10.0f, 0, static_cast<float>(i)});
    }
    AddPoint(Game::kBlueNavPointTag, {-5, 0, 0});
    AddPoint(Game::kRedNavPointTag, {5, 0, 0});
    playerObject = &app.scene().CreateObject("Player");
    playerObject->SetActive(false);
    playerReceiver = &playerObject->AddComponent<IDamageable>();
    game = &app.scene().CreateObject("Game").AddComponent<Game>();
    game->gameMode = mode;
    game->aiPrefab = CreateSoldier;
    game->playerObject = *playerObject;
  }
  ~MatchFixture() { engine::Time::SetTimeScale(1); }

  engine::GameObject& AddPoint(const char* tag, engine::Vector3 at) {
    // The counter rises first and is shared by all tags, so names stay unique: the default set-up
    // uses 1 to 8 and a test's own first point gets 9.
    engine::GameObject& p = app.scene().CreateObject(std::string(tag) + std::to_string(++pointCount_));
    p.SetTag(tag);
    p.transform().SetPosition(at);
    return p;
  }

  configuration& Config() {
    // The return reads instance straight after AddComponent, so configuration::Awake must have
    // claimed it by then.
    if (!configuration::instance) app.scene().CreateObject("configuration").AddComponent<configuration>();
    return *configuration::instance;
  }

  UiControl& Hud() {
    // An existing instance comes back as it is; the panel and texts are wired only by the call
    // that creates it.
    if (UiControl::Instance) return *UiControl::Instance;
    auto& ui = app.scene().CreateObject("UiControl").AddComponent<UiControl>();
    auto text = [&](const char* name) -> engine::Ref<engine::Text> {
      return app.scene().CreateObject(name).AddComponent<engine::Text>();
    };
    ui.settlementPanel = app.scene().CreateObject("settlementPanel");
    ui.settlementPanel->SetActive(false);
    ui.settlementTitle = text("settlementTitle");
    ui.settlementKill = text("settlementKill");
    ui.settlementScore = text("settlementScore");
    ui.settlementExp = text("settlementExp");
    ui.settlementGold = text("settlementGold");
    ui.settlementNanoGold = text("settlementNanoGold");
    ui.settlementNanoDiamond = text("settlementNanoDiamond");
    ui.blueText = text("blueText");
    ui.redText = text("redText");
    return ui;
  }

  CountingAI& AddCountingAI(bool active = true) {
    engine::GameObject& go = app.scene().CreateObject("Soldier");
    auto& ai = go.AddComponent<CountingAI>();
    // Registered before SetActive, so an inactive soldier is in the game's list too.
    game->AddAI(ai);
    go.SetActive(active);
    return ai;
  }

  std::vector<AI*> Soldiers() { return app.scene().FindObjectsOfType<AI>(true); }

  int CountNamed(std::string_view name) {
    int n = 0;
    // Looks at root objects only, and skips those already marked for destruction that the scene
    // still lists.
    for (engine::GameObject* g : app.scene().GetRootGameObjects())
      if (g->name() == name && !g->destroyRequested()) ++n;
    return n;
  }

 private:
  int pointCount_ = 0;
};
