/*
 * Checks the demo scene with the presentation layer running headless: that it is drawn and circled
 * by the camera, and that Space sounds the blip. The fixture makes the presentation itself and
 * keeps it, which gives the tests the silent mixer and the scripted input to work with.
 */
#include "app/engine_demo_scene.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/input/input.h"
#include "engine/render/components.h"
#include "engine/render/display.h"
#include "engine/testing/headless_app.h"

namespace app {
namespace {

using namespace engine;

class EngineDemoTest : public ::testing::Test {
 protected:
  EngineDemoTest() {
    auto p = Presentation::Create(app.engine(), {.headless = true, .width = 640, .height = 360});
    EXPECT_TRUE(p) << p.error();
    shown = std::move(*p);
    BuildEngineDemoScene(app.scene());
  }
  ~EngineDemoTest() override {
    // The scene's objects go while the presentation still exists, and the presentation goes before
    // the app it was created from.
    app.scene().DestroyAll();
    shown.reset();
  }
  HeadlessApp app{1.0 / 60.0, WithPresentation::No};
  std::unique_ptr<Presentation> shown;
};

TEST_F(EngineDemoTest, TheCameraOrbitsAndTheSceneIsDrawn) {
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  app.Step();
  Vector3 start = cam->transform().position();
  EXPECT_GT(Graphics::stats().drawCalls, 10);
  EXPECT_EQ(Graphics::stats().culled, 0);  // everything sits in front of the camera
  app.StepSeconds(3);
  Vector3 later = cam->transform().position();
  EXPECT_GT(glm::distance(start, later), 1.0f);
  // Only x and z are compared, the distance from the orbit's axis.
  EXPECT_NEAR(glm::length(Vector2(later.x, later.z)), glm::length(Vector2(start.x, start.z)), 1e-3f);  // on its circle
  Vector3 middle = cam->WorldToViewportPoint({0, 0.8f, 0});
  EXPECT_NEAR(middle.x, 0.5f, 1e-3f);  // still looking at the middle
}

TEST_F(EngineDemoTest, SpacePlaysTheBlipAndQuickPressesOverlap) {
  NullAudioBackend* mixer = shown->nullAudio();
  ScriptedInput* input = shown->scriptedInput();
  ASSERT_TRUE(mixer && input);
  app.Step();
  EXPECT_TRUE(mixer->voices().empty());
  input->TapKey(KeyCode::Space);
  // A tap takes effect in the step that follows it.
  app.Step();
  EXPECT_EQ(mixer->CountPlaying("demo_blip"), 1);
  input->TapKey(KeyCode::Space);
  app.Step();
  EXPECT_EQ(mixer->CountPlaying("demo_blip"), 2);
  // Long enough for both voices to run out.
  app.StepSeconds(1);
  EXPECT_EQ(mixer->CountPlaying("demo_blip"), 0);
}

}  // namespace
}  // namespace app
