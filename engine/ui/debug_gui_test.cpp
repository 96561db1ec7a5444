// The debug windows' mouse buttons: Dear ImGui reads a level per frame, so every press and
// release must reach it in a frame of its own, however quickly the button went down and up.
#include "engine/ui/debug_gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

struct Frame {
  bool pressed, released, held;  // what the input reported this frame
  bool shown;                    // what Dear ImGui must see
};

void Play(const std::vector<Frame>& frames, const char* what) {
  DebugButtonQueue queue;
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    EXPECT_EQ(queue.Next(f.pressed, f.released, f.held), f.shown) << what << ", frame " << i;
  }
}

TEST(DebugButtonQueue, EveryChangeReachesTheWindowsInAFrameOfItsOwn) {
  Play({{false, false, false, false}, {true, false, true, true}, {false, false, true, true}, {false, true, false, false}},
       "a slow click passes as it is");
  Play({{true, true, false, true}, {false, false, false, false}, {false, false, false, false}},
       "down and up in one frame: a press, then a release");
  Play({{true, true, false, true}, {true, true, false, false}, {false, false, false, true}, {false, false, false, false}},
       "two quick clicks in successive frames: both, one change per frame");
  Play({{true, false, true, true}, {true, true, true, false}, {false, false, true, true}, {false, false, true, true}},
       "released and pressed again in one frame while held");
  Play({{false, false, true, true}, {false, false, false, false}}, "a level that changed without edges is followed");
}

}  // namespace
}  // namespace engine
