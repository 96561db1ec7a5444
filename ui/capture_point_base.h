// What the HUD shows of a capture point: its name, its place in the list and its progress. The
// match's `CapturePoint` derives from it, so the point list and the capture tip (below the match
// driver) read a point without knowing its room.
#pragma once

#include <string>

#include "engine/core/object.h"

class CapturePointBase : public engine::Component {
 public:
  std::string capturePointName;
  int index = 0;       // also picks its announcement
  float progress = 0;  // -1 (held by Red) .. 1 (held by Blue)
};
