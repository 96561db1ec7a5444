// The mod screen: the list of installed mods with a toggle and a delete button per row, the import
// button and the disclaimer asked until the player agrees once. `main` opens it (through
// MenuModScreen::open) and closes it (HideModUI).
#pragma once

#include <functional>
#include <string>

#include "engine/core/object.h"
#include "online/mods/mod_records.h"

namespace engine {
class Button;
class Text;
class Toggle;
}  // namespace engine

class ModListUi;

class ModListItem : public engine::Component {
 public:
  engine::Ref<ModListUi> modListUi;
  engine::Ref<engine::Toggle> toggle;
  engine::Ref<engine::Text> nameText, authorText, descText;
  ModInfo modInfo;

  // Shows the mod as plain text; the toggle is set without raising its change.
  void Initialize(const ModInfo& mod, ModListUi& owner);
  void ToggleMod(bool enabled);
  void DeleteMod();

  // The row the screen clones: name, author and description on the left, the toggle and the
  // delete button on the right, wired to this component.
  static ModListItem& Build(engine::Transform& parent);
};

class ModListUi : public engine::Component {
 public:
  static constexpr const char* kDisclaimerKey = "modDisclaimer";
  static constexpr const char* kDisclaimerText =
      "MOD由第三方制作，仅包含模型、图片和声音，游戏不会运行其中的任何程序。使用MOD可能导致显示异常，是否继续？";

  engine::Ref<engine::Button> importModBtn;  // wired on the first frame
  engine::Ref<engine::GameObject> modList;   // the rows' container
  std::function<ModListItem&(engine::Transform& parent)> modItemPrefab = ModListItem::Build;
  engine::Ref<engine::GameObject> disclaimer;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

  void Open();
  void AgreeDisclaimer();
  void DisagreeDisclaimer();
  void RefreshList();
  void ImportMod();
  void DeleteMod(const ModInfo& mod);
  // Developer aid: the first enabled "AK47" mod's first template, placed at the screen.
  void Test();
};
