// A laser sight on a weapon attachment: a beam from the attachment forward, scaled along its z to
// the first surface it meets, and a dot at that point. The dot and the beam are touched only when
// they change: visibility on a change of state, the dot when the point moved, the beam when the
// length changed.
#pragma once

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/physics.h"

class Laser : public engine::Component {
 public:
  int layerMask = engine::Physics::DefaultRaycastLayers;  // what the beam hits
  float maxDistance = 100;                                 // the beam's length when nothing is hit
  engine::Ref<engine::GameObject> laserBeam, laserDotParent;
  // The beam's authored scale (x and y kept) and the last length applied as z.
  engine::Vector3 beamScaleCache{1, 1, 1};
  bool dotActiveState = false;

  // Before its first frame, so a template built in code has handed over its nodes.
  void Start() override;
  // After the weapon's pose of this frame (aim tweens and the model kick).
  void LateUpdate() override;
};
