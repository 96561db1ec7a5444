// Sounds outside the interface clicks: the bank's no-repeat draw, the capture announcer's two
// lines and the impact effect's hit sound.
#include "ui/sound_bank.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/testing/headless_app.h"
#include "match/game.h"

using engine::AudioClip;
using engine::AudioClipPtr;

namespace {

// The sample count is seconds times the 8000 Hz rate, so the default 0.5 s makes 4000 samples.
// Tests recognise a clip by its name.
AudioClipPtr Clip(const std::string& name, float seconds = 0.5f) {
  return AudioClip::FromSamples(name, std::vector<int16_t>(static_cast<size_t>(seconds * 8000), 100), 1, 8000);
}

// Clips("c", 3) gives c0, c1 and c2, so the digit in a name is the clip's index.
std::vector<AudioClipPtr> Clips(const std::string& prefix, int count) {
  std::vector<AudioClipPtr> out;
  for (int i = 0; i < count; ++i) out.push_back(Clip(prefix + std::to_string(i)));
  return out;
}

// Time advances only when a test steps the app, 0.05 s a step, so what is playing at a given
// moment can be worked out from clip lengths.
class SoundsTest : public ::testing::Test {
 protected:
  engine::AudioSource& Source(const char* name) {
    auto& source = app.scene().CreateObject(name).AddComponent<engine::AudioSource>();
    // Keeps the source quiet until the code under test plays something.
    source.playOnAwake = false;
    return source;
  }
  // Names of the clips the mixer holds, in start order.
  std::vector<std::string> Playing() {
    std::vector<std::string> names;
    for (const auto& v : app.audio().voices()) names.push_back(v.clip->name());
    return names;
  }

  engine::HeadlessApp app{0.05};
};

// ---------------------------------------------------------------------------------------------
// SoundBank

TEST_F(SoundsTest, BankNeverRepeatsTheLastClipAndCopesWithOneOrNone) {
  // With two clips the draw must alternate, and with one it must repeat every time, so the last
  // case also shows that the repeat counter works.
  struct Case {
    int clips;
    bool mayRepeat;
  };
  for (Case c : {Case{3, false}, Case{2, false}, Case{1, true}}) {
    auto& go = app.scene().CreateObject("Bank");
    auto& source = go.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    auto& bank = go.AddComponent<SoundBank>();
    bank.clips = Clips("c", c.clips);
    app.Step();  // first frame: takes the source
    // Read only after the first frame, since the bank's Start draws a new lastIndex; the very
    // first PlayRandom is compared with that one.
    int last = bank.lastIndex, repeats = 0;
    for (int i = 0; i < 1000; ++i) {
      bank.PlayRandom();
      ASSERT_GE(bank.lastIndex, 0);
      ASSERT_LT(bank.lastIndex, c.clips);
      EXPECT_EQ(source.clip, bank.clips[bank.lastIndex]);
      if (bank.lastIndex == last) ++repeats;
      last = bank.lastIndex;
    }
    // Checked in both directions: no repeat at all for 3 and 2 clips, at least one for a single
    // clip.
    EXPECT_EQ(repeats > 0, c.mayRepeat) << c.clips << " clips";
    engine::Destroy(go);
    app.Step();
  }
}

TEST_F(SoundsTest, EmptyBankPlaysNothing) {
  auto& go = app.scene().CreateObject("Bank");
  // Playing on its own makes the bank's Start call PlayRandom too, so the empty list is met there
  // as well as in the two direct calls.
  go.AddComponent<engine::AudioSource>().playOnAwake = true;
  auto& bank = go.AddComponent<SoundBank>();
  app.Step();
  bank.PlayRandom();
  bank.PlayRandom();
  app.Step();
  EXPECT_TRUE(app.audio().voices().empty());
}

// The source begins with a clip of its own. Exactly one voice with another name shows that Start
// stopped that clip before playing one from the bank.
TEST_F(SoundsTest, BankSetToPlayOnItsOwnStartsWithARandomClip) {
  auto& go = app.scene().CreateObject("Bank");
  auto& source = go.AddComponent<engine::AudioSource>();
  source.clip = Clip("authored");
  source.playOnAwake = true;
  auto& bank = go.AddComponent<SoundBank>();
  bank.clips = Clips("c", 3);
  app.Step();
  std::vector<std::string> playing = Playing();
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_NE(playing[0], "authored");
}

// ---------------------------------------------------------------------------------------------
// GameVoice

TEST_F(SoundsTest, CaptureVoiceOpensWithTheTeamsLineThenThePointsLine) {
  struct Case {
    int team;
    const char* opening;
  };
  // Teams 2 and 3 are included because only team 0 has the red opening; the rest share the blue
  // one.
  for (Case c : {Case{0, "red"}, Case{1, "blue"}, Case{2, "blue"}, Case{3, "blue"}}) {
    auto& go = app.scene().CreateObject("Voice");
    auto& voice = go.AddComponent<GameVoice>();
    voice.audioSource = Source("VoiceSource");
    voice.RedStart = Clip("red", 0.5f);
    voice.BlueStart = Clip("blue", 0.5f);
    voice.CapturePointSounds = Clips("point", 4);
    voice.PlayCapturePointVoice(c.team, 2);
    app.Step();
    EXPECT_EQ(Playing(), std::vector<std::string>{c.opening}) << "team " << c.team;
    // About 0.65 s after the call the 0.5 s opening is over and the point's line, also 0.5 s long,
    // is still running.
    app.StepSeconds(0.6);
    EXPECT_EQ(Playing(), std::vector<std::string>{"point2"}) << "team " << c.team;
    engine::Destroy(go);
    // The source sits on an object of its own that outlives the announcer, so the point's line is
    // given time to run out before the next case.
    app.StepSeconds(1);
  }
}

TEST_F(SoundsTest, PointWithoutItsClipPlaysOnlyTheOpening) {
  auto& voice = app.scene().CreateObject("Voice").AddComponent<GameVoice>();
  voice.audioSource = Source("VoiceSource");
  voice.RedStart = Clip("red", 0.5f);
  voice.CapturePointSounds = Clips("point", 4);
  // Index 5 lies past the four clips, so the routine ends after the opening.
  voice.PlayCapturePointVoice(0, 5);
  app.Step();
  EXPECT_EQ(Playing(), std::vector<std::string>{"red"});
  app.StepSeconds(1);
  EXPECT_TRUE(Playing().empty());
}

TEST_F(SoundsTest, NoSourceNoAnnouncementAndNoEnemyLineWithoutClips) {
  auto& voice = app.scene().CreateObject("Voice").AddComponent<GameVoice>();
  voice.RedStart = Clip("red");
  // Returns before any routine starts, although both the opening clip and the call are valid.
  voice.PlayCapturePointVoice(0, 0);
  app.Step();
  EXPECT_TRUE(Playing().empty());
  EXPECT_EQ(voice.PlayDiscoverEnemyVoice(), nullptr);
  EXPECT_EQ(GameVoice::instance, &voice);
}

// ---------------------------------------------------------------------------------------------
// bulletHit

TEST_F(SoundsTest, ImpactPlaysOneOfTheDriversHitSoundsOnEveryEnable) {
  auto& effect = app.scene().CreateObject("Impact");
  auto& source = effect.AddComponent<engine::AudioSource>();
  source.playOnAwake = false;
  // The effect is inactive while the component is added, so OnEnable cannot run before hitSound is
  // assigned.
  effect.SetActive(false);
  effect.AddComponent<bulletHit>().hitSound = source;

  effect.SetActive(true);  // no driver: silent
  app.Step();
  EXPECT_TRUE(Playing().empty());

  auto& game = app.scene().CreateObject("Game").AddComponent<Game>();
  effect.SetActive(false);
  // The driver now exists but its list is empty; the component must stop before drawing a random
  // index from no clips.
  effect.SetActive(true);  // a driver without clips: silent
  app.Step();
  EXPECT_TRUE(Playing().empty());

  game.hitDefaulSounds = Clips("hit", 2);
  for (int i = 0; i < 3; ++i) {
    // OnEnable runs only on a change from inactive to active, hence off and on again each round.
    effect.SetActive(false);
    effect.SetActive(true);
    app.Step();
    std::vector<std::string> playing = Playing();
    // Rounds are one 0.05 s step apart while the clips last 0.5 s, so a single voice means each
    // new hit sound replaced the previous one.
    ASSERT_EQ(playing.size(), 1u);
    // Tests for the prefix only, since the draw may give hit0 or hit1.
    EXPECT_EQ(playing[0].rfind("hit", 0), 0u);
  }
}

}  // namespace
