/*
 * Turns template JSON into a flat list of checked nodes and later builds scene objects from that
 * list. Read parses the text, lets a recursive Reader fill the nodes and load the assets they
 * name, and then checks component records once the paths of all nodes are known. Instantiate works
 * in passes over the same list: objects first, then registered components, then deactivation. Both
 * look up component kinds in one shared registry, so a kind has to be registered before Read and
 * still be there at Instantiate.
 */
#include "engine/assets/asset_template.h"

#include <cmath>
#include <map>

#include "engine/anim/anim.h"
#include "engine/assets/asset_bundle.h"
#include "engine/render/components.h"
#include "engine/render/render.h"

namespace engine {

namespace {

using namespace template_limits;

// A static inside a function is built on first use, so registration works even during static
// initialisation elsewhere. std::less<> lets the map be searched with a string_view without making
// a string.
std::map<std::string, TemplateComponentKind, std::less<>>& Kinds() {
  static std::map<std::string, TemplateComponentKind, std::less<>> kinds;
  return kinds;
}

// The members a node may have; anything else (a shader, a script, a collider ...) refuses it.
constexpr std::string_view kMembers[] = {"name", "active", "position", "rotation", "scale", "mesh",
                                         "color", "texture", "animator", "components", "children"};

// State for one walk over the JSON tree. nodes and paths grow together, so the same index
// describes the same node in both. After a failure they may be half filled, and Read then drops
// the whole template.
struct Reader {
  AssetBundle& bundle;
  std::vector<AssetTemplate::Node>& nodes;
  std::vector<std::string> paths;  // per node, below the root
  int vertices = 0;

  // Reads exactly size numbers. size must not exceed 3, the length of the local array; for a
  // smaller size the rest stay 0.
  Result<Vector3> Vec(const Json& j, const char* what, int size = 3) {
    if (!j.is_array() || static_cast<int>(j.size()) != size) return Result<Vector3>::Fail(std::string(what) + " is not " + std::to_string(size) + " numbers");
    float v[3] = {0, 0, 0};
    for (int i = 0; i < size; ++i) {
      if (!j[i].is_number()) return Result<Vector3>::Fail(std::string(what) + " is not a number");
      v[i] = j[i].get<float>();
      // Tested after the conversion to float, because 1e300 is a valid JSON number that only
      // becomes infinite as a float.
      if (!std::isfinite(v[i])) return Result<Vector3>::Fail(std::string(what) + " is not a finite number");
    }
    return Vector3(v[0], v[1], v[2]);
  }

  // Adds one node and then its subtree, parents before children. The root is depth 1, so depth 32
  // is accepted and 33 is refused, which also bounds the recursion. index receives the node's
  // place in nodes.
  Status ReadNode(const Json& j, int depth, const std::string& path, int& index) {
    if (depth > kMaxDepth) return Status::Fail("nodes nested deeper than 32");
    if (static_cast<int>(nodes.size()) >= kMaxNodes) return Status::Fail("more than 2000 nodes");
    if (!j.is_object()) return Status::Fail("a node is not an object");
    for (const auto& [key, value] : j.items()) {
      bool known = false;
      for (std::string_view m : kMembers) known = known || key == m;
      if (!known) return Status::Fail("unknown member " + key + " at " + (path.empty() ? "the root" : path));
    }
    index = static_cast<int>(nodes.size());
    // Reserves the slot before the children are read, so that a parent's index is lower than
    // theirs. The data is gathered in a local node and moved in at the end, since the recursive
    // calls grow the vector and could invalidate a reference into it.
    nodes.emplace_back();
    paths.push_back(path);
    AssetTemplate::Node node;
    if (j.contains("name")) {
      if (!j["name"].is_string()) return Status::Fail("a node's name is not text");
      node.name = j["name"].get<std::string>();
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean()) return Status::Fail("active is not true or false");
      node.active = j["active"].get<bool>();
    }
    if (j.contains("position")) {
      auto v = Vec(j["position"], "position");
      if (!v) return Status::Fail(v.error());
      if (std::abs(v->x) > kMaxPosition || std::abs(v->y) > kMaxPosition || std::abs(v->z) > kMaxPosition)
        return Status::Fail("a position beyond 100");
      node.position = *v;
    }
    if (j.contains("rotation")) {
      auto v = Vec(j["rotation"], "rotation");
      if (!v) return Status::Fail(v.error());
      node.rotation = *v;
    }
    if (j.contains("scale")) {
      auto v = Vec(j["scale"], "scale");
      if (!v) return Status::Fail(v.error());
      // The range is inclusive and applies to each axis. Zero and negative scales are refused too.
      for (float s : {v->x, v->y, v->z})
        if (!(s >= kMinScale && s <= kMaxScale)) return Status::Fail("a scale outside 0.001 to 100");
      node.scale = *v;
    }
    if (j.contains("mesh")) {
      const Json& m = j["mesh"];
      if (m.is_string()) {
        auto mesh = bundle.LoadMesh(m.get<std::string>());
        if (!mesh) return Status::Fail(mesh.error());
        node.mesh = *mesh;
      } else if (m.is_object() && m.size() == 1 && m.contains("box")) {
        auto size = Vec(m["box"], "box");
        if (!size) return Status::Fail(size.error());
        if (std::abs(size->x) > 2 * kMaxPosition || std::abs(size->y) > 2 * kMaxPosition || std::abs(size->z) > 2 * kMaxPosition)
          return Status::Fail("a box larger than 200");
        node.mesh = Mesh::CreateBox(*size);
      } else {
        return Status::Fail("mesh is neither a mesh name nor a box");
      }
      // Counted per node, not per distinct mesh: two nodes sharing a 24-vertex mesh add 48. The
      // total is compared after each addition, so it is stopped soon after it passes the limit.
      vertices += node.mesh->vertexCount();
      if (vertices > kMaxVertices) return Status::Fail("more than 262144 vertices");
    }
    if (j.contains("color")) {
      const Json& c = j["color"];
      if (!c.is_array() || (c.size() != 3 && c.size() != 4)) return Status::Fail("color is not 3 or 4 numbers");
      // Alpha starts at 1, so [1, 0, 0] becomes an opaque red.
      float v[4] = {1, 1, 1, 1};
      for (size_t i = 0; i < c.size(); ++i) {
        if (!c[i].is_number()) return Status::Fail("color is not a number");
        v[i] = c[i].get<float>();
        if (!std::isfinite(v[i])) return Status::Fail("color is not a finite number");
      }
      node.color = Color(v[0], v[1], v[2], v[3]);
    }
    if (j.contains("texture")) {
      if (!j["texture"].is_string()) return Status::Fail("texture is not a name");
      auto t = bundle.LoadTexture(j["texture"].get<std::string>());
      if (!t) return Status::Fail(t.error());
      node.texture = *t;
    }
    if (j.contains("animator")) {
      if (!j["animator"].is_boolean()) return Status::Fail("animator is not true or false");
      node.animator = j["animator"].get<bool>();
    }
    if (j.contains("components")) {
      if (!j["components"].is_array()) return Status::Fail("components is not a list");
      for (const Json& c : j["components"]) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) return Status::Fail("a component without a type");
        // Keeps the whole record for the kind's check and attach. It can't be checked yet, because
        // it may name a node that has not been read.
        node.components.emplace_back(c["type"].get<std::string>(), c);
      }
    }
    int self = index;
    if (j.contains("children")) {
      if (!j["children"].is_array()) return Status::Fail("children is not a list");
      for (const Json& c : j["children"]) {
        // The name is needed here to form the child's path, before the child itself is checked. A
        // missing or malformed one counts as empty, and the call below reports the error. Under
        // "Body", a child "Mag" gets "Body/Mag"; the root's own name is left out.
        std::string childName = c.is_object() && c.contains("name") && c["name"].is_string() ? c["name"].get<std::string>() : "";
        int child = 0;
        if (Status s = ReadNode(c, depth + 1, path.empty() ? childName : path + "/" + childName, child); !s) return s;
        node.children.push_back(child);
      }
    }
    nodes[self] = std::move(node);
    return Status::Ok();
  }
};

// Follows a path one name at a time from the root. Where siblings share a name the first is taken,
// an empty path gives the root, and a name that is not found gives null.
GameObject* NodeAt(GameObject& root, std::string_view path) {
  Transform* t = &root.transform();
  while (!path.empty()) {
    size_t slash = path.find('/');
    // Without a slash, find returns npos and substr takes all that is left. "Body/Mag" thus yields
    // "Body", then "Mag", then an empty path that ends the loop.
    std::string_view name = path.substr(0, slash);
    Transform* found = nullptr;
    for (int i = 0; i < t->childCount() && !found; ++i)
      if (t->GetChild(i)->gameObject().name() == name) found = t->GetChild(i);
    if (!found) return nullptr;
    t = found;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return &t->gameObject();
}

}  // namespace

// Registering a kind again replaces the earlier entry.
void TemplateComponents::Register(std::string kind, TemplateComponentKind k) { Kinds()[std::move(kind)] = std::move(k); }

// The pointer leads into the registry and is good until that kind is unregistered. Adding other
// kinds does not move it, as map entries stay in place.
const TemplateComponentKind* TemplateComponents::Find(std::string_view kind) {
  auto it = Kinds().find(kind);
  return it == Kinds().end() ? nullptr : &it->second;
}

void TemplateComponents::Unregister(std::string_view kind) {
  if (auto it = Kinds().find(kind); it != Kinds().end()) Kinds().erase(it);
}

Result<std::shared_ptr<AssetTemplate>> AssetTemplate::Read(std::string name, std::string_view json, AssetBundle& bundle) {
  using R = Result<std::shared_ptr<AssetTemplate>>;
  auto fail = [&](const std::string& why) { return R::Fail("template " + name + ": " + why); };
  auto parsed = ParseJson(json);
  if (!parsed) return fail("not JSON: " + parsed.error());
  std::shared_ptr<AssetTemplate> t(new AssetTemplate());
  t->name_ = name;
  Reader reader{bundle, t->nodes_, {}, 0};
  int root = 0;
  if (Status s = reader.ReadNode(*parsed, 1, "", root); !s) return fail(s.error);
  TemplateLookup lookup;
  lookup.bundle = &bundle;
  lookup.hasNode = [&](std::string_view path) {
    for (const std::string& p : reader.paths)
      if (p == path) return true;
    return false;
  };
  // A second pass over finished nodes, so a component on the root can refer to a descendant that
  // appears later in the text.
  for (const Node& node : t->nodes_)
    for (const auto& [kind, record] : node.components) {
      const TemplateComponentKind* k = TemplateComponents::Find(kind);
      if (!k) return fail("component type " + kind + " is not registered");
      if (Status s = k->check(record, lookup); !s) return fail(kind + ": " + s.error);
    }
  t->vertices_ = reader.vertices;
  return t;
}

GameObject& AssetTemplate::Instantiate(Scene& scene, Transform* parent) const {
  std::vector<GameObject*> built(nodes_.size(), nullptr);
  // Makes a new material for each node of each instance, so a change to one object's colour does
  // not reach the others. Meshes and textures are shared instead.
  auto material = [](const Node& n) {
    auto m = std::make_shared<Material>();
    m->SetColor(n.color);
    if (n.texture) m->SetMainTexture(n.texture);
    return m;
  };
  // Parents come before their children in nodes_, so one pass builds the tree.
  std::vector<Transform*> parents(nodes_.size(), nullptr);
  // nodes_ must not be empty here. A successful Read guarantees that, as it adds the root first.
  parents[0] = parent;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    // A node without a name takes the template's name.
    GameObject& go = scene.CreateObject(n.name.empty() ? name_ : n.name, parents[i]);
    built[i] = &go;
    go.transform().SetLocalPosition(n.position);
    go.transform().SetLocalEulerAngles(n.rotation);
    go.transform().SetLocalScale(n.scale);
    if (n.mesh) {
      go.AddComponent<MeshFilter>().sharedMesh = n.mesh;
      go.AddComponent<MeshRenderer>().SetSharedMaterial(material(n));
    }
    if (n.animator) go.AddComponent<Animator>();
    for (int c : n.children) parents[c] = &go.transform();
  }
  GameObject& root = *built[0];
  auto nodeAt = [&root](std::string_view path) { return NodeAt(root, path); };
  // Waits until the whole tree stands, so nodeAt can find a target that comes later in the list. A
  // kind unregistered since Read is skipped without an error.
  for (size_t i = 0; i < nodes_.size(); ++i)
    for (const auto& [kind, record] : nodes_[i].components)
      if (const TemplateComponentKind* k = TemplateComponents::Find(kind)) k->attach(*built[i], record, nodeAt);
  // Comes last, so components are attached before this function switches any node off.
  for (size_t i = 0; i < nodes_.size(); ++i)
    if (!nodes_[i].active) built[i]->SetActive(false);
  if (instances_) instances_->push_back(Ref<GameObject>(root));
  return root;
}

Prefab AssetTemplate::AsPrefab() const {
  // The prefab holds a shared pointer to the template and keeps it alive for as long as the prefab
  // exists. shared_from_this needs a template that is already owned by a shared_ptr, as those from
  // Read are.
  return [self = shared_from_this()](Scene& scene, Transform* parent) -> GameObject& {
    return self->Instantiate(scene, parent);
  };
}

}  // namespace engine
