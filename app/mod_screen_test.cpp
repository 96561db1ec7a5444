// The mod screen taken as a person does, over the real menu: the "MOD" button, the disclaimer,
// the import through the desktop picker, the row's toggle and delete button.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "app/file_dialogs.h"
#include "app/pointer_test_support.h"
#include "engine/platform/files.h"
#include "engine/platform/prefs.h"
#include "online/mods/mod_list_ui.h"
#include "online/mods/mod_ui.h"
#include "online/mods/sample_mod.h"
#include "online/mods/weapon_mod.h"
#include "weapons/fp_weapon_controller.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace engine;

constexpr const char* kDisclaimer = "ModDisclaimer";

class ModScreenTest : public ::testing::Test {
 protected:
  ModScreenTest() {
    if (const char* h = std::getenv("HOME")) oldHome_ = h;
    home_ = p.app.dataDir() / "home";
    fs::create_directories(home_ / "Downloads");
    setenv("HOME", home_.c_str(), 1);
    FilePicker::Install(std::make_unique<DialogFilePicker>());
  }
  ~ModScreenTest() override {
    FilePicker::Install(nullptr);
    if (oldHome_) setenv("HOME", oldHome_->c_str(), 1);
    else unsetenv("HOME");
  }

  Text* RowText(const char* part) {
    GameObject* go = p.Find(std::string("ModUI/Box/ModList/Viewport/Content/ModRow/") + part);
    return go && go->activeInHierarchy() ? go->GetComponent<Text>() : nullptr;
  }
  int Rows() {
    GameObject* content = p.Find("ModUI/Box/ModList/Viewport/Content");
    return content ? static_cast<int>(content->transform().children().size()) : -1;
  }
  // Picks the file in the desktop dialog and steps until the import's file work is done.
  void PickInDialog(const fs::path& file) {
    ASSERT_TRUE(p.Click("FileDialog/Panel/Path"));
    p.app.input().TypeText(file.string());
    p.app.Step();
    ASSERT_TRUE(p.ClickLabelled("确定"));
    for (int i = 0; i < 3000 && (!ModUi::Instance() || ModUi::Instance()->importing() || Rows() == 0); ++i) {
      p.app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    p.app.Step(2);  // the rows destroyed by the refresh leave at the frame's end
  }

  // Menu → "MOD" → the question answered on a first opening → the screen.
  void OpenModScreen() {
    ASSERT_TRUE(p.Click("MainButtons/ModButton"));
    p.app.Step(2);
    if (p.Shown(kDisclaimer)) ASSERT_TRUE(p.Click(std::string(kDisclaimer) + "/Box/AgreeButton"));
  }
  // From the menu into a team match on the blue side, played.
  void PlayTeamMatch() {
    ASSERT_TRUE(p.ClickLabelled("开始游戏"));
    ASSERT_TRUE(p.ClickLabelled("团队竞技"));
    ASSERT_TRUE(p.ClickLabelled("普通"));
    p.app.Step(4);
    ASSERT_TRUE(p.ClickLabelled("蓝队"));
    p.app.StepSeconds(2);
  }
  // The weapon in hand of the given name, as the set made it.
  static FP_Weapon* Held(const std::string& name) {
    FP_WeaponController* set = FP_WeaponController::instance;
    return set ? set->GetWeaponDatas(name) : nullptr;
  }

  PointerApp p;
  fs::path home_;
  std::optional<std::string> oldHome_;
};

TEST_F(ModScreenTest, FromTheMenuButtonThroughTheDisclaimerToAnImportedRow) {
  p.OpenMenuAndLogIn();
  ASSERT_TRUE(p.Click("MainButtons/ModButton"));
  ASSERT_TRUE(p.Shown("ModUI"));
  ASSERT_TRUE(p.Shown(kDisclaimer)) << "the first opening asks";
  EXPECT_FALSE(p.Click("ModUI/Box/ImportButton")) << "the disclaimer covers the screen";

  ASSERT_TRUE(p.Click(std::string(kDisclaimer) + "/Box/RefuseButton"));
  p.app.StepSeconds(0.5);
  EXPECT_FALSE(p.Shown("ModUI")) << "refusing closes the screen";
  EXPECT_EQ(Prefs::GetInt(ModListUi::kDisclaimerKey, 0), 0);
  ASSERT_TRUE(p.Click("MainButtons/ModButton"));
  ASSERT_TRUE(p.Shown(kDisclaimer)) << "asked again after a refusal";
  ASSERT_TRUE(p.Click(std::string(kDisclaimer) + "/Box/AgreeButton"));
  EXPECT_FALSE(p.Shown(kDisclaimer));
  EXPECT_EQ(Prefs::GetInt(ModListUi::kDisclaimerKey, 0), 1);
  EXPECT_EQ(Rows(), 0);

  auto package = sample_mod::WritePackage(DefaultExportFolder());
  ASSERT_TRUE(package) << package.error();
  ASSERT_TRUE(p.Click("ModUI/Box/ImportButton"));
  PickInDialog(*package);
  ASSERT_EQ(Rows(), 1);
  ASSERT_NE(RowText("Name"), nullptr);
  EXPECT_EQ(RowText("Name")->text(), "示例步枪");
  EXPECT_EQ(RowText("Author")->text(), "作者: 方块枪战");
  EXPECT_EQ(RowText("Description")->text().rfind("描述: ", 0), 0u);
  auto mods = ModUi::Instance()->GetModList();
  ASSERT_EQ(mods.size(), 1u);
  EXPECT_EQ(mods[0].weaponType, sample_mod::kWeaponType);
  EXPECT_TRUE(ModUi::Instance()->IsLoaded(mods[0].id));

  // The toggle switches the mod off and keeps its row.
  ASSERT_TRUE(p.Click("ModUI/Box/ModList/Viewport/Content/ModRow/Toggle"));
  EXPECT_FALSE(ModUi::Instance()->GetModList()[0].isEnabled);
  EXPECT_FALSE(ModUi::Instance()->IsLoaded(mods[0].id));
  EXPECT_EQ(Rows(), 1);

  // Closed and opened again: no question, the row as it was left.
  ASSERT_TRUE(p.Click("ModUI/Box/CloseButton")) << "the import's tip lets presses through";
  p.app.StepSeconds(0.5);
  ASSERT_TRUE(p.Click("MainButtons/ModButton"));
  p.app.Step(2);
  EXPECT_FALSE(p.Shown(kDisclaimer));
  GameObject* toggle = p.Find("ModUI/Box/ModList/Viewport/Content/ModRow/Toggle");
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->GetComponent<Toggle>()->isOn());
  EXPECT_FALSE(ModUi::Instance()->GetModList()[0].isEnabled) << "rebuilding the rows changes no mod";

  const fs::path bundle = ModUi::GetModsDirectory() / mods[0].fileName;
  ASSERT_TRUE(Files::Exists(bundle));
  ASSERT_TRUE(p.Click("ModUI/Box/ModList/Viewport/Content/ModRow/DeleteButton"));
  p.app.Step(2);
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(Files::Exists(bundle));
  EXPECT_TRUE(ModUi::Instance()->GetModList().empty());
}

TEST_F(ModScreenTest, AnEnabledModShowsOnTheWeaponOfItsNameAndASwitchedOffOneDoesNot) {
  p.OpenMenuAndLogIn();
  auto package = sample_mod::WritePackage(DefaultExportFolder());
  ASSERT_TRUE(package) << package.error();
  OpenModScreen();
  ASSERT_TRUE(p.Click("ModUI/Box/ImportButton"));
  PickInDialog(*package);
  ASSERT_EQ(Rows(), 1);
  ASSERT_TRUE(p.Click("ModUI/Box/CloseButton"));
  p.app.StepSeconds(0.5);

  PlayTeamMatch();
  FP_Weapon* gun = Held(sample_mod::kWeaponType);
  ASSERT_NE(gun, nullptr);
  auto* mod = gun->GetComponent<WeaponMod>();
  ASSERT_NE(mod, nullptr);
  ASSERT_TRUE(mod->modPrefab) << "the sample is mounted on the weapon of its type";
  ASSERT_TRUE(gun->bodyMount && gun->magazineMount);
  EXPECT_NE(gun->bodyMount->transform().Find("枪身位置"), nullptr);
  EXPECT_NE(gun->magazineMount->transform().Find("弹夹位置"), nullptr);
  ASSERT_FALSE(gun->modelRenderers.empty());
  for (const auto& r : gun->modelRenderers) EXPECT_FALSE(r->enabled()) << "the stock model is hidden";
  const int magazine = gun->maxAmmo;
  EXPECT_EQ(magazine, gun->weaponData->maxAmmo) << "a mod changes the look only";
  if (FP_Weapon* pistol = Held("M1911")) EXPECT_FALSE(pistol->GetComponent<WeaponMod>()->modPrefab);

  // Back in the menu the mod is switched off; the next match shows the stock model.
  SceneManager::LoadNow(*SceneManager::FindEntry(kMenuSceneName));
  p.app.StepSeconds(1);
  OpenModScreen();
  ASSERT_TRUE(p.Click("ModUI/Box/ModList/Viewport/Content/ModRow/Toggle"));
  ASSERT_TRUE(p.Click("ModUI/Box/CloseButton"));
  p.app.StepSeconds(0.5);
  PlayTeamMatch();
  gun = Held(sample_mod::kWeaponType);
  ASSERT_NE(gun, nullptr);
  EXPECT_FALSE(gun->GetComponent<WeaponMod>()->modPrefab);
  for (const auto& r : gun->modelRenderers) EXPECT_TRUE(r->enabled());
}

}  // namespace
}  // namespace app
