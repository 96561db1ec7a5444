// Private to engine/input: the calls a backend makes to feed the input state. A backend calls
// BeginFrame, then the event calls for everything since the last frame, then EndFrame.
#pragma once

#include <string_view>

#include "engine/core/math.h"

namespace engine::input_state {

void BeginFrame();  // clears the per-frame edges, retires ended touches
void EndFrame();    // publishes the frame's touch list
void Key(int code, bool pressed);
void MouseMotion(Vector2 position, Vector2 delta);
void Wheel(Vector2 steps);
void TouchDown(int id, Vector2 position);
void TouchMove(int id, Vector2 position);
void TouchEnd(int id, bool canceled);
void Text(std::string_view utf8);
void Composition(std::string_view utf8, int cursor);
void Gyro(bool present, Quaternion attitude, Vector3 rotationRate);
void Clear();

}  // namespace engine::input_state
