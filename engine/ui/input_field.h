// InputField: an editable single-line (or multi-line) text box.
//
// A press selects it and starts text input (the IME and the on-screen keyboard); typed text comes
// through the event system from SDL's text input, the IME's composition in progress is shown at
// the caret without being part of the text yet. `characterLimit` counts characters (code points),
// so a limit of 8 takes eight Chinese characters. Deselecting (a press elsewhere, Return, or
// Escape, which restores the text it started with) ends the edit and raises onEndEdit.
//
//   auto& f = go.AddComponent<InputField>();
//   f.textComponent = text;  f.placeholder = hint;
//   f.characterLimit = 12;
//   f.onEndEdit.AddListener(*this, [this](const std::string& name) { Rename(name); });
#pragma once

#include <string>

#include "engine/ui/selectable.h"
#include "engine/ui/text.h"

namespace engine {

class InputField : public Selectable, public IPointerClickHandler, public ITextInputHandler {
 public:
  enum class ContentType { Standard, IntegerNumber, DecimalNumber, Alphanumeric, Password };
  enum class LineType { SingleLine, MultiLineNewline };

  Ref<Text> textComponent;
  Ref<Graphic> placeholder;
  int characterLimit = 0;  // 0: no limit
  ContentType contentType = ContentType::Standard;
  LineType lineType = LineType::SingleLine;
  bool readOnly = false;
  Color caretColor{0.9f, 0.9f, 0.9f, 1};
  float caretBlinkRate = 0.85f;  // blinks per second
  float caretWidth = 2;

  UiEvent<const std::string&> onValueChanged;
  UiEvent<const std::string&> onEndEdit;
  UiEvent<const std::string&> onSubmit;

  const std::string& text() const { return text_; }
  void SetText(std::string t);             // raises onValueChanged
  void SetTextWithoutNotify(std::string t);
  bool isFocused() const { return focused_; }
  int caretPosition() const { return caret_; }  // in characters
  void SetCaretPosition(int p);
  const std::string& compositionString() const { return composition_; }

  void ActivateInputField();
  void DeactivateInputField();

  void OnSelect(BaseEventData& e) override;
  void OnDeselect(BaseEventData& e) override;
  void OnPointerDown(PointerEventData& e) override;
  void OnPointerClick(PointerEventData&) override {}
  void OnTextInput(std::string_view utf8) override;
  void OnComposition(std::string_view utf8, int cursor) override;
  void OnKeyDown(KeyCode key) override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  std::u32string Limited(std::u32string_view in) const;
  bool Accepts(char32_t c, const std::u32string& current, int at) const;
  void Insert(std::u32string_view chars);
  void Changed();
  void UpdateDisplay();
  void UpdateCaret();
  int CaretFromPoint(Vector2 screen);

  std::string text_, original_, composition_;
  int caret_ = 0;
  bool focused_ = false;
  std::string shown_;
  Ref<GameObject> caretObject_;
  double caretStart_ = 0;
};

}  // namespace engine
