// The menu's reward panel: givers append a ShowModelData record; the panel shows one record at a
// time (picture, name, amount), queues the rest, and a tap dismisses a record once it has been
// visible for 0.2 s. This is the item view only: weapon, role and skin entries stay empty.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {
class Image;
class Text;
struct Sprite;
}  // namespace engine

struct ShowModelData {
  std::string name;
  int32_t type = 0;
  int32_t number = 0;
  int32_t level = 0;
  std::shared_ptr<engine::Sprite> icon;

  // `name` is shown in the current language; "货币", "钻石" and "金币" force levels 4, 3 and 2.
  ShowModelData(std::string_view name, int32_t type, int32_t number, int32_t level = 0,
                std::shared_ptr<engine::Sprite> icon = nullptr);

  // The language lookup, registered by the scene that has one; absent: names are kept.
  static inline std::function<std::string(std::string_view)> translate;
};

class ItemModel : public engine::Component {
 public:
  static inline ItemModel* Instance = nullptr;
  static constexpr float kHintDelay = 0.2f;
  enum Kind : int32_t { kCoins = 1, kDiamonds = 2, kWeapon = 3, kRole = 4, kSkin = 5, kCurrency = 6 };

  engine::GameObject* modelPlan = nullptr;
  engine::Text* numberText = nullptr;
  engine::Text* nameText = nullptr;
  engine::Image* iconImage = nullptr;
  engine::GameObject* hideHint = nullptr;
  std::vector<engine::GameObject*> itemObjs;  // the item view's parts
  std::shared_ptr<engine::Sprite> goldCoinSprite, diamondSprite, currencySprite;
  bool isHide = false;
  std::deque<ShowModelData> showModels;
  // The click of the last dismissal; the scene registers the menu's sound.
  std::function<void()> clickSound;

  void Awake() override;
  void OnDestroy() override;

  void AddShow(ShowModelData showModelItem);
  void ShowModel();
  void Hide();

 private:
  engine::Routine HideModel();
  engine::RoutineHandle hint_;
};
