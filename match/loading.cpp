/*
 * Runs one loading request at a time as a per-frame routine. ShowLoading forwards to the
 * registered instance, Show resets the panel and starts Fill, and Fill ends in Finish, which hides
 * the panel and runs the callback. fill_ and pending_ both belong to the current request.
 */
#include "match/loading.h"

#include <algorithm>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/time.h"

void Loading::Awake() { engine::ClaimSingleton(this, Instance, engine::SecondInstance::Keep); }

void Loading::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void Loading::ShowLoading(float Time, const std::string& text, std::function<void()> callback) {
  if (Instance) {
    Instance->Show(Time, text, std::move(callback));
    return;
  }
  engine::Log::Warning("loadingPanel未赋值");
  if (callback) callback();
}

void Loading::Show(float seconds, const std::string& text, std::function<void()> callback) {
  engine::GameObject* panel = loadingPanel.get();
  if (!panel) {
    engine::Log::Warning("loadingPanel未赋值");
    if (callback) callback();
    return;
  }
  // The old routine stops before pending_ changes hands; left running, it would reach Finish early
  // and fire the new callback.
  if (fill_) {
    StopRoutine(fill_);
    if (pending_) engine::Log::Warning("加载被新的请求取代，之前的回调不再执行");
  }
  pending_ = std::move(callback);
  panel->SetActive(true);
  if (engine::Text* t = label.get()) t->SetText(text);
  if (engine::Image* b = bar.get()) b->SetFillAmount(0);
  fill_ = StartRoutine(Fill(seconds));
}

engine::Routine Loading::Fill(float seconds) {
  float elapsed = 0;
  while (elapsed < seconds) {
    co_await engine::NextFrame();
    elapsed += engine::Time::deltaTime();
    // The last frame may overshoot: 1.05 s of 1 s is capped at 1.
    if (engine::Image* b = bar.get()) b->SetFillAmount(seconds > 0 ? std::min(elapsed / seconds, 1.0f) : 1.0f);
  }
  Finish();
}

void Loading::Finish() {
  if (engine::Image* b = bar.get()) b->SetFillAmount(1);
  if (engine::GameObject* panel = loadingPanel.get()) panel->SetActive(false);
  // Cleared before the call, so a callback may start another loading without its state being wiped
  // afterwards.
  fill_ = {};
  auto done = std::exchange(pending_, nullptr);
  if (done) done();
}
