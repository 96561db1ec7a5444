// The modal dialog: a title, a message and one or two buttons, each with a caption and an action.
// Code asks the scene's PopupUi for its one dialog and shows it; every text is a Chinese key,
// translated when shown. A request made while a dialog is up is dropped (its actions never run).
//
//   if (auto* ui = PopupUi::i)
//     ui->Popup(1)->Show("提示", "是否继续？", "继续", [ref] { ... }, "取消", [] {});
#pragma once

#include <functional>
#include <string>

#include "engine/anim/anim.h"
#include "engine/core/object.h"
#include "engine/core/prefab.h"
#include "engine/ui/widgets.h"

class Popup : public engine::Component {
 public:
  using Action = std::function<void()>;  // an empty action does nothing

  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> messageText;
  engine::Ref<engine::Button> okButton;      // caption: its first text child
  engine::Ref<engine::Button> cancelButton;
  engine::Ref<engine::Animator> animator;    // states "show" and "hide"; "hide" ends with Hide
  engine::Ref<engine::GameObject> popupBox;
  bool _isShow = false;

  // Two buttons.
  void Show(const std::string& title, const std::string& message, const std::string& okButtonName, Action okAction,
            const std::string& cancelButtonName, Action cancelAction);
  // One button; the cancel button is left as it is.
  void Show(const std::string& title, const std::string& message, const std::string& okButtonName, Action okAction);
  // One button; the cancel button is hidden, the OK button left as it is.
  void Show2(const std::string& title, const std::string& message, const std::string& okButtonName, Action okAction);
  void StartHide();
  // The end of the "hide" animation.
  void Hide();
  bool OnMessage(std::string_view name, const std::any& arg) override;

 private:
  void SetTexts(const std::string& title, const std::string& message);
  void WireOk(const std::string& caption, Action okAction);
  void Open();
};

class PopupUi : public engine::Component {
 public:
  static inline PopupUi* i = nullptr;  // the last one created

  engine::Ref<engine::GameObject> canvasTransform;  // the canvas object the dialog is made under
  engine::Prefab popupPrefab;  // builds an object that carries a Popup
  engine::Ref<::Popup> popup;

  void Awake() override;
  void OnDestroy() override;

  // The scene's dialog, made on the first call; the argument changes nothing (callers pass 1).
  ::Popup* Popup(int canvasType = 0);
};
