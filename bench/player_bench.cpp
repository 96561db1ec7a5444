// One frame of the local player on the test map, headless: the input read (W and Left Shift held,
// the mouse moving, a jump now and then), the movement state machine with its character sweep
// against the map's voxel chunk colliders and boxes, and the camera look. The whole engine frame is
// stepped (scene calls, the physics step, the HUD's layout); the second case takes the HUD away, so
// what is left is the player and the frame's fixed costs. Goal: under 50 us per frame.
#include <benchmark/benchmark.h>

#include "app/test_map_scene.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/testing/headless_app.h"
#include "player/fp_controller.h"

using namespace engine;

namespace {

struct Map {
  PhysicsWorld world;
  HeadlessApp app;
  explicit Map(bool withHud) {
    PhysicsWorld::SetCurrent(&world);
    PhysicsWorld::Install(app.engine());
    app::BuildTestMapScene(app.scene());
    if (!withHud)
      if (auto* hud = app.scene().FindObject("HUD")) app.scene().Destroy(*hud);
    app.Step(10);
    app.input().PressKey(KeyCode::W);
    app.input().PressKey(KeyCode::LeftShift);
  }
  ~Map() {
    app.engine().Shutdown();
    PhysicsWorld::SetCurrent(nullptr);
  }
  // Runs in a circle around the middle of the map, jumping every second.
  void Frame(int i) {
    app.input().MoveMouseBy({6, (i / 120) % 2 ? 1.0f : -1.0f});
    if (i % 60 == 0) app.input().TapKey(KeyCode::Space);
    app.Step();
    if (i % 600 == 0) FP_Controller::instance->PlaceAt({0.5f, 1.02f, -4});  // stay on the floor
  }
};

// Argument 1: with the HUD.
void BM_PlayerFrame(benchmark::State& state) {
  Map map(state.range(0) != 0);
  int i = 0;
  for (auto _ : state) map.Frame(++i);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayerFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
