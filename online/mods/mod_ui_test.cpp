/*
 * Runs ModUi against real files in the headless app's data folder. A test writes bundles and list
 * entries, creates the library, then checks its answers, its log lines and the files left behind.
 * Awake reads the disk, so the files must be in place before Library() is called. Only one library
 * is registered at a time, so tests that need a fresh one destroy the earlier one first.
 */
#include "online/mods/mod_ui.h"

#include <gtest/gtest.h>

#include "engine/assets/asset_bundle.h"
#include "engine/assets/asset_template.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/render/render.h"
#include "engine/platform/paths.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/test_media.h"
#include "online/mods/mod_item.h"

namespace Files = engine::Files;
using engine::AssetBundleWriter;
using engine::AssetKind;

namespace {

// rootName goes into the JSON unescaped, so it must not hold quotes or backslashes.
std::vector<uint8_t> GunBundle(const std::string& rootName = "Gun") {
  AssetBundleWriter w;
  w.Add("gun", AssetKind::Template,
        R"({"name": ")" + rootName + R"(", "children": [{"name": "Body", "mesh": {"box": [1, 1, 1]}}],
            "components": [{"type": "ModItem", "枪身位置": "Body"}]})");
  return w.Bytes();
}

class ModLibraryTest : public ::testing::Test {
 protected:
  ModLibraryTest() {
    logs_ = engine::Log::Subscribe([this](const engine::LogEntry& e) { log.push_back(e.message); });
  }

  std::filesystem::path modsDir() const { return app.dataDir() / "Mods"; }

  // Puts a bundle file into Mods/ and an entry into the list file.
  ModInfo Install(const std::string& name, const std::string& weaponType, bool enabled = true,
                  std::vector<uint8_t> bytes = GunBundle()) {
    Files::CreateDirectories(modsDir());
    // The same name serves as fileName and filePath, so pathUsable holds for a plain name.
    ModInfo m(name, name + ".ab", name + ".ab", static_cast<int64_t>(bytes.size()), weaponType);
    m.isEnabled = enabled;
    EXPECT_TRUE(Files::WriteFileAtomic(modsDir() / m.fileName, bytes));
    // The fixture's list grows with each call and is written whole, so entries keep the order of
    // installing. Mods the library has deleted since come back into the file.
    list.mods.push_back(m);
    EXPECT_TRUE(Files::WriteFileAtomic(modsDir() / "modlist.json", WriteModList(list)));
    return m;
  }

  // Awake has run by the time this returns. While an earlier library is still registered, the new
  // one stays empty.
  ModUi& Library() { return app.scene().CreateObject("ModUi").AddComponent<ModUi>(); }

  // Matches part of a message anywhere in the log since the last clear; order is not checked.
  bool Logged(const std::string& text) const {
    for (const auto& l : log)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  engine::HeadlessApp app;
  ModList list;
  std::vector<std::string> log;

 private:
  // Declared last and so destroyed first: the callback writes to log, which must outlive the
  // subscription.
  engine::LogSubscription logs_;
};

TEST_F(ModLibraryTest, AFirstStartWritesAnEmptyListAndABadListIsLeftAsItIs) {
  {
    ModUi& ui = Library();
    EXPECT_TRUE(ui.GetModList().empty());
    auto text = Files::ReadAllText(modsDir() / "modlist.json");
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "{\n  \"mods\": [],\n  \"version\": 1\n}");
    EXPECT_TRUE(Logged("创建新的MOD列表"));
    // Clears the registered instance; otherwise the next library would return early from Awake and
    // never read the file.
    app.scene().DestroyImmediate(ui.gameObject());
  }
  std::string many = R"({"mods": [)";
  // 1001 entries is one more than kMaxMods allows.
  for (int i = 0; i < 1001; ++i) many += std::string(i ? "," : "") + "{}";
  many += "]}";
  // In the last case the padding alone is 1 MiB, so the JSON around it takes the text over the
  // limit.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"not JSON", "{ mods: "},
      {"1,001 entries", many},
      {"over 1 MiB", R"({"mods": [], "pad": ")" + std::string(1024 * 1024, 'x') + R"("})"},
  };
  for (auto& c : cases) {
    log.clear();
    ASSERT_TRUE(Files::WriteFileAtomic(modsDir() / "modlist.json", c.text));
    ModUi& ui = Library();
    EXPECT_TRUE(ui.GetModList().empty()) << c.what;
    EXPECT_TRUE(Logged("加载MOD列表失败: ")) << c.what;
    EXPECT_EQ(*Files::ReadAllText(modsDir() / "modlist.json"), c.text) << c.what << ": the file waits for the next change";
    app.scene().DestroyImmediate(ui.gameObject());
  }
}

TEST_F(ModLibraryTest, LoadsEachModOnceAndReportsMissingAndDamagedFiles) {
  ModInfo gun = Install("gun", "AK47");
  std::vector<uint8_t> v2 = GunBundle();
  // This one changed byte makes the loader refuse the bundle with an error that brings the
  // platform paragraph.
  v2[4] = 2;
  ModInfo newer = Install("newer", "AK47", true, v2);
  ModInfo broken = Install("broken", "AK47", true, {'V', 'S', 'A', 'B', 1});
  ModInfo gone = Install("gone", "AK47");
  // The entry stays in the list while its file goes, so LoadMod stops at its existence check and
  // not at opening.
  Files::Delete(modsDir() / gone.fileName);

  ModUi& ui = Library();
  EXPECT_TRUE(ui.IsLoaded(gun.id));
  // Awake has already opened this mod, so the second call must only warn and leave the count at 1.
  ui.LoadMod(ui.FindMod(gun.id));
  EXPECT_TRUE(Logged("MOD已加载: gun"));
  EXPECT_EQ(ui.loadedCount(), 1u);

  EXPECT_TRUE(Logged("MOD文件不存在: "));
  EXPECT_TRUE(Logged("MOD加载失败: broken 可能原因：1. MOD不是为当前平台构建的 2. 文件已损坏 3. 文件路径错误"));
  EXPECT_TRUE(Logged("MOD加载失败: newer"));
  EXPECT_TRUE(Logged("MOD的构建平台与当前平台不一致（当前平台: ")) << "a version the game does not read";
  EXPECT_EQ(ui.GetModList().size(), 4u) << "failed mods stay listed";
  ui.LoadMod(nullptr);
  EXPECT_TRUE(Logged("MOD信息为空，无法加载"));
}

TEST_F(ModLibraryTest, AnswersQueriesByWeaponTypeAndSwitchesModsOnAndOff) {
  ModInfo ak = Install("ak", "AK47");
  Install("plain", "");
  ModInfo m4 = Install("m4", "M4", false);
  Install("ak2", "AK47");
  ModUi& ui = Library();
  // The untyped mod adds nothing, the two AK47 mods give one entry, and the disabled M4 mod still
  // counts.
  EXPECT_EQ(ui.GetAvailableWeaponTypes(), (std::vector<std::string>{"AK47", "M4"}));
  // The empty type means no filter: all 4 mods, or 3 without the disabled m4.
  EXPECT_EQ(ui.GetModsByWeaponType("").size(), 4u);
  EXPECT_EQ(ui.GetEnabledModsByWeaponType("").size(), 3u);
  EXPECT_EQ(ui.GetEnabledModsByWeaponType("M4").size(), 0u);
  EXPECT_EQ(ui.GetModsByWeaponType("M4").size(), 1u);
  EXPECT_TRUE(ui.GetModsByWeaponType("ak47").empty()) << "exact comparison";

  ui.SetModEnabled(ak.id, false);
  EXPECT_FALSE(ui.IsLoaded(ak.id));
  EXPECT_TRUE(Logged("MOD ak 已禁用"));
  ui.SetModEnabled(ak.id, true);
  EXPECT_FALSE(ui.IsLoaded(ak.id)) << "switching on waits for the next library";
  // Reads the file and not the library, to show that the switch was saved. Entries 0 and 2 are ak
  // and m4, in order of installing.
  auto saved = ParseModList(*Files::ReadAllText(modsDir() / "modlist.json"));
  ASSERT_TRUE(saved);
  EXPECT_TRUE(saved->mods[0].isEnabled);
  EXPECT_FALSE(saved->mods[2].isEnabled);
  ui.SetModEnabled("no-such-id", false);  // nothing happens
}

TEST_F(ModLibraryTest, FindsTemplatesByNameOrTheFirstThatLoads) {
  // The order of entries matters: a template that fails to load and a mesh stand before first, so
  // the fallback has to pass over both.
  AssetBundleWriter w;
  w.Add("refused", AssetKind::Template, std::string_view(R"({"components": [{"type": "Script"}]})"));
  w.Add("mesh", AssetKind::Mesh, AssetBundleWriter::EncodeMesh(*engine::Mesh::CreateBox({1, 1, 1})));
  w.Add("first", AssetKind::Template, std::string_view(R"({"name": "First"})"));
  w.Add("second", AssetKind::Template, std::string_view(R"({"name": "Second"})"));
  // Installed disabled, so Awake leaves it closed and LoadPrefab has to open it.
  ModInfo m = Install("pack", "AK47", false, w.Bytes());
  ModUi& ui = Library();
  EXPECT_FALSE(ui.IsLoaded(m.id));

  auto t = ui.LoadPrefab(m.id, "second");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Logged("自动加载MOD: pack"));
  // The template's name is its entry name, not the "Second" inside its JSON.
  EXPECT_EQ(t->name(), "second");
  t = ui.LoadPrefab(m.id, "nothing");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(Logged("在MOD " + m.id + " 中未找到预制体: nothing"));
  EXPECT_EQ(t->name(), "first") << "a refused template is skipped";
  EXPECT_EQ(ui.LoadPrefab("no-such-id"), nullptr);
  EXPECT_TRUE(Logged("未找到MOD信息: no-such-id"));
  ui.UnloadMod(m.id, false);
  // With autoLoad off an unloaded mod stays unloaded, though it is still listed.
  EXPECT_EQ(ui.LoadPrefab(m.id, "", false), nullptr);
  EXPECT_TRUE(Logged("MOD未加载: " + m.id));
}

TEST_F(ModLibraryTest, InstantiatesEnabledModsOfATypeInARowOrAtOnePoint) {
  // The disabled mod sits between a and b on purpose: if it took a place in the row, the x values
  // would be 0, 4, 6 and not 0, 2, 4.
  Install("a", "AK47");
  Install("off", "AK47", false);
  Install("b", "AK47");
  Install("c", "AK47");
  Install("m4", "M4");
  ModUi& ui = Library();
  struct Case {
    std::optional<engine::Vector3> start;
    std::vector<float> xs;
  } cases[] = {{std::nullopt, {0, 2, 4}}, {engine::Vector3(7, 1, 0), {7, 7, 7}}};
  // The second round finds the bundles open from the first, so it also covers closing and
  // reopening them.
  for (auto& c : cases) {
    log.clear();
    auto made = ui.LoadAndInstantiateModsByWeaponType("AK47", c.start, 2);
    ASSERT_EQ(made.size(), 3u);
    for (size_t i = 0; i < made.size(); ++i) EXPECT_FLOAT_EQ(made[i]->transform().position().x, c.xs[i]);
    EXPECT_TRUE(Logged("共加载并实例化了 3 个 AK47 类型的MOD"));
    EXPECT_FALSE(Logged("已加载并实例化MOD: off"));
  }
  EXPECT_TRUE(ui.LoadAndInstantiateModsByWeaponType("P90", std::nullopt, 2).empty());
  EXPECT_TRUE(Logged("未找到武器类型为 P90 的MOD"));
}

TEST_F(ModLibraryTest, DeletesModsByTheirOwnFileOnlyAndClearsEverything) {
  ModInfo gun = Install("gun", "AK47");
  ASSERT_TRUE(Files::WriteFileAtomic(modsDir() / "gun.meta", std::string_view("{}")));
  // Lies beside Mods, just where "../sentinel.ab" leads from inside it, so its survival shows that
  // DeleteMod did not follow that path.
  auto sentinel = app.dataDir() / "sentinel.ab";
  ASSERT_TRUE(Files::WriteFileAtomic(sentinel, GunBundle()));
  // A name with a control character is broken too, even with its file in place.
  const std::string odd = "odd\x01.ab";
  ASSERT_TRUE(Files::WriteFileAtomic(modsDir() / odd, GunBundle()));
  for (const std::string& path : {std::string("../sentinel.ab"), std::string("/etc/passwd"), std::string("a/b"), odd}) {
    // fileName and filePath are equal here, so only the check for a safe name can refuse these
    // entries.
    ModInfo bad("bad", path, path, 1, "AK47");
    list.mods.push_back(bad);
  }
  ASSERT_TRUE(Files::WriteFileAtomic(modsDir() / "modlist.json", WriteModList(list)));

  ModUi& ui = Library();
  EXPECT_EQ(ui.loadedCount(), 1u) << "broken entries never load";
  // Walks a copy of the list, so DeleteMod may replace the library's own vector during the loop.
  for (const ModInfo& m : ui.GetModList())
    if (m.name == "bad") ui.DeleteMod(m.id);
  EXPECT_TRUE(Files::Exists(sentinel));
  EXPECT_EQ(ui.GetModList().size(), 1u);

  ui.DeleteMod(gun.id);
  EXPECT_FALSE(Files::Exists(modsDir() / "gun.ab"));
  EXPECT_TRUE(Files::Exists(modsDir() / "gun.meta")) << "the metadata copy stays";
  EXPECT_FALSE(ui.IsLoaded(gun.id));
  EXPECT_TRUE(ParseModList(*Files::ReadAllText(modsDir() / "modlist.json"))->mods.empty());
  EXPECT_TRUE(Logged("MOD删除成功: gun"));

  // The fixture's list still holds gun and the bad entries, so the file names them again. Only
  // "again" has both a usable path and a file, hence the count of 1 below.
  Install("again", "AK47");
  ModUi& next = Library();  // a second library registers nothing
  EXPECT_EQ(ModUi::Instance(), &ui);
  EXPECT_EQ(next.loadedCount(), 0u);
  // Install wrote the file behind the library's back, so ui has to read it again before it can
  // load the new mod.
  ui.LoadModList();
  ui.LoadAllMods();
  ASSERT_EQ(ui.loadedCount(), 1u);
  ui.ClearMod();
  EXPECT_FALSE(Files::Exists(modsDir() / "again.ab"));
  EXPECT_TRUE(ui.GetModList().empty());
  EXPECT_EQ(ui.loadedCount(), 0u);
  EXPECT_TRUE(Logged("删除MOD目录成功"));
}

TEST_F(ModLibraryTest, ANewSceneLibraryLoadsTheEnabledModsAgain) {
  ModInfo gun = Install("gun", "AK47");
  ModUi* first = &Library();
  ASSERT_TRUE(first->IsLoaded(gun.id));
  // Destroying the object resets the instance, which lets the next library register and load.
  app.scene().DestroyImmediate(first->gameObject());
  EXPECT_EQ(ModUi::Instance(), nullptr);
  ModUi& second = Library();
  EXPECT_EQ(ModUi::Instance(), &second);
  // The id is read back from the list file, so the record made before the first library still
  // finds the mod in the second.
  EXPECT_TRUE(second.IsLoaded(gun.id));
}

}  // namespace

namespace {

TEST_F(ModLibraryTest, LoadAssetAnswersTheNamedAssetOfItsKindFromALoadedModOnly) {
  AssetBundleWriter w;
  w.Add("stock", AssetKind::Mesh, AssetBundleWriter::EncodeMesh(*engine::Mesh::CreateBox({1, 2, 3})));
  engine::Texture2D skin(4, 2);
  skin.Fill(engine::Color(1, 0, 0, 1));
  w.Add("skin", AssetKind::Texture, skin.EncodeToPNG());
  w.Add("bang", AssetKind::AudioClip, engine::testing_media::MakeWav(100, 8000));
  // The bundle holds no template, and the mod still loads: opening does not look for one.
  const ModInfo mod = Install("kit", "AK47", true, w.Bytes());
  ModUi& ui = Library();
  ASSERT_TRUE(ui.IsLoaded(mod.id));

  ASSERT_NE(ui.LoadAsset<engine::Mesh>(mod.id, "stock"), nullptr);
  // Six faces with four vertices each make 24.
  EXPECT_EQ(ui.LoadAsset<engine::Mesh>(mod.id, "stock")->vertexCount(), 24);
  auto texture = ui.LoadAsset<engine::Texture2D>(mod.id, "skin");
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 4);
  EXPECT_NE(ui.LoadAsset<engine::AudioClip>(mod.id, "bang"), nullptr);
  // A name of another kind, or none at all, answers nothing.
  EXPECT_EQ(ui.LoadAsset<engine::Texture2D>(mod.id, "stock"), nullptr);
  EXPECT_EQ(ui.LoadAsset<engine::AssetTemplate>(mod.id, "missing"), nullptr);
  EXPECT_TRUE(Logged("在MOD " + mod.id + " 中未找到资源: missing"));

  // Removes the map entry, so the next call fails on the mod id before the asset name is looked
  // at.
  ui.UnloadMod(mod.id, false);
  EXPECT_EQ(ui.LoadAsset<engine::Mesh>(mod.id, "stock"), nullptr);
  EXPECT_TRUE(Logged("MOD未加载: " + mod.id));
}

}  // namespace
