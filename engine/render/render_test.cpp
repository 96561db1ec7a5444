// Headless tests of the renderer: camera maths, meshes, pictures, shaders and materials, and the
// frame walk on the null backend. The GL backend's tests are in gl_test.cpp.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "engine/audio/audio.h"
#include "engine/core/half.h"
#include "engine/input/input.h"
#include "engine/platform/files.h"
#include "engine/render/backend.h"
#include "engine/render/components.h"
#include "engine/render/display.h"
#include "engine/testing/headless_app.h"

namespace engine {
namespace {

// Runs a scene with a headless 320 x 200 presentation, so the screen centre is (160, 100) in the
// tests below. The app is declared before the presentation because the presentation is created
// from the app's engine; the destructor drops the presentation while the app is still alive.
class HeadlessRender : public ::testing::Test {
 protected:
  HeadlessRender() {
    auto p = Presentation::Create(app.engine(), {.headless = true, .width = 320, .height = 200});
    EXPECT_TRUE(p) << p.error();
    presentation = std::move(*p);
    // Render settings are static and outlive a test, so each test starts from the defaults.
    RenderSettings::Reset();
  }
  ~HeadlessRender() override { presentation.reset(); }

  // The position is set before LookAt, since the direction to the target depends on where the
  // camera stands. The tag marks it as the main camera, which a test below fetches through
  // Camera::main().
  Camera& MakeCamera(Vector3 at, Vector3 lookAt) {
    auto& go = app.scene().CreateObject("Main Camera");
    go.SetTag("MainCamera");
    go.transform().SetPosition(at);
    go.transform().LookAt(lookAt);
    return go.AddComponent<Camera>();
  }

  // All boxes share the fixture's one mesh of 12 triangles, so a test that wants other geometry
  // has to replace sharedMesh and not edit the mesh. Without a material the box gets a new default
  // one.
  MeshRenderer& MakeBox(Vector3 at, MaterialPtr mat = nullptr) {
    auto& go = app.scene().CreateObject("box");
    go.transform().SetPosition(at);
    go.AddComponent<MeshFilter>().sharedMesh = box;
    auto& r = go.AddComponent<MeshRenderer>();
    r.SetSharedMaterial(mat ? mat : std::make_shared<Material>());
    return r;
  }

  HeadlessApp app{1.0 / 60.0, WithPresentation::No};
  std::unique_ptr<Presentation> presentation;
  MeshPtr box = Mesh::CreateBox({1, 1, 1}, Color::red());
};

// ---------------------------------------------------------------------------------------------
// Camera maths

TEST_F(HeadlessRender, TheCameraLooksAlongPlusZWithPlusXToTheRight) {
  // The camera is left in its default pose, so a point on the z axis must land at the screen
  // centre, and its z comes back as the distance in front of the camera.
  auto& cam = app.scene().CreateObject("cam").AddComponent<Camera>();
  Vector3 ahead = cam.WorldToScreenPoint({0, 0, 10});
  EXPECT_NEAR(ahead.x, 160, 1e-3f);
  EXPECT_NEAR(ahead.y, 100, 1e-3f);
  EXPECT_NEAR(ahead.z, 10, 1e-4f);
  EXPECT_GT(cam.WorldToScreenPoint({1, 0, 10}).x, 160);
  EXPECT_GT(cam.WorldToScreenPoint({0, 1, 10}).y, 100);
  EXPECT_LT(cam.WorldToScreenPoint({0, 0, -10}).z, 0);  // behind
  Ray r = cam.ScreenPointToRay({160, 100, 0});
  EXPECT_NEAR(glm::distance(r.direction, Vector3(0, 0, 1)), 0, 1e-5f);
  // The ray starts on the near plane and not at the camera's own position.
  EXPECT_NEAR(r.origin.z, cam.nearClipPlane, 1e-4f);
}

TEST_F(HeadlessRender, WorldToScreenPointAndScreenPointToRayAreInverses) {
  struct Pose {
    Vector3 position, euler;
    float fov;
    bool ortho;
    Vector4 rect;
  };
  const std::vector<Pose> poses = {
      {{0, 0, 0}, {0, 0, 0}, 60, false, {0, 0, 1, 1}},
      {{3, 2, -5}, {20, -35, 0}, 45, false, {0, 0, 1, 1}},
      {{-10, 8, 4}, {60, 170, 15}, 90, false, {0.5f, 0, 0.5f, 1}},  // a split-screen half
      {{1, 1, 1}, {10, 30, 0}, 60, true, {0, 0.25f, 1, 0.5f}},
  };
  const std::vector<Vector3> screenPoints = {{160, 100, 5}, {1, 1, 2}, {319, 199, 40}, {240, 30, 0.5f}};
  for (size_t i = 0; i < poses.size(); ++i) {
    auto& go = app.scene().CreateObject("cam");
    go.transform().SetPosition(poses[i].position);
    go.transform().SetEulerAngles(poses[i].euler);
    auto& cam = go.AddComponent<Camera>();
    cam.fieldOfView = poses[i].fov;
    cam.orthographic = poses[i].ortho;
    cam.rect = poses[i].rect;
    // The point is taken by value because it is changed below to suit each camera's viewport.
    for (Vector3 s : screenPoints) {
      Vector4 pr = cam.pixelRect();
      // Folds the point into this camera's viewport. For the right-hand split-screen half, x
      // starts at 160 with width 160, so 319 becomes 160 + 159 = 319 and 1 becomes 161.
      s.x = pr.x + std::fmod(s.x, pr.z);
      s.y = pr.y + std::fmod(s.y, pr.w);
      Ray ray = cam.ScreenPointToRay(s);
      EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
      // Every point along the ray must project to the same pixel. Depth isn't compared here, since
      // d is measured along the ray from the near plane and not along the view axis.
      for (float d : {1.0f, 7.5f, 60.0f}) {
        Vector3 back = cam.WorldToScreenPoint(ray.GetPoint(d));
        EXPECT_NEAR(back.x, s.x, 2e-2f) << "pose " << i << " d " << d;
        EXPECT_NEAR(back.y, s.y, 2e-2f) << "pose " << i << " d " << d;
      }
      // Here s.z is the depth to unproject to, so all three coordinates must survive the round
      // trip. The depth tolerance grows with the depth: 0.4 at 40.
      Vector3 world = cam.ScreenToWorldPoint(s);
      Vector3 again = cam.WorldToScreenPoint(world);
      EXPECT_NEAR(again.z, s.z, 1e-2f * std::max(1.0f, s.z)) << "pose " << i;
      EXPECT_NEAR(again.x, s.x, 2e-2f) << "pose " << i;
    }
  }
}

TEST_F(HeadlessRender, AWorldToCameraOverrideMovesTheViewUntilReset) {
  auto& cam = app.scene().CreateObject("cam").AddComponent<Camera>();
  Vector3 before = cam.WorldToScreenPoint({0, 0, 10});
  // The translation is multiplied on the left, so it acts in camera space after the view
  // transform: everything appears one unit further right, whatever the camera's pose.
  Matrix4x4 shifted = glm::translate(Matrix4x4(1), Vector3(1, 0, 0)) * cam.worldToCameraMatrix();
  cam.SetWorldToCameraMatrix(shifted);
  EXPECT_GT(cam.WorldToScreenPoint({0, 0, 10}).x, before.x + 1);
  cam.transform().SetPosition({0, 5, 0});  // the override ignores the transform
  EXPECT_GT(cam.WorldToScreenPoint({0, 0, 10}).x, before.x + 1);
  cam.ResetWorldToCameraMatrix();
  // Puts the camera back at the origin, since after the reset its transform counts again and the
  // point is compared with the first reading.
  cam.transform().SetPosition({0, 0, 0});
  EXPECT_NEAR(cam.WorldToScreenPoint({0, 0, 10}).x, before.x, 1e-4f);
}

// ---------------------------------------------------------------------------------------------
// Meshes

TEST(MeshTest, IndicesSwitchTo32BitAbove65000Vertices) {
  struct Case {
    int vertices;
    IndexFormat format;
  };
  // The cases sit on both sides of the limit: 65000 vertices still use 16-bit indices and 65001
  // are the first to need 32-bit ones.
  for (Case c : std::vector<Case>{{3, IndexFormat::UInt16}, {65000, IndexFormat::UInt16}, {65001, IndexFormat::UInt32}, {70000, IndexFormat::UInt32}}) {
    Mesh m;
    m.SetVertices(std::vector<Vector3>(static_cast<size_t>(c.vertices), Vector3(0)));
    uint32_t last = static_cast<uint32_t>(c.vertices - 1);
    // The highest valid index is included, so a wrong width or limit would show in the packed
    // bytes. The positions are all zero because only the indices matter.
    std::vector<uint32_t> tris = {0, last / 2, last};
    ASSERT_TRUE(m.SetTriangles(std::span<const uint32_t>(tris), 0));
    EXPECT_EQ(m.indexFormat(), c.format) << c.vertices;
    render::PackedIndices p = render::PackIndices(m);
    ASSERT_EQ(p.wide, c.format == IndexFormat::UInt32);
    size_t elem = p.wide ? 4 : 2;
    ASSERT_EQ(p.bytes.size(), 3 * elem);
    // Must start at zero: for 16-bit indices only two of its four bytes are overwritten. The third
    // index starts at byte 4 when narrow and at byte 8 when wide.
    uint32_t got = 0;
    std::memcpy(&got, p.bytes.data() + 2 * elem, elem);  // little-endian on every target we build for
    EXPECT_EQ(got, last) << c.vertices;
  }
}

TEST(MeshTest, SubMeshesPackBackToBackAndBadIndicesAreRefused) {
  Mesh m;
  m.SetVertices(std::vector<Vector3>(8, Vector3(0)));
  std::vector<int> a = {0, 1, 2, 0, 2, 3}, b = {4, 5, 6};
  ASSERT_TRUE(m.SetTriangles(std::span<const int>(a), 0));
  ASSERT_TRUE(m.SetTriangles(std::span<const int>(b), 1));
  EXPECT_EQ(m.subMeshCount(), 2);
  EXPECT_EQ(m.triangleCount(), 3);
  auto p = render::PackIndices(m);
  ASSERT_EQ(p.subMeshes.size(), 2u);
  // firstIndex counts indices and not bytes or triangles: sub-mesh 0 holds six, so sub-mesh 1
  // starts at 6.
  EXPECT_EQ(p.subMeshes[1].firstIndex, 6u);
  EXPECT_EQ(p.subMeshes[1].count, 3u);
  // With 8 vertices the valid indices are 0..7, so 8 is the first one outside. The other two lists
  // have a count that is not a multiple of 3 and an index below zero.
  std::vector<int> outside = {0, 1, 8}, ragged = {0, 1}, negative = {0, -1, 2};
  EXPECT_FALSE(m.SetTriangles(std::span<const int>(outside), 0));
  EXPECT_FALSE(m.SetTriangles(std::span<const int>(ragged), 0));
  EXPECT_FALSE(m.SetTriangles(std::span<const int>(negative), 0));
  EXPECT_EQ(m.GetTriangles(0).size(), 6u);  // a refused set leaves the old triangles
  // Shrinking the vertices doesn't check or drop the triangles, so 4, 5 and 6 stay in place and
  // only IsValid reports them.
  m.SetVertices(std::vector<Vector3>(4, Vector3(0)));
  EXPECT_FALSE(m.IsValid());  // sub-mesh 1 now points past the vertices
}

// A producer that rebuilds often trades buffers with the mesh: the mesh shows the new data and is
// uploaded again (its version moves), the producer gets the old storage back, nothing is copied.
TEST(MeshTest, SwappedStreamsReplaceTheDataAndHandTheOldStorageBack) {
  Mesh m;
  m.SetVertices(std::vector<Vector3>(3, Vector3(1)));
  ASSERT_TRUE(m.SetTriangles(std::vector<uint32_t>{0, 1, 2}, 0));
  const uint64_t before = m.version();
  std::vector<Vector3> vertices(4, Vector3(2)), normals(4, Vector3(0, 1, 0));
  std::vector<Color> colors(4, Color(3.0f, 0, 0, 1));  // above 1 stays
  std::vector<Vector2> uv(4, Vector2(0.5f));
  // The second list is empty on purpose: it still counts as a sub-mesh but adds no triangle, hence
  // two sub-meshes and two triangles below.
  std::vector<std::vector<uint32_t>> subMeshes = {{0, 1, 2, 0, 2, 3}, {}};
  // Taken before the swap, because afterwards the local vector owns the mesh's old buffer. Finding
  // this address inside the mesh proves that the storage moved and wasn't copied.
  const Vector3* newData = vertices.data();
  m.SwapStreams(vertices, normals, colors, uv, subMeshes);
  EXPECT_GT(m.version(), before);
  EXPECT_EQ(m.vertices().data(), newData);
  EXPECT_EQ(m.vertexCount(), 4);
  EXPECT_EQ(m.colors()[0].r, 3.0f);
  EXPECT_EQ(m.subMeshCount(), 2);
  EXPECT_EQ(m.triangleCount(), 2);
  EXPECT_TRUE(m.IsValid());
  EXPECT_EQ(vertices.size(), 3u);  // the old vertices, to be refilled
  // The mesh never had normals, so the vector that comes back for them is empty.
  EXPECT_TRUE(normals.empty());
  ASSERT_EQ(subMeshes.size(), 1u);
  EXPECT_EQ(subMeshes[0].size(), 3u);
}

// A quad of packed voxel vertices facing -Z, every corner with the given AO count and light.
std::vector<PackedVoxelVertex> PackedQuad(size_t count, size_t at, int aoCount, Vector3 light,
                                          VoxelFace face = VoxelFace::NegZ) {
  // The vertices outside the four at `at` stay zeroed and lie at the origin, which is also a
  // corner of the quad, so the bounds run from (0, 0, 0) to (4, 4, 0) however many there are.
  std::vector<PackedVoxelVertex> v(count, PackedVoxelVertex{});
  const uint8_t corners[4][2] = {{0, 4}, {4, 4}, {4, 0}, {0, 0}};  // clockwise seen from -Z
  for (int k = 0; k < 4; ++k)
    v[at + k] = {corners[k][0], corners[k][1], 0, PackedVoxelVertex::NormalAo(face, aoCount), corners[k][0],
                 corners[k][1], {FloatToHalf(light.x), FloatToHalf(light.y), FloatToHalf(light.z)}};
  return v;
}

TEST(MeshTest, PackedVoxelVerticesUnpackToTheirFaceCornerCountAndLight) {
  struct Case {
    VoxelFace face;
    Vector3 normal;
    int aoCount;
    Vector3 light;
  };
  // Together the cases cover all six faces and both ends of the count, 0 and 8. A count of 8 needs
  // all four of its bits: NegX with 8 packs to 1 | 8 << 3 = 65.
  const Case cases[] = {
      {VoxelFace::PosX, {1, 0, 0}, 0, {0, 0, 0}},        {VoxelFace::NegX, {-1, 0, 0}, 8, {1, 0.5f, 0.25f}},
      {VoxelFace::PosY, {0, 1, 0}, 3, {3.5f, 0, 0}},     {VoxelFace::NegY, {0, -1, 0}, 4, {0, 0, 100}},
      {VoxelFace::PosZ, {0, 0, 1}, 7, {0.125f, 2, 0}},   {VoxelFace::NegZ, {0, 0, -1}, 1, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.face));
    // Uses 255 and 0, the ends of a byte, so a coordinate read back as signed would fail.
    const PackedVoxelVertex p{255, 0, 62, PackedVoxelVertex::NormalAo(c.face, c.aoCount), 8, 255,
                              {FloatToHalf(c.light.x), FloatToHalf(c.light.y), FloatToHalf(c.light.z)}};
    const VoxelVertex v = Unpack(p);
    EXPECT_EQ(v.position, Vector3(255, 0, 62));
    EXPECT_EQ(v.normal, c.normal);
    EXPECT_EQ(v.uv, Vector2(8, 255));
    EXPECT_EQ(v.aoCount, c.aoCount);
    EXPECT_EQ(v.light, c.light);  // each a half exactly
    // A strength of 0.8 spread over eight cells takes 0.1 per cell: a count of 3 gives 0.7 and a
    // full count of 8 gives 0.2.
    EXPECT_FLOAT_EQ(v.Ao(0.8f), 1.0f - 0.1f * static_cast<float>(c.aoCount));
  }
}

// A chunk hands its packed vertices over by swapping: the mesh holds 16-bit indices up to 65,000
// vertices and 32-bit ones above, and reads back the same triangles either way.
TEST(MeshTest, SwappedPackedVerticesKeepTheirIndexWidthAndTheirTriangles) {
  struct Case {
    size_t vertices;
    IndexFormat format;
  };
  for (Case c : {Case{4, IndexFormat::UInt16}, Case{65000, IndexFormat::UInt16}, Case{65004, IndexFormat::UInt32}}) {
    SCOPED_TRACE(c.vertices);
    const bool wide = c.format == IndexFormat::UInt32;
    Mesh m;
    // Gives the mesh float vertices and colours first, so that the checks below can see the swap
    // empty them.
    m.SetVertices(std::vector<Vector3>(3, Vector3(1)));
    m.SetColors(std::vector<Color>(3, Color::white()));
    // The quad takes the last four vertices, so its indices reach the top of the range: 64999 in
    // the 65000 case, and 65003 in the largest.
    const size_t at = c.vertices - 4;
    std::vector<PackedVoxelVertex> vertices = PackedQuad(c.vertices, at, 2, {1, 0, 0});
    const std::vector<uint32_t> quad = {uint32_t(at), uint32_t(at + 1), uint32_t(at + 2),
                                        uint32_t(at), uint32_t(at + 2), uint32_t(at + 3)};
    // Both sets have two lists, but only the set of the right width gets the quad, in sub-mesh 1.
    // Sub-mesh 0 stays empty, which shows that empty ones keep their place.
    std::vector<std::vector<uint16_t>> narrow(2);
    std::vector<std::vector<uint32_t>> broad(2);
    if (wide) broad[1] = quad;
    else narrow[1].assign(quad.begin(), quad.end());
    const PackedVoxelVertex* data = vertices.data();
    const uint64_t before = m.version();
    m.SwapPackedVoxelVertices(vertices, narrow, broad);
    EXPECT_GT(m.version(), before);
    EXPECT_TRUE(m.hasPackedVoxelVertices());
    EXPECT_EQ(m.packedVoxelVertices().data(), data);
    EXPECT_EQ(m.vertexCount(), static_cast<int>(c.vertices));
    EXPECT_TRUE(m.vertices().empty());
    EXPECT_TRUE(m.colors().empty());
    EXPECT_EQ(m.indexFormat(), c.format);
    EXPECT_EQ(m.subMeshCount(), 2);
    EXPECT_EQ(m.indexCount(0), 0);
    EXPECT_EQ(m.indexCount(1), 6);
    EXPECT_EQ(m.indices16(1).size(), wide ? 0u : 6u);
    EXPECT_EQ(m.indices32(1).size(), wide ? 6u : 0u);
    EXPECT_EQ(m.GetTriangles(1), quad);
    EXPECT_EQ(m.triangleCount(), 2);
    EXPECT_TRUE(m.IsValid());
    // The swap leaves the bounds as they were, so they have to be recomputed before they can match
    // the packed vertices.
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds().min(), Vector3(0));
    EXPECT_EQ(m.bounds().max(), Vector3(4, 4, 0));
    EXPECT_TRUE(vertices.empty());  // the mesh's old storage, to be refilled

    // A triangle past the vertices is refused; back on float streams the triangles stay.
    const std::vector<uint32_t> outside = {0, 1, static_cast<uint32_t>(c.vertices)};
    EXPECT_FALSE(m.SetTriangles(std::span<const uint32_t>(outside), 0));
    // Setting float vertices ends packed mode, so indices held in 16-bit lists must carry over to
    // the 32-bit ones. The vertex count stays the same, which keeps those triangles valid.
    m.SetVertices(std::vector<Vector3>(c.vertices, Vector3(0)));
    EXPECT_FALSE(m.hasPackedVoxelVertices());
    EXPECT_EQ(m.GetTriangles(1), quad);
    EXPECT_TRUE(m.IsValid());
  }
}

TEST(MeshTest, BoxFacesPointOutwardAndRecalculatedNormalsAgree) {
  auto box = Mesh::CreateBox({2, 4, 6}, {2.5f, 0.5f, 0.1f, 1});
  // Extents are half the size on each axis, so 2 x 4 x 6 gives (1, 2, 3).
  EXPECT_EQ(box->bounds().extents, Vector3(1, 2, 3));
  EXPECT_FLOAT_EQ(box->colors()[0].r, 2.5f);  // over-bright vertex colours stay as given
  // Plain auto makes a copy here. A reference would follow the mesh's own vector, and the
  // comparison after RecalculateNormals would be of the new normals with themselves.
  auto given = box->normals();
  box->RecalculateNormals();
  const auto& v = box->vertices();
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_NEAR(glm::distance(box->normals()[i], given[i]), 0, 1e-5f) << i;
    // The box is centred on the origin, so a vertex position also serves as the direction away
    // from the centre.
    EXPECT_GT(glm::dot(given[i], v[i]), 0) << i;  // away from the centre
  }
  // Clockwise seen from the front: the camera looking at the -Z face from in front sees it wound
  // clockwise on screen.
  const auto& t = box->GetTriangles(0);
  for (size_t i = 0; i < t.size(); i += 3) {
    Vector3 n = given[t[i]];
    // For a clockwise front in this left-handed world the cross product of the two edges points
    // outward. On a -Z face, edges (0, 1, 0) and (1, 1, 0) give (0, 0, -1).
    Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    EXPECT_GT(glm::dot(face, n), 0);
  }
}

TEST(MeshTest, CapsuleSpansItsHeightAndIsWoundOutwardLikeTheBox) {
  auto capsule = Mesh::CreateCapsule(0.4f, 1.8f, Color::blue(), 12);
  ASSERT_TRUE(capsule->IsValid());
  EXPECT_NEAR(capsule->bounds().extents.y, 0.9f, 1e-5f);
  EXPECT_NEAR(capsule->bounds().extents.x, 0.4f, 1e-5f);
  const auto& v = capsule->vertices();
  const auto& n = capsule->normals();
  const auto& t = capsule->GetTriangles(0);
  int faces = 0;
  for (size_t i = 0; i < t.size(); i += 3) {
    Vector3 face = glm::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
    if (glm::length(face) < 1e-6f) continue;  // the pole rows meet in a point
    ++faces;
    // The three corner normals are summed because they differ over the curved surface; their sum
    // stands for the outward direction of the whole triangle.
    EXPECT_GT(glm::dot(face, n[t[i]] + n[t[i + 1]] + n[t[i + 2]]), 0) << i;
  }
  // Makes sure that the skip above hasn't left the loop with little to check: more than four full
  // rings of 12 real triangles must remain.
  EXPECT_GT(faces, 12 * 4);
  // A disc faces up like the plane.
  auto disc = Mesh::CreateDisc(3, Color::white(), 24);
  EXPECT_NEAR(disc->bounds().extents.x, 3, 1e-4f);
  EXPECT_NEAR(disc->bounds().extents.y, 0, 1e-6f);
  const auto& dv = disc->vertices();
  const auto& dt = disc->GetTriangles(0);
  // One triangle per segment, each with three indices.
  ASSERT_EQ(dt.size(), 24u * 3);
  for (size_t i = 0; i < dt.size(); i += 3)
    EXPECT_GT(glm::cross(dv[dt[i + 1]] - dv[dt[i]], dv[dt[i + 2]] - dv[dt[i]]).y, 0) << i;
  // Shorter than its diameter it is a sphere, never inside out.
  auto ball = Mesh::CreateCapsule(0.5f, 0.2f);
  // The height of 0.2 is less than the diameter of 1, so the half height is the radius, 0.5, and
  // not 0.1.
  EXPECT_NEAR(ball->bounds().extents.y, 0.5f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Pictures

TEST(TextureTest, PngAndJpegKeepBottomUpRows) {
  Texture2D t(8, 4);
  t.Fill(Color::blue());
  t.SetPixel(0, 0, Color::red());    // bottom-left
  t.SetPixel(7, 3, Color::green());  // top-right
  // PNG stores its top row first while the texture counts rows from the bottom, so encoding and
  // decoding must agree on the flip. The two marked corners differ in both x and y, so a flip
  // along either axis would show.
  auto png = Texture2D::Decode(t.EncodeToPNG());
  ASSERT_TRUE(png) << png.error();
  EXPECT_EQ((*png)->width(), 8);
  EXPECT_EQ((*png)->GetPixel(0, 0), Color::red());
  EXPECT_EQ((*png)->GetPixel(7, 3), Color::green());
  auto jpg = Texture2D::Decode(t.EncodeToJPG(95));
  ASSERT_TRUE(jpg);
  // JPEG is lossy, so the colours are only bounded. If the rows came back upside down, the red
  // corner would be here instead of blue.
  EXPECT_GT((*jpg)->GetPixel(0, 3).b, 0.8f);
  EXPECT_LT((*jpg)->GetPixel(0, 3).r, 0.2f);
}

TEST(TextureTest, RefusesWhatIsNotAPictureOrTooLarge) {
  std::vector<uint8_t> junk = {0x89, 'P', 'N', 'G', 1, 2, 3};
  EXPECT_FALSE(Texture2D::Decode(junk));
  EXPECT_FALSE(Texture2D::Decode({}));
  // One pixel wider than the limit but only one high, so it is the side length that gets it
  // refused and not the amount of data.
  Texture2D wide(Texture2D::kMaxSide + 1, 1);
  EXPECT_FALSE(Texture2D::Decode(wide.EncodeToPNG()));
  // The header is read before decoding: a small picture over the caller's side limit.
  Texture2D square(64, 64);
  // The limit is inclusive: a side of 64 passes with a maximum of 64 and fails with 63.
  EXPECT_TRUE(Texture2D::Decode(square.EncodeToPNG(), 64));
  EXPECT_FALSE(Texture2D::Decode(square.EncodeToPNG(), 63));
  // A chunk claiming half a gigabyte is refused before the decoder sizes a buffer for it.
  auto lying = Texture2D(2, 2).EncodeToPNG();
  // A PNG has an 8-byte signature and then a 25-byte IHDR chunk, so the next chunk's length starts
  // at byte 33. It is big-endian, and 0x20000000 is 536,870,912 bytes.
  lying[33] = 0x20, lying[34] = 0x00, lying[35] = 0x00, lying[36] = 0x00;  // the chunk after IHDR
  auto refused = Texture2D::Decode(lying);
  ASSERT_FALSE(refused);
  // Checking the message shows that the length check refused the file and not some later decoding
  // error.
  EXPECT_NE(refused.error().find("past the end"), std::string::npos);
}

TEST(TextureTest, BilinearSamplingAndScaling) {
  Texture2D t(2, 1);
  t.SetPixel(0, 0, Color::black());
  t.SetPixel(1, 0, Color::white());
  t.wrapMode = TextureWrapMode::Clamp;
  // The pixel centres lie at u = 0.25 and 0.75, so 0.5 is halfway between black and white. At u =
  // 0 the sample is half a pixel left of the first centre, where the wrap mode decides what it is
  // mixed with.
  EXPECT_NEAR(t.GetPixelBilinear(0.5f, 0.5f).r, 0.5f, 1e-5f);
  EXPECT_NEAR(t.GetPixelBilinear(0.0f, 0.5f).r, 0.0f, 1e-5f);  // clamped at the edge
  t.wrapMode = TextureWrapMode::Repeat;
  EXPECT_NEAR(t.GetPixelBilinear(0.0f, 0.5f).r, 0.5f, 1e-5f);  // wraps to the white pixel
  // The texture is still set to Repeat, yet the edges must not wrap. Column 0 has its centre at u
  // = 0.0625, 0.375 of a pixel left of the black centre, so wrapping would give 0.375 of white and
  // fail the check below.
  auto big = t.Scaled(8, 2);
  EXPECT_EQ(big->width(), 8);
  EXPECT_LT(big->GetPixel(0, 0).r, 0.05f);
  EXPECT_GT(big->GetPixel(7, 1).r, 0.95f);
  // Starts below any colour value so that the first column passes; from there the row may only
  // stay level or get brighter.
  float prev = -1;
  for (int x = 0; x < 8; ++x) {
    EXPECT_GE(big->GetPixel(x, 0).r, prev);
    prev = big->GetPixel(x, 0).r;
  }
}

// ---------------------------------------------------------------------------------------------
// Shaders and materials

constexpr const char* kTwoLevels = R"(#shader Test/TwoLevels
#property _Color color 0.5 0.25 1 1
#property _Glow float 2
#fallback Unlit/Color
#tag RenderType Opaque
#lod 300
#keywords _EMISSION
#vertex
void main() { gl_Position = vec4(0.0); }
#fragment
out vec4 c;
void main() { c = vec4(1.0); }
#subshader
#tag RenderType Cheap
#lod 150
#vertex
void main() { gl_Position = vec4(0.0); }
#fragment
out vec4 c;
void main() { c = vec4(0.5); }
)";

TEST(ShaderTest, LevelOfDetailPicksASubShaderThenTheFallback) {
  auto s = Shader::Parse(kTwoLevels, "two.shader");
  ASSERT_TRUE(s) << s.error();
  Shader& sh = **s;
  ASSERT_EQ(sh.subShaders().size(), 2u);
  // Active is compared by address: it must return a pointer to the shader's own sub-shader and not
  // to a copy.
  EXPECT_EQ(sh.Active(), &sh.subShaders()[0]);
  // The levels are 300 and 150, so a limit of 200 rules out the first, and 100 rules out both and
  // leaves the fallback.
  sh.maximumLOD = 200;
  EXPECT_EQ(sh.Active(), &sh.subShaders()[1]);
  sh.maximumLOD = 100;
  auto unlit = Shader::Find("Unlit/Color");
  ASSERT_TRUE(unlit);
  EXPECT_EQ(sh.Active(), unlit->Active());
  sh.maximumLOD = -1;
  // The shader's own limit was lifted just before, so the global one decides alone. It is shared
  // by all shaders and has to be set back to -1 for the tests that follow.
  Shader::SetGlobalMaximumLOD(200);
  EXPECT_EQ(sh.Active(), &sh.subShaders()[1]);
  Shader::SetGlobalMaximumLOD(-1);
  EXPECT_EQ(sh.ActiveWithTag("RenderType", "Cheap"), &sh.subShaders()[1]);
  // A tag value that no sub-shader has gives null here, even though the shader names a fallback.
  EXPECT_EQ(sh.ActiveWithTag("RenderType", "Missing"), nullptr);
}

TEST(ShaderTest, ParseErrorsNameTheFileAndLine) {
  struct Case {
    const char* text;
    const char* expect;
  };
  // Errors tied to one directive carry its line, counted from 1 with #shader as the first. A
  // missing section or name belongs to no single line, so there only the message is checked.
  const std::vector<Case> cases = {
      {"#shader A\n#blend sideways\n#vertex\nx\n#fragment\ny\n", "bad.shader:2"},
      {"#shader A\n#vertex\nvoid main(){}\n", "#vertex and #fragment"},
      {"#vertex\na\n#fragment\nb\n", "no #shader"},
      {"#shader A\nnot a directive\n", "bad.shader:2"},
      {"#shader A\n#property _X colour 1\n#vertex\na\n#fragment\nb\n", "bad #property"},
  };
  for (const Case& c : cases) {
    auto s = Shader::Parse(c.text, "bad.shader");
    ASSERT_FALSE(s) << c.text;
    EXPECT_NE(s.error().find(c.expect), std::string::npos) << s.error();
  }
}

TEST(ShaderTest, SourcesGetTheVersionLineOfTheContextAndTheKeywords) {
  auto s = Shader::Parse(kTwoLevels);
  ASSERT_TRUE(s);
  const auto& pass = (*s)->subShaders()[0];
  std::vector<std::string> kw = {"_EMISSION"};
  std::string es = render::ComposeShaderSource(pass, true, true, kw);
  std::string gl = render::ComposeShaderSource(pass, false, false, {});
  // With a start position of 0, rfind only tries the beginning of the string, so this tests for a
  // prefix. GLSL wants #version ahead of everything but comments and white space.
  EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
  // GLSL ES fragment shaders have no default precision for floats, so the composed source has to
  // declare one.
  EXPECT_NE(es.find("precision highp float;"), std::string::npos);
  EXPECT_NE(es.find("#define _EMISSION 1"), std::string::npos);
  EXPECT_EQ(gl.rfind("#version 330 core\n", 0), 0u);
  EXPECT_EQ(gl.find("_EMISSION"), std::string::npos);
}

TEST(ShaderTest, EveryShipedShaderParsesAndTheBuiltInsExist) {
  for (const char* name : {"Custom/LitVertexColor", "Unlit/Color", "Unlit/Texture", "Unlit/VertexColor", "UI/Default",
                           "Particles/Additive", "Particles/Alpha Blended", "Skybox/Color", "Skybox/Cubemap",
                           "Hidden/GrayscaleTint", "Hidden/BlitCopy", "Hidden/Error", "Custom/ThermalReplacement"})
    EXPECT_TRUE(Shader::Find(name)) << name;
  // The replacement test further down relies on this tag to tell lit objects from additive ones.
  EXPECT_EQ(Shader::Find("Custom/LitVertexColor")->GetTag("RenderType"), "Opaque");
  EXPECT_EQ(Shader::Find("Particles/Additive")->renderQueue(), RenderQueue::Transparent);
}

TEST(MaterialTest, PropertiesFallBackToShaderDefaultsAndCopiesAreIndependent) {
  auto s = Shader::Parse(kTwoLevels);
  ASSERT_TRUE(s);
  Material m(*s);
  // Nothing has been set on the material yet, so the values come from the #property lines of the
  // shader text.
  EXPECT_EQ(m.GetColor("_Color"), Color(0.5f, 0.25f, 1, 1));
  EXPECT_FLOAT_EQ(m.GetFloat("_Glow"), 2);
  EXPECT_TRUE(m.HasProperty("_Glow"));
  EXPECT_FALSE(m.HasProperty("_Tint"));
  m.SetTextureOffset("_MainTex", {0.25f, 0});
  // Offset and scale of a texture are read together, so setting one alone must leave the other at
  // its default of (1, 1).
  EXPECT_EQ(m.GetTextureScale("_MainTex"), Vector2(1, 1));  // setting the offset keeps the scale
  EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vector2(0.25f, 0));
  // The copy has its own values and keywords but shares the shader object, so the changes to it
  // must not reach m.
  Material copy = m;
  copy.SetColor("_Color", Color::red());
  copy.EnableKeyword("_EMISSION");
  EXPECT_EQ(m.GetColor("_Color"), Color(0.5f, 0.25f, 1, 1));
  EXPECT_FALSE(m.IsKeywordEnabled("_EMISSION"));
  // Checks which setting wins: the shader's queue counts until a transparent blend moves the
  // material to Transparent, and an explicit renderQueue of 2100 beats both, although the blend is
  // still Alpha.
  EXPECT_EQ(m.effectiveQueue(), RenderQueue::Geometry);
  m.blend = MaterialBlend::Alpha;
  EXPECT_EQ(m.effectiveQueue(), RenderQueue::Transparent);
  m.renderQueue = 2100;
  EXPECT_EQ(m.effectiveQueue(), 2100);
  EXPECT_EQ(Material().shader->name(), "Custom/LitVertexColor");
}

// ---------------------------------------------------------------------------------------------
// The frame walk on the null backend

TEST_F(HeadlessRender, HeadlessOpensNoWindowAndDrawsWhatTheCameraSees) {
  EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_TRUE(presentation->headless());
  EXPECT_TRUE(Graphics::isNull());
  EXPECT_NE(presentation->scriptedInput(), nullptr);
  EXPECT_NE(presentation->nullAudio(), nullptr);
  MakeCamera({0, 0, -10}, {0, 0, 0});
  for (int i = 0; i < 5; ++i) MakeBox({static_cast<float>(i) - 2, 0, 0});
  // The camera stands at z = -10 and looks towards +z, so a box at z = -20 is behind it and
  // outside the view.
  auto& behind = MakeBox({0, 0, -20});
  auto& hidden = MakeBox({0, 1, 0});
  hidden.gameObject().SetLayer(5);
  // Clears bit 5 and leaves the others set, so just layer 5 is left out.
  Camera::main()->cullingMask = ~(1u << 5);
  app.Step();
  EXPECT_EQ(Graphics::stats().drawCalls, 5);
  EXPECT_EQ(Graphics::stats().triangles, 5 * 12);
  // Only the box behind the camera counts as culled; the one removed by its layer is skipped
  // without being counted.
  EXPECT_EQ(Graphics::stats().culled, 1);
  EXPECT_FALSE(behind.isVisible());
  EXPECT_FALSE(hidden.isVisible());
}

TEST_F(HeadlessRender, ASecondMaterialDrawsTheSecondSubMesh) {
  MakeCamera({0, 0, -10}, {0, 0, 0});
  // Works on a copy because every box in the fixture shares the original mesh.
  auto mesh = std::make_shared<Mesh>(*box);
  auto t = mesh->GetTriangles(0);
  // The box has 36 indices, so the split at 30 leaves ten triangles in the first sub-mesh and two
  // in the second.
  std::vector<uint32_t> first(t.begin(), t.begin() + 30), rest(t.begin() + 30, t.end());
  mesh->SetTriangles(std::span<const uint32_t>(first), 0);
  mesh->SetTriangles(std::span<const uint32_t>(rest), 1);
  auto& r = MakeBox({0, 0, 0});
  r.GetComponent<MeshFilter>()->sharedMesh = mesh;
  app.Step();
  EXPECT_EQ(Graphics::stats().drawCalls, 2);  // one material repeats for both
  r.SetSharedMaterials({std::make_shared<Material>(), std::make_shared<Material>(Shader::Find("Unlit/Color"))});
  app.Step();
  EXPECT_EQ(Graphics::stats().drawCalls, 2);
  EXPECT_EQ(Graphics::stats().triangles, 12);
}

TEST_F(HeadlessRender, ReplacementByTagDrawsOnlyObjectsWithAMatchingTag) {
  auto& cam = MakeCamera({0, 0, -10}, {0, 0, 0});
  MakeBox({-1, 0, 0});  // lit: RenderType Opaque
  MakeBox({1, 0, 0}, std::make_shared<Material>(Shader::Find("Particles/Additive")));  // Transparent
  cam.SetReplacementShader(Shader::Find("Custom/ThermalReplacement"), "RenderType");
  app.Step();
  // The thermal shader has a sub-shader for the lit box's RenderType but none for the additive
  // one, and an object without a match isn't drawn at all.
  EXPECT_EQ(Graphics::stats().drawCalls, 1);
  // With an empty tag nothing is matched, so both boxes are drawn with the replacement shader.
  cam.SetReplacementShader(Shader::Find("Unlit/Color"), "");
  app.Step();
  EXPECT_EQ(Graphics::stats().drawCalls, 2);
  cam.ResetReplacementShader();
  app.Step();
  EXPECT_EQ(Graphics::stats().drawCalls, 2);
}

TEST_F(HeadlessRender, LevelOfDetailFollowsScreenHeightAndBias) {
  auto& cam = MakeCamera({0, 0, 0}, {0, 0, 1});
  auto& groupObj = app.scene().CreateObject("tree");
  groupObj.transform().SetPosition({0, 0, 10});
  auto& near = MakeBox({0, 0, 10});
  auto& far = MakeBox({0, 0, 10});
  auto& group = groupObj.AddComponent<LODGroup>();
  group.size = 2;
  // Level 0 needs a relative height of at least 0.3 and level 1 at least 0.05; below that the
  // group shows nothing.
  group.SetLODs({{0.3f, {Ref<Renderer>(near)}}, {0.05f, {Ref<Renderer>(far)}}});
  // Relative height = 1 / (tan(30 deg) * distance).
  struct Case {
    float z, bias;
    int lod;
  };
  // By the formula above, distance 10 gives 0.173 and level 1, 5 gives 0.346 and level 0, and 40
  // gives 0.043 and no level, reported as -1. A bias of 2 doubles 0.173 to 0.346, which brings
  // level 0 back.
  for (Case c : std::vector<Case>{{10, 1, 1}, {5, 1, 0}, {40, 1, -1}, {10, 2, 0}}) {
    groupObj.transform().SetPosition({0, 0, c.z});
    QualitySettings::lodBias = c.bias;
    EXPECT_EQ(group.ActiveLOD(cam), c.lod) << c.z << " " << c.bias;
  }
  // The quality settings are static and the fixture doesn't reset them, so the test has to restore
  // each one it changes.
  QualitySettings::lodBias = 1;
  groupObj.transform().SetPosition({0, 0, 10});
  app.Step();
  EXPECT_FALSE(near.isVisible());
  EXPECT_TRUE(far.isVisible());
  QualitySettings::maximumLODLevel = 1;
  groupObj.transform().SetPosition({0, 0, 5});
  // At distance 5 the height alone would choose level 0, but maximumLODLevel rules it out.
  EXPECT_EQ(group.ActiveLOD(cam), 1);
  QualitySettings::maximumLODLevel = 0;
}

TEST_F(HeadlessRender, HeadlessScreenshotsAreBlankFramesOfTheConfiguredSize) {
  auto shot = ScreenCapture::CaptureScreenshotAsTexture();
  EXPECT_EQ(shot->width(), 320);
  EXPECT_EQ(shot->height(), 200);
  EXPECT_EQ(shot->GetPixel(10, 10), Color::black());
  auto dir = MakeTempDir();
  ScreenCapture::CaptureScreenshot(dir / "shot.jpg");
  // The file is written at the end of a frame, so a step has to run between the request and the
  // load.
  app.Step();
  auto back = Texture2D::Load(dir / "shot.jpg");
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ((*back)->width(), 320);
  std::filesystem::remove_all(dir);
}

TEST_F(HeadlessRender, ParticlesBurstAgeAndStop) {
  auto& go = app.scene().CreateObject("sparks");
  auto& ps = go.AddComponent<ParticleSystem>();
  // Both ends of the range are equal, so every particle lives exactly half a second. With the rate
  // set to zero below, the bursts are the only source and the counts are exact.
  ps.main.startLifetime = {0.5f, 0.5f};
  ps.main.loop = false;
  ps.main.duration = 1;
  ps.emission.rateOverTime = 0;
  ps.emission.bursts = {{0, 10}, {0.6f, 5}};
  app.Step();  // 1/60 s: the first burst
  EXPECT_EQ(ps.particleCount(), 10);
  app.StepSeconds(0.6f);  // the first ten have died, the second burst came
  EXPECT_EQ(ps.particleCount(), 5);
  // Brings the time to about 1.62 s. The second burst died at about 1.1 s, and the duration of 1 s
  // is over without a loop, so the system has also stopped.
  app.StepSeconds(1.0f);
  EXPECT_EQ(ps.particleCount(), 0);
  EXPECT_TRUE(ps.isStopped());
  ps.Play();
  ps.Emit(3);
  // Passing true removes the living particles at once instead of letting them age out.
  ps.Stop(true);
  EXPECT_EQ(ps.particleCount(), 0);
}

TEST_F(HeadlessRender, LoopingParticlesRepeatBurstsAndFollowTheirRate) {
  auto& ps = app.scene().CreateObject("smoke").AddComponent<ParticleSystem>();
  // Ten seconds outlast the 2.5 s simulated here, so no particle dies and the counts only add up.
  ps.main.startLifetime = {10, 10};
  ps.main.duration = 1;
  ps.emission.rateOverTime = 20;
  ps.emission.bursts = {{0, 4}};
  ps.Simulate(0.5f);
  // The burst of 4 plus 0.5 s at 20 per second.
  EXPECT_EQ(ps.particleCount(), 4 + 10);
  ps.Simulate(1.0f);  // crosses into the second cycle: its burst repeats
  EXPECT_EQ(ps.particleCount(), 4 + 10 + 4 + 20);
  ps.main.maxParticles = 40;
  ps.Simulate(1.0f);
  // Without the cap this second would add 20 by rate and 4 by burst to the 38 already there,
  // making 62.
  EXPECT_EQ(ps.particleCount(), 40);
}

}  // namespace
}  // namespace engine
