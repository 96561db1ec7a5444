/*
 * Builds a small town of voxel blocks with a ramp, bakes a navigation mesh over it and sends a car
 * and a tracked vehicle round it without end. The field must be finished before the bake, and the
 * bake must come before the vehicles plan routes. VehicleTour hands the next target to
 * VehicleInput whenever the controller has no destination, while DemoFollowCamera follows one
 * target at a time and can switch its vehicle to manual driving. OverlayView turns the vehicles'
 * debug lines into meshes grouped by colour.
 */
#include "app/vehicle_demo_scene.h"

#include <map>
#include <tuple>

#include "ai/vehicles/tracked_vehicle_controller.h"
#include "app/ragdoll_figure.h"
#include "ai/vehicles/vehicle_input.h"
#include "ai/vehicles/vehicle_overlay.h"
#include "ai/vehicles/wheeled_vehicle_controller.h"
#include "engine/core/dev_tools.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/line_bars.h"
#include "world/simple_voxel_system.h"

namespace app {

using namespace engine;

namespace {

// Indices in assets/data/voxel_materials.json.
enum Palette { kGrass = 0, kStone = 2, kPlanks = 5, kBrick = 7, kConcrete = 8, kWhite = 9, kDarkGray = 21, kGlass = 24 };

constexpr int kHalfField = 48;
// House blocks along each axis (inclusive cells); the roads between are 10 m wide, 15 m through
// the centre, where the crossing is the figure's square.
constexpr int kBlocks[4][2] = {{-38, -28}, {-17, -8}, {8, 17}, {28, 37}};

// Corners are inclusive. Cells are written raw, so they stay unmeshed until RebuildAllChunks.
void Fill(SimpleVoxelSystem& world, Vector3Int lo, Vector3Int hi, int m) {
  for (int x = lo.x; x <= hi.x; ++x)
    for (int y = lo.y; y <= hi.y; ++y)
      for (int z = lo.z; z <= hi.z; ++z) world.SetVoxelRaw({x, y, z}, m);
}

void BuildField(SimpleVoxelSystem& world) {
  world.mapSize = 2 * kHalfField;
  Fill(world, {-kHalfField, 0, -kHalfField}, {kHalfField - 1, 0, kHalfField - 1}, kGrass);
  const int walls[] = {kBrick, kConcrete, kStone, kWhite};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const auto [x0, x1] = std::tuple(kBlocks[i][0], kBlocks[i][1]);
      const auto [z0, z1] = std::tuple(kBlocks[j][0], kBlocks[j][1]);
      // Heights run from 3 to 6. For i = 1, j = 2 it is 3 + 5 % 4 = 4, the wall is walls[5 % 4],
      // concrete, and the roof, with i + j odd, is planks at y = 5.
      const int height = 3 + (i * 3 + j) % 4;
      Fill(world, {x0, 1, z0}, {x1, height, z1}, walls[(i + 2 * j) % 4]);
      Fill(world, {x0, height + 1, z0}, {x1, height + 1, z1}, (i + j) % 2 ? kPlanks : kDarkGray);
      // Replaces wall cells, so it has to come after the wall's Fill. Two cells at y = 2 on the
      // block's low-z side become glass.
      Fill(world, {x0 + 2, 2, z0}, {x0 + 3, 2, z0}, kGlass);  // a window on the road side
    }
  }
  // The platform at the end of the ramp: 2 m up, with drops to the road on both sides.
  Fill(world, {-7, 1, 39}, {7, 2, 47}, kStone);
}

// A static box seen and baked: the ramp.
void Ramp(Scene& scene) {
  auto& ramp = scene.CreateObject("Ramp");
  // The numbers fit the platform: it starts at z = 39 and its top is at y = 3, 2 m above the
  // ground's top at y = 1. Over a run of 10 m this gives about 11.3 degrees.
  const float run = 10, rise = 2;
  const float angle = std::atan2(rise, run) * Mathf::Rad2Deg;
  // The middle of the slope, lowered by half the 0.5 m thickness so that the upper face meets the
  // ground and the platform.
  ramp.transform().SetPosition({0, 1 + rise / 2 - 0.25f, 39 - run / 2});
  ramp.transform().SetRotation(Quat::Euler(-angle, 0, 0));
  // The slope is about 10.2 m long; the extra 0.4 m lets both ends reach slightly into ground and
  // platform, so no gap is left for a wheel.
  const Vector3 size{8, 0.5f, std::hypot(run, rise) + 0.4f};
  ramp.AddComponent<BoxCollider>().SetSize(size);
  ramp.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox(size, {0.55f, 0.5f, 0.45f});
  ramp.AddComponent<MeshRenderer>().SetSharedMaterial(std::make_shared<Material>());
  ramp.isStatic = true;
}

// Position is local to the parent. A part has no collider, so it adds to the looks and not to the
// physics. Without a material it gets one of its own.
GameObject& Part(Scene& scene, const char* name, Transform& parent, const Vector3& at, const Vector3& size,
                 const Color& color, MaterialPtr material = nullptr) {
  auto& go = scene.CreateObject(name, &parent);
  go.transform().SetLocalPosition(at);
  go.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox(size, color);
  go.AddComponent<MeshRenderer>().SetSharedMaterial(material ? material : std::make_shared<Material>());
  return go;
}

std::shared_ptr<Texture2D> TrackTexture() {
  auto tex = std::make_shared<Texture2D>(16, 4);
  // Every fourth column is dark, which gives the bars of the track: x = 0, 4, 8 and 12.
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 4; ++y) tex->SetPixel(x, y, x % 4 == 0 ? Color{0.1f, 0.1f, 0.1f} : Color{0.45f, 0.45f, 0.42f});
  tex->Apply();
  return tex;
}

}  // namespace

// A body on four ray-cast wheels; each wheel's model is its first child.
GameObject& AddDemoVehicle(Scene& scene, bool tracked, const Vector3& at, float heading) {
  auto& root = scene.CreateObject(tracked ? "TrackedVehicle" : "Car");
  root.transform().SetPosition(at);
  root.transform().SetRotation(Quat::Euler(0, heading, 0));
  const float halfWidth = tracked ? 1.3f : 1.0f, length = tracked ? 4.6f : 4.2f;
  // The one body collider; hull, turret, gun and cabin are drawn only.
  root.AddComponent<BoxCollider>().SetSize({2 * halfWidth, 0.8f, length});
  auto& body = root.AddComponent<Rigidbody>();
  body.SetMass(tracked ? 2500 : 1200);
  const Color paint = tracked ? Color{0.48f, 0.5f, 0.5f} : Color{0.8f, 0.1f, 0.08f};
  Part(scene, "Hull", root.transform(), {0, 0, 0}, {2 * halfWidth - 0.2f, 0.8f, length}, paint);
  if (tracked) {
    Part(scene, "Turret", root.transform(), {0, 0.7f, -0.3f}, {1.4f, 0.6f, 1.8f}, paint);
    Part(scene, "Gun", root.transform(), {0, 0.75f, 1.5f}, {0.2f, 0.2f, 2.2f}, {0.3f, 0.3f, 0.3f});
  } else {
    Part(scene, "Cabin", root.transform(), {0, 0.65f, -0.4f}, {1.7f, 0.55f, 2.0f}, {0.2f, 0.25f, 0.3f});
  }
  auto p = std::make_shared<Motorcade::VehicleProperties>();
  p->Torque = tracked ? 2200 : 1000;
  p->BrakeTorque = tracked ? 5000 : 2500;
  // Falls in a straight line from 1 at 0 to 0.15 at 1.
  p->TorqueCurve = AnimationCurve::Linear(0, 1, 1, 0.15f);
  p->TopSpeed = tracked ? 8 : 12;
  p->MaxSteeringAngle = 30;
  p->SteeringSpeed = 90;
  p->SteeringReturnSpeed = 60;
  p->CenterOfGravityOffset = -0.5f;
  std::vector<Motorcade::Axle> axles;
  for (int a = 0; a < 2; ++a) {
    Motorcade::Axle axle;
    for (int side = 0; side < 2; ++side) {
      auto& w = scene.CreateObject(side == 0 ? "WheelL" : "WheelR", &root.transform());
      // Wheels sit 0.25 m inside the body's sides, so at x = ±0.75 for the car and ±1.05 for the
      // tracked vehicle. Axle 0 is the front one at z = 1.5.
      w.transform().SetLocalPosition({(side == 0 ? -1 : 1) * (halfWidth - 0.25f), -0.25f, a == 0 ? 1.5f : -1.5f});
      auto& wheel = w.AddComponent<WheelCollider>();
      wheel.radius = 0.45f;
      auto& model = scene.CreateObject("Model", &w.transform());
      model.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox({0.35f, 0.9f, 0.9f}, {0.08f, 0.08f, 0.08f});
      model.AddComponent<MeshRenderer>().SetSharedMaterial(std::make_shared<Material>());
      (side == 0 ? axle.LeftWheel : axle.RightWheel) = wheel;
    }
    // The car steers with the front axle and drives the rear one; on the tracked vehicle both
    // axles do both.
    axle.Steering = a == 0 || tracked;
    axle.Driven = tracked || a == 1;
    axles.push_back(axle);
  }
  Motorcade::VehicleController* controller;
  if (tracked) {
    auto& c = root.AddComponent<Motorcade::TrackedVehicleController>();
    // One material is shared by both track meshes and the controller, so a change the controller
    // makes to it shows on both sides.
    auto material = std::make_shared<Material>();
    material->SetMainTexture(TrackTexture());
    material->SetTextureScale("_MainTex", {4, 1});
    c.TrackMaterial = material;
    for (int side = 0; side < 2; ++side) {
      auto& track = Part(scene, side == 0 ? "TrackL" : "TrackR", root.transform(),
                         {(side == 0 ? -1 : 1) * (halfWidth + 0.05f), -0.35f, 0}, {0.5f, 0.9f, length + 0.3f},
                         Color::white(), material);
      (side == 0 ? c.TrackLeft : c.TrackRight) = *track.GetComponent<MeshRenderer>();
    }
    controller = &c;
  } else {
    controller = &root.AddComponent<Motorcade::WheeledVehicleController>();
  }
  // Both locals are moved from here and must not be used further down.
  controller->Axles = std::move(axles);
  controller->Properties = std::move(p);
  controller->IsSelected = true;
  root.AddComponent<Motorcade::VehicleInput>();
  return root;
}

namespace {

// targets must not be empty, as front() is read at once. The first point goes in as the input's
// target object, so the tour itself goes on from index 1; with a single point the modulo in
// VehicleTour brings that back to 0.
void Tour(Scene& scene, GameObject& vehicle, std::vector<Vector3> targets) {
  auto& first = scene.CreateObject(vehicle.name() + " Target");
  first.transform().SetPosition(targets.front());
  vehicle.GetComponent<Motorcade::VehicleInput>()->target = first;
  auto& tour = vehicle.AddComponent<VehicleTour>();
  tour.targets = std::move(targets);
  tour.next = 1;
}

// O: the vehicles' overlay, drawn as thin bars, one mesh per colour.
class OverlayView : public Component {
 public:
  // Weak entries: one whose vehicle is gone is skipped when the paths are gathered.
  std::vector<Ref<Motorcade::VehicleController>> vehicles;

  void Update() override {
    if (Input::GetKeyDown(KeyCode::O)) Motorcade::VehicleOverlay::SetEnabled(!Motorcade::VehicleOverlay::Enabled());
  }
  void LateUpdate() override {
    // All layers are hidden first, so a colour with no lines this frame disappears, and so does
    // everything once the overlay is switched off.
    for (auto& [key, layer] : layers_) layer->SetActive(false);
    if (!Motorcade::VehicleOverlay::Enabled()) return;
    std::vector<Motorcade::OverlaySegment> all = Motorcade::VehicleOverlay::StepLines();
    for (auto& v : vehicles)
      if (v) Motorcade::VehicleOverlay::AppendPath(*v, all);
    // A layer has one material and thus one colour, so segments are grouped by it. The tuple
    // serves as key because it can be ordered; the comparison is exact, and a slightly different
    // shade gets its own layer.
    std::map<std::tuple<float, float, float, float>, std::vector<LineSegment>> byColour;
    for (const auto& s : all) byColour[{s.color.r, s.color.g, s.color.b, s.color.a}].push_back({s.from, s.to});
    for (auto& [colour, segments] : byColour) {
      GameObject& layer = Layer(colour);
      layer.SetActive(true);
      layer.GetComponent<MeshFilter>()->sharedMesh = CreateLineBarsMesh(segments, 0.06f);
    }
  }

 private:
  // Makes the layer on a colour's first use and returns the same object afterwards; only its mesh
  // is replaced per frame.
  GameObject& Layer(const std::tuple<float, float, float, float>& colour) {
    auto it = layers_.find(colour);
    if (it != layers_.end()) return *it->second;
    auto& go = gameObject().scene().CreateObject("OverlayLayer");
    go.AddComponent<MeshFilter>();
    auto material = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    const auto [r, g, b, a] = colour;
    material->SetColor({r, g, b, a});
    if (a < 1) material->blend = MaterialBlend::Alpha;
    go.AddComponent<MeshRenderer>().SetSharedMaterial(material);
    layers_[colour] = &go;
    return go;
  }
  // Plain pointers to objects that the scene owns. Nothing in this class destroys a layer, so
  // entries stay in use while hidden.
  std::map<std::tuple<float, float, float, float>, GameObject*> layers_;
};

}  // namespace

// The modulo keeps the index in range if the list became shorter: index 4 of three targets picks
// number 1. Null means an empty list or a target that is gone, and callers check for it.
Transform* DemoFollowCamera::current() const {
  if (targets.empty()) return nullptr;
  GameObject* go = targets[static_cast<size_t>(index) % targets.size()].get();
  return go ? &go->transform() : nullptr;
}

// Scrolling up brings the camera nearer, within the two limits. M acts on the followed target
// alone and does nothing if that has no VehicleInput.
void DemoFollowCamera::Update() {
  if (Input::GetKeyDown(KeyCode::Tab) && !targets.empty()) index = (index + 1) % static_cast<int>(targets.size());
  distance = Mathf::Clamp(distance - Input::mouseScrollDelta().y * kZoomStep, kMinDistance, kMaxDistance);
  if (Input::GetKeyDown(KeyCode::M)) {
    if (Transform* t = current()) {
      if (auto* input = t->gameObject().GetComponent<Motorcade::VehicleInput>()) {
        input->ManualInput = !input->ManualInput;
        Log::Info(Format("{0}: 手动驾驶 {1}", t->gameObject().name(), input->ManualInput));
      }
    }
  }
}

// Runs after the Update calls, so the camera works from where the target is this frame.
void DemoFollowCamera::LateUpdate() {
  Transform* t = current();
  if (!t) return;
  Vector3 back = -t->forward();
  back.y = 0;
  // With the height removed, a target pointing straight up or down leaves almost no direction, and
  // normalizing that would fail; the camera then goes to the -z side.
  back = glm::length(back) > 1e-3f ? glm::normalize(back) : Vector3(0, 0, -1);
  const float rad = pitch * Mathf::Deg2Rad;
  const Vector3 focus = t->position() + Vector3(0, 1, 0);
  // Cosine and sine split the distance so that the camera stays exactly that far from the focus. A
  // distance of 10 at a pitch of 30 degrees would give about 8.7 back and 5 up.
  const Vector3 wanted = focus + back * (distance * std::cos(rad)) + Vec3::up * (distance * std::sin(rad));
  // The exponential makes the lag independent of the frame rate: one frame of 0.1 s closes about
  // 33% of the gap, and two of 0.05 s close the same.
  const float follow = 1 - std::exp(-4 * Time::deltaTime());
  transform().SetPosition(Vec3::Lerp(transform().position(), wanted, follow));
  // Aims from the position reached, not the wanted one, so the target stays centred while the
  // camera catches up.
  transform().SetRotation(Quat::LookRotation(focus - transform().position()));
}

// Gives out a new target only when the vehicle is idle. Manual driving pauses the tour without
// losing its place, since next is not touched meanwhile.
void VehicleTour::Update() {
  auto* input = GetComponent<Motorcade::VehicleInput>();
  Motorcade::VehicleController* c = input ? input->controller() : nullptr;
  if (!c || targets.empty() || input->ManualInput || c->HasDestination() || Time::time() < retryAt_) return;
  // A refused plan tries the next target a second later.
  input->SetDestination(targets[static_cast<size_t>(next) % targets.size()]);
  // Moves on even after a refusal, so one unreachable point cannot hold up the tour.
  next = (next + 1) % static_cast<int>(targets.size());
  // Still no destination right after asking means the plan was refused; the wait keeps the vehicle
  // from planning again every frame.
  if (!c->HasDestination()) retryAt_ = Time::time() + 1;
}

// False means that there is no voxel world. A failed bake is just logged and still returns true,
// so the scene appears but the vehicles may find no routes.
bool BuildVehicleDemoField(Scene& scene) {
  SimpleVoxelSystem* world = CreateAuthoredVoxelWorld(scene);
  if (!world) return false;
  BuildField(*world);
  world->RebuildAllChunks();
  // Done after the rebuild and before the bake, so that the chunks are marked static, like the
  // ramp, when the mesh is built.
  for (SimpleVoxelChunk* chunk : world->GetAllChunks()) chunk->gameObject().isStatic = true;
  Ramp(scene);
  NavMeshBuildSettings settings;
  // Two voxels per agent radius; a smaller value follows edges more closely but makes the bake
  // slower.
  settings.voxelSize = settings.agentRadius / 2;
  if (Status s = NavMeshBuilder::BuildNavMesh(settings, &scene); !s) Log::Error("导航网格烘焙失败: " + s.error);
  return true;
}

void BuildVehicleDemoScene(Scene& scene) {
  RenderSettings::Reset();
  RenderSettings::ambientLight = {0.45f, 0.47f, 0.52f};
  auto sky = std::make_shared<Material>(Shader::Find("Skybox/Color"));
  sky->SetColor("_HorizonColor", Color{0.68f, 0.78f, 0.9f});
  sky->SetColor("_GroundColor", Color{0.4f, 0.45f, 0.4f});
  RenderSettings::skybox = sky;
  auto& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -35, 0});
  sun.AddComponent<Light>().color = {1, 0.95f, 0.88f};

  // Without a field the scene ends here with sky and sun, and no camera is made.
  if (!BuildVehicleDemoField(scene)) return;
  // Both start at y = 2, above the ground's top at 1, and drop onto their wheels. Heading 0 faces
  // +z, towards the first target of each tour.
  GameObject& car = AddDemoVehicle(scene, false, {22.5f, 2, -40}, 0);
  GameObject& tracked = AddDemoVehicle(scene, true, {-43, 2, -30}, 0);
  // Round the blocks on the middle and outer roads, with turns that put the next target behind.
  Tour(scene, car, {{22.5f, 1, 22}, {-22.5f, 1, 22}, {-22.5f, 1, -22}, {22.5f, 1, -22}, {43, 1, -43},
                    {22.5f, 1, -43}});
  Tour(scene, tracked, {{-43, 1, 20}, {-22, 1, 43}, {43, 1, 43}, {43, 1, -22}, {-22, 1, -43}, {-43, 1, -43}});

  auto& cameraObject = scene.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  auto& camera = cameraObject.AddComponent<Camera>();
  camera.fieldOfView = 60;
  camera.farClipPlane = 300;
  // Begins 16 m behind the car and above it, so the smoothed follow does not have to sweep in from
  // the origin.
  cameraObject.transform().SetPosition({22.5f, 12, -56});
  auto& follow = cameraObject.AddComponent<DemoFollowCamera>();
  KnockableFigure& figure = AddKnockableFigure(scene, kVehicleDemoFigureSpot);
  // Tab goes through the targets in this order: car, tracked vehicle, figure.
  follow.targets = {car, tracked, *figure.follow};
  // In builds without the developer tools no OverlayView exists, so the O key has no handler here.
  if constexpr (DevTools::kBuiltIn) {
    auto& overlay = scene.CreateObject("VehicleOverlay").AddComponent<OverlayView>();
    overlay.vehicles = {*car.GetComponent<Motorcade::VehicleController>(),
                        *tracked.GetComponent<Motorcade::VehicleController>()};
  }
  // Three indices make one triangle, so a count of 0 in the log points to an empty navigation
  // mesh.
  Log::Info(Format("车辆演示场景: 导航网格 {0} 个三角形, Tab 切换, M 手动驾驶, O 路径显示",
                   static_cast<int>(NavMesh::CalculateTriangulation().indices.size() / 3)));
}

}  // namespace app
