/*
 * Runs the knock cycle on two deadlines in game time. A knock sets both the get-up and the next
 * knock, and Update acts on whichever has come. LateUpdate then moves the follow node, so the node
 * gets the body's place after that frame's change of state.
 */
#include "app/ragdoll_figure.h"

#include <cmath>

#include "ai/bodies/active_raggy.h"
#include "ai/bodies/box_humanoid.h"
#include "engine/anim/anim.h"
#include "engine/core/time.h"
#include "engine/input/input.h"

using namespace engine;

void KnockableFigure::Start() { nextKnock_ = Time::time() + kKnockPeriod; }

void KnockableFigure::KnockDown() {
  if (!raggy) return;
  // Each push comes from another side, about 137 degrees on from the last.
  const float a = static_cast<float>(knocks_++) * 2.4f;
  // The first push has angle 0 and is (4, 1, 0); the second, at 2.4 radians, is about (-2.9, 1,
  // 2.7).
  raggy->Ragdoll(Vector3(std::cos(a) * kPushSpeed, 1.0f, std::sin(a) * kPushSpeed));
  getUpAt_ = Time::time() + kLieTime;
  nextKnock_ = Time::time() + kKnockPeriod;
}

void KnockableFigure::Update() {
  if (!raggy) return;
  // A knock while it still lies pushes it again and restarts both deadlines.
  if (Input::GetKeyDown(KeyCode::K) || Time::time() >= nextKnock_) {
    KnockDown();
    return;
  }
  if (getUpAt_ >= 0 && Time::time() >= getUpAt_) {
    // Negative means no get-up is pending, so Animate runs once per fall.
    getUpAt_ = -1;
    raggy->Animate();
  }
}

void KnockableFigure::LateUpdate() {
  if (raggy && follow) follow->transform().SetPosition(raggy->Position());
}

KnockableFigure& AddKnockableFigure(Scene& scene, Vector3 position) {
  BoxHumanoid h = BuildBoxHumanoid(scene, position, Color(0.85f, 0.6f, 0.35f, 1));
  h.animator->Play(kStandState);
  auto& driver = h.root->AddComponent<KnockableFigure>();
  driver.raggy = *h.raggy;
  driver.follow = scene.CreateObject("FigureFollow", &h.root->transform());
  driver.follow->transform().SetPosition(h.raggy->Position());
  return driver;
}
