/*
 * Checks the mod screen's rows against a library read from a prepared Mods folder. The fixture
 * writes the bundles and modlist.json, creates ModUi and the screen over them, and refreshes once;
 * the test then compares widgets with records and refreshes again.
 */
#include "online/mods/mod_list_ui.h"

#include <gtest/gtest.h>

#include "engine/platform/files.h"
#include "engine/testing/headless_app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "online/mods/mod_ui.h"
#include "online/mods/sample_mod.h"

namespace Files = engine::Files;

namespace {

// Rows as the screen builds them, over a library holding a normal, a disabled, a broken entry and
// one whose texts carry markup.
class ModRowsTest : public ::testing::Test {
 protected:
  ModRowsTest() {
    const auto dir = app.dataDir() / "Mods";
    Files::CreateDirectories(dir);
    ModList list;
    // The path serves as file name and stored path alike. One with a slash gets no bundle on disk,
    // so "../outside.ab" exists only as a list entry and nothing is written outside Mods.
    auto add = [&](std::string name, bool enabled, std::string path) {
      ModInfo m(name, path, path, 1, "M3A1冲锋枪");
      m.isEnabled = enabled;
      m.author = "<color=red>x</color>";
      m.description = "<b>粗</b>";
      if (path.find('/') == std::string::npos) {
        EXPECT_TRUE(Files::WriteFileAtomic(dir / path, sample_mod::BundleBytes()));
      }
      list.mods.push_back(m);
    };
    add("on", true, "on.ab");
    add("off", false, "off.ab");
    add("broken", true, "../outside.ab");
    EXPECT_TRUE(Files::WriteFileAtomic(dir / "modlist.json", WriteModList(list)));
    // Created after the files are on disk, so that the library finds the three entries when it
    // reads its list.
    library = &app.scene().CreateObject("ModUi").AddComponent<ModUi>();
    engine::Canvas& canvas = engine::UiFactory::CreateCanvas(app.scene(), "Canvas");
    rows = &engine::UiFactory::CreateObject(canvas.transform(), "Rows");
    screen = &app.scene().CreateObject("ModListUi").AddComponent<ModListUi>();
    // Set before the refresh, which returns early when it has no container.
    screen->modList = *rows;
    screen->RefreshList();
    // Lets a frame pass so that the new rows are settled before a test reads them.
    app.Step();
  }

  // Collects the rows in the container's child order, which the test matches by index with the
  // order of the list: on, off, broken.
  std::vector<ModListItem*> Items() {
    std::vector<ModListItem*> out;
    for (engine::Transform* t : rows->transform().children())
      if (auto* item = t->gameObject().GetComponent<ModListItem>()) out.push_back(item);
    return out;
  }

  engine::HeadlessApp app;
  ModUi* library = nullptr;
  engine::GameObject* rows = nullptr;
  ModListUi* screen = nullptr;
};

TEST_F(ModRowsTest, RowsShowEveryModAsPlainTextWithoutChangingIt) {
  auto items = Items();
  ASSERT_EQ(items.size(), 3u);
  // The broken entry is stored as enabled, yet its row is expected off and locked because its path
  // is unusable.
  struct Row { const char* name; bool on, usable; } expected[] = {{"on", true, true}, {"off", false, true}, {"broken", false, false}};
  for (size_t i = 0; i < items.size(); ++i) {
    const Row& e = expected[i];
    EXPECT_EQ(items[i]->nameText->text(), e.name);
    EXPECT_EQ(items[i]->toggle->isOn(), e.on) << e.name;
    EXPECT_EQ(items[i]->toggle->interactable(), e.usable) << e.name;
    EXPECT_EQ(items[i]->authorText->text(), "作者: <color=red>x</color>");
    EXPECT_FALSE(items[i]->authorText->supportRichText) << "markup from a mod is shown as written";
    EXPECT_FALSE(items[i]->descText->supportRichText);
  }
  // Setting the toggles while building changed nothing: the disabled mod stays disabled, the
  // broken one was never switched.
  auto mods = library->GetModList();
  EXPECT_TRUE(mods[0].isEnabled);
  EXPECT_FALSE(mods[1].isEnabled);
  // The stored flag is still true although the row shows off: the display must not leak into the
  // record. The next check shows that being enabled is not enough to get such a mod loaded.
  EXPECT_TRUE(mods[2].isEnabled);
  EXPECT_FALSE(library->IsLoaded(mods[2].id));

  screen->RefreshList();
  // Destroyed rows are counted after a frame has passed. Were the old ones kept, there would be
  // six.
  app.Step();
  EXPECT_EQ(Items().size(), 3u) << "a rebuild replaces the rows, it does not add to them";
}

}  // namespace
