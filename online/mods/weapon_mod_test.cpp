/*
 * Runs WeaponMod against a real ModUi in a headless scene, with mods written to the app's data
 * folder. Install puts a bundle and the list file on disk, Weapon builds a stock model, and
 * LoadMod brings the two together. Changes of parent, name and visibility are checked right after
 * LoadMod; what depends on destruction is checked after app.Step(), since objects go at the
 * frame's end.
 */
#include "online/mods/weapon_mod.h"

#include <gtest/gtest.h>

#include "engine/anim/anim.h"
#include "engine/assets/asset_bundle.h"
#include "engine/platform/files.h"
#include "engine/render/components.h"
#include "engine/render/render.h"
#include "engine/testing/headless_app.h"
#include "online/mods/mod_ui.h"

namespace Files = engine::Files;
using engine::AssetBundleWriter;
using engine::AssetKind;
using engine::GameObject;

namespace {

// A rifle with arms, a "Shake" child, an animator and a ModItem naming its parts.
constexpr const char* kRifle = R"({"name": "Rifle", "animator": true,
  "components": [{"type": "ModItem", "枪身位置": "Shake/Body", "弹夹位置": "Mag", "手臂位置": "Arms"}],
  "children": [
    {"name": "Shake", "children": [{"name": "Body", "position": [1, 2, 3], "mesh": {"box": [1, 1, 1]}}]},
    {"name": "Mag", "position": [0, -1, 0], "rotation": [0, 0, 30], "mesh": {"box": [0.2, 0.5, 0.2]}},
    {"name": "Arms", "mesh": {"box": [1, 0.2, 0.2]}}]})";

// No ModItem and no animator, so ShowMod has to skip both blocks; the "Body" child alone must not
// be taken for a gun body.
constexpr const char* kBare = R"({"name": "Bare", "children": [{"name": "Body", "mesh": {"box": [1, 1, 1]}}]})";
// The ModItem names a gun body but neither magazine nor arms, so those two references stay empty.
constexpr const char* kNoMagazine = R"({"name": "NoMag", "components": [{"type": "ModItem", "枪身位置": "Body"}],
  "children": [{"name": "Body", "mesh": {"box": [1, 1, 1]}}]})";

class WeaponModTest : public ::testing::Test {
 protected:
  // Adds one mod to those installed before. The bundle file is written ahead of the list that
  // names it, and the list is rewritten whole on each call, so the order of calls is the order of
  // the mods.
  void Install(const std::string& name, const std::string& weaponType, const char* json, bool enabled = true) {
    AssetBundleWriter w;
    w.Add("t", AssetKind::Template, std::string_view(json));
    auto bytes = w.Bytes();
    auto dir = app.dataDir() / "Mods";
    Files::CreateDirectories(dir);
    ModInfo m(name, name + ".ab", name + ".ab", static_cast<int64_t>(bytes.size()), weaponType);
    m.isEnabled = enabled;
    ASSERT_TRUE(Files::WriteFileAtomic(dir / m.fileName, bytes));
    list.mods.push_back(m);
    ASSERT_TRUE(Files::WriteFileAtomic(dir / "modlist.json", WriteModList(list)));
  }

  // A stock weapon model: two visible parts and the two mounts.
  WeaponMod& Weapon(const std::string& weaponName) {
    GameObject& go = app.scene().CreateObject("Weapon");
    // Away from the origin, so that keeping the world pose and keeping the local pose give
    // different results.
    go.transform().SetPosition({10, 0, 0});
    for (const char* part : {"StockBody", "StockMag"}) {
      GameObject& p = app.scene().CreateObject(part, &go.transform());
      p.AddComponent<engine::MeshFilter>().sharedMesh = engine::Mesh::CreateBox({1, 1, 1});
      // Kept as raw pointers so that a test can ask each stock renderer whether it is hidden.
      stock.push_back(&p.AddComponent<engine::MeshRenderer>());
    }
    GameObject& bodyMount = app.scene().CreateObject("BodyMount", &go.transform());
    GameObject& magMount = app.scene().CreateObject("MagMount", &go.transform());
    magMount.transform().SetLocalPosition({0, -0.5f, 0});
    auto& wm = go.AddComponent<WeaponMod>();
    wm.weaponName = weaponName;
    for (auto* r : stock) wm.defaultCollider.push_back(r);
    wm.weaponBodTransform = bodyMount;
    wm.magazineTransform = magMount;
    return wm;
  }

  engine::HeadlessApp app;
  ModList list;
  std::vector<engine::MeshRenderer*> stock;
};

TEST_F(WeaponModTest, MountsTheLastEnabledModAndKeepsOnlyWhatItMounted) {
  Install("first", "M3A1冲锋枪", kRifle);
  Install("off", "M3A1冲锋枪", kRifle, false);
  Install("second", "M3A1冲锋枪", kRifle);
  Install("other", "AK47", kRifle);
  // Created after the installs, so the list file already exists when ModUi comes to life.
  app.scene().CreateObject("ModUi").AddComponent<ModUi>();
  WeaponMod& weapon = Weapon("M3A1冲锋枪");

  weapon.LoadMod();
  GameObject* shown = weapon.modPrefab.get();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->transform().parent(), &weapon.transform());
  // The weapon stands at x = 10. Had the instance kept its local pose instead, it would now be at
  // 10 + 2 = 12.
  EXPECT_FLOAT_EQ(shown->transform().position().x, 2) << "the second mod, placed 2 along x, keeps its world pose";

  ASSERT_EQ(weapon.weaponBodTransform->transform().childCount(), 1);
  GameObject& body = weapon.weaponBodTransform->transform().GetChild(0)->gameObject();
  EXPECT_EQ(body.name(), "枪身位置");
  // The template places the body at (1, 2, 3), so a zero here proves that the mount step reset it.
  EXPECT_EQ(body.transform().localPosition(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(body.transform().localRotation(), engine::Quat::identity);
  ASSERT_EQ(weapon.magazineTransform->transform().childCount(), 1);
  GameObject& mag = weapon.magazineTransform->transform().GetChild(0)->gameObject();
  EXPECT_EQ(mag.name(), "弹夹位置");
  // The template turns the magazine by 30 degrees, so the identity also has to come from the mount
  // step.
  EXPECT_EQ(mag.transform().localRotation(), engine::Quat::identity);
  EXPECT_FALSE(shown->transform().Find("Shake")->gameObject().activeSelf());
  EXPECT_FALSE(shown->GetComponent<engine::Animator>()->enabled());
  for (auto* r : stock) EXPECT_FALSE(r->enabled());

  // One frame lets the pending destructions happen; before it the arms would still be found.
  app.Step();
  EXPECT_EQ(shown->transform().Find("Arms"), nullptr) << "the arms are destroyed";
  int loose = 0;
  // The mounted instance is a child of the weapon and so not a root; a "Rifle" among the roots
  // would be an instance left over.
  for (GameObject* go : app.scene().GetRootGameObjects())
    if (go->name() == "Rifle") ++loose;
  EXPECT_EQ(loose, 0) << "the first mod's instance is gone at the frame's end";

  // Another load replaces the mount.
  engine::Ref<GameObject> before = weapon.modPrefab;
  weapon.LoadMod();
  app.Step();
  // The reference to the first mount has turned empty, which shows that its object was destroyed
  // and not just replaced in the field.
  EXPECT_FALSE(before);
  EXPECT_TRUE(weapon.modPrefab);
}

// The installed mod is for another weapon type, so LoadMod gets no instances and must return
// before ShowMod can hide the stock model.
TEST_F(WeaponModTest, WithoutAModTheStockModelStays) {
  Install("other", "AK47", kRifle);
  app.scene().CreateObject("ModUi").AddComponent<ModUi>();
  WeaponMod& weapon = Weapon("M3A1冲锋枪");
  weapon.LoadMod();
  EXPECT_FALSE(weapon.modPrefab);
  EXPECT_EQ(weapon.weaponBodTransform->transform().childCount(), 0);
  for (auto* r : stock) EXPECT_TRUE(r->enabled());
}

// Each case gives the number of parts expected on the two mounts. The stock renderers must be
// hidden in both, even for the bare template that puts nothing on a mount.
TEST_F(WeaponModTest, MountsInstancesThatLackPartsWithThoseStepsLeftOut) {
  struct Case {
    const char* json;
    int bodies, magazines;
  } cases[] = {{kNoMagazine, 1, 0}, {kBare, 0, 0}};
  app.scene().CreateObject("ModUi").AddComponent<ModUi>();
  for (auto& c : cases) {
    // Forgets the renderers of the previous case's weapon, so the check at the end of the loop
    // covers this case's weapon alone.
    stock.clear();
    list.mods.clear();
    ModUi::Instance()->ClearMod();
    Install("m", "P90", c.json);
    // ModUi was created before this mod was installed, so the list has to be read again by hand.
    ModUi::Instance()->LoadModList();
    WeaponMod& weapon = Weapon("P90");
    weapon.LoadMod();
    ASSERT_TRUE(weapon.modPrefab) << c.json;
    EXPECT_EQ(weapon.weaponBodTransform->transform().childCount(), c.bodies) << c.json;
    EXPECT_EQ(weapon.magazineTransform->transform().childCount(), c.magazines) << c.json;
    for (auto* r : stock) EXPECT_FALSE(r->enabled()) << c.json;
  }
}

}  // namespace
