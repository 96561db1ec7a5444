/*
 * Edits a line or block of text from key, text and IME events, and shows it through a Text
 * component with a blinking caret. Editing works on code points: text_ is decoded, changed at
 * caret_, and encoded again. An unfinished IME composition is kept apart from text_ and merged
 * only into the shown string. Focus brackets a session: activation remembers the starting text for
 * Escape, and deactivation reports the final text. Edits by the user end in Changed, which redraws
 * before it notifies listeners.
 */
#include "engine/ui/input_field.h"

#include <algorithm>
#include <cmath>

#include "engine/core/time.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_factory.h"

namespace engine {

namespace {

constexpr char32_t kPasswordChar = U'*';

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
bool IsAsciiLetter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text and caret

void InputField::SetTextWithoutNotify(std::string t) {
  // The limit and the caret count code points, so a multi-byte character is one step and is never
  // cut in half. The characters are not checked by Accepts.
  std::u32string chars = DecodeUtf8(t);
  if (characterLimit > 0 && static_cast<int>(chars.size()) > characterLimit) chars.resize(characterLimit);
  text_ = EncodeUtf8(chars);
  caret_ = std::min(caret_, static_cast<int>(chars.size()));
  UpdateDisplay();
}

void InputField::SetText(std::string t) {
  std::string before = text_;
  SetTextWithoutNotify(std::move(t));
  // Compares after the limit is applied, so text that is cut back to the old value raises no
  // event.
  if (text_ != before) onValueChanged.Invoke(text_);
}

void InputField::SetCaretPosition(int p) {
  caret_ = std::clamp(p, 0, static_cast<int>(CountCodePoints(text_)));
  // Restarts the blink, so the caret is visible right after it moves.
  caretStart_ = Time::unscaledTime();
}

// Judges one character against the text as it stands at the insertion point. For numbers, a minus
// is taken only at the front and only once, and a digit may not go before it: with "-5" and the
// caret at 0, "3" is refused.
bool InputField::Accepts(char32_t c, const std::u32string& current, int at) const {
  if (c < 0x20 && !(c == U'\n' && lineType == LineType::MultiLineNewline)) return false;
  switch (contentType) {
    case ContentType::Standard:
    case ContentType::Password: return true;
    case ContentType::Alphanumeric: return IsDigit(c) || IsAsciiLetter(c);
    case ContentType::IntegerNumber:
      if (IsDigit(c)) return !(at == 0 && !current.empty() && current[0] == U'-');
      return c == U'-' && at == 0 && current.find(U'-') == std::u32string::npos;
    case ContentType::DecimalNumber:
      if (IsDigit(c)) return !(at == 0 && !current.empty() && current[0] == U'-');
      if (c == U'-') return at == 0 && current.find(U'-') == std::u32string::npos;
      return c == U'.' && current.find(U'.') == std::u32string::npos;
  }
  return false;
}

// Refused characters are skipped and the rest still go in, so pasting "1a2" into an integer field
// gives "12". Reaching the limit drops everything that remains.
void InputField::Insert(std::u32string_view chars) {
  std::u32string current = DecodeUtf8(text_);
  int at = std::clamp(caret_, 0, static_cast<int>(current.size()));
  bool changed = false;
  for (char32_t c : chars) {
    if (characterLimit > 0 && static_cast<int>(current.size()) >= characterLimit) break;
    if (!Accepts(c, current, at)) continue;
    current.insert(current.begin() + at, c);
    ++at;
    changed = true;
  }
  if (!changed) return;
  text_ = EncodeUtf8(current);
  // Must be set before Changed, since the display places the composition at the caret and
  // listeners may read it.
  caret_ = at;
  Changed();
}

void InputField::Changed() {
  caretStart_ = Time::unscaledTime();
  UpdateDisplay();
  onValueChanged.Invoke(text_);
}

void InputField::UpdateDisplay() {
  std::u32string chars = DecodeUtf8(text_);
  // One mask character per code point keeps caret indices valid for the shown text.
  if (contentType == ContentType::Password) chars.assign(chars.size(), kPasswordChar);
  std::u32string comp = DecodeUtf8(composition_);
  int at = std::clamp(caret_, 0, static_cast<int>(chars.size()));
  // With "ab", the caret at 1 and a composition "ni", the field shows "anib" while text_ stays
  // "ab".
  chars.insert(at, comp);
  shown_ = EncodeUtf8(chars);
  if (Text* t = textComponent.get()) {
    t->supportRichText = false;  // typed '<' stays a character
    t->SetText(shown_);
  }
  // Depends on the shown string, so the placeholder also hides during a composition.
  if (Graphic* p = placeholder.get()) p->gameObject().SetActive(shown_.empty());
}

// ---------------------------------------------------------------------------------------------
// Focus

void InputField::ActivateInputField() {
  if (focused_ || readOnly || !IsInteractable()) return;
  // Set before the object is selected: if that selection calls OnSelect, the nested activation
  // stops at the guard above.
  focused_ = true;
  original_ = text_;
  composition_.clear();
  caret_ = static_cast<int>(CountCodePoints(text_));
  caretStart_ = Time::unscaledTime();
  Input::StartTextInput();
  if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() != &gameObject())
    es->SetSelectedGameObject(&gameObject());
  UpdateDisplay();
}

void InputField::DeactivateInputField() {
  if (!focused_) return;
  // Cleared first for the same reason: a nested OnDeselect returns early, and onEndEdit is raised
  // once per session.
  focused_ = false;
  composition_.clear();
  Input::StopTextInput();
  UpdateDisplay();
  UpdateCaret();
  if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == &gameObject())
    es->SetSelectedGameObject(nullptr);
  onEndEdit.Invoke(text_);
}

void InputField::OnSelect(BaseEventData& e) {
  Selectable::OnSelect(e);
  ActivateInputField();
}

void InputField::OnDeselect(BaseEventData& e) {
  DeactivateInputField();
  Selectable::OnDeselect(e);
}

void InputField::OnDisable() {
  DeactivateInputField();
  Selectable::OnDisable();
}

void InputField::OnPointerDown(PointerEventData& e) {
  // A click that gives focus leaves the caret at the end, where activation puts it; only a click
  // on an already focused field moves it.
  bool wasFocused = focused_;
  Selectable::OnPointerDown(e);
  if (wasFocused && focused_) SetCaretPosition(CaretFromPoint(e.position));
}

// The caret position nearest to a screen point on the shown text.
int InputField::CaretFromPoint(Vector2 screen) {
  Text* t = textComponent.get();
  if (!t) return caret_;
  Vector2 local;
  if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(t->rectTransform(), screen, EventCamera(), local)) return caret_;
  const TextLayout& L = t->layout();
  Rect r = t->rectTransform().rect();
  // Local y points up while layout lines are measured downwards from the top, hence the flip.
  float x = local.x - r.xMin(), y = r.yMax() - local.y;
  // Glyph indices refer to the shown text, which may include a composition, so results are capped
  // at the length of text_.
  int best = static_cast<int>(CountCodePoints(text_));
  for (const TextLine& line : L.lines) {
    // A point below the text falls through to the last line.
    if (y > line.top + line.height && &line != &L.lines.back()) continue;
    for (int g = line.firstGlyph; g < line.firstGlyph + line.glyphCount; ++g) {
      const LaidGlyph& lg = L.glyphs[g];
      // A glyph's middle decides the side: for one at x = 10 with an advance of 8, a click at 13
      // goes before it and one at 15 after it.
      if (x < lg.x + lg.advance * 0.5f) return std::min(lg.charIndex, best);
    }
    if (line.glyphCount > 0) return std::min(L.glyphs[line.firstGlyph + line.glyphCount - 1].charIndex + 1, best);
    break;
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Text input

void InputField::OnTextInput(std::string_view utf8) {
  if (!focused_ || readOnly) return;
  composition_.clear();  // a commit replaces the composition
  Insert(DecodeUtf8(utf8));
  // Insert does not redraw when no character is accepted, and the cleared composition must still
  // disappear.
  UpdateDisplay();
}

void InputField::OnComposition(std::string_view utf8, int) {
  if (!focused_ || readOnly) return;
  composition_ = std::string(utf8);
  UpdateDisplay();
}

void InputField::OnKeyDown(KeyCode key) {
  if (!focused_) return;
  std::u32string chars = DecodeUtf8(text_);
  const int n = static_cast<int>(chars.size());
  caretStart_ = Time::unscaledTime();
  switch (key) {
    case KeyCode::Backspace:
      if (!composition_.empty() || readOnly || caret_ <= 0) return;  // the IME edits its own text
      chars.erase(chars.begin() + (caret_ - 1));
      // Moves back with the removed character; Delete leaves the caret alone, since it removes the
      // character after it.
      --caret_;
      text_ = EncodeUtf8(chars);
      Changed();
      return;
    case KeyCode::Delete:
      if (!composition_.empty() || readOnly || caret_ >= n) return;
      chars.erase(chars.begin() + caret_);
      text_ = EncodeUtf8(chars);
      Changed();
      return;
    // Arrow keys leave the caret in place while a composition is open. SetCaretPosition clamps, so
    // stepping past either end is harmless.
    case KeyCode::LeftArrow: if (composition_.empty()) SetCaretPosition(caret_ - 1); UpdateDisplay(); return;
    case KeyCode::RightArrow: if (composition_.empty()) SetCaretPosition(caret_ + 1); UpdateDisplay(); return;
    case KeyCode::Home: SetCaretPosition(0); UpdateDisplay(); return;
    case KeyCode::End: SetCaretPosition(n); UpdateDisplay(); return;
    case KeyCode::Return:
    case KeyCode::KeypadEnter:
      if (!composition_.empty()) return;
      if (lineType == LineType::MultiLineNewline) {
        Insert(U"\n");
        return;
      }
      // onSubmit listeners run while the field still has focus; onEndEdit follows from the
      // deactivation.
      onSubmit.Invoke(text_);
      DeactivateInputField();
      return;
    case KeyCode::Escape:
      // Cancelling restores the text the edit started with.
      if (text_ != original_) {
        text_ = original_;
        // The restored text may be shorter than the edited one. Changed raises onValueChanged for
        // it, and onEndEdit then reports it too.
        caret_ = std::min(caret_, static_cast<int>(CountCodePoints(text_)));
        Changed();
      }
      DeactivateInputField();
      return;
    default: return;
  }
}

// ---------------------------------------------------------------------------------------------
// Caret

void InputField::LateUpdate() {
  // Ends the edit if the field stops being interactable while it has focus.
  if (focused_ && !IsInteractable()) DeactivateInputField();
  UpdateCaret();
}

void InputField::UpdateCaret() {
  Text* t = textComponent.get();
  GameObject* caret = caretObject_.get();
  if (!focused_ || !t) {
    if (caret) caret->SetActive(false);
    return;
  }
  if (!caret) {
    Image& img = UiFactory::CreateImage(t->transform(), "Caret", caretColor);
    // The caret lies over the text and must not take clicks meant for the field.
    img.raycastTarget = false;
    caretObject_ = Ref<GameObject>(img.gameObject());
    caret = &img.gameObject();
  }
  double phase = (Time::unscaledTime() - caretStart_) * caretBlinkRate;
  // Visible for the first half of each cycle: at a rate of 2, 0.3 seconds gives a phase of 0.6, so
  // it is hidden. A rate of zero or less keeps it on.
  bool on = caretBlinkRate <= 0 || std::fmod(phase, 1.0) < 0.5;
  caret->SetActive(on);
  if (!on) return;
  // The caret sits after the composition, as the IME's cursor does.
  const TextLayout& L = t->layout();
  Rect r = t->rectTransform().rect();
  int index = caret_ + static_cast<int>(CountCodePoints(composition_));
  float x = 0, top = 0, height = t->fontSize * 1.2f;
  if (!L.lines.empty()) {
    const TextLine* line = &L.lines.front();
    x = line->left;
    top = line->top;
    height = line->height;
    for (const TextLine& ln : L.lines) {
      for (int g = ln.firstGlyph; g < ln.firstGlyph + ln.glyphCount; ++g) {
        const LaidGlyph& lg = L.glyphs[g];
        // The last glyph before the index wins, and the caret goes to its right edge and line. At
        // index 0 none matches, leaving the start of the first line.
        if (lg.charIndex < index) { x = lg.x + lg.advance; line = &ln; }
      }
    }
    top = line->top;
    height = line->height;
  } else {
    // Without lines, the alignment value gives the place: the remainder by 3 is the column and the
    // quotient is the row. A value of 4 is column 1, row 1, which centres the caret both ways.
    int a = static_cast<int>(t->alignment) % 3;
    x = r.width * a * 0.5f;
    int v = static_cast<int>(t->alignment) / 3;
    top = (r.height - height) * v * 0.5f;
  }
  Vector2 local(r.xMin() + x, r.yMax() - top - height * 0.5f);
  UiFactory::Place(*caret, local - r.center(), {caretWidth, height * 0.9f});
}

}  // namespace engine
