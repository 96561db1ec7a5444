/*
 * Finds the outer edges of the navigation mesh, probes for ground below a point just outside each,
 * and creates a link where the landing is on the mesh too. GenerateAndBake clears the old results
 * and starts a routine that fills detectedEdges, turns them into generatedLinks and then runs the
 * optional bake. The work is spread over frames: after each batch the loops ask BudgetSpent, and
 * when the time is used up they wait for the next frame and restart the slice clock.
 */
#include "ai/soldier/advanced_nav_mesh_link_generator.h"

#include <chrono>
#include <cmath>
#include <tuple>
#include <unordered_map>

#include "engine/core/format.h"
#include "engine/core/guid.h"
#include "engine/core/log.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"

using engine::Vector3;

namespace {

constexpr Vector3 kUp{0, 1, 0};

bool LexLess(const Vector3& a, const Vector3& b) { return std::tie(a.x, a.y, a.z) < std::tie(b.x, b.y, b.z); }
int64_t Centimetres(float v) { return static_cast<int64_t>(std::llround(static_cast<double>(v) * 100)); }

}  // namespace

// Neighbouring triangles usually run along their shared edge in opposite directions; sorting the
// ends makes both yield the same edge.
AdvancedNavMeshLinkGenerator::Edge::Edge(const Vector3& a, const Vector3& b) {
  // Ordered by the rounded ends, so two ends that round alike never swap places between windings.
  const auto ka = std::make_tuple(Centimetres(a.x), Centimetres(a.y), Centimetres(a.z));
  const auto kb = std::make_tuple(Centimetres(b.x), Centimetres(b.y), Centimetres(b.z));
  // The exact coordinates decide when both ends round to the same centimetre.
  const bool swap = kb < ka || (kb == ka && LexLess(b, a));
  start = swap ? b : a;
  end = swap ? a : b;
}

// Rounding lets vertices that differ by float noise meet in one key: 1.498 and 1.502 both become
// 150.
AdvancedNavMeshLinkGenerator::EdgeComparer::Key AdvancedNavMeshLinkGenerator::EdgeComparer::KeyOf(const Edge& e) {
  return {{Centimetres(e.start.x), Centimetres(e.start.y), Centimetres(e.start.z), Centimetres(e.end.x),
           Centimetres(e.end.y), Centimetres(e.end.z)}};
}

size_t AdvancedNavMeshLinkGenerator::EdgeComparer::operator()(const Key& k) const {
  size_t h = 0;
  // Multiplying before mixing makes the position of a value count, so the same six numbers in
  // another order normally hash differently.
  for (int64_t v : k.v) h = h * 1000003u ^ std::hash<int64_t>{}(v);
  return h;
}

double AdvancedNavMeshLinkGenerator::Now() const {
  // A clock that has been set takes the place of the steady one; both count in seconds, the unit
  // maxFrameTime is compared in.
  if (realtimeClock) return realtimeClock();
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Also records the longest slice so far. As it is called at batch ends, a slice can overrun
// maxFrameTime by up to the length of a batch.
bool AdvancedNavMeshLinkGenerator::BudgetSpent() {
  const double worked = Now() - sliceStart_;
  if (worked > longestFrameWork) longestFrameWork = worked;
  return worked > maxFrameTime;
}

void AdvancedNavMeshLinkGenerator::NextFrameStarts() {
  ++framesTaken;
  // The slice starts on resuming, so the time spent waiting between frames is not counted as work.
  sliceStart_ = Now();
}

void AdvancedNavMeshLinkGenerator::Report(float progress, const std::string& step) {
  if (OnProgressChanged.listenerCount() > 0) OnProgressChanged.Invoke(progress, step);
}

void AdvancedNavMeshLinkGenerator::GenerateAndBake() {
  if (isGenerating) {
    engine::Log::Warning("导航链接生成已在进行中，请等待完成或取消");
    return;
  }
  ClearAllLinks();
  generationRoutine = StartRoutine(GenerateAndBakeRoutine());
}

// The stopped routine never reaches its own ending, so the state it would have reset is reset
// here. Links made so far stay in generatedLinks until ClearAllLinks.
void AdvancedNavMeshLinkGenerator::CancelGeneration() {
  StopRoutine(generationRoutine);
  generationRoutine = {};
  currentStep = "已取消";
  isGenerating = false;
  generationProgress = 0;
  OnGenerationCancelled.Invoke();
}

void AdvancedNavMeshLinkGenerator::ClearAllLinks() {
  // Stops the routine before the lists it works on are emptied.
  if (isGenerating) CancelGeneration();
  for (const auto& ref : generatedLinks)
    if (engine::NavMeshLink* link = ref.get()) link->gameObject().scene().DestroyImmediate(link->gameObject());
  generatedLinks.clear();
  detectedEdges.clear();
}

void AdvancedNavMeshLinkGenerator::BakeNavMesh() {
  if (navMeshSurface) navMeshSurface();
}

engine::Routine AdvancedNavMeshLinkGenerator::GenerateAndBakeRoutine() {
  // The first slice counts as a frame; NextFrameStarts adds one for each later slice.
  framesTaken = 1;
  longestFrameWork = 0;
  sliceStart_ = Now();
  currentStep = "开始生成...";
  isGenerating = true;
  generationProgress = 0;
  Report(0, currentStep);
  currentStep = "检测导航网格边缘...";
  Report(0.1f, currentStep);
  co_await DetectNavMeshEdgesRoutine();
  // Without edges the link stage is skipped, but the bake still runs.
  const bool found = !detectedEdges.empty();
  if (found) {
    currentStep = "生成导航链接...";
    Report(0.3f, currentStep);
    co_await GenerateLinksFromEdgesRoutine();
  }
  // The bake is the run's last tenth: it comes before the completion, so the panel never falls back from 100%.
  if (navMeshSurface) {
    currentStep = "烘焙导航网格...";
    Report(0.9f, currentStep);
    BakeNavMesh();
    currentStep = "烘焙完成";
    Report(1, currentStep);
  }
  currentStep = found ? engine::Format("生成完成，共创建 {0} 个链接", static_cast<int>(generatedLinks.size()))
                      : std::string("未检测到有效边缘");
  generationProgress = 1;
  Report(1, currentStep);
  isGenerating = false;
  OnGenerationComplete.Invoke();
  generationRoutine = {};
}

engine::Routine AdvancedNavMeshLinkGenerator::DetectNavMeshEdgesRoutine() {
  detectedEdges.clear();
  const engine::NavMeshTriangulation mesh = engine::NavMesh::CalculateTriangulation();
  trianglesRead = static_cast<int>(mesh.indices.size() / 3);
  if (mesh.vertices.empty()) {
    engine::Log::Warning("NavMesh未烘焙或没有有效数据");
    co_return;
  }
  // The count tells border from interior. A square of two triangles gives five entries: the
  // diagonal is counted twice, the four sides once.
  struct Entry {
    Edge edge;
    int count;
    Vector3 normal;
  };
  std::vector<Entry> entries;  // in the order first seen
  std::unordered_map<EdgeComparer::Key, size_t, EdgeComparer> index;
  // The normal comes from a and b as passed, not from the sorted Edge, whose swapped ends could
  // turn it inwards. An edge running along +X gives +Z.
  const auto add = [&](const Vector3& a, const Vector3& b) {
    const Edge e(a, b);
    // entries.size() is the index the new entry will get from the push_back below, so the map and
    // the list stay in step.
    auto [it, inserted] = index.try_emplace(EdgeComparer::KeyOf(e), entries.size());
    if (!inserted) {
      ++entries[it->second].count;
      return;
    }
    // The horizontal perpendicular in the triangle's own order: off the mesh for clockwise triangles.
    entries.push_back({e, 1, engine::Vec3::Normalized(glm::cross(engine::Vec3::Normalized(b - a), kUp))});
  };
  // A batch size of zero or less is treated as 1.
  const int batch = std::max(1, edgeDetectionBatchSize);
  int inBatch = 0;
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const Vector3& a = mesh.vertices[static_cast<size_t>(mesh.indices[i])];
    const Vector3& b = mesh.vertices[static_cast<size_t>(mesh.indices[i + 1])];
    const Vector3& c = mesh.vertices[static_cast<size_t>(mesh.indices[i + 2])];
    add(a, b);
    add(b, c);
    add(c, a);
    if (++inBatch >= batch) {
      inBatch = 0;
      if (BudgetSpent()) {
        co_await engine::NextFrame();
        NextFrameStarts();
      }
    }
  }
  inBatch = 0;
  for (const Entry& e : entries) {
    // An edge seen once belongs to a single triangle and so lies on the border. A vertical edge
    // has a zero cross product with up, hence no outward direction, and is left out.
    if (e.count == 1 && engine::Vec3::SqrMagnitude(e.normal) > 0)
      detectedEdges.push_back({e.edge.start, e.edge.end, e.normal});
    if (++inBatch >= batch) {
      inBatch = 0;
      if (BudgetSpent()) {
        co_await engine::NextFrame();
        NextFrameStarts();
      }
    }
  }
}

engine::Routine AdvancedNavMeshLinkGenerator::GenerateLinksFromEdgesRoutine() {
  const size_t total = detectedEdges.size();
  const int batch = std::max(1, linkGenerationBatchSize);
  int inBatch = 0;
  for (size_t i = 0; i < total; ++i) {
    const EdgeSegment e = detectedEdges[i];
    // One probe per edge, at its midpoint, however long the edge is.
    CheckVerticalDrop((e.start + e.end) * 0.5f, e.normal);
    // Counts the edge just handled: after 5 of 10 edges the progress is (3 + 3) / 10 = 0.6.
    const size_t done = i + 1;
    // 0.3 + 0.6 x done / total, in tenths so the last edge lands on the bake's 0.9 exactly, not an ulp above.
    generationProgress = (3 + 6 * static_cast<float>(done) / static_cast<float>(total)) / 10;
    Report(generationProgress, engine::Format("处理边缘 {0}/{1}", static_cast<int>(done), static_cast<int>(total)));
    if (++inBatch >= batch) {
      inBatch = 0;
      if (BudgetSpent()) {
        co_await engine::NextFrame();
        NextFrameStarts();
      }
    }
  }
}

// Moves outwards past the border, so the ray misses the ledge itself, and up by startYOffset, so
// it does not start level with the surface.
Vector3 AdvancedNavMeshLinkGenerator::ProbeOrigin(const Vector3& position, const Vector3& normal) const {
  return position + normal * edgeDetectionRadius + kUp * startYOffset;
}

void AdvancedNavMeshLinkGenerator::CheckVerticalDrop(const Vector3& position, const Vector3& normal) {
  const Vector3 origin = ProbeOrigin(position, normal);
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(origin, -kUp, hit, maxDropHeight + startYOffset, ~0)) return;
  // Measured from the raised origin, so startYOffset is included: with an offset of 0.25, ground 1
  // below the edge gives 1.25.
  const float drop = origin.y - hit.point.y;
  if (!(drop > minHeightDiff && drop <= maxDropHeight)) return;
  engine::NavMeshHit landing;
  // The ground hit must have mesh of the wanted area within 0.5; the link then ends at that mesh
  // point, not at the hit.
  if (!engine::NavMesh::SamplePosition(hit.point, landing, 0.5f, areaType)) return;
  CreateLink(position, landing.position, LinkType::Vertical, normal);
}

void AdvancedNavMeshLinkGenerator::CreateLink(const Vector3& start, const Vector3& end, LinkType,
                                              const Vector3& normal) {
  if (!linkPrefab) return;
  engine::GameObject& go = engine::Instantiate(linkPrefab, &transform());
  // The start is pulled back against the outward normal, from the border onto the mesh.
  const Vector3 inset = start - normal * startPointInset;
  // The object has to be in place before InverseTransformPoint turns the world ends into local
  // ones below.
  go.transform().SetPosition((inset + end) * 0.5f);
  go.SetName("NavLink_" + engine::NewGuid().substr(0, 8));
  // An unknown layer name gives a negative index, which falls back to layer 0.
  go.SetLayer(std::max(0, engine::LayerMask::NameToLayer("Default")));
  auto* link = go.GetComponent<engine::NavMeshLink>();
  if (!link) link = &go.AddComponent<engine::NavMeshLink>();
  link->agentTypeID = agentTypeID;
  link->startPoint = go.transform().InverseTransformPoint(inset);
  link->endPoint = go.transform().InverseTransformPoint(end);
  // Small height differences can be walked both ways; larger ones lead from start to end only.
  link->bidirectional = std::abs(inset.y - end.y) <= maxDoubleDrop;
  link->UpdateLink();
  // Recorded so that ClearAllLinks can destroy the object later.
  generatedLinks.emplace_back(*link);
}
