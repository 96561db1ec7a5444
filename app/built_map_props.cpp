/*
 * Builds the props and markers that the map editor offers, all out of coloured boxes. Each library
 * entry joins a display name and editing flags to a prefab, a closure that creates the objects
 * only when it is run. BoxProp works out the collider from the parts beforehand and may add a
 * light, while MarkerProp sets the fields that tell the markers apart. An entry's place in the
 * list is also the index stamped on its objects, and saved maps refer to it, so inserting,
 * removing or reordering entries changes what existing maps show.
 */
#include "app/built_map_props.h"

#include <initializer_list>
#include <string>

#include "engine/physics/physics.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "match/capture_point.h"

using namespace engine;

namespace {

// One box of a prop, relative to its root (the root sits on the ground at its foot).
struct Part {
  Vector3 center;
  // Full extents, not half: a part reaches size / 2 to either side of its centre.
  Vector3 size;
  Color color;
};

MaterialPtr LitMaterial() {
  // Made on the first call and shared by every box. The colour lies in the mesh's vertices, so
  // boxes of different colours need no material of their own.
  static MaterialPtr lit = std::make_shared<Material>(Shader::Find("Custom/LitVertexColor"));
  return lit;
}

GameObject& AddBox(Scene& scene, Transform& parent, const char* name, const Part& p) {
  auto& go = scene.CreateObject(name, &parent);
  go.transform().SetLocalPosition(p.center);
  go.AddComponent<MeshFilter>().sharedMesh = Mesh::CreateBox(p.size, p.color);
  go.AddComponent<MeshRenderer>().SetSharedMaterial(LitMaterial());
  return go;
}

// The root's collider spans every part, so a line of sight and the remover hit the root itself.
Vector3 Bounds(std::initializer_list<Part> parts, Vector3& center) {
  // Starts inside out, so the first part replaces both corners; the list must not be empty. For
  // the table the corners become (-0.8, 0, -0.45) and (0.8, 0.79, 0.45), giving size (1.6, 0.79,
  // 0.9) and centre (0, 0.395, 0).
  Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const Part& p : parts) {
    lo = glm::min(lo, p.center - p.size * 0.5f);
    hi = glm::max(hi, p.center + p.size * 0.5f);
  }
  center = (lo + hi) * 0.5f;
  return hi - lo;
}

struct LampLight {
  // Height of the bulb above the prop's root, in the root's own space.
  float height = 0;
  float range = 8;
  float intensity = 1.5f;
};

Prefab BoxProp(std::string name, int index, std::initializer_list<Part> parts, const LampLight* lamp = nullptr) {
  // An initializer_list does not own its elements, and the prefab runs long after the call has
  // ended, so the parts are copied into a vector that the closure can keep.
  std::vector<Part> list(parts);
  Vector3 center;
  const Vector3 size = Bounds(parts, center);
  const bool withLight = lamp != nullptr;
  // Copied by value for the same reason: lamp points to a local of the caller, which is gone by
  // the time the closure runs.
  const LampLight light = lamp ? *lamp : LampLight{};
  return [=](Scene& scene, Transform* parent) -> GameObject& {
    auto& root = scene.CreateObject(name, parent);
    for (const Part& p : list) AddBox(scene, root.transform(), "Model", p);
    auto& box = root.AddComponent<BoxCollider>();
    box.SetCenter(center);
    box.SetSize(size);
    auto& item = root.AddComponent<customPrefabItem>();
    item.prefabIndex = index;
    if (withLight) {
      auto& bulb = scene.CreateObject("Light", &root.transform());
      bulb.transform().SetLocalPosition({0, light.height, 0});
      auto& l = bulb.AddComponent<Light>();
      l.type = LightType::Point;
      l.color = Color{1, 0.9f, 0.7f, 1};
      l.range = light.range;
      l.intensity = light.intensity;
      // The item keeps hold of its light, so code that has the prop can reach it without searching
      // the children.
      item.light = l;
    }
    return root;
  };
}

enum class Marker { Red, Blue, Capture, Navigation };

// A marker is seen only in the editor: its column and its collider go off in play mode.
Prefab MarkerProp(std::string name, int index, Marker kind, Color color) {
  return [=](Scene& scene, Transform* parent) -> GameObject& {
    auto& root = scene.CreateObject(name, parent);
    // Two metres tall and centred at height 1, so the column stands on the ground; the collider
    // below has the same box.
    auto& model = AddBox(scene, root.transform(), "ShowModel", {{0, 1, 0}, {0.5f, 2, 0.5f}, color});
    auto& box = root.AddComponent<BoxCollider>();
    box.SetCenter({0, 1, 0});
    box.SetSize({0.5f, 2, 0.5f});
    auto& item = root.AddComponent<customPrefabItem>();
    item.prefabIndex = index;
    // Collider and column are recorded on the item because these two references are what lets them
    // be switched off for play.
    item.meshCollider = box;
    item.showModels.emplace_back(model);
    item.redPoint = kind == Marker::Red;
    item.bluePoint = kind == Marker::Blue;
    item.isFindPath = kind == Marker::Navigation;
    // A capture point is marked by a component of its own, the other three kinds by a flag on the
    // item.
    if (kind == Marker::Capture) item.capturePoint = root.AddComponent<CapturePoint>();
    return root;
  };
}

}  // namespace

std::shared_ptr<CustomPrefabLibrary> CreateBuiltMapPropLibrary() {
  auto library = std::make_shared<CustomPrefabLibrary>();
  auto& l = library->prefabs;
  const Color wood{0.6f, 0.42f, 0.25f}, darkWood{0.42f, 0.28f, 0.16f}, metal{0.5f, 0.52f, 0.55f};
  const Color cloth{0.3f, 0.4f, 0.6f}, stone{0.62f, 0.6f, 0.56f}, rust{0.55f, 0.3f, 0.18f};
  // Read while the prefab argument is being built, before add appends the entry, so it equals the
  // position the entry will get: 0 for the table, 1 for the chair.
  auto next = [&] { return static_cast<int>(l.size()); };
  // The returned reference is for setting flags straight away; a later add can move the entries as
  // the list grows, so it must not be kept.
  auto add = [&](Prefab prefab, const char* name) -> CustomPrefabInfo& {
    CustomPrefabInfo& info = l.emplace_back();
    info.prefab = std::move(prefab);
    info.displayName = name;
    return info;
  };

  add(BoxProp("Table", next(), {{{0, 0.75f, 0}, {1.6f, 0.08f, 0.9f}, wood},
                                           {{-0.7f, 0.36f, -0.35f}, {0.08f, 0.72f, 0.08f}, darkWood},
                                           {{0.7f, 0.36f, -0.35f}, {0.08f, 0.72f, 0.08f}, darkWood},
                                           {{-0.7f, 0.36f, 0.35f}, {0.08f, 0.72f, 0.08f}, darkWood},
                                           {{0.7f, 0.36f, 0.35f}, {0.08f, 0.72f, 0.08f}, darkWood}}), "桌子");
  add(BoxProp("Chair", next(), {{{0, 0.45f, 0}, {0.5f, 0.06f, 0.5f}, wood},
                                           {{0, 0.22f, 0}, {0.4f, 0.44f, 0.4f}, darkWood},
                                           {{0, 0.8f, -0.22f}, {0.5f, 0.7f, 0.06f}, wood}}), "椅子");
  add(BoxProp("Shelf", next(), {{{0, 1, 0}, {1.2f, 2, 0.4f}, darkWood}}), "书架");
  add(BoxProp("Bed", next(), {{{0, 0.25f, 0}, {1, 0.5f, 2}, wood}, {{0, 0.55f, 0.1f}, {0.9f, 0.1f, 1.7f}, cloth}}), "床");
  add(BoxProp("Sofa", next(), {{{0, 0.25f, 0}, {1.8f, 0.5f, 0.8f}, cloth},
                                          {{0, 0.6f, -0.3f}, {1.8f, 0.7f, 0.2f}, cloth}}), "沙发");
  // A crate fills one voxel cell exactly, so it always sits on the grid.
  {
    auto& info = add(BoxProp("Crate", next(), {{{0, 0.5f, 0}, {1, 1, 1}, wood}}), "木箱");
    info.forceGridSnap = true;
  }
  add(BoxProp("SmallCrate", next(), {{{0, 0.3f, 0}, {0.6f, 0.6f, 0.6f}, wood}}), "小木箱");
  {
    auto& info = add(BoxProp("Barrel", next(), {{{0, 0.45f, 0}, {0.6f, 0.9f, 0.6f}, rust}}), "油桶");
    info.disableRotation = true;
  }
  add(BoxProp("Sandbags", next(), {{{0, 0.3f, 0}, {1.6f, 0.6f, 0.6f}, Color{0.72f, 0.65f, 0.45f}}}), "沙袋");
  // The wall stands between two cells, so it sits half a metre off the voxel centres.
  {
    auto& info = add(BoxProp("Wall", next(), {{{0, 0.5f, 0}, {2, 1, 0.2f}, stone}}), "墙");
    info.gridOffset = engine::Vector3{0.5f, 0, 0};
    // The wall is modelled one metre high and doubled here, so it stands 2 wide, 2 high and 0.2
    // thick unless rescaled.
    info.defaultScale = engine::Vector3{1, 2, 1};
  }
  {
    auto& info = add(BoxProp("Ramp", next(), {{{0, 0.5f, 0}, {2, 0.1f, 2.2f}, metal}}), "坡道");
    info.disableScaling = true;
  }
  add(BoxProp("Fence", next(), {{{0, 0.5f, 0}, {2, 1, 0.08f}, darkWood}}), "栅栏");
  add(BoxProp("Container", next(), {{{0, 1.3f, 0}, {2.4f, 2.6f, 6}, Color{0.25f, 0.45f, 0.35f}}}), "集装箱");
  // Height, range and intensity. The street lamp's bulb at 3 sits just under its head, which is
  // centred at 3.05.
  const LampLight street{3, 10, 1.5f}, desk{0.6f, 4, 1};
  {
    auto& info = add(BoxProp("StreetLamp", next(), {{{0, 1.5f, 0}, {0.15f, 3, 0.15f}, metal},
                                                {{0, 3.05f, 0}, {0.4f, 0.15f, 0.4f}, Color{1, 0.95f, 0.8f}}}, &street), "路灯");
    // Must agree with the lamp passed above: the editor shows the light sliders by this flag, not
    // by looking for a light.
    info.hasLight = true;
  }
  {
    auto& info = add(BoxProp("DeskLamp", next(), {{{0, 0.25f, 0}, {0.1f, 0.5f, 0.1f}, metal},
                                              {{0, 0.55f, 0}, {0.3f, 0.12f, 0.3f}, Color{1, 0.95f, 0.8f}}}, &desk), "台灯");
    info.hasLight = true;
  }
  add(MarkerProp("RedPoint", next(), Marker::Red, Color{0.9f, 0.2f, 0.2f}), "红方出生点");
  add(MarkerProp("BluePoint", next(), Marker::Blue, Color{0.2f, 0.4f, 0.9f}), "蓝方出生点");
  add(MarkerProp("CapturePoint", next(), Marker::Capture, Color{0.95f, 0.85f, 0.2f}), "占领点");
  add(MarkerProp("NavPoint", next(), Marker::Navigation, Color{0.3f, 0.85f, 0.4f}), "导航点");
  return library;
}
