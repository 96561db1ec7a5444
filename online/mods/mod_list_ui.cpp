/*
 * Builds and drives the mod screen. Awake hooks the screen into MenuModScreen::open, and opening
 * it rebuilds the rows from ModUi's list and asks the disclaimer if needed. A row passes its
 * toggle straight to ModUi, but sends a delete through the screen so that the list is rebuilt
 * afterwards. ModUi holds the real state; rows carry copies and are thrown away on each refresh.
 */
#include "online/mods/mod_list_ui.h"

#include "engine/core/log.h"
#include "engine/platform/prefs.h"
#include "engine/ui/layout_element.h"
#include "engine/ui/selectable.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_factory.h"
#include "match/aus.h"
#include "match/main_menu.h"
#include "match/menu_panels.h"
#include "ui/widget_refs.h"
#include "online/mods/mod_ui.h"

using engine::Log;
namespace UiFactory = engine::UiFactory;

namespace {
constexpr float kRowHeight = 120;
constexpr const char* kTestWeaponType = "AK47";

// Places a line of text at the row's left edge, y units from its middle. In a 120-high row the
// offsets 34, -4 and -38 give 34-high boxes from 51 to 17, 13 to -21 and -21 to -55, all within
// the 60 on either side.
engine::Text& RowText(engine::Transform& row, const char* name, int size, float y) {
  engine::Text& t = UiFactory::CreateText(row, name, "", size);
  UiFactory::Place(t.gameObject(), {40, y}, {760, 34}, {0, 0.5f});
  t.rectTransform().SetPivot({0, 0.5f});
  t.alignment = engine::TextAnchor::MiddleLeft;
  t.supportRichText = false;  // a mod's texts are shown as they are written
  return t;
}
}  // namespace

void ModListItem::Initialize(const ModInfo& mod, ModListUi& owner) {
  // A copy, so the row does not depend on the library's list staying as it is.
  modInfo = mod;
  modListUi = owner;
  const bool usable = mod.pathUsable();
  if (engine::Toggle* t = toggle.get()) {
    // A mod with an unusable path shows as off and locked even when its record says enabled.
    // Raising the change here would run ToggleMod and write that display state back into the
    // library.
    t->SetIsOnWithoutNotify(usable && mod.isEnabled);
    t->SetInteractable(usable);
  }
  if (engine::Text* t = nameText.get()) t->SetText(mod.name);
  if (engine::Text* t = authorText.get()) t->SetText("作者: " + mod.author);
  if (engine::Text* t = descText.get()) t->SetText("描述: " + mod.description);
}

void ModListItem::ToggleMod(bool enabled) {
  aus::Click();
  if (ModUi* library = ModUi::Instance()) library->SetModEnabled(modInfo.id, enabled);
}

void ModListItem::DeleteMod() {
  aus::Click();
  if (ModListUi* screen = modListUi.get()) screen->DeleteMod(modInfo);
}

ModListItem& ModListItem::Build(engine::Transform& parent) {
  engine::Image& bg = UiFactory::CreatePanel(parent, "ModRow", engine::UiStyle::kControl);
  UiFactory::Place(bg.gameObject(), {0, 0}, {1100, kRowHeight});
  auto& size = bg.gameObject().AddComponent<engine::LayoutElement>();
  // Equal minimum and preferred heights ask the layout for the full row height even when the list
  // is crowded.
  size.minHeight = size.preferredHeight = kRowHeight;
  engine::Transform& row = bg.transform();
  ModListItem& item = bg.gameObject().AddComponent<ModListItem>();
  item.nameText = RowText(row, "Name", 34, 34);
  item.authorText = RowText(row, "Author", 26, -4);
  item.descText = RowText(row, "Description", 24, -38);
  engine::Toggle& toggle = UiFactory::CreateToggle(row, "Toggle", "启用");
  UiFactory::Place(toggle.gameObject(), {-330, 0}, {180, 64}, {1, 0.5f});
  item.toggle = toggle;
  // The lambda refers to the row itself, so it must not be called once the row is destroyed; the
  // same holds for the delete button.
  toggle.onValueChanged.AddListener(item, [&item](bool on) { item.ToggleMod(on); });
  engine::Button& remove = UiFactory::CreateButton(row, "DeleteButton", "删除");
  UiFactory::Place(remove.gameObject(), {-120, 0}, {180, 70}, {1, 0.5f});
  remove.onClick.AddListener(item, [&item] { item.DeleteMod(); });
  return item;
}

void ModListUi::Awake() {
  // The hook is global and may be called when the screen is gone, so it holds a Ref and tests it
  // on each call.
  engine::Ref<ModListUi> self = *this;
  MenuModScreen::open = [self] {
    if (!self) return;
    self->RefreshList();
    self->Open();
  };
}

void ModListUi::Start() {
  if (engine::Button* b = importModBtn.get()) b->onClick.AddListener(*this, [this] { ImportMod(); });
}

void ModListUi::OnDestroy() { MenuModScreen::open = nullptr; }

void ModListUi::Open() {
  // A missing key counts as not agreed. Declining stores nothing, so the question comes back at
  // the next opening.
  if (engine::Prefs::GetInt(kDisclaimerKey, 0) == 0) SetActive(disclaimer, true);
}

void ModListUi::AgreeDisclaimer() {
  aus::Click();
  engine::Prefs::SetInt(kDisclaimerKey, 1);
  engine::Prefs::Save();
  SetActive(disclaimer, false);
}

void ModListUi::DisagreeDisclaimer() {
  SetActive(disclaimer, false);
  if (main* menu = main::Instance) menu->HideModUI();
}

void ModListUi::RefreshList() {
  Log::Info("RefreshList");
  engine::GameObject* rows = modList.get();
  if (!rows) return;
  // The old rows go before the library is looked up, so without a library or a row builder the
  // list ends up empty, not stale.
  for (engine::Transform* child : rows->transform().children()) engine::Destroy(child->gameObject());
  ModUi* library = ModUi::Instance();
  if (!library || !modItemPrefab) return;
  for (const ModInfo& mod : library->GetModList()) modItemPrefab(rows->transform()).Initialize(mod, *this);
}

void ModListUi::ImportMod() {
  aus::Click();
  engine::Ref<ModListUi> self = *this;
  // The import ends some frames later, when the screen may no longer exist, hence the Ref. The
  // action runs after a successful import; a failed one leaves the rows as they are.
  if (ModUi* library = ModUi::Instance()) library->ImportMod([self] {
      if (self) self->RefreshList();
    });
}

void ModListUi::DeleteMod(const ModInfo& mod) {
  // The id is read before the refresh because mod may be the modInfo of a row that RefreshList
  // destroys.
  if (ModUi* library = ModUi::Instance()) library->DeleteMod(mod.id);
  RefreshList();
}

void ModListUi::Test() {
  ModUi* library = ModUi::Instance();
  if (!library) return;
  auto mods = library->GetEnabledModsByWeaponType(kTestWeaponType);
  if (mods.empty()) return;
  // Gets a pointer into the local vector, so mods has to stay alive and unchanged during the call.
  library->LoadMod(&mods.front());
  if (engine::GameObject* go =
          library->InstantiatePrefab(mods.front().id, transform().position(), engine::Quat::identity))
    Log::Info(go->name());
}
