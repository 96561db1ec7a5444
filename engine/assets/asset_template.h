// Templates from asset bundles: a tree of nodes described in UTF-8 JSON, checked whole before
// anything is built, then instantiated like any prefab. Only the component kinds the game
// registers exist; a template never names a shader, a script, a collider, a light, a camera or a
// sound source. docs/formats.md, "Asset bundles", lists the members and the limits.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/core/result.h"
#include "engine/platform/json.h"

namespace engine {

class AssetBundle;
class Mesh;
class Texture2D;

namespace template_limits {
inline constexpr int kMaxNodes = 2000;
inline constexpr int kMaxDepth = 32;
inline constexpr float kMaxPosition = 100;
inline constexpr float kMinScale = 0.001f, kMaxScale = 100;
inline constexpr int kMaxVertices = 262144;
}  // namespace template_limits

// What a component kind sees while its record is checked and while it is attached.
struct TemplateLookup {
  // Whether a node sits at a path of names below the template's root ("Body/Mag").
  std::function<bool(std::string_view path)> hasNode;
  AssetBundle* bundle = nullptr;
};

struct TemplateComponentKind {
  // The record's reason for refusal, or Ok. Node paths and asset names must resolve.
  std::function<Status(const Json& record, const TemplateLookup& lookup)> check;
  // Adds the component to `owner` of a built instance; nodeAt finds the built nodes by path.
  std::function<void(GameObject& owner, const Json& record, const std::function<GameObject*(std::string_view)>& nodeAt)>
      attach;
};

// The registry of component kinds (the game registers its own when it wakes).
class TemplateComponents {
 public:
  static void Register(std::string kind, TemplateComponentKind k);
  static const TemplateComponentKind* Find(std::string_view kind);
  static void Unregister(std::string_view kind);
};

class AssetTemplate : public std::enable_shared_from_this<AssetTemplate> {
 public:
  struct Node {
    std::string name;
    bool active = true;
    Vector3 position{0, 0, 0}, rotation{0, 0, 0}, scale{1, 1, 1};
    std::shared_ptr<Mesh> mesh;  // none: no renderer
    Color color = Color::white();
    std::shared_ptr<Texture2D> texture;
    bool animator = false;
    std::vector<std::pair<std::string, Json>> components;  // kind, record
    std::vector<int> children;                              // indexes into nodes
  };

  // Checks the whole template against the bundle (meshes, textures and clips it names are loaded).
  static Result<std::shared_ptr<AssetTemplate>> Read(std::string name, std::string_view json, AssetBundle& bundle);

  const std::string& name() const { return name_; }
  const std::vector<Node>& nodes() const { return nodes_; }  // the root first
  int vertexCount() const { return vertices_; }

  // Builds an instance; the bundle the template came from remembers it (for Unload(true)).
  GameObject& Instantiate(Scene& scene, Transform* parent = nullptr) const;
  Prefab AsPrefab() const;

 private:
  friend class AssetBundle;
  std::string name_;
  std::vector<Node> nodes_;
  int vertices_ = 0;
  std::shared_ptr<std::vector<Ref<GameObject>>> instances_;
};

}  // namespace engine
