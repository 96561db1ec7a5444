// Input fields: the character limit counts characters, not bytes; IME compositions; editing keys;
// the end of an edit.
#include "engine/ui/ui_test_support.h"

#include "engine/input/input.h"
#include "engine/ui/font.h"

namespace engine::uitest {
namespace {

// Members initialise in declaration order, so the field exists before the token subscribes to it.
// `ended` logs the text of each onEndEdit in order, which lets a test check how often an edit
// ended and with what.
class InputFieldTest : public UiFixture {
 public:
  InputField& field = UiFactory::CreateInputField(canvas.transform(), "Name", "输入名字");
  std::vector<std::string> ended;
  EventToken token = field.onEndEdit.Subscribe([this](const std::string& t) { ended.push_back(t); });
};

TEST_F(InputFieldTest, CharacterLimitCountsChineseCharacters) {
  struct Case {
    int limit;
    std::vector<const char*> typed;  // separate commits
    const char* text;
  };
  const Case cases[] = {
      {4, {"你好世界和平"}, "你好世界"},
      {5, {"ab中文cd"}, "ab中文c"},
      {3, {"中", "文字节"}, "中文字"},
      {2, {"😀🎮👍"}, "😀🎮"},  // four-byte characters count once each
      {0, {"没有上限的名字"}, "没有上限的名字"},
  };
  for (const Case& c : cases) {
    field.DeactivateInputField();
    field.SetText("");
    field.characterLimit = c.limit;
    // In the limit 3 case the first commit takes one place, so the second is cut to its first two
    // characters. Typing past the limit still has to report success.
    for (const char* t : c.typed) ASSERT_TRUE(driver.Type(field, t));
    EXPECT_EQ(field.text(), c.text) << "limit " << c.limit;
    EXPECT_EQ(field.textComponent->text(), c.text);
  }
}

TEST_F(InputFieldTest, ACompositionShowsButIsNotTextUntilCommitted) {
  field.characterLimit = 3;
  ASSERT_TRUE(driver.Type(field, "好"));
  driver.Compose("zhong'wen");
  EXPECT_EQ(field.text(), "好");
  EXPECT_EQ(field.textComponent->text(), "好zhong'wen") << "shown at the caret while composing";
  EXPECT_FALSE(field.placeholder->gameObject().activeSelf());
  driver.Key(KeyCode::Backspace);  // the IME's own editing
  EXPECT_EQ(field.text(), "好");
  // The IME commits three characters; only two fit.
  events().TextInput("中文字");
  // One of the three places is taken by 好, so 中文字 loses its last character.
  EXPECT_EQ(field.text(), "好中文");
  EXPECT_EQ(field.textComponent->text(), "好中文");
}

TEST_F(InputFieldTest, EditingKeysWorkOnWholeCharacters) {
  ASSERT_TRUE(driver.Type(field, "开始游戏"));
  // These characters take three bytes each in UTF-8; removing a single byte would leave a broken
  // sequence.
  driver.Key(KeyCode::Backspace);
  EXPECT_EQ(field.text(), "开始游");
  driver.Key(KeyCode::Home);
  driver.Key(KeyCode::Delete);
  EXPECT_EQ(field.text(), "始游");
  // After Home and Delete the caret is at 0. The arrow moves it to 1, the A goes in there, and the
  // caret ends at 2.
  driver.Key(KeyCode::RightArrow);
  events().TextInput("A");
  EXPECT_EQ(field.text(), "始A游");
  EXPECT_EQ(field.caretPosition(), 2);
  EXPECT_EQ(DecodeUtf8(field.text()).size(), 3u) << "still valid UTF-8";
}

TEST_F(InputFieldTest, EndEditFiresOnceWhenFocusLeaves) {
  ASSERT_TRUE(driver.Type(field, "玩家"));
  EXPECT_TRUE(Input::textInputActive());
  events().PointerDown(0, {30, 30});  // the empty canvas takes the focus away
  events().PointerUp(0, {30, 30});
  EXPECT_FALSE(field.isFocused());
  EXPECT_FALSE(Input::textInputActive());
  EXPECT_EQ(ended, std::vector<std::string>{"玩家"});

  // Escape gives back the text the edit began with.
  ASSERT_TRUE(driver.Type(field, "一号"));
  // This edit began with 玩家, so only 一号 is dropped. Escape still ends the edit, which logs the
  // same text a second time.
  driver.Key(KeyCode::Escape);
  EXPECT_EQ(field.text(), "玩家");
  EXPECT_EQ(ended, (std::vector<std::string>{"玩家", "玩家"}));

  // Return submits.
  std::string submitted;
  field.onSubmit.AddListener([&submitted](const std::string& t) { submitted = t; });
  ASSERT_TRUE(driver.Type(field, "二号"));
  driver.Key(KeyCode::Return);
  EXPECT_EQ(submitted, "玩家二号");
  EXPECT_FALSE(field.isFocused());
  // One end each for the press elsewhere, Escape and Return.
  EXPECT_EQ(ended.size(), 3u);
}

TEST_F(InputFieldTest, ContentTypesFilterTypedCharacters) {
  struct Case {
    InputField::ContentType type;
    const char* typed;
    const char* text;
  };
  // Bad characters are dropped one by one and the rest kept: a minus counts only in first place,
  // and only the first decimal point stays.
  const Case cases[] = {
      {InputField::ContentType::IntegerNumber, "-12a3-4.5", "-12345"},
      {InputField::ContentType::DecimalNumber, "3.1.4x", "3.14"},
      {InputField::ContentType::Alphanumeric, "ab_12 中c", "ab12c"},
  };
  for (const Case& c : cases) {
    field.DeactivateInputField();
    field.SetText("");
    field.contentType = c.type;
    ASSERT_TRUE(driver.Type(field, c.typed));
    EXPECT_EQ(field.text(), c.text) << c.typed;
  }
  field.contentType = InputField::ContentType::Password;
  field.DeactivateInputField();
  field.SetText("");
  ASSERT_TRUE(driver.Type(field, "密码12"));
  EXPECT_EQ(field.text(), "密码12");
  // One asterisk per character, not per byte, while text() keeps what was typed.
  EXPECT_EQ(field.textComponent->text(), "****");
}

}  // namespace
}  // namespace engine::uitest
