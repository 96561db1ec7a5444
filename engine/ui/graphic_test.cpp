// The draw list canvases make: fills, slicing, mask clipping, group alpha and drawing order.
#include "engine/ui/ui_test_support.h"

#include <cmath>

#include "engine/render/components.h"
#include "engine/ui/font.h"

namespace engine::uitest {
namespace {

// Build refreshes the canvases and fills `list`; Area and Bounds measure whatever the last Build
// left there, so each change to a widget needs a new Build before measuring.
class DrawListTest : public UiFixture {
 public:
  const UiDrawList& Build() {
    Canvas::ForceUpdateCanvases();
    BuildCanvasDrawList(list);
    return list;
  }
  // Area covered by the triangles of every batch, in screen pixels.
  double Area() {
    double area = 0;
    for (size_t b = 0; b < list.count; ++b) {
      const UiBatch& batch = list.batches[b];
      for (size_t i = 0; i + 2 < batch.indices.size(); i += 3) {
        Vector2 p0 = batch.vertices[batch.indices[i]].position, p1 = batch.vertices[batch.indices[i + 1]].position,
                p2 = batch.vertices[batch.indices[i + 2]].position;
        // Half the absolute cross product, so winding does not matter. Overlapping triangles count
        // twice, which means an exact match also shows that the pieces do not overlap.
        area += std::abs((p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y)) * 0.5;
      }
    }
    return area;
  }
  Rect Bounds() {
    // x and y start huge and shrink to the minimum, while x1 and y1 grow to the maximum. With no
    // vertices the result is an inside-out rectangle.
    Rect r{1e9f, 1e9f, 0, 0};
    float x1 = -1e9f, y1 = -1e9f;
    for (size_t b = 0; b < list.count; ++b)
      for (const UIVertex& v : list.batches[b].vertices) {
        r.x = std::min(r.x, v.position.x);
        r.y = std::min(r.y, v.position.y);
        x1 = std::max(x1, v.position.x);
        y1 = std::max(y1, v.position.y);
      }
    return Rect::MinMax(r.x, r.y, x1, y1);
  }
  UiDrawList list;
};

TEST_F(DrawListTest, FilledImagesCoverTheirFillAmount) {
  Image& img = AddImage("Bar", {0, 0}, {200, 200});
  img.type = Image::Type::Filled;
  struct Case {
    Image::FillMethod method;
    int origin;
    float amount;
  };
  // The radial amounts stop on symmetry lines of the square, where swept angle and covered area
  // agree. A tenth of a full turn would cover about 3633 of the 40000 pixels, not 4000.
  const Case cases[] = {
      {Image::FillMethod::Horizontal, 0, 0.25f}, {Image::FillMethod::Horizontal, 1, 0.6f},
      {Image::FillMethod::Vertical, 1, 0.3f},    {Image::FillMethod::Radial360, 0, 0.25f},
      {Image::FillMethod::Radial360, 2, 0.5f},   {Image::FillMethod::Radial360, 3, 0.75f},
      {Image::FillMethod::Radial360, 1, 1.0f},   {Image::FillMethod::Radial180, 0, 0.5f},
      {Image::FillMethod::Radial90, 0, 0.5f},    {Image::FillMethod::Radial90, 2, 1.0f},
      {Image::FillMethod::Radial360, 0, 0.0f},
  };
  // Direction changes which part is covered, never how much, so both share one expected area.
  for (bool clockwise : {true, false}) {
    for (const Case& c : cases) {
      img.fillMethod = c.method;
      img.fillOrigin = c.origin;
      img.fillClockwise = clockwise;
      img.SetFillAmount(c.amount);
      Build();
      EXPECT_NEAR(Area(), 200.0 * 200.0 * c.amount, 1.0)
          << "method " << static_cast<int>(c.method) << " origin " << c.origin << " amount " << c.amount;
    }
  }
  // A horizontal fill from the right keeps the right edge.
  img.fillMethod = Image::FillMethod::Horizontal;
  img.fillOrigin = 1;
  img.SetFillAmount(0.25f);
  Build();
  // The bar is centred at x = 960 and spans 860 to 1060; a quarter of 200 is 50, leaving 1010 to
  // 1060.
  EXPECT_NEAR(Bounds().xMax(), 1060, 1e-3f);
  EXPECT_NEAR(Bounds().xMin(), 1010, 1e-3f);
}

TEST_F(DrawListTest, SlicedSpritesKeepTheirBorders) {
  auto tex = std::make_shared<Texture2D>(64, 64);
  Image& img = AddImage("Frame", {0, 0}, {300, 100});
  // The empty rect selects the whole 64 x 64 texture.
  img.sprite = Sprite::Create(tex, {}, {16, 16, 16, 16});
  img.type = Image::Type::Sliced;
  Build();
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(list.batches[0].texture.get(), tex.get());
  // Nine cells of two triangles, six indices each.
  EXPECT_EQ(list.batches[0].indices.size(), 9u * 6);
  // The corner quad keeps 16 x 16 pixels and the first quarter of the texture.
  const auto& v = list.batches[0].vertices;
  // The bottom-left cell is emitted first, and vertices 0 and 2 are its opposite corners. Its UV
  // ends at 16 / 64 = 0.25.
  EXPECT_EQ(v[2].position - v[0].position, Vector2(16, 16));
  EXPECT_NEAR(v[2].uv.x, 0.25f, 1e-6f);
  img.fillCenter = false;
  Build();
  EXPECT_EQ(list.batches[0].indices.size(), 8u * 6);
  // Borders of 16 on both sides leave a hole of 300 - 32 = 268 by 100 - 32 = 68.
  EXPECT_NEAR(Area(), 300.0 * 100 - 268.0 * 68, 0.5);
}

TEST_F(DrawListTest, MasksClipChildrenAndGroupsMultiplyAlpha) {
  Image& viewport = AddImage("Viewport", {0, 0}, {200, 200});
  viewport.gameObject().AddComponent<Mask>().showMaskGraphic = false;
  viewport.gameObject().AddComponent<CanvasGroup>().alpha = 0.5f;
  // The child would span 760 to 1160 across on its own, so the mask has to cut every side.
  GameObject& inner = Add("Inner", {0, 0}, {400, 400}, &viewport.transform());
  inner.AddComponent<CanvasGroup>().alpha = 0.5f;
  Image& big = inner.AddComponent<Image>();
  big.color = {1, 1, 1, 0.8f};
  Build();
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(Bounds(), Rect(860, 440, 200, 200)) << "the 400 x 400 child is cut to the mask";
  EXPECT_NEAR(Area(), 200.0 * 200, 0.5) << "the mask's own graphic is hidden";
  // The child's own alpha times both groups: 0.8 x 0.5 x 0.5 = 0.2.
  for (const UIVertex& v : list.batches[0].vertices) EXPECT_NEAR(v.color.a, 0.8f * 0.5f * 0.5f, 1e-5f);

  // A group at zero alpha draws nothing below it.
  viewport.GetComponent<CanvasGroup>()->alpha = 0;
  // Fully transparent content leaves no batch at all, rather than an invisible one.
  Build();
  EXPECT_EQ(list.count, 0u);
}

TEST_F(DrawListTest, HierarchyOrderIsDrawingOrderAndBatchesShareTheAtlas) {
  Image& back = AddImage("Back", {0, 0}, {100, 100});
  back.color = Color::red();
  Text& label = UiFactory::CreateText(back.transform(), "Label", "开始", 32);
  UiFactory::Place(label.gameObject(), {0, 0}, {100, 50});
  AddImage("Front", {0, 0}, {50, 50}).color = Color::blue();
  Build();
  // Plain images draw from the atlas's white block, so text and images share one batch.
  ASSERT_EQ(list.count, 1u);
  const auto& v = list.batches[0].vertices;
  // Two images and two glyphs make four quads of four vertices. Vertices 0 to 3 are the back
  // image, so index 4 is the first vertex of the label.
  ASSERT_GE(v.size(), 4u * 4);
  EXPECT_EQ(v.front().color, Color::red());
  EXPECT_EQ(v.back().color, Color::blue());
  EXPECT_EQ(v[4].color, Color::white()) << "the label's glyphs come between";
  // Glyph quads sit on whole pixels.
  EXPECT_EQ(v[4].position.x, std::round(v[4].position.x));
  EXPECT_EQ(v[4].position.y, std::round(v[4].position.y));

  // A texture of its own starts a batch.
  AddImage("Icon", {0, 0}, {20, 20}).sprite = Sprite::Create(std::make_shared<Texture2D>(8, 8));
  // The icon is added last, so it follows the shared batch instead of splitting it.
  Build();
  EXPECT_EQ(list.count, 2u);
}

// A health bar over a fighter: a world-space canvas seen through the camera.
TEST_F(DrawListTest, WorldSpaceCanvasesProjectThroughTheirCamera) {
  auto& camGo = app.scene().CreateObject("Main Camera");
  camGo.transform().SetPosition({0, 0, -10});
  Camera& cam = camGo.AddComponent<Camera>();
  cam.fieldOfView = 60;

  auto& barGo = app.scene().CreateObject("HealthBar");
  barGo.transform().SetPosition({0, 1, 0});
  // At this scale the 200 x 40 rectangle measures 2 x 0.4 world units, which is why the expected
  // width below is taken between x = -1 and x = 1.
  barGo.transform().SetLocalScale({0.01f, 0.01f, 0.01f});
  Canvas& world = barGo.AddComponent<Canvas>();
  world.renderMode = RenderMode::WorldSpace;
  RectTransform::Ensure(barGo).SetSizeDelta({200, 40});
  Image& fill = UiFactory::CreateImage(barGo.transform(), "Fill", Color::green());
  fill.rectTransform().Stretch();
  // Turns off the fixture's own canvas, so the batch counts concern the health bar alone.
  canvas.gameObject().SetActive(false);

  Build();
  EXPECT_EQ(list.count, 0u) << "no camera, nothing drawn";
  world.SetWorldCamera(&cam);
  Build();
  ASSERT_EQ(list.count, 1u);
  // Projecting the bar's world position independently gives the expected centre, so the draw list
  // is checked against the camera itself.
  Vector3 centre = cam.WorldToScreenPoint({0, 1, 0});
  Rect bounds = Bounds();
  EXPECT_NEAR(bounds.center().x, centre.x, 0.5f);
  EXPECT_NEAR(bounds.center().y, centre.y, 0.5f);
  float expectedWidth = cam.WorldToScreenPoint({1, 1, 0}).x - cam.WorldToScreenPoint({-1, 1, 0}).x;
  EXPECT_NEAR(bounds.width, expectedWidth, 0.5f);

  // Picking must agree with drawing: a ray through the drawn centre has to hit the fill at the
  // bar's world position.
  auto hits = events().RaycastAll({centre.x, centre.y});
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front().gameObject.get(), &fill.gameObject());
  EXPECT_NEAR(glm::length(hits.front().worldPosition - Vector3(0, 1, 0)), 0, 1e-3f);
  // One full width from the centre is half a width beyond the edge.
  EXPECT_TRUE(events().RaycastAll({centre.x + expectedWidth, centre.y}).empty());
}

}  // namespace
}  // namespace engine::uitest
