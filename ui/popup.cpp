/*
 * Fills the dialog, wires its buttons and moves it between shown and hidden. The show methods turn
 * a request away while _isShow is set; otherwise they translate the texts, replace the OK listener
 * and open the box. A button runs its action and then StartHide, which clears _isShow at once,
 * while the box stays up until Hide is reached through the animation's message or directly.
 * PopupUi makes the dialog on demand and keeps it for later calls.
 */
#include "ui/popup.h"

#include "match/session/interface_sounds.h"
#include "ui/localization_manager.h"

namespace {

void SetCaption(engine::Button* button, const std::string& caption) {
  if (!button) return;
  if (auto* label = button->GetComponentInChildren<engine::Text>(/*includeInactive=*/true)) label->SetText(caption);
}

}  // namespace

void Popup::SetTexts(const std::string& title, const std::string& message) {
  if (engine::Text* t = titleText.get()) t->SetText(title);
  if (engine::Text* t = messageText.get()) t->SetText(message);
}

void Popup::WireOk(const std::string& caption, Action okAction) {
  engine::Button* ok = okButton.get();
  if (!ok) return;
  // Listeners would pile up over shows: without this, OK on the second dialog would also run the
  // first one's action.
  ok->onClick.RemoveAllListeners();
  ok->onClick.AddListener(*this, [this, okAction = std::move(okAction)] {
    if (okAction) okAction();  // runs while the dialog still counts as shown
    StartHide();
  });
  SetCaption(ok, caption);
}

void Popup::Open() {
  if (engine::GameObject* box = popupBox.get()) box->SetActive(true);
  _isShow = true;
  if (engine::Animator* a = animator.get()) a->Play("show", 0, 0);
}

void Popup::Show(const std::string& title, const std::string& message, const std::string& okButtonName,
                 Action okAction, const std::string& cancelButtonName, Action cancelAction) {
  // Tested before the click sound, so a dropped request is silent and leaves texts and listeners
  // alone.
  if (_isShow) return;
  std::string t = Translate(title), m = Translate(message), ok = Translate(okButtonName),
              cancel = Translate(cancelButtonName);
  InterfaceSounds::Click();
  SetTexts(t, m);
  if (engine::Button* b = okButton.get()) b->gameObject().SetActive(true);
  WireOk(ok, std::move(okAction));
  if (engine::Button* b = cancelButton.get()) {
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(*this, [this, cancelAction = std::move(cancelAction)] {
      if (cancelAction) cancelAction();
      StartHide();
    });
    // An earlier Show2 may have switched the button off.
    b->gameObject().SetActive(true);
    SetCaption(b, cancel);
  }
  Open();
}

// Neither the cancel button's listener nor its visibility is touched: after a two-button show it
// still runs that show's action, and after Show2 it stays hidden.
void Popup::Show(const std::string& title, const std::string& message, const std::string& okButtonName,
                 Action okAction) {
  if (_isShow) return;
  InterfaceSounds::Click();
  std::string t = Translate(title), m = Translate(message), ok = Translate(okButtonName);
  SetTexts(t, m);
  if (engine::Button* b = okButton.get()) b->gameObject().SetActive(true);
  WireOk(ok, std::move(okAction));
  Open();
}

void Popup::Show2(const std::string& title, const std::string& message, const std::string& okButtonName,
                  Action okAction) {
  if (_isShow) return;
  InterfaceSounds::Click();
  std::string t = Translate(title), m = Translate(message), ok = Translate(okButtonName);
  SetTexts(t, m);
  if (engine::Button* b = cancelButton.get()) b->gameObject().SetActive(false);
  WireOk(ok, std::move(okAction));
  Open();
}

// The click comes before the check, so a press while "hide" is still playing sounds again but does
// not restart the animation.
void Popup::StartHide() {
  InterfaceSounds::Click();
  if (!_isShow) return;
  _isShow = false;
  engine::Animator* a = animator.get();
  if (a && a->isActiveAndEnabled()) a->Play("hide", 0, 0);
  else Hide();  // nothing to animate: the end of "hide" is now
}

void Popup::Hide() {
  if (engine::GameObject* box = popupBox.get()) box->SetActive(false);
}

// Example: "hide" starts, a new Show sets _isShow, then the old animation's message arrives; the
// box stays open. The message still counts as handled, hence true.
bool Popup::OnMessage(std::string_view name, const std::any&) {
  if (name != "Hide") return false;
  // A show that came during "hide" keeps the box.
  if (!_isShow) Hide();
  return true;
}

void PopupUi::Awake() { i = this; }

void PopupUi::OnDestroy() { engine::ReleaseSingleton(this, i); }

::Popup* PopupUi::Popup(int) {
  // The ref is looked at on every call, so a dialog that has been destroyed is built anew from the
  // prefab.
  if (::Popup* existing = popup.get()) return existing;
  if (!popupPrefab) return nullptr;
  engine::GameObject& go = engine::Instantiate(popupPrefab, canvasTransform ? &canvasTransform->transform() : nullptr);
  popup = go.GetComponentInChildren<::Popup>(/*includeInactive=*/true);
  return popup.get();
}
