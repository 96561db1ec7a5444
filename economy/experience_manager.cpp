/*
 * Passes each accepted gain to onScore listeners, then queues its "name +value" line; every report
 * is logged first, even an ignored repeat.
 */
#include "economy/experience_manager.h"

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

void ExperienceManager::Awake() {
  engine::ClaimSingleton(this, Instance, engine::SecondInstance::DestroyComponent);
}

void ExperienceManager::OnDestroy() { engine::ReleaseSingleton(this, Instance); }

void ExperienceManager::AddExperience(const std::string& name, int expValue, bool type, bool isHeadShot) {
  engine::Log::Info(engine::Format("AddExperience {0} {1} {2} {3}", name, expValue, type, isHeadShot));
  const int64_t frame = engine::Time::frameCount();
  if (!type) {
    // Assists skip this test and leave the remembered name and frame alone, so one arriving
    // between two equal reports does not hide the repeat.
    if (frame == lastFrame_ && name == lastName_) return;
    lastFrame_ = frame;
    lastName_ = name;
  }
  onScore.Invoke(expValue);
  queuedLines.push_back(name + " +" + std::to_string(expValue));
}
