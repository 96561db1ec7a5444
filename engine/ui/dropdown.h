// Dropdown: a caption showing the chosen option; a click opens a list of the options over the
// canvas (with a blocker behind it that closes the list when clicked elsewhere).
//
//   auto& d = go.AddComponent<Dropdown>();
//   d.captionText = caption;
//   d.AddOptions({"低", "中", "高"});
//   d.onValueChanged.AddListener(*this, [this](int i) { SetQuality(i); });
//   d.SetValue(2);
//
// The open list is built from the style fields; its items are named "Item <index>: <text>" under
// an object named "Dropdown List" so a test can find and click one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

class Dropdown : public Selectable, public IPointerClickHandler {
 public:
  struct OptionData {
    std::string text;
    std::shared_ptr<Sprite> image;
  };

  std::vector<OptionData> options;
  Ref<Text> captionText;
  Ref<Image> captionImage;
  UiEvent<int> onValueChanged;

  // Style of the open list.
  float itemHeight = 60;
  float listMaxHeight = 420;
  int itemFontSize = 30;
  Color listColor{0.16f, 0.17f, 0.2f, 0.98f};
  Color itemColor{0.22f, 0.23f, 0.27f, 1};
  Color itemTextColor = Color::white();
  Color checkColor{0.35f, 0.7f, 1, 1};

  int value() const { return value_; }
  void SetValue(int v) { Set(v, true); }
  void SetValueWithoutNotify(int v) { Set(v, false); }
  void AddOptions(const std::vector<std::string>& texts);
  void AddOptions(const std::vector<OptionData>& more);
  void ClearOptions();
  // Shows the chosen option in the caption (after the options were edited).
  void RefreshShownValue();

  void Show();
  void Hide();
  bool IsExpanded() const { return list_.get() != nullptr; }

  void Start() override { RefreshShownValue(); }
  void OnDisable() override;
  void OnDestroy() override;
  void OnPointerClick(PointerEventData& e) override;

 private:
  void Set(int v, bool sendCallback);
  GameObject& BuildItem(GameObject& content, int index);
  Ref<GameObject> list_, blocker_;
  int value_ = 0;
};

}  // namespace engine
