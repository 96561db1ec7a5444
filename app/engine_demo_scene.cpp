/*
 * Builds a small showpiece scene in code: global light, fog and sky first, then the meshes,
 * effects, camera and speaker. Most objects share one plain material and carry their colours in
 * the mesh vertices, so the mesh builders decide how things look. After the build, small
 * components and one endless tween keep the scene moving, and the only input it answers is the
 * Space key.
 */
#include "app/engine_demo_scene.h"

#include <cmath>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/platform/paths.h"
#include "engine/render/components.h"

namespace app {

using namespace engine;

namespace {

constexpr float kOrbitRadius = 9;
constexpr float kOrbitHeight = 4.5f;
// A full circle takes 360 / 8 = 45 s.
constexpr float kOrbitDegreesPerSecond = 8;  // a slow turn
constexpr int kFloorTiles = 40;
// 40 tiles of 1.5 make a floor 60 wide, reaching 30 from the middle on each side, well beyond the
// camera's circle of 9.
constexpr float kTileSize = 1.5f;

// The camera circles the middle of the scene, looking at it.
class DemoOrbit : public Component {
 public:
  // The angle comes from the total time and is not added up frame by frame, so the pose depends on
  // the clock alone and the method can be called at any moment, as the scene builder does. At time
  // 0 the camera stands at (0, 4.5, -9). The position must be set before LookAt, which turns the
  // camera from where it stands.
  void LateUpdate() override {
    float a = Time::time() * kOrbitDegreesPerSecond * Mathf::Deg2Rad;
    transform().SetPosition({std::sin(a) * kOrbitRadius, kOrbitHeight, -std::cos(a) * kOrbitRadius});
    transform().LookAt(Vector3(0, 0.8f, 0));
  }
};

class DemoSpin : public Component {
 public:
  // Scaled by the frame time in Update, so the speed holds at any frame rate: at 45 a turn takes 8
  // s.
  float degreesPerSecond = 45;
  void Update() override { transform().Rotate({0, degreesPerSecond * Time::deltaTime(), 0}); }
};

// Space plays the blip (overlapping when pressed quickly).
class DemoBeep : public Component {
 public:
  // Kept here and not on the AudioSource, which only serves as the player; PlayOneShot takes the
  // clip with each press.
  AudioClipPtr clip;
  void Update() override {
    if (Input::GetKeyDown(KeyCode::Space))
      if (auto* src = GetComponent<AudioSource>()) src->PlayOneShot(clip);
  }
};

// Never leaves the scene without a sound: when the file can't be loaded it warns and makes a tone
// under the same name, so anything looking the clip up by name finds either one.
AudioClipPtr LoadBlip() {
  auto clip = AudioClip::Load(Paths::AssetsPath() / "sounds" / "demo_blip.wav");
  if (clip) return *clip;
  Log::Warning("demo sound missing (" + clip.error() + "): using a made-up one");
  // 4410 samples at 22050 Hz last 0.2 s. A step of 0.25 radians per sample gives a tone of about
  // 877 Hz, and the linear fade brings it close to zero at the end so it does not stop with a
  // click.
  std::vector<int16_t> pcm(4410);
  for (size_t i = 0; i < pcm.size(); ++i)
    pcm[i] = static_cast<int16_t>(8000 * std::sin(static_cast<float>(i) * 0.25f) * (1 - static_cast<float>(i) / pcm.size()));
  return AudioClip::FromSamples("demo_blip", std::move(pcm), 1, 22050);
}

// A checker of two greens as vertex colours, one quad per tile.
MeshPtr CheckerFloor() {
  // Tiles share no vertices, because a shared corner could hold only one colour and the greens
  // would blend. That makes 1600 tiles, 6400 vertices and 9600 indices.
  auto m = std::make_shared<Mesh>();
  m->name = "Floor";
  std::vector<Vector3> v, n;
  std::vector<Color> c;
  std::vector<uint32_t> tris;
  float half = kFloorTiles * kTileSize * 0.5f;
  for (int z = 0; z < kFloorTiles; ++z)
    for (int x = 0; x < kFloorTiles; ++x) {
      float x0 = x * kTileSize - half, z0 = z * kTileSize - half;
      Color col = (x + z) % 2 ? Color(0.42f, 0.6f, 0.32f) : Color(0.36f, 0.52f, 0.28f);
      // The tile's first vertex index, to be read before its corners are added. The second tile
      // gets b = 4 and the triangles 4, 5, 6 and 4, 6, 7, wound so that they face up like the
      // normals.
      auto b = static_cast<uint32_t>(v.size());
      v.insert(v.end(), {{x0, 0, z0}, {x0, 0, z0 + kTileSize}, {x0 + kTileSize, 0, z0 + kTileSize}, {x0 + kTileSize, 0, z0}});
      n.insert(n.end(), 4, Vector3(0, 1, 0));
      c.insert(c.end(), 4, col);
      tris.insert(tris.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
    }
  m->SetVertices(std::move(v));
  m->SetNormals(std::move(n));
  m->SetColors(std::move(c));
  m->SetTriangles(std::span<const uint32_t>(tris), 0);
  return m;
}

// Materials go by sub-mesh: the first in the list draws sub-mesh 0, the second sub-mesh 1.
GameObject& Place(Scene& scene, const char* name, MeshPtr mesh, std::vector<MaterialPtr> mats, Vector3 at) {
  auto& go = scene.CreateObject(name);
  go.transform().SetPosition(at);
  go.AddComponent<MeshFilter>().sharedMesh = std::move(mesh);
  go.AddComponent<MeshRenderer>().SetSharedMaterials(std::move(mats));
  return go;
}

// A box whose faces each have their own colour; one is brighter than 1, as the voxel light is.
MeshPtr PaintedBox(Vector3 size) {
  auto box = Mesh::CreateBox(size);
  const Color faces[6] = {{0.9f, 0.25f, 0.2f}, {0.25f, 0.8f, 0.3f}, {1.5f, 1.4f, 0.5f}, {0.2f, 0.3f, 0.9f}, {1, 0.55f, 0.1f}, {0.75f, 0.3f, 0.95f}};
  // Relies on the box having four vertices of its own for each face, stored face after face: 6 x 4
  // = 24 colours.
  std::vector<Color> colors;
  for (const Color& c : faces) colors.insert(colors.end(), 4, c);
  box->SetColors(std::move(colors));
  return box;
}

// A tall box whose top face is a second sub-mesh drawn with an emissive material.
MeshPtr TwoMaterialBox() {
  auto box = Mesh::CreateBox({1.2f, 2.4f, 1.2f}, {0.3f, 0.45f, 0.85f});
  const auto& all = box->GetTriangles(0);
  // Each face takes 6 of the 36 indices, and the third face, 12 to 17, is the top. Both lists are
  // copied out before SetTriangles is called, since all refers to the box's own sub-mesh 0, which
  // the first call replaces.
  std::vector<uint32_t> body(all.begin(), all.begin() + 12), top(all.begin() + 12, all.begin() + 18);
  body.insert(body.end(), all.begin() + 18, all.end());
  box->SetTriangles(std::span<const uint32_t>(body), 0);
  box->SetTriangles(std::span<const uint32_t>(top), 1);
  return box;
}

void BuildLightAndSky() {
  // These settings are global, so whatever an earlier scene left in them is cleared before the new
  // values go in.
  RenderSettings::Reset();
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::ExponentialSquared;
  RenderSettings::fogDensity = 0.045f;
  RenderSettings::fogColor = {0.7f, 0.78f, 0.86f};
  RenderSettings::ambientLight = {0.38f, 0.4f, 0.46f};
  auto sky = std::make_shared<Material>(Shader::Find("Skybox/Color"));
  sky->SetColor("_HorizonColor", RenderSettings::fogColor);
  sky->SetColor("_GroundColor", RenderSettings::fogColor);  // the floor's far edge melts into the fog
  RenderSettings::skybox = sky;
}

void BuildEffects(Scene& scene) {
  auto& sparks = scene.CreateObject("Sparks");
  sparks.transform().SetPosition({3.2f, 2.5f, 1.5f});
  // Turns the emitter's forward axis upwards, so the sparks rise from just above the Beacon's top
  // at 2.4.
  sparks.transform().SetEulerAngles({-90, 0, 0});
  auto& ps = sparks.AddComponent<ParticleSystem>();
  ps.main.startLifetime = {0.6f, 1.2f};
  ps.main.startSpeed = {1.5f, 3};
  ps.main.startSize = {0.08f, 0.16f};
  ps.main.startColor = {1, 0.6f, 0.2f, 1};
  ps.main.gravityModifier = 0.4f;
  // With lives of 0.6 to 1.2 s, about 27 sparks are alive at a time.
  ps.emission.rateOverTime = 30;
  ps.shape.angle = 20;
  ps.colorOverLifetime.enabled = true;
  ps.colorOverLifetime.end = {1, 0.1f, 0, 0};

  auto& line = scene.CreateObject("Wire").AddComponent<LineRenderer>();
  // Runs from just above the Painted Box, whose top is at 1.4, to the top of the Beacon.
  line.SetPositions({{-3, 1.5f, -1}, {-1, 2.6f, 0.5f}, {1, 2.4f, 0.8f}, {3.2f, 2.4f, 1.5f}});
  line.startWidth = line.endWidth = 0.05f;
  line.startColor = {1, 1, 0.3f};
  line.endColor = {1, 0.3f, 0.2f};
}

}  // namespace

void BuildEngineDemoScene(Scene& scene) {
  BuildLightAndSky();
  auto& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({48, -35, 0});
  auto& light = sun.AddComponent<Light>();
  light.color = {1, 0.96f, 0.88f};

  auto lit = std::make_shared<Material>();
  Place(scene, "Floor", CheckerFloor(), {lit}, {0, 0, 0});
  Place(scene, "Painted Box", PaintedBox({1.4f, 1.4f, 1.4f}), {lit}, {-3, 0.7f, -1});
  auto glow = std::make_shared<Material>();
  glow->SetColor("_Color", {0.15f, 0.15f, 0.15f});
  glow->SetColor("_EmissionColor", {1, 0.35f, 0.1f});
  // The emission colour takes effect only with this keyword on. The dark base colour lets the glow
  // stand out.
  glow->EnableKeyword("_EMISSION");
  Place(scene, "Beacon", TwoMaterialBox(), {lit, glow}, {3.2f, 1.2f, 1.5f});
  Place(scene, "Spinner", PaintedBox({1, 1, 1}), {lit}, {0, 0.5f, 3}).AddComponent<DemoSpin>();
  auto& bob = Place(scene, "Bobber", Mesh::CreateBox({0.8f, 0.8f, 0.8f}, {0.95f, 0.85f, 0.3f}), {lit}, {0.5f, 0.6f, -3});
  // Goes from 0.6 up to 1.8 in 1.6 s and back again, without end. The box is 0.8 high, so at its
  // lowest it still hangs 0.2 above the floor.
  Tween::LocalMove(bob.transform(), {0.5f, 1.8f, -3}, 1.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
  for (int i = 0; i < 5; ++i) {
    // Five boxes 72 degrees apart on a circle of 7, inside the camera's 9. The centre rises by
    // half of what the height gains, so each stands on the floor: the last is 1.9 high with its
    // centre at 0.95.
    float a = static_cast<float>(i) * 72 * Mathf::Deg2Rad;
    Color c = Color::Lerp({0.9f, 0.4f, 0.3f}, {0.3f, 0.5f, 0.95f}, static_cast<float>(i) / 4);
    Place(scene, "Ring Box", Mesh::CreateBox({0.7f, 0.7f + 0.3f * i, 0.7f}, c), {lit},
          {std::cos(a) * 7, 0.35f + 0.15f * i, std::sin(a) * 7});
  }
  BuildEffects(scene);

  auto& cam = scene.CreateObject("Main Camera");
  cam.SetTag("MainCamera");
  auto& camera = cam.AddComponent<Camera>();
  camera.fieldOfView = 55;
  camera.farClipPlane = 200;
  cam.AddComponent<AudioListener>();
  cam.AddComponent<DemoOrbit>().LateUpdate();  // posed before the first frame

  auto& speaker = scene.CreateObject("Speaker");
  speaker.AddComponent<AudioSource>().playOnAwake = false;
  speaker.AddComponent<DemoBeep>().clip = LoadBlip();
}

}  // namespace app
