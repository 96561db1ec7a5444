// The loading panel's fill and its last-request-wins rule; the random element helper.
#include "match/loading.h"

#include <gtest/gtest.h>

#include <vector>

#include "economy/log_capture.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/ui_factory.h"
#include "match/array_extensions.h"

namespace {

// Builds a hidden panel holding the bar and label. The Loading component sits on a separate
// object, so hiding the panel does not deactivate the object that carries it.
class LoadingTest : public ::testing::Test {
 protected:
  LoadingTest() {
    auto& canvas = engine::UiFactory::CreateCanvas(app.scene());
    auto& panel = engine::UiFactory::CreateObject(canvas.transform(), "LoadingPanel");
    panel.SetActive(false);
    loading = &app.scene().CreateObject("Loading").AddComponent<Loading>();
    loading->loadingPanel = panel;
    loading->bar = engine::UiFactory::CreateImage(panel.transform(), "Bar");
    loading->label = engine::UiFactory::CreateText(panel.transform(), "Text", "");
  }
  float Fill() { return loading->bar->fillAmount(); }
  bool Shown() { return loading->loadingPanel->activeSelf(); }

  engine::HeadlessApp app{0.1};
  LogCapture log;
  Loading* loading = nullptr;
};

TEST_F(LoadingTest, BarRisesOverTheTimeThenTheCallbackRunsOnce) {
  int calls = 0;
  // Starts true, so the later false shows that the callback ran and found the panel already
  // hidden.
  bool shownAtCallback = true;
  Loading::ShowLoading(1.0f, "开启中", [&] {
    ++calls;
    shownAtCallback = Shown();
  });
  EXPECT_TRUE(Shown());
  EXPECT_EQ(loading->label->text(), "开启中");
  EXPECT_FLOAT_EQ(Fill(), 0);
  // Five steps of 0.1 s give 0.5 of the 1 s fill; the tolerance absorbs rounding in the summed
  // frame times.
  app.Step(5);
  EXPECT_NEAR(Fill(), 0.5f, 0.01f);
  EXPECT_EQ(calls, 0);
  app.Step(5);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(shownAtCallback);
  EXPECT_FALSE(Shown());
  app.Step(10);
  EXPECT_EQ(calls, 1);
}

TEST_F(LoadingTest, NewRequestCancelsTheRunningOne) {
  int first = 0, second = 0;
  Loading::ShowLoading(1.0f, "开启中", [&] { ++first; });
  app.Step(5);
  Loading::ShowLoading(0.3f, "关闭中", [&] { ++second; });
  EXPECT_FLOAT_EQ(Fill(), 0);
  EXPECT_EQ(loading->label->text(), "关闭中");
  // One second covers both the 0.5 s the first request had left and the second's 0.3 s, so a first
  // request still running would have called back by now.
  app.Step(10);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
}

TEST_F(LoadingTest, WithoutAPanelWarnsAndCallsBackAtOnce) {
  // Only the panel is cleared. The instance stays, so this goes through the check in Show, not the
  // one in ShowLoading.
  loading->loadingPanel = nullptr;
  int calls = 0;
  Loading::ShowLoading(1.0f, "开启中", [&] { ++calls; });
  // No frame has been stepped, so the callback must have run inside the call.
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(log.HasType("loadingPanel未赋值", engine::LogType::Warning));
}

TEST(RandomElement, OneElementOrNone) {
  LogCapture log;
  std::vector<int> one = {7};
  std::vector<int> none;
  EXPECT_EQ(*ArrayExtensions::RandomElement(one), 7);
  EXPECT_EQ(ArrayExtensions::RandomElement(none), nullptr);
  EXPECT_EQ(log.Count("RandomElement"), 1);
  int counts[3] = {0, 0, 0};
  // Each value equals its index, so a drawn element directly picks its counter.
  std::vector<int> three = {0, 1, 2};
  for (int i = 0; i < 3000; ++i) ++counts[*ArrayExtensions::RandomElement(three)];
  // An even draw gives about 1000 each; 800 leaves wide room for chance.
  for (int c : counts) EXPECT_GT(c, 800);
}

}  // namespace
