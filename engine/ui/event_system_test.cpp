// Pointer routing: which object a ray hits, clicks, bubbling, several pointers at once, long
// presses, and the swipe-or-hold rule inside scroll views.
#include "engine/ui/ui_test_support.h"

#include <functional>

namespace engine::uitest {
namespace {

// Members are public because the case lambdas reach them through a plain `RaycastTest&`, which
// protected access from the derived test class would not allow.
class RaycastTest : public UiFixture {
 public:
  // Two overlapping squares, "Under" created first; the point (0, 0) lies in both.
  void Build() {
    // Under is centred at x = -20 and Over at x = 20, each 200 wide, so they share x from -80 to
    // 80 and only drawing order decides at the origin.
    root = &Add("Root", {0, 0}, {1920, 1080});
    under = &AddImage("Under", {-20, 0}, {200, 200}, &root->transform());
    over = &AddImage("Over", {20, 0}, {200, 200}, &root->transform());
  }
  // All cases run in one fixture, so each must hand back what it changed. The popup canvas is not
  // a child of Root and has to be destroyed by itself; the shared canvas gets its order and
  // raycaster back.
  void Reset() {
    app.scene().DestroyImmediate(*root);
    if (GameObject* popup = driver.Find("Popup")) app.scene().DestroyImmediate(*popup);
    canvas.sortingOrder = 0;
    canvas.GetComponent<GraphicRaycaster>()->SetEnabled(true);
  }
  std::string TopName() {
    // An empty hit list becomes a word of its own, so the table can compare it like any object
    // name.
    auto hits = events().RaycastAll(At({0, 0}));
    return hits.empty() ? "nothing" : hits.front().gameObject->name();
  }
  GameObject* root = nullptr;
  Image* under = nullptr;
  Image* over = nullptr;
};

// Each row builds the two squares, makes one change and asks who is on top at the origin. Rows
// that still expect "Over" matter as much as the others: they pin changes that must not affect the
// ray. Child offsets of 20 and -20 cancel the parent's offset, which puts the child's centre on
// the tested point.
TEST_F(RaycastTest, TopMostTargetDecides) {
  struct Case {
    const char* what;
    std::function<void(RaycastTest&)> change;
    const char* top;
  };
  const Case cases[] = {
      {"a later sibling is on top", [](RaycastTest&) {}, "Over"},
      {"moved to the front of its siblings, it goes under",
       [](RaycastTest& t) { t.over->transform().SetAsFirstSibling(); }, "Under"},
      {"a group that blocks nothing lets the ray through",
       [](RaycastTest& t) { t.over->gameObject().AddComponent<CanvasGroup>().blocksRaycasts = false; }, "Under"},
      {"an invisible group still blocks",
       [](RaycastTest& t) { t.over->gameObject().AddComponent<CanvasGroup>().alpha = 0; }, "Over"},
      {"an inactive object receives nothing", [](RaycastTest& t) { t.over->gameObject().SetActive(false); }, "Under"},
      {"a disabled graphic receives nothing", [](RaycastTest& t) { t.over->SetEnabled(false); }, "Under"},
      {"not a raycast target", [](RaycastTest& t) { t.over->raycastTarget = false; }, "Under"},
      {"a child of the lower one still draws under the upper one",
       [](RaycastTest& t) { t.AddImage("UnderChild", {20, 0}, {50, 50}, &t.under->transform()); }, "Over"},
      {"a child draws over its parent",
       [](RaycastTest& t) { t.AddImage("OverChild", {-20, 0}, {50, 50}, &t.over->transform()); }, "OverChild"},
      {"a child outside its parent's mask is not hit",
       [](RaycastTest& t) {
         t.over->gameObject().AddComponent<Mask>();
         t.AddImage("Clipped", {-100, 0}, {50, 50}, &t.over->transform());
       },
       "Over"},
      {"a canvas with a higher sorting order is on top whatever its age",
       [](RaycastTest& t) {
         // The popup's image covers the origin as well, so the two canvases compete there. The
         // popup is newer, but its order of 5 loses to the 10 set below.
         Canvas& popup = UiFactory::CreateCanvas(t.app.scene(), "Popup", 5);
         t.AddImage("PopupImage", {0, 0}, {40, 40}, &popup.transform());
         t.canvas.sortingOrder = 10;
       },
       "Over"},
      {"a disabled raycaster on the canvas stops every ray",
       [](RaycastTest& t) { t.canvas.GetComponent<GraphicRaycaster>()->SetEnabled(false); }, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Build();
    c.change(*this);
    EXPECT_EQ(TopName(), c.top);
    Reset();
  }
}

class ClickTest : public UiFixture {
 protected:
  Button& MakeButton(const char* name, Vector2 at) {
    Button& b = UiFactory::CreateButton(canvas.transform(), name, name);
    UiFactory::Place(b.gameObject(), at, {200, 100});
    // The listener keeps the bare `name` pointer, so the string must outlive the button; the
    // literals passed by the tests do.
    b.onClick.AddListener([this, name] { clicks.push_back(name); });
    return b;
  }
  std::vector<std::string> clicks;
};

// Drives scripted steps through pointer 0 and compares the recorded clicks. Going out to B and
// back still clicks A, because the target is compared at the release and no other handler took the
// drag in between.
TEST_F(ClickTest, ClickNeedsDownAndUpOnTheSameTarget) {
  Button& a = MakeButton("A", {-300, 0});
  Button& b = MakeButton("B", {300, 0});
  const Vector2 pa = driver.ScreenCenter(a.gameObject()), pb = driver.ScreenCenter(b.gameObject());
  struct Case {
    const char* what;
    std::vector<std::pair<char, Vector2>> steps;  // d(own), m(ove), u(p)
    std::vector<std::string> clicks;
  };
  const Vector2 label = pa + Vector2(40, 0);  // on the label inside A: bubbles to A
  const Case cases[] = {
      {"down and up on A", {{'d', pa}, {'u', pa}}, {"A"}},
      {"down on A, up on B", {{'d', pa}, {'u', pb}}, {}},
      {"down on A, up on empty canvas", {{'d', pa}, {'u', pa + Vector2(0, 400)}}, {}},
      {"down on A, out to B and back, up on A", {{'d', pa}, {'m', pb}, {'m', pa}, {'u', pa}}, {"A"}},
      {"down on the label inside A", {{'d', label}, {'u', label}}, {"A"}},
      {"down on empty canvas, up on A", {{'d', pa + Vector2(0, 400)}, {'u', pa}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The buttons and the pointer record live on across the cases; only the click list starts
    // empty.
    clicks.clear();
    for (auto [kind, p] : c.steps) {
      if (kind == 'd') events().PointerDown(0, p);
      if (kind == 'm') events().PointerMove(0, p);
      if (kind == 'u') events().PointerUp(0, p);
    }
    EXPECT_EQ(clicks, c.clicks);
  }
}

TEST_F(ClickTest, NoClickWhenNotInteractable) {
  Button& a = MakeButton("A", {0, 0});
  a.SetInteractable(false);
  EXPECT_TRUE(driver.Click(a.gameObject()));
  // The button's own flag goes back on before the group's goes off, so the second click tests the
  // group alone.
  a.SetInteractable(true);
  a.gameObject().AddComponent<CanvasGroup>().interactable = false;
  EXPECT_TRUE(driver.Click(a.gameObject()));
  EXPECT_TRUE(clicks.empty());
  // The button's own flag is true at this point, so the disabled state can only come from the
  // group.
  EXPECT_EQ(a.currentSelectionState(), Selectable::SelectionState::Disabled);
}

// Interleaves two fingers to show that each id has its own press record, with its own target and
// its own release.
TEST_F(ClickTest, TwoPointersDriveTwoButtons) {
  Button& left = MakeButton("Left", {-400, 0});
  Button& right = MakeButton("Right", {400, 0});
  const Vector2 pl = driver.ScreenCenter(left.gameObject()), pr = driver.ScreenCenter(right.gameObject());

  events().PointerDown(0, pl);
  events().PointerDown(1, pr);
  EXPECT_TRUE(left.IsPressed());
  EXPECT_TRUE(right.IsPressed());
  events().PointerUp(0, pl);
  EXPECT_EQ(clicks, std::vector<std::string>{"Left"});
  EXPECT_FALSE(left.IsPressed());
  EXPECT_TRUE(right.IsPressed()) << "lifting one finger must not release the other button";
  events().PointerUp(1, pr);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Left", "Right"}));

  // Each pointer belongs to the button it went down on: finger 0 lifted over Right clicks nothing.
  clicks.clear();
  events().PointerDown(0, pl);
  events().PointerDown(1, pr);
  events().PointerUp(0, pr);
  EXPECT_TRUE(clicks.empty());
  EXPECT_TRUE(right.IsPressed());
  events().PointerUp(1, pr);
  EXPECT_EQ(clicks, std::vector<std::string>{"Right"});
  // Records stay in the system after the lift, so this counts the pressed ones, not the known
  // ones.
  EXPECT_EQ(events().pressedPointerCount(), 0);
}

// Touches, the mouse and typed text from the Input facade take the same road as injected pointers.
class InputRoadTest : public UiFixture {
 public:
  // With this flag the UI system reads the scripted input itself, so events arrive during
  // `app.Step()` and not at the moment they are scripted.
  InputRoadTest() { ui.readInput = true; }
};

TEST_F(InputRoadTest, TouchesMouseAndTextReachTheWidgets) {
  int clicks = 0;
  Button& b = UiFactory::CreateButton(canvas.transform(), "Fire", "开火");
  b.onClick.AddListener([&clicks] { ++clicks; });
  const Vector2 p = driver.ScreenCenter(b.gameObject());
  ScriptedInput& input = app.input();

  // An id other than 0 shows that the finger id is carried through as the pointer id.
  input.TouchDown(3, p);
  app.Step();
  EXPECT_TRUE(b.IsPressed());
  EXPECT_NE(events().GetPointer(3), nullptr);
  input.TouchUp(3);
  app.Step();
  EXPECT_EQ(clicks, 1);

  // The mouse is read only in frames without touches, so it takes over once the finger is gone. A
  // total of 2 also shows that the earlier tap was not counted a second time as a mouse click.
  input.MoveMouse(p);
  input.PressMouse(0);
  app.Step();
  input.ReleaseMouse(0);
  app.Step();
  EXPECT_EQ(clicks, 2);
  // Still true after the button is released: the mouse keeps its hover, where a lifted finger
  // would have lost it.
  EXPECT_TRUE(events().IsPointerOverGameObject(kMousePointerId));

  InputField& field = UiFactory::CreateInputField(canvas.transform(), "Name", "名字");
  UiFactory::Place(field.gameObject(), {0, 300}, {400, 64});
  input.TouchDown(0, driver.ScreenCenter(field.gameObject()));
  app.Step();
  input.TouchUp(0);
  app.Step();
  // Text goes only to the selected object, so the checks below mean nothing unless the tap gave
  // the field its focus.
  ASSERT_TRUE(field.isFocused());
  EXPECT_TRUE(input.textInputActive()) << "the IME was asked for";
  input.Compose("wan", 3);
  app.Step();
  // The unfinished composition shows in the text component before it is committed.
  EXPECT_EQ(field.textComponent->text(), "wan");
  // The end of the composition and the committed text arrive in the same frame. The field must end
  // up with the committed text alone, without a leftover "wan".
  input.Compose("", 0);
  input.TypeText("玩家");
  app.Step();
  EXPECT_EQ(field.text(), "玩家");
  input.TapKey(KeyCode::Return);
  app.Step();
  EXPECT_FALSE(field.isFocused());
}

class BubbleTest : public UiFixture {};

TEST_F(BubbleTest, EventsGoToTheNearestHandlerUpTheTree) {
  std::vector<std::string> log;
  Image& card = AddImage("Card", {0, 0}, {400, 300});
  card.gameObject().AddComponent<Probe>(&log);
  Image& icon = AddImage("Icon", {0, 0}, {100, 100}, &card.transform());
  AddImage("Badge", {0, 0}, {40, 40}, &icon.transform()).gameObject().AddComponent<Probe>(&log);

  // The Icon has no probe. A point 40 to the right lies inside the Icon, which reaches 50, but
  // outside the Badge, which reaches 20, so its events must climb from Icon to Card.
  const Vector2 onIcon = At({40, 0}), onBadge = At({0, 0});
  events().PointerDown(0, onIcon);
  events().PointerUp(0, onIcon);
  EXPECT_EQ(Count(log, "Card:down"), 1);
  EXPECT_EQ(Count(log, "Card:click"), 1);
  log.clear();
  events().PointerDown(0, onBadge);
  events().PointerUp(0, onBadge);
  EXPECT_EQ(Count(log, "Badge:down"), 1);
  EXPECT_EQ(Count(log, "Badge:click"), 1);
  EXPECT_EQ(Count(log, "Card:down"), 0) << "the nearest handler takes it; it does not go on up";
  // A finger that lifts leaves everything it entered, the innermost first.
  EXPECT_EQ(log.back(), "Card:exit");
}

TEST_F(BubbleTest, MouseHoverEntersAndExits) {
  std::vector<std::string> log;
  AddImage("A", {-200, 0}, {100, 100}).gameObject().AddComponent<Probe>(&log);
  AddImage("B", {200, 0}, {100, 100}).gameObject().AddComponent<Probe>(&log);
  events().PointerMove(kMousePointerId, At({-200, 0}));
  // This move stays inside A, which spans -250 to -150, and must add nothing to the log.
  events().PointerMove(kMousePointerId, At({-190, 0}));
  events().PointerMove(kMousePointerId, At({200, 0}));
  // Nothing lies under this point, so B gets its exit and no object counts as hovered.
  events().PointerMove(kMousePointerId, At({0, 300}));
  EXPECT_EQ(log, (std::vector<std::string>{"A:enter", "A:exit", "B:enter", "B:exit"}));
  EXPECT_FALSE(events().IsPointerOverGameObject());
}

class LongPressTest : public UiFixture {};

TEST_F(LongPressTest, HeldStillFiresOnceAndCancelsTheClick) {
  std::vector<std::string> log;
  Button& b = UiFactory::CreateButton(canvas.transform(), "Hold", "按住");
  b.gameObject().AddComponent<Probe>(&log);
  int clicks = 0;
  b.onClick.AddListener([&clicks] { ++clicks; });
  const Vector2 p = driver.ScreenCenter(b.gameObject());

  // The default limit is 0.3 s. After 0.2 s nothing has fired, after 0.4 s there is one long
  // press, and after 1.4 s there is still only one.
  events().PointerDown(0, p);
  app.StepSeconds(0.2);
  EXPECT_EQ(Count(log, "Hold:longpress"), 0);
  app.StepSeconds(0.2);
  EXPECT_EQ(Count(log, "Hold:longpress"), 1);
  app.StepSeconds(1.0);
  EXPECT_EQ(Count(log, "Hold:longpress"), 1);
  events().PointerUp(0, p);
  EXPECT_EQ(clicks, 0) << "a handled long press is not also a tap";

  // Moving beyond the tolerance before the time is up: no long press, and the tap stands.
  log.clear();
  events().PointerDown(0, p);
  // 20 pixels exceed the tolerance of 15. Coming back to the start does not undo that, since the
  // farthest travel counts, so half a second of holding raises nothing.
  events().PointerMove(0, p + Vector2(20, 0));
  events().PointerMove(0, p);
  app.StepSeconds(0.5);
  events().PointerUp(0, p);
  EXPECT_EQ(Count(log, "Hold:longpress"), 0);
  EXPECT_EQ(clicks, 1);
}

// A scroll list of 30 draggable items.
class ScrollDragTest : public UiFixture {
 protected:
  // Thirty items of 100 ask for far more than the 600 of the view, which leaves room to scroll.
  // Clamped movement without inertia ties the content to the finger, so its position can be
  // checked right after the release.
  void SetUp() override {
    list = &UiFactory::CreateScrollView(canvas.transform(), "List", true, 0);
    UiFactory::Place(list->gameObject(), {0, 0}, {400, 600});
    list->movementType = ScrollRect::MovementType::Clamped;
    list->inertia = false;
    for (int i = 0; i < 30; ++i) {
      Image& item = UiFactory::CreateImage(list->content->transform(), ("Item" + std::to_string(i)).c_str());
      item.gameObject().AddComponent<LayoutElement>().preferredHeight = 100;
      item.gameObject().AddComponent<DragProbe>(&log);
    }
    // Lets the layout place the items before a test asks for their centres.
    app.Step();
  }
  // Relies on the items being the content's children in the order they were created.
  GameObject& Item(int i) { return list->content->transform().GetChild(i)->gameObject(); }
  float ContentY() { return list->content->anchoredPosition().y; }

  ScrollRect* list = nullptr;
  std::vector<std::string> log;
};

TEST_F(ScrollDragTest, ASwipeScrollsTheListAndLeavesTheItem) {
  const Vector2 start = driver.ScreenCenter(Item(2));
  events().PointerDown(0, start);
  // The first step of 20 already passes the drag threshold of 10, well before a long press is due,
  // so the drag goes to the list from the start. The item then loses its press, and with it the
  // click.
  for (int i = 1; i <= 10; ++i) {
    events().PointerMove(0, start + Vector2(0, 20.0f * i));
    app.Step();
  }
  events().PointerUp(0, start + Vector2(0, 200));
  EXPECT_GT(ContentY(), 150) << "the content followed the finger up";
  EXPECT_EQ(Count(log, "Item2:begindrag"), 0);
  EXPECT_EQ(Count(log, "Item2:drag"), 0);
  EXPECT_EQ(Count(log, "Item2:longpress"), 0);
  EXPECT_EQ(Count(log, "Item2:click"), 0) << "a swipe is not a tap";
}

TEST_F(ScrollDragTest, AHoldThenDragMovesTheItemAndNotTheList) {
  const Vector2 start = driver.ScreenCenter(Item(2));
  events().PointerDown(0, start);
  // Just over the 0.3 s limit, so the long press has fired before the first move and the item
  // keeps the drag.
  app.StepSeconds(0.35);
  EXPECT_EQ(Count(log, "Item2:longpress"), 1);
  for (int i = 1; i <= 10; ++i) {
    // The path is diagonal on purpose: if the list took the drag, the vertical part would show in
    // its content position.
    events().PointerMove(0, start + Vector2(20.0f * i, 20.0f * i));
    app.Step();
  }
  events().PointerUp(0, start + Vector2(200, 200));
  EXPECT_EQ(Count(log, "Item2:begindrag"), 1);
  // Ten moves are sent, and the one that begins the drag also delivers a drag event; the bound
  // leaves room for one less.
  EXPECT_GE(Count(log, "Item2:drag"), 9);
  EXPECT_EQ(Count(log, "Item2:enddrag"), 1);
  EXPECT_FLOAT_EQ(ContentY(), 0) << "the list did not scroll";
}

// No time passes between down and move, so no long press can have fired. Any other item would give
// this drag to the list, but the slider must move at once.
TEST_F(ScrollDragTest, ASliderInAListDragsAtOnce) {
  Slider& s = UiFactory::CreateSlider(Item(0).transform(), "Slider", 0, 1, 0);
  UiFactory::Place(s.gameObject(), {0, 0}, {300, 40});
  app.Step();
  const Vector2 left = driver.ScreenCenter(s.gameObject()) - Vector2(150, 0);
  events().PointerDown(0, left);
  events().PointerMove(0, left + Vector2(150, 0));
  // Upward movement that would scroll the list if the drag had gone there. The slider's value
  // depends on the 150 of 300 travelled sideways, which is half of its range.
  events().PointerMove(0, left + Vector2(150, 30));
  events().PointerUp(0, left + Vector2(150, 30));
  EXPECT_NEAR(s.value(), 0.5f, 0.02f);
  EXPECT_FLOAT_EQ(ContentY(), 0);
}

}  // namespace
}  // namespace engine::uitest
