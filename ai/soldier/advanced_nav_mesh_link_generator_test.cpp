// The link generator on a baked floor with three raised blocks: a plateau 1.5 m high, a 0.5 m
// step and a 2.2 m block whose drop measured from the probe start is 2.3 m; and its progress panel
// driven through the event system.
#include "ai/soldier/advanced_nav_mesh_link_generator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "ai/soldier/ai_test_fixture.h"
#include "ai/soldier/nav_link_progress_ui.h"
#include "engine/nav/nav.h"
#include "engine/physics/physics.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_driver.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

using engine::Vector3;
using soldier_test::Field;
using Generator = AdvancedNavMeshLinkGenerator;

namespace {

// The heights straddle the generator's default limits: 0.5 is under maxDoubleDrop (1), 1.5 lies
// between that and maxDropHeight (2), and 2.2 is over both. Moving a height or a default across a
// limit changes which links the tests below must expect.
constexpr float kPlateau = 1.5f, kStep = 0.5f, kTall = 2.2f;

// Stands in for the prefab. It adds no NavMeshLink and names its object plainly "Link", so the
// component and the NavLink_ name that the first test finds are the generator's own work.
engine::GameObject& LinkTemplate(engine::Scene& scene, engine::Transform* parent) {
  auto& go = scene.CreateObject("Link");
  go.transform().SetParent(parent, false);
  return go;
}

// The event handlers capture `this`, so a Ledges has to stay at the address where it was built:
// don't copy or move it.
struct Ledges {
  Field f;
  Generator* gen = nullptr;
  std::vector<std::pair<float, std::string>> reports;
  engine::EventToken reportToken, completeToken;
  int completions = 0;
  engine::NavMeshBuildSettings settings;

  explicit Ledges(bool bake = true, int pillars = 0) {
    f.Floor(14);
    // Each block is centred at half its height, so it stands on the floor at y = 0: the plateau's
    // middle is at 0.75 and its top at 1.5. In plan it covers x -9.5..-4.5 and z -2.5..2.5, which
    // leaves (-7, 0, 6) on open floor.
    f.Block("Plateau", {-7, kPlateau / 2, 0}, {5, kPlateau, 5});
    f.Block("Step", {0, kStep / 2, 7}, {4, kStep, 4});
    f.Block("Tall", {7, kTall / 2, 0}, {4, kTall, 4});
    // Pillars stand ten to a row, 2.2 m apart: number 23 is column 3 of row 2, at x = -10 + 6.6 =
    // -3.4 and z = -9 + 4.4 = -4.6. They only add triangles and edges to work through.
    for (int i = 0; i < pillars; ++i)
      f.Block("Pillar", {-10 + 2.2f * static_cast<float>(i % 10), 0.5f, -9 + 2.2f * static_cast<float>(i / 10)},
              {0.6f, 1, 0.6f});
    settings.agentRadius = 0.1f;  // the edge then lies 0.1 m inside a rim, the probe 0.1 m beyond it
    // Taller than the 2.2 m block: the bake reads faces, and the floor inside a box taller than the
    // agent would count as a walkable room of its own.
    settings.agentHeight = 2.5f;
    settings.tileSize = 48;
    settings.threads = 1;
    engine::Physics::SyncTransforms();
    if (bake) EXPECT_TRUE(engine::NavMeshBuilder::BuildNavMesh(settings, &f.scene()));
    auto& go = f.scene().CreateObject("AdvancedNavMeshLinkGenerator");
    gen = &go.AddComponent<Generator>();
    // The other settings keep their defaults. `navMeshSurface` stays empty, so a run ends without
    // a bake unless the test supplies one.
    gen->linkPrefab = LinkTemplate;
    reportToken = gen->OnProgressChanged.Subscribe([this](float p, const std::string& s) { reports.push_back({p, s}); });
    completeToken = gen->OnGenerationComplete.Subscribe([this] { ++completions; });
  }
  // Steps frames until the routine handle turns empty; the frame cap turns a run that hangs into a
  // failure. If a run is already going, the new start is refused and the loop carries the old one
  // to its end. A failed ASSERT leaves only this helper, so the calling test goes on.
  void RunToEnd(int maxFrames = 600) {
    gen->GenerateAndBake();
    for (int i = 0; i < maxFrames && gen->generationRoutine; ++i) f.Step(1);
    ASSERT_FALSE(gen->generationRoutine) << "the run ended";
  }
  // What the panel shows never goes back: each report at least the one before.
  void ExpectNeverFallsBack() const {
    for (size_t i = 1; i < reports.size(); ++i)
      EXPECT_GE(reports[i].first, reports[i - 1].first) << reports[i - 1].second << " then " << reports[i].second;
  }
  // Links whose upper end (world) stands at `height`.
  std::vector<engine::NavMeshLink*> LinksFrom(float height) const {
    // `startPoint` is local to the link, so it is brought into world space before its height is
    // compared. The 0.2 m tolerance keeps the levels 0, 0.5, 1.5 and 2.2 apart; for the step it
    // accepts 0.3 to 0.7. Links already destroyed are passed over.
    std::vector<engine::NavMeshLink*> out;
    for (const auto& ref : gen->generatedLinks)
      if (engine::NavMeshLink* l = ref.get())
        if (std::abs(l->transform().TransformPoint(l->startPoint).y - height) < 0.2f) out.push_back(l);
    return out;
  }
  // One end is enough to place an edge, because the tops are level. The tolerance matches
  // LinksFrom, so the two counts can be compared.
  int EdgesAt(float height) const {
    int n = 0;
    for (const auto& e : gen->detectedEdges) n += std::abs(e.start.y - height) < 0.2f ? 1 : 0;
    return n;
  }
  bool PathComplete(const Vector3& from, const Vector3& to) const {
    // Both conditions count: a path may be returned and still stop short of the goal, and then its
    // status is not PathComplete.
    engine::NavMeshPath path;
    return engine::NavMesh::CalculatePath(from, to, engine::NavMesh::AllAreas, path) &&
           path.status == engine::NavMeshPathStatus::PathComplete;
  }
};

}  // namespace

TEST(NavLinkGenerator, DropsGetLinksByTheirHeight) {
  Ledges l;
  EXPECT_FALSE(l.PathComplete({-7, kPlateau, 0}, {-7, 0, 6})) << "no way down before the links";
  l.RunToEnd();
  struct Case {
    const char* name;
    float height;
    bool any;
    bool twoWay;
  } cases[] = {
      {"the 1.5 m plateau: one-way", kPlateau, true, false},
      {"the 0.5 m step: two-way", kStep, true, true},
      {"2.3 m from the probe start: none", kTall, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<engine::NavMeshLink*> links = l.LinksFrom(c.height);
    // Finding no links would also be the result if the block's top had never been found, so the
    // edge count has to show that it was. The refusal then comes from height: 2.2 plus the 0.1
    // startYOffset is 2.3, over the limit of 2.
    if (!c.any) {
      EXPECT_TRUE(links.empty());
      EXPECT_GT(l.EdgesAt(c.height), 0) << "its edges were probed";
      continue;
    }
    // One link for every boundary edge of the top: each one's probe lands on the floor.
    EXPECT_EQ(static_cast<int>(links.size()), l.EdgesAt(c.height));
    for (engine::NavMeshLink* link : links) {
      EXPECT_EQ(link->bidirectional, c.twoWay);
      const Vector3 end = link->transform().TransformPoint(link->endPoint);
      engine::NavMeshHit hit;
      // The area mask 1 is the generator's default `areaType`, and the 5 cm radius demands an end
      // practically on the mesh, not just near it.
      EXPECT_TRUE(engine::NavMesh::SamplePosition(end, hit, 0.05f, 1)) << "lands on the mesh";
      EXPECT_NEAR(end.y, 0, 0.2f);
      EXPECT_TRUE(std::regex_match(link->gameObject().name(), std::regex("NavLink_[0-9a-f]{8}")));
      EXPECT_EQ(link->gameObject().layer(), 0);
      EXPECT_EQ(link->transform().parent(), &l.gen->transform());
    }
  }
  // The upper end sits on an edge's middle, 0.1 m back from it.
  for (engine::NavMeshLink* link : l.LinksFrom(kPlateau)) {
    const Vector3 start = link->transform().TransformPoint(link->startPoint);
    // Starting from infinity, the nearest edge wins, and an empty edge list would fail the check.
    // The 0.1 is the default `startPointInset`, taken against the normal, that is, back onto the
    // ledge.
    float best = INFINITY;
    for (const auto& e : l.gen->detectedEdges)
      best = std::min(best, engine::Vec3::Distance(start, (e.start + e.end) * 0.5f - e.normal * 0.1f));
    EXPECT_LT(best, 1e-3f);
  }
  // No bake followed this run, so the links must join the existing mesh as soon as they are made.
  EXPECT_TRUE(l.PathComplete({-7, kPlateau, 0}, {-7, 0, 6})) << "down the plateau's edge";
}

TEST(NavLinkGenerator, OnlyBoundaryEdgesAreKeptAndTheirProbesStartOffTheMesh) {
  Ledges l;
  l.RunToEnd();
  ASSERT_FALSE(l.gen->detectedEdges.empty());
  // Every triangle has three sides and an inner edge is shared by two of them, so keeping all
  // distinct edges would give at least 3/2 per triangle: 150 or more for 100 triangles. A smaller
  // count shows that shared edges were dropped.
  EXPECT_LT(static_cast<int>(l.gen->detectedEdges.size()), l.gen->trianglesRead * 3 / 2)
      << "shared edges are left out";
  for (const auto& e : l.gen->detectedEdges) {
    const Vector3 mid = (e.start + e.end) * 0.5f;
    engine::NavMeshHit hit;
    // The radius is a little less than the distance from the edge (0.04 against 0.05), so a hit
    // must come from mesh on the inner side and not from the edge itself.
    EXPECT_TRUE(engine::NavMesh::SamplePosition(mid - e.normal * 0.05f, hit, 0.04f, engine::NavMesh::AllAreas))
        << "the mesh lies behind the normal";
    // This search covers only 0.1 to 0.3 m beyond the edge, so the edge can't be hit by mistake.
    EXPECT_FALSE(engine::NavMesh::SamplePosition(mid + e.normal * 0.2f, hit, 0.1f, engine::NavMesh::AllAreas))
        << "the probe side is off the mesh";
  }
  // Both windings of one edge give one key, within the rounding.
  const Vector3 a{1.004f, 0, 2}, b{3, 0.5f, 1};
  // 1.004 and 1.001 both round to 100 hundredths, so the keys agree although the ends are given in
  // opposite order; 1.02 rounds to 102 and makes a different key.
  EXPECT_TRUE(Generator::EdgeComparer{}(Generator::Edge(a, b), Generator::Edge(b, {1.001f, 0, 2})));
  EXPECT_FALSE(Generator::EdgeComparer{}(Generator::Edge(a, b), Generator::Edge(b, {1.02f, 0, 2})));
}

TEST(NavLinkGenerator, ProgressIsReportedInOrderAndTheMeshIsBakedLast) {
  Ledges l;
  int bakes = 0;
  size_t reportsAtBake = 0;
  // Noting how many reports had arrived when the bake ran fixes its place in the sequence. The
  // bake uses the same settings and scene as the first, so the path check at the end shows that
  // the links outlive a rebuilt mesh.
  l.gen->navMeshSurface = [&] {
    ++bakes;
    reportsAtBake = l.reports.size();
    ASSERT_TRUE(engine::NavMeshBuilder::BuildNavMesh(l.settings, &l.f.scene()));
  };
  l.RunToEnd();
  // Six reports are fixed, three before the edges and three after, so seven means at least one
  // edge and keeps the indices below in range.
  ASSERT_GE(l.reports.size(), 7u);
  const size_t n = l.reports.size();
  const int total = static_cast<int>(l.gen->detectedEdges.size());
  EXPECT_EQ(l.reports[0], (std::pair<float, std::string>{0, "开始生成..."}));
  EXPECT_EQ(l.reports[1], (std::pair<float, std::string>{0.1f, "检测导航网格边缘..."}));
  EXPECT_EQ(l.reports[2], (std::pair<float, std::string>{0.3f, "生成导航链接..."}));
  ASSERT_EQ(static_cast<int>(n) - 6, total) << "one report per edge";
  for (int i = 1; i <= total; ++i) {
    const auto& [p, s] = l.reports[static_cast<size_t>(2 + i)];
    // Edges fill the span from 0.3 to 0.9: edge 10 of 40 reports 0.3 + 0.6 * 10 / 40 = 0.45, and
    // the last one reaches 0.9, where the bake report carries on without a jump.
    EXPECT_FLOAT_EQ(p, 0.3f + 0.6f * static_cast<float>(i) / static_cast<float>(total));
    EXPECT_EQ(s, "处理边缘 " + std::to_string(i) + "/" + std::to_string(total));
  }
  // The bake is the last tenth; the completion closes the run at 100%.
  const std::string done = "生成完成，共创建 " + std::to_string(l.gen->generatedLinks.size()) + " 个链接";
  EXPECT_EQ(l.reports[n - 3], (std::pair<float, std::string>{0.9f, "烘焙导航网格..."}));
  EXPECT_EQ(l.reports[n - 2], (std::pair<float, std::string>{1, "烘焙完成"}));
  EXPECT_EQ(l.reports[n - 1], (std::pair<float, std::string>{1, done}));
  l.ExpectNeverFallsBack();
  EXPECT_EQ(bakes, 1);
  // Just two reports may follow the bake, "烘焙完成" and the closing one; the report announcing it has
  // already been sent.
  EXPECT_EQ(reportsAtBake, n - 2);
  EXPECT_EQ(l.completions, 1);
  EXPECT_FALSE(l.gen->IsGenerating());
  EXPECT_FLOAT_EQ(l.gen->GetProgress(), 1);
  EXPECT_EQ(l.gen->GetCurrentStep(), done);
  EXPECT_TRUE(l.PathComplete({-7, kPlateau, 0}, {-7, 0, 6})) << "the links hold after the bake";
}

TEST(NavLinkGenerator, WithoutAMeshNothingIsFound) {
  // Finding no edges is still a completed run: the completion event fires once, progress ends at
  // 1, and a given bake is called all the same.
  for (bool surface : {false, true}) {
    SCOPED_TRACE(surface ? "with a surface to bake" : "without a surface");
    Ledges l(/*bake=*/false);
    int bakes = 0;
    if (surface) l.gen->navMeshSurface = [&] { ++bakes; };
    l.RunToEnd();
    EXPECT_TRUE(l.f.Logged("NavMesh未烘焙或没有有效数据"));
    ASSERT_FALSE(l.reports.empty());
    EXPECT_EQ(l.reports.back(), (std::pair<float, std::string>{1, "未检测到有效边缘"}));
    l.ExpectNeverFallsBack();
    EXPECT_EQ(bakes, surface ? 1 : 0);
    EXPECT_EQ(l.completions, 1);
    EXPECT_FLOAT_EQ(l.gen->GetProgress(), 1);
    EXPECT_TRUE(l.gen->generatedLinks.empty());
  }
}

// A clock that moves 4 ms at every reading: each batch then "costs" 4 ms of the 16 ms budget.
TEST(NavLinkGenerator, AFrameWorksAtMostOneBatchPastTheBudget) {
  Ledges l(true, /*pillars=*/60);
  double clock = 0;
  constexpr double kBatch = 0.004;
  l.gen->realtimeClock = [&clock] { return clock += kBatch; };
  l.RunToEnd();
  // Makes sure there is enough to do: at the default 50 per detection batch, more than 500
  // triangles need over ten batches, which can't fit into one 16 ms frame at 4 ms each.
  EXPECT_GT(l.gen->trianglesRead, 500);
  EXPECT_GT(l.gen->framesTaken, 3) << "spread over frames";
  // The budget is looked at only after a batch, so a frame may overrun by one: 16 + 4 = 20 ms
  // here. The 1e-9 absorbs floating-point rounding.
  EXPECT_LE(l.gen->longestFrameWork, l.gen->maxFrameTime + kBatch + 1e-9);
  EXPECT_FALSE(l.gen->generatedLinks.empty());
}

TEST(NavLinkGenerator, RunsStartOnlyThroughGenerateAndBake) {
  Ledges l;
  l.gen->GenerateNavLinks();
  l.f.Step(3);
  EXPECT_TRUE(l.reports.empty());
  l.gen->linkGenerationBatchSize = 1;
  double t = 0;
  l.gen->realtimeClock = [&t] { return t += 1; };  // every batch spends the frame
  l.gen->GenerateAndBake();
  l.gen->GenerateAndBake();
  EXPECT_TRUE(l.f.Logged("导航链接生成已在进行中，请等待完成或取消"));
  // RunToEnd asks for a start once more, which is refused as well, and then finishes the run
  // already going. `first` therefore counts the links of a single run.
  l.RunToEnd(5000);
  const size_t first = l.gen->generatedLinks.size();
  ASSERT_GT(first, 0u);
  engine::Ref<engine::NavMeshLink> old = l.gen->generatedLinks.front();
  l.RunToEnd(5000);
  EXPECT_FALSE(old.get()) << "a second run first destroys the links of the first";
  // An equal count shows that links don't pile up from run to run.
  EXPECT_EQ(l.gen->generatedLinks.size(), first);
}

TEST(NavLinkProgressPanel, ShowsTheRunAndItsCancelStopsItWhereItIs) {
  Ledges l;
  engine::UiSystem ui;
  ui.readInput = false;
  ui.Install(l.f.app.engine());
  engine::Canvas& canvas = engine::UiFactory::CreateCanvas(l.f.scene(), "Canvas");
  NavLinkProgressUI& panel = CreateNavLinkProgressPanel(canvas.transform());
  l.f.Step(1);
  ASSERT_EQ(panel.linkGenerator.get(), l.gen);
  EXPECT_FALSE(panel.progressPanel->activeSelf()) << "hidden until a run";
  int bakes = 0, cancels = 0;
  l.gen->navMeshSurface = [&bakes] { ++bakes; };
  engine::EventToken cancelled = l.gen->OnGenerationCancelled.Subscribe([&cancels] { ++cancels; });
  l.gen->linkGenerationBatchSize = 1;
  double t = 0;
  l.gen->realtimeClock = [&t] { return t += 1; };  // every batch spends the frame
  l.gen->GenerateAndBake();
  // Stops as soon as three links exist. With one edge per batch and every batch using up its
  // frame, the run is then still among the edges, with work left for the cancel to interrupt.
  for (int i = 0; i < 400 && l.gen->generatedLinks.size() < 3; ++i) l.f.Step(1);
  ASSERT_GE(l.gen->generatedLinks.size(), 3u) << "in the link phase";
  l.f.Step(1);
  EXPECT_TRUE(panel.progressPanel->activeSelf());
  EXPECT_NE(panel.stepText->text().find("处理边缘"), std::string::npos);
  EXPECT_NE(panel.progressText->text().find('%'), std::string::npos);
  const size_t made = l.gen->generatedLinks.size();
  engine::UiDriver driver(&ui.eventSystem());
  ASSERT_TRUE(driver.Click(panel.cancelButton->gameObject()));
  EXPECT_FALSE(l.gen->IsGenerating()) << "ends at once";
  // Had the routine survived the click, thirty more frames would have added links, or finished the
  // run and baked.
  l.f.Step(30);
  EXPECT_EQ(l.gen->generatedLinks.size(), made) << "the links made so far stay";
  EXPECT_EQ(l.completions, 0);
  EXPECT_EQ(bakes, 0);
  EXPECT_EQ(cancels, 1);
  EXPECT_EQ(panel.progressText->text(), "0%");
  EXPECT_EQ(panel.stepText->text(), "已取消");
  EXPECT_FLOAT_EQ(panel.progressSlider->value(), 0);
  l.f.StepSeconds(2.1);
  EXPECT_FALSE(panel.progressPanel->activeSelf()) << "hidden 2 s after the run stopped";
  // A completed run disables the cancel; the next run enables it again.
  l.gen->realtimeClock = nullptr;
  l.gen->linkGenerationBatchSize = 20;
  l.RunToEnd();
  EXPECT_EQ(panel.progressText->text(), "100%");
  EXPECT_EQ(panel.stepText->text(), "生成完成");
  EXPECT_FALSE(panel.cancelButton->interactable());
  bool cancellable = false;
  engine::EventToken during = l.gen->OnProgressChanged.Subscribe([&](float, const std::string& step) {
    // The button has to be read during the run, from inside the event, because completion disables
    // it again before RunToEnd returns.
    if (step == "检测导航网格边缘...") cancellable = panel.cancelButton->interactable();
  });
  l.RunToEnd();
  EXPECT_TRUE(cancellable);
}
