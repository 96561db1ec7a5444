/*
 * Casts one ray per frame from the attachment and fits the beam and the dot to its result. Start
 * seeds the cached scale and dot state from the scene, and LateUpdate compares each new result
 * with that cache before it writes to a node. Either node may be absent.
 */
#include "weapons/laser.h"

namespace {

// The dot moves only when the point moved more than 0.00001.
constexpr float kDotMoveSquared = 1e-10f;

}  // namespace

void Laser::Start() {
  if (const engine::GameObject* beam = laserBeam.get()) beamScaleCache = beam->transform().localScale();
  if (const engine::GameObject* dot = laserDotParent.get()) dotActiveState = dot->activeSelf();
}

void Laser::LateUpdate() {
  const engine::Transform& t = transform();
  engine::RaycastHit hit;
  const bool struck = engine::Physics::Raycast(t.position(), t.forward(), hit, maxDistance, layerMask);
  engine::GameObject* dot = laserDotParent.get();
  if (dot && struck != dotActiveState) dot->SetActive(struck);
  dotActiveState = struck;
  if (struck && dot) {
    engine::Transform& d = dot->transform();
    const engine::Vector3 away = hit.point - d.position();
    if (glm::dot(away, away) >= kDotMoveSquared) d.SetPosition(hit.point);
  }
  const float length = struck ? hit.distance : maxDistance;
  // The comparison is with the last length applied, not with the node itself, so a scale set from
  // elsewhere stays until the measured length changes.
  if (length == beamScaleCache.z) return;
  beamScaleCache.z = length;
  if (engine::GameObject* beam = laserBeam.get()) beam->transform().SetLocalScale(beamScaleCache);
}
