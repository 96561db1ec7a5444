// The GL backend under Mesa's software renderer (SDL's offscreen video driver with EGL, or an X
// server from xvfb-run): a golden picture of a small fixed scene, every shipped shader compiled
// as GL 3.3 core and GLSL ES 3.0, image passes, render textures and 32-bit indices.
// Each test skips, saying why, where no GL context can be made.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/half.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/render/backend.h"
#include "engine/render/components.h"
#include "engine/render/display.h"
#include "engine/render/renderer.h"
#include "engine/testing/headless_app.h"

namespace engine {
namespace {

// Draws small scenes into a hidden GL window and judges the pixels read back from it. A test first
// opens a presentation through the fixture, which also resets the global render settings, so
// anything set on RenderSettings has to come after that. It then fills the app's scene with a
// camera and renderers, and DrawFrame steps the app and returns the picture a grabber component
// took at the end of a frame. The scene is torn down before the presentation, while the context
// still exists.
constexpr int kW = 160, kH = 120;
// Pixels may differ by this much per channel (rasteriser rounding) ...
constexpr int kChannelTolerance = 3;
// ... and this share of pixels may differ by more (edges).
constexpr double kOutlierShare = 0.005;

std::filesystem::path TestData() { return std::filesystem::path(GAME_TEST_SOURCE_DIR) / "testdata"; }

// Keeps the frame as drawn, read at the end of the frame like a game screenshot.
class FrameGrabber : public Component {
 public:
  // Null until the routine has passed its first end of frame. The routine does not loop, so one
  // grabber takes one picture.
  std::shared_ptr<Texture2D> shot;
  void Start() override { StartRoutine(Grab()); }

 private:
  Routine Grab() {
    co_await EndOfFrame();
    shot = ScreenCapture::CaptureScreenshotAsTexture();
  }
};

class GlTest : public ::testing::Test {
 protected:
  // On failure the presentation stays null and the reason is kept for the skip message. The
  // settings are static and outlive a test, so without the reset one test's fog or ambient light
  // would leak into the next.
  void Open(bool gles = false) {
    auto p = Presentation::Create(app.engine(), {.width = kW, .height = kH, .audio = false, .hidden = true, .gles = gles});
    if (!p) {
      skipReason = p.error();
      return;
    }
    presentation = std::move(*p);
    RenderSettings::Reset();
  }
  // Members are destroyed in reverse order, which would end the presentation before the app and
  // its scene. Destroying the objects here first lets them go while the presentation is still
  // there.
  ~GlTest() override {
    app.scene().DestroyAll();
    presentation.reset();
  }

  Camera& MakeCamera(Vector3 at, Vector3 target, Color clear) {
    auto& go = app.scene().CreateObject("Main Camera");
    go.SetTag("MainCamera");
    // The position has to be set before LookAt, as the direction to the target depends on it.
    go.transform().SetPosition(at);
    go.transform().LookAt(target);
    auto& cam = go.AddComponent<Camera>();
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = clear;
    return cam;
  }

  // Materials pair with sub-meshes by index: the second entry of mats draws sub-mesh 1.
  GameObject& MakeRenderer(const char* name, MeshPtr mesh, std::vector<MaterialPtr> mats, Vector3 at) {
    auto& go = app.scene().CreateObject(name);
    go.transform().SetPosition(at);
    go.AddComponent<MeshFilter>().sharedMesh = std::move(mesh);
    go.AddComponent<MeshRenderer>().SetSharedMaterials(std::move(mats));
    return go;
  }

  // Advances the app by two frames and returns what the new grabber kept. Each call leaves its
  // grabber object in the scene, and the result is null if no capture happened.
  std::shared_ptr<Texture2D> DrawFrame() {
    auto& grab = app.scene().CreateObject("grabber").AddComponent<FrameGrabber>();
    app.Step(2);
    return grab.shot;
  }

  // Made without a presentation of its own, because Open creates one with the test's size and API.
  HeadlessApp app{1.0 / 60.0, WithPresentation::No};
  std::unique_ptr<Presentation> presentation;
  std::string skipReason;
};

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave the helper and the test would run on. It expands to two statements, so it
// needs a braced scope.
#define OPEN_OR_SKIP(...)                                                     \
  Open(__VA_ARGS__);                                                          \
  if (!presentation) GTEST_SKIP() << "no GL context here: " << skipReason

// The golden scene: a lit floor, boxes with vertex colours (one over-bright), a box whose top is a
// second sub-mesh with an emissive second material, a far box in the fog, no UI.
using MakeFn = std::function<GameObject&(const char*, MeshPtr, std::vector<MaterialPtr>, Vector3)>;
// The callback lets this free function use the fixture's protected MakeRenderer. The stored
// picture depends on every number below, so changing one calls for a new golden picture.
void BuildGoldenScene(Scene& scene, const MakeFn& make) {
  RenderSettings::fog = true;
  RenderSettings::fogMode = FogMode::ExponentialSquared;
  RenderSettings::fogDensity = 0.06f;
  RenderSettings::fogColor = {0.62f, 0.7f, 0.8f, 1};
  RenderSettings::ambientLight = {0.35f, 0.35f, 0.4f, 1};
  auto& sun = scene.CreateObject("Sun");
  sun.transform().SetEulerAngles({50, -30, 0});
  sun.AddComponent<Light>().intensity = 0.9f;

  auto lit = std::make_shared<Material>();
  make("Floor", Mesh::CreatePlane(30, {0.45f, 0.62f, 0.35f, 1}), {lit}, {0, 0, 0});

  auto rainbow = Mesh::CreateBox({1, 1, 1});
  std::vector<Color> colors;
  const Color faces[6] = {{1, 0.2f, 0.2f, 1}, {0.2f, 1, 0.2f, 1}, {1.6f, 1.6f, 0.4f, 1}, {0.2f, 0.2f, 1, 1}, {1, 0.5f, 0, 1}, {0.8f, 0.2f, 1, 1}};
  // The box has four vertices of its own per face, so six colours repeated four times fill its 24
  // vertices face by face.
  for (const Color& c : faces) colors.insert(colors.end(), 4, c);
  rainbow->SetColors(colors);
  make("Rainbow", rainbow, {lit}, {-1.6f, 0.5f, 0});

  auto twoPart = Mesh::CreateBox({1, 1.4f, 1}, {0.3f, 0.45f, 0.9f, 1});
  const auto& all = twoPart->GetTriangles(0);
  // A face is two triangles, or six indices: 0 to 11 are the first two faces, 12 to 17 the top, 18
  // to 35 the other three. The parts are copied out before SetTriangles replaces the list that
  // "all" refers to.
  std::vector<uint32_t> sides(all.begin(), all.begin() + 12), top(all.begin() + 12, all.begin() + 18),
      rest(all.begin() + 18, all.end());
  sides.insert(sides.end(), rest.begin(), rest.end());
  twoPart->SetTriangles(std::span<const uint32_t>(sides), 0);
  // Sub-mesh 1 is drawn with the second material in the list, the glowing one.
  twoPart->SetTriangles(std::span<const uint32_t>(top), 1);
  auto glow = std::make_shared<Material>();
  glow->SetColor("_Color", {0.2f, 0.2f, 0.2f, 1});
  glow->SetColor("_EmissionColor", {0.9f, 0.25f, 0.1f, 1});
  glow->EnableKeyword("_EMISSION");
  make("TwoPart", twoPart, {lit, glow}, {1.2f, 0.7f, 0.4f});

  make("FarBox", Mesh::CreateBox({2, 2, 2}, {0.9f, 0.9f, 0.9f, 1}), {lit}, {3, 1, 14});
}

struct Diff {
  // Pixels whose worst colour channel is off by more than kChannelTolerance.
  int outliers = 0;
  // Mean difference per colour channel over the whole picture, with no tolerance taken off.
  double meanAbs = 0;
};

// Walks four bytes a pixel and leaves alpha out. The loop runs over a's size, so b must hold at
// least as many pixels. Differences of 1, 5 and 0 add 6 to the sum and, as 5 is above 3, count as
// one outlier.
Diff Compare(const Texture2D& a, const Texture2D& b) {
  Diff d;
  const auto& pa = a.pixels();
  const auto& pb = b.pixels();
  long sum = 0;
  for (size_t i = 0; i < pa.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) {
      int e = std::abs(static_cast<int>(pa[i + c]) - static_cast<int>(pb[i + c]));
      worst = std::max(worst, e);
      sum += e;
    }
    if (worst > kChannelTolerance) ++d.outliers;
  }
  d.meanAbs = static_cast<double>(sum) / static_cast<double>(pa.size() / 4 * 3);
  return d;
}

TEST_F(GlTest, TheFixedSceneMatchesItsGoldenPicture) {
  OPEN_OR_SKIP();
  MakeCamera({0, 2.6f, -6}, {0, 0.6f, 0}, RenderSettings::fogColor);
  BuildGoldenScene(app.scene(), [this](const char* n, MeshPtr m, std::vector<MaterialPtr> mats, Vector3 at) -> GameObject& {
    return MakeRenderer(n, std::move(m), std::move(mats), at);
  });
  // The camera was made before the scene chose its fog colour, so it still holds the value from
  // the reset. Copying the new one makes the background match the fog.
  Camera::main()->backgroundColor = RenderSettings::fogColor;
  auto shot = DrawFrame();
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width(), kW);
  ASSERT_EQ(shot->height(), kH);

  std::error_code ec;
  // The error code overload does not throw, so a failure here does not end the test.
  std::filesystem::create_directories(TestData(), ec);
  auto goldenPath = TestData() / "golden_scene.png";
  auto actualPath = TestData() / "golden_scene.actual.png";
  auto golden = Texture2D::Load(goldenPath);
  // With no golden picture the test fails, but leaves this run's picture to be looked at and
  // adopted.
  if (!golden) {
    (void)shot->SaveToFile(actualPath);
    FAIL() << "no golden picture at " << goldenPath << "; this run's picture is at " << actualPath;
  }
  ASSERT_EQ((*golden)->width(), kW);
  Diff d = Compare(*shot, **golden);
  double share = static_cast<double>(d.outliers) / (kW * kH);
  // Of 19,200 pixels, 96 may be outliers and the 97th fails the test. The mean catches what the
  // outliers miss: every channel off by 2 gives no outlier, yet a mean of 2.
  if (share > kOutlierShare || d.meanAbs > 1.0) {
    (void)shot->SaveToFile(actualPath);
    FAIL() << "the frame differs from " << goldenPath << " (" << d.outliers << " pixels off, mean difference "
           << d.meanAbs << "); this run's picture is at " << actualPath;
  }
  // Clears away the picture an earlier failed run may have left; a missing file is no error.
  std::filesystem::remove(actualPath);
}

TEST_F(GlTest, EveryShippedShaderCompilesForGlAndGles) {
  for (bool gles : {false, true}) {
    SCOPED_TRACE(gles ? "GLSL ES 3.0" : "GL 3.3 core");
    Open(gles);
    if (!presentation) {
      // Without desktop GL the whole test is skipped. If that worked and only the GLES context
      // cannot be made, it counts as a failure.
      if (!gles) GTEST_SKIP() << "no GL context here: " << skipReason;
      ADD_FAILURE() << "no GLES 3.0 context: " << skipReason;
      continue;
    }
    auto* rs = render::RenderSystem::Current();
    ASSERT_TRUE(rs);
    int failures = 0;
    // Counts every error logged while the subscription lives, whatever its source. It captures
    // failures by reference and is declared after it, so it is destroyed first.
    auto sub = Log::Subscribe([&](const LogEntry& e) {
      if (e.type == LogType::Error) ++failures;
    });
    // Draw one object with every shader and keyword combination it declares.
    MakeCamera({0, 0, -3}, {0, 0, 0}, Color::black());
    auto mesh = Mesh::CreateBox({1, 1, 1});
    for (const auto& shader : Shader::All()) {
      auto mat = std::make_shared<Material>(shader);
      auto& go = MakeRenderer(shader->name().c_str(), mesh, {mat}, {0, 0, 0});
      app.Step();
      for (const auto& s : shader->subShaders())
        for (const auto& k : s.keywords) {
          // Keywords stay on once enabled, so they add up: a shader declaring A and B is drawn
          // plain, then with A, then with A and B. The material is new for each shader, so nothing
          // carries over to the next.
          mat->EnableKeyword(k);
          app.Step();
        }
      // Removed at once, so that the next shader's box does not share its place with this one.
      app.scene().DestroyImmediate(go);
    }
    EXPECT_EQ(failures, 0) << "see the shader errors logged above";
    // Open assigns the new presentation only after creating it, so without this the old one would
    // still be alive while the GLES one is made. The objects go first, as in the destructor.
    app.scene().DestroyAll();
    presentation.reset();
  }
}

TEST_F(GlTest, ImagePassesReplacementAndRenderTexturesDraw) {
  OPEN_OR_SKIP();
  auto& cam = MakeCamera({0, 0, -3}, {0, 0, 0}, {0, 0, 0.5f, 1});
  auto unlit = std::make_shared<Material>(Shader::Find("Unlit/Color"));
  unlit->SetColor("_Color", Color::red());
  MakeRenderer("box", Mesh::CreateBox({1, 1, 1}), {unlit}, {0, 0, 0});

  // The box covers the middle of the picture, while the pixels near the corner show the
  // background.
  Color centre = DrawFrame()->GetPixel(kW / 2, kH / 2);
  EXPECT_GT(centre.r, 0.95f);
  EXPECT_LT(centre.g, 0.05f);

  auto& grey = cam.gameObject().AddComponent<MaterialImageEffect>();
  auto shot = DrawFrame();
  Color g = shot->GetPixel(kW / 2, kH / 2), edge = shot->GetPixel(2, 2);
  // Pure red turned to grey by the common luma weights, 0.299 of red, gives 0.299 in each channel.
  EXPECT_NEAR(g.r, 0.299f, 0.02f);
  EXPECT_NEAR(g.r, g.g, 0.01f);
  EXPECT_NEAR(edge.b, edge.r, 0.01f);  // the blue background turned grey too
  // Left on, the effect would turn the colours checked below to grey.
  grey.SetEnabled(false);

  // The same 4:3 shape as the window, so the box again covers the centre and leaves the corner to
  // the background.
  auto rt = std::make_shared<RenderTexture>(64, 48);
  cam.targetTexture = rt;
  cam.backgroundColor = Color::green();
  app.Step();
  auto png = Texture2D::Decode(rt->EncodeToPNG());
  ASSERT_TRUE(png);
  EXPECT_EQ((*png)->width(), 64);
  EXPECT_GT((*png)->GetPixel(32, 24).r, 0.95f);
  EXPECT_GT((*png)->GetPixel(1, 1).g, 0.95f);
  EXPECT_LT(DrawFrame()->GetPixel(kW / 2, kH / 2).r, 0.05f);  // nothing reached the screen
  // Sends the camera back to the screen, which the next DrawFrame reads.
  cam.targetTexture.reset();

  cam.SetReplacementShader(Shader::Find("Custom/ThermalReplacement"), "RenderType");
  // The material is still red and the background is now green, with no more blue than red. More
  // blue than red at the centre therefore has to come from the replacement shader drawing the box.
  Color thermal = DrawFrame()->GetPixel(kW / 2, kH / 2);
  EXPECT_LT(thermal.r, 0.3f);
  EXPECT_GT(thermal.b, thermal.r);
}

TEST_F(GlTest, ACameraDepthTextureReachesItsImagePass) {
  OPEN_OR_SKIP();
  // A full-screen pass that shows depth as grey. The vertex position serves directly as clip
  // position, and halving and shifting it gives the texture coordinate: corner (-1, 1) reads (0,
  // 1).
  auto shader = Shader::Parse(R"(#shader Test/DepthView
#ztest always
#zwrite off
#cull off
#vertex
layout(location = 0) in vec3 a_Position;
out vec2 v_UV;
void main() { v_UV = a_Position.xy * 0.5 + 0.5; gl_Position = vec4(a_Position.xy, 0.0, 1.0); }
#fragment
in vec2 v_UV;
uniform sampler2D _CameraDepthTexture;
layout(location = 0) out vec4 o_Color;
void main() { float d = texture(_CameraDepthTexture, v_UV).r; o_Color = vec4(d, d, d, 1.0); }
)", "depth_view");
  ASSERT_TRUE(shader) << shader.error();
  // With a black background, an effect that merely passed the camera's colours through would give
  // 0 at the corner, where the test wants nearly 1.
  auto& cam = MakeCamera({0, 0, -3}, {0, 0, 0}, Color::black());
  cam.depthTextureMode = DepthTextureMode::Depth;
  cam.gameObject().AddComponent<MaterialImageEffect>().material = std::make_shared<Material>(*shader);
  MakeRenderer("box", Mesh::CreateBox({1, 1, 1}), {std::make_shared<Material>()}, {0, 0, 0});
  auto shot = DrawFrame();
  float nearDepth = shot->GetPixel(kW / 2, kH / 2).r, empty = shot->GetPixel(2, 2).r;
  EXPECT_GT(empty, 0.99f);  // nothing drawn: the far plane
  // The box's front face is 2.5 units from the camera, so its depth must lie clearly below that of
  // the empty corner.
  EXPECT_LT(nearDepth, empty - 0.05f);
}

TEST_F(GlTest, MeshesAbove65000VerticesDrawWith32BitIndices) {
  OPEN_OR_SKIP();
  MakeCamera({0, 0, -3}, {0, 0, 0}, Color::black());
  // 70,000 vertices; the one visible quad sits at the end, past what 16 bits can address.
  auto mesh = std::make_shared<Mesh>();
  std::vector<Vector3> v(70000, Vector3(0, 0, 50));
  std::vector<Color> c(70000, Color::white());
  // Cut to 16 bits, 69996 would become 4460, one of the filler vertices. Those all sit at one
  // point, so the triangles would have no area and the centre would stay black.
  uint32_t b = 69996;
  v[b] = {-1, -1, 0};
  v[b + 1] = {-1, 1, 0};
  v[b + 2] = {1, 1, 0};
  v[b + 3] = {1, -1, 0};
  mesh->SetVertices(v);
  mesh->SetColors(c);
  // Two triangles, clockwise as seen from the camera at -Z.
  std::vector<uint32_t> tris = {b, b + 1, b + 2, b, b + 2, b + 3};
  ASSERT_TRUE(mesh->SetTriangles(std::span<const uint32_t>(tris), 0));
  ASSERT_EQ(mesh->indexFormat(), IndexFormat::UInt32);
  MakeRenderer("big", mesh, {std::make_shared<Material>(Shader::Find("Unlit/VertexColor"))}, {0, 0, 0});
  Color centre = DrawFrame()->GetPixel(kW / 2, kH / 2);
  EXPECT_GT(centre.r, 0.95f);
}

// The voxel shader on packed vertices: the face turns the sun on or off, the corner count darkens
// by "_AoStrength", half-float light above 1 adds unclamped, with 16- and 32-bit indices.
TEST_F(GlTest, PackedVoxelVerticesDrawTheirFaceOcclusionAndLight) {
  OPEN_OR_SKIP();
  MakeCamera({0, 0, -3}, {0, 0, 0}, Color::black());
  // With no ambient light, only the sun and the light stored in the vertices reach the picture.
  RenderSettings::ambientLight = Color::black();
  auto& sun = app.scene().CreateObject("Sun");  // shining along +Z: onto faces that look to -Z
  sun.AddComponent<Light>().intensity = 0.5f;
  // The expected colour is albedo * (sun * (1 - strength * aoCount / 8) + light), with the sun's
  // 0.5 counted only for the face turned to it. For the first case that is 0.5 * 0.75 = 0.375 plus
  // light (0.25, 0, 0.5). The vertex light is not darkened by the corner count.
  struct Case {
    const char* name;
    VoxelFace face;
    int aoCount;
    Vector3 light;
    float albedo;
    bool wide;
    Vector3 expected;
  };
  const Case cases[] = {
      {"lit face, half-dark corners", VoxelFace::NegZ, 4, {0.25f, 0, 0.5f}, 1, false, {0.625f, 0.375f, 0.875f}},
      {"face turned from the sun", VoxelFace::PosX, 4, {0.25f, 0, 0.5f}, 1, false, {0.25f, 0, 0.5f}},
      {"fully enclosed corners", VoxelFace::NegZ, 8, {0, 0, 0}, 1, false, {0.25f, 0.25f, 0.25f}},
      {"light above one", VoxelFace::NegZ, 0, {2.5f, 0, 0}, 0.25f, false, {0.75f, 0.125f, 0.125f}},
      {"32-bit indices", VoxelFace::NegZ, 0, {0, 0.25f, 0}, 1, true, {0.5f, 0.75f, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto material = std::make_shared<Material>(Shader::Find("Custom/VoxelLit"));
    material->SetColor("_Color", {c.albedo, c.albedo, c.albedo, 1});
    material->SetFloat("_AoStrength", 0.5f);
    material->SetFloat("_MaxBrightness", 4);
    // The quad takes the last four vertices: 0 to 3 in the small mesh, 69996 to 69999 in the wide
    // one, where the rest is unindexed filler.
    const size_t count = c.wide ? 70000 : 4, at = count - 4;
    std::vector<PackedVoxelVertex> vertices(count, PackedVoxelVertex{});
    const uint8_t corners[4][2] = {{0, 4}, {4, 4}, {4, 0}, {0, 0}};  // clockwise seen from -Z
    for (int k = 0; k < 4; ++k)
      vertices[at + k] = {corners[k][0], corners[k][1], 0, PackedVoxelVertex::NormalAo(c.face, c.aoCount), 0, 0,
                          {FloatToHalf(c.light.x), FloatToHalf(c.light.y), FloatToHalf(c.light.z)}};
    const auto a = static_cast<uint32_t>(at);
    const std::vector<uint32_t> quad = {a, a + 1, a + 2, a, a + 2, a + 3};
    std::vector<std::vector<uint16_t>> narrow(1);
    std::vector<std::vector<uint32_t>> broad(1);
    // One of the two lists is filled and the other keeps an empty sub-mesh; the format check below
    // confirms which one the mesh took.
    if (c.wide) broad[0] = quad;
    else narrow[0].assign(quad.begin(), quad.end());
    auto mesh = std::make_shared<Mesh>();
    mesh->SwapPackedVoxelVertices(vertices, narrow, broad);
    mesh->RecalculateBounds();
    ASSERT_EQ(mesh->indexFormat(), c.wide ? IndexFormat::UInt32 : IndexFormat::UInt16);
    // The quad spans 0 to 4 cells, so moving it by -2 centres it on the camera's axis. Its corners
    // share one count and one light, so the centre pixel needs no interpolation to predict.
    auto& go = MakeRenderer("chunk", mesh, {material}, {-2, -2, 0});
    const Color got = DrawFrame()->GetPixel(kW / 2, kH / 2);
    EXPECT_NEAR(got.r, c.expected.x, 0.02f);
    EXPECT_NEAR(got.g, c.expected.y, 0.02f);
    EXPECT_NEAR(got.b, c.expected.z, 0.02f);
    // The next case draws at the same place and depth, so this one must be gone by then.
    app.scene().DestroyImmediate(go);
  }
}

TEST_F(GlTest, OverlayBatchesDrawOverTheCameraInPixels) {
  OPEN_OR_SKIP();
  MakeCamera({0, 0, -3}, {0, 0, 0}, Color::black());
  struct Overlay : Component {
    // Submits the batch anew every frame, so it is there in whichever frame the grabber captures.
    void LateUpdate() override {
      OverlayBatch b;
      Color yellow{1, 1, 0, 1};
      b.vertices = {{{10, 10}, {0, 0}, yellow}, {{10, 40}, {0, 1}, yellow}, {{50, 40}, {1, 1}, yellow}, {{50, 10}, {1, 0}, yellow}};
      b.indices = {0, 1, 2, 0, 2, 3};
      Graphics::DrawOverlay(std::move(b));
    }
  };
  app.scene().CreateObject("hud").AddComponent<Overlay>();
  auto shot = DrawFrame();
  EXPECT_GT(shot->GetPixel(20, 20).g, 0.95f);  // bottom-left origin: inside the quad
  // If y were counted from the top, the quad would cover 80 to 110 in these coordinates, and this
  // pixel at 100 would be yellow.
  EXPECT_LT(shot->GetPixel(20, kH - 20).g, 0.05f);
}

}  // namespace
}  // namespace engine
