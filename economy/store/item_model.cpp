/*
 * Works through a queue whose front is the record on screen. ShowModel draws the front and starts
 * a delayed routine; that routine sets isHide, without which Hide does nothing. Hide removes the
 * front, then draws the next record or closes the panel with a click.
 */
#include "economy/store/item_model.h"

#include <utility>

#include "engine/ui/graphic.h"
#include "engine/ui/text.h"

ShowModelData::ShowModelData(std::string_view givenName, int32_t type, int32_t number, int32_t level,
                             std::shared_ptr<engine::Sprite> icon)
    : name(translate ? translate(givenName) : std::string(givenName)),
      type(type),
      number(number),
      level(level),
      icon(std::move(icon)) {
  // Compares the name as given, because the translated one differs by language. The parameter
  // hides the member of the same name, hence this->.
  if (givenName == "货币") this->level = 4;
  else if (givenName == "钻石") this->level = 3;
  else if (givenName == "金币") this->level = 2;
}

void ItemModel::Awake() { Instance = this; }

void ItemModel::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void ItemModel::AddShow(ShowModelData showModelItem) {
  showModels.push_back(std::move(showModelItem));
  const bool hidden = !modelPlan || !modelPlan->activeSelf();
  // With a record already on screen the new one just waits its turn. A hidden or absent panel is
  // drawn at once, so the queue cannot stall behind it.
  if (showModels.size() == 1 || hidden) ShowModel();
}

void ItemModel::ShowModel() {
  if (showModels.empty()) return;
  const ShowModelData& shown = showModels.front();
  if (hideHint) hideHint->SetActive(false);
  const bool entry = shown.type == kWeapon || shown.type == kRole || shown.type == kSkin;
  for (engine::GameObject* part : itemObjs)
    if (part) part->SetActive(!entry);
  if (numberText) numberText->SetText(std::to_string(shown.number));
  if (nameText) {
    nameText->supportRichText = false;
    nameText->SetText(shown.name);
  }
  if (iconImage) {
    std::shared_ptr<engine::Sprite> picture = shown.icon;
    if (shown.type == kCoins) picture = goldCoinSprite;
    else if (shown.type == kDiamonds) picture = diamondSprite;
    else if (shown.type == kCurrency) picture = currencySprite;
    iconImage->sprite = picture;
  }
  isHide = false;
  if (modelPlan) modelPlan->SetActive(true);
  // Stops the timer of the previous drawing, which could otherwise set isHide too early for this
  // record.
  StopRoutine(hint_);
  hint_ = StartRoutine(HideModel());
}

engine::Routine ItemModel::HideModel() {
  co_await engine::Wait(kHintDelay);
  isHide = true;
  if (hideHint) hideHint->SetActive(true);
}

void ItemModel::Hide() {
  if (!isHide || showModels.empty()) return;
  showModels.pop_front();
  if (modelPlan) modelPlan->SetActive(false);
  if (showModels.empty()) {
    if (clickSound) clickSound();
    isHide = false;
    return;
  }
  ShowModel();
}
