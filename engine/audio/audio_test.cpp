/*
 * Drives audio components through a headless app and checks what the null mixer holds after each
 * simulated frame. The fixture registers an AudioSystem with the app, so stepping it runs
 * EndFrame, which advances voices by 0.1 s and refreshes gain and pan. Tests therefore change a
 * source or the listener, step, and then read the mixer. Separate tests cover clip decoding and
 * the SDL mixer without the fixture.
 */
#include "engine/audio/audio.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/testing/headless_app.h"
#include "engine/testing/test_media.h"

namespace engine {
namespace {

using testing_media::MakeWav;

// At 1000 Hz mono, a clip has one sample per millisecond, so 0.25 s is 250 samples. The constant
// value 100 does not matter, because the null mixer looks only at the length.
AudioClipPtr Clip(const char* name, float seconds) {
  int rate = 1000;
  return AudioClip::FromSamples(name, std::vector<int16_t>(static_cast<size_t>(seconds * rate), 100), 1, rate);
}

class AudioTest : public ::testing::Test {
 protected:
  AudioTest() {
    auto b = std::make_unique<NullAudioBackend>();
    // Taken before the move, since the system owns the mixer from then on. The raw pointer stays
    // valid as long as audio lives.
    mixer = b.get();
    audio = std::make_unique<AudioSystem>(std::move(b));
    app.engine().AddSystem(audio.get(), kAudioSystemOrder);
  }
  ~AudioTest() override {
    // The engine holds only a raw pointer to the system, so it must let go before the audio member
    // is destroyed.
    app.engine().RemoveSystem(audio.get());
    // Volume and mute are process-wide and would otherwise carry over into the next test.
    AudioListener::SetVolume(1);
    AudioListener::SetMute(false);
  }
  AudioSource& Source(Vector3 at = {0, 0, 0}) {
    auto& go = app.scene().CreateObject("speaker");
    go.transform().SetPosition(at);
    return go.AddComponent<AudioSource>();
  }

  HeadlessApp app{0.1, WithPresentation::No};
  NullAudioBackend* mixer = nullptr;
  std::unique_ptr<AudioSystem> audio;
};

TEST_F(AudioTest, OneShotsOverlapAndEachEndsWithItsClip) {
  auto& src = Source();
  auto shot = Clip("shot", 0.25f);
  src.PlayOneShot(shot);
  app.Step();  // 0.1 s
  src.PlayOneShot(shot);
  src.PlayOneShot(shot, 0.5f);
  EXPECT_EQ(mixer->CountPlaying("shot"), 3);
  EXPECT_FALSE(src.isPlaying());  // one-shots are not the source's own clip
  // The first shot is now at 0.3 s of its 0.25 s, the later two at 0.2 s. Two more steps bring
  // those to 0.4 s, so none is left.
  app.Step(2);  // 0.3 s: the first has ended, the later two not yet
  EXPECT_EQ(mixer->CountPlaying("shot"), 2);
  app.Step(2);
  EXPECT_EQ(mixer->CountPlaying("shot"), 0);
}

TEST_F(AudioTest, AStoppedLoopStaysSilent) {
  auto& src = Source();
  src.clip = Clip("engine", 0.2f);
  src.loop = true;
  src.Play();
  app.Step(10);  // five times the clip's length
  EXPECT_TRUE(src.isPlaying());
  EXPECT_EQ(mixer->CountPlaying("engine"), 1);
  src.Stop();
  // Checks each frame rather than only the last, so a loop that came back briefly would be caught.
  for (int i = 0; i < 10; ++i) {
    app.Step();
    ASSERT_EQ(mixer->CountPlaying("engine"), 0) << "frame " << i;
    ASSERT_FALSE(src.isPlaying());
  }
}

TEST_F(AudioTest, PlayRestartsTheOwnClipButLeavesOneShotsAlone) {
  auto& src = Source();
  src.clip = Clip("music", 5);
  src.Play();
  src.PlayOneShot(Clip("click", 1));
  app.Step(3);
  src.Play();
  EXPECT_EQ(mixer->CountPlaying("music"), 1);
  EXPECT_EQ(mixer->CountPlaying("click"), 1);
  // The clip had reached 0.3 s, so a time near 0 shows that Play began a new voice instead of
  // keeping the old one.
  EXPECT_NEAR(src.time(), 0.0f, 1e-4f);
}

TEST_F(AudioTest, ThreeDSourcesFadeWithDistanceAndPanToTheirSide) {
  auto& ears = app.scene().CreateObject("ears").AddComponent<AudioListener>();
  (void)ears;
  struct Case {
    Vector3 at;
    AudioRolloffMode mode;
    float gain, pan;
  };
  const std::vector<Case> cases = {
      {{0, 0, 0.5f}, AudioRolloffMode::Logarithmic, 1.0f, 0.0f},  // inside minDistance
      {{4, 0, 0}, AudioRolloffMode::Logarithmic, 0.25f, 1.0f},    // 1/d, fully right
      {{-4, 0, 0}, AudioRolloffMode::Logarithmic, 0.25f, -1.0f},
      {{0, 0, 11}, AudioRolloffMode::Linear, 0.5f, 0.0f},         // half-way from 1 to 21 m
      {{0, 0, 40}, AudioRolloffMode::Linear, 0.0f, 0.0f},         // beyond maxDistance
  };
  for (const Case& c : cases) {
    auto& src = Source(c.at);
    src.spatialBlend = 1;
    // Gives the linear cases a range of 20 m: 11 m yields 1 - 10/20 = 0.5, and 40 m yields a
    // negative value that is clamped to 0. The logarithmic cases at 4 m lie below the limit and
    // are unaffected.
    src.maxDistance = 21;
    src.rolloffMode = c.mode;
    src.clip = Clip("hum", 10);
    src.loop = true;
    src.Play();
    app.Step();
    const auto* v = mixer->Find(src.mainVoice());
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->params.gain, c.gain, 1e-4f) << c.at.x << "," << c.at.z;
    EXPECT_NEAR(v->params.pan, c.pan, 1e-4f) << c.at.x << "," << c.at.z;
    src.Stop();
  }
}

TEST_F(AudioTest, MasterVolumeAndMuteScaleEveryVoice) {
  auto& src = Source();
  src.clip = Clip("hum", 10);
  src.volume = 0.5f;
  src.Play();
  // Set after Play, so the expected 0.5 x 0.5 = 0.25 can only come from the refresh in EndFrame.
  AudioListener::SetVolume(0.5f);
  app.Step();
  EXPECT_NEAR(mixer->Find(src.mainVoice())->params.gain, 0.25f, 1e-5f);
  AudioListener::SetMute(true);
  app.Step();
  EXPECT_EQ(mixer->Find(src.mainVoice())->params.gain, 0.0f);
}

TEST_F(AudioTest, PlayOnAwakeStartsWhenEnabledAndDestroyingStopsIt) {
  auto& go = app.scene().CreateObject("radio");
  // The object is inactive while the clip is assigned, because OnEnable starts playback only if a
  // clip is already set.
  go.SetActive(false);
  auto& src = go.AddComponent<AudioSource>();
  src.clip = Clip("radio", 10);
  go.SetActive(true);
  EXPECT_EQ(mixer->CountPlaying("radio"), 1);
  Destroy(go);
  app.Step();
  EXPECT_EQ(mixer->CountPlaying("radio"), 0);
}

TEST(AudioClipTest, DecodesWavAndRefusesBrokenFiles) {
  auto wav = MakeWav(4410, 44100);
  auto clip = AudioClip::Decode("beep", wav);
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_EQ((*clip)->channels(), 1);
  EXPECT_EQ((*clip)->frequency(), 44100);
  EXPECT_NEAR((*clip)->length(), 0.1f, 1e-4f);
  EXPECT_EQ((*clip)->pcm()[2], 74);

  // The cut falls inside the first chunk: it claims 16 bytes from offset 20, but only 10 remain.
  std::vector<uint8_t> truncated(wav.begin(), wav.begin() + 30);
  EXPECT_FALSE(AudioClip::Decode("cut", truncated));
  // A data chunk claiming nearly 4 GiB is refused before anything is allocated for it.
  auto lying = wav;
  // Bytes 40 to 43 hold the data chunk's length, lowest byte first, so this claims 0xff000028 =
  // 4278190120 bytes.
  lying[40] = 0x28, lying[41] = 0x00, lying[42] = 0x00, lying[43] = 0xff;
  auto refused = AudioClip::Decode("lying", lying);
  ASSERT_FALSE(refused);
  // The wording proves that the chunk check refused the file, not SDL's reader after it.
  EXPECT_NE(refused.error().find("past the end"), std::string::npos);
  // Sixteen bytes pass the minimum size and the marker selects the OGG path, so the Vorbis decoder
  // itself has to reject the stream.
  std::vector<uint8_t> ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(AudioClip::Decode("fake", ogg));
  EXPECT_FALSE(AudioClip::Load("/nonexistent/x.wav"));
}

TEST(SdlMixerTest, PlaysOnTheDummyDevice) {
  // CI and tests run with SDL_AUDIODRIVER=dummy: the real backend still opens and mixes.
  auto mixer = CreateSdlMixer();
  if (!mixer) GTEST_SKIP() << "no SDL audio driver here";
  auto clip = AudioClip::FromSamples("tone", std::vector<int16_t>(22050, 1000), 1, 22050);
  int a = mixer->Play(clip, true, {});
  // The different pitch makes the mixer convert the same clip a second time, so both a new and a
  // differently keyed chunk are exercised.
  int b = mixer->Play(clip, false, {0.5f, -1, 1.5f});
  EXPECT_GT(a, 0);
  EXPECT_GT(b, 0);
  EXPECT_TRUE(mixer->IsPlaying(a));
  EXPECT_TRUE(mixer->IsPlaying(b));
  mixer->Stop(a);
  mixer->Update(0);
  EXPECT_FALSE(mixer->IsPlaying(a));
}

}  // namespace
}  // namespace engine
