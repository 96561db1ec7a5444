// Sound: clips, sources, the listener, and the mixer behind them.
//
//   auto clip = AudioClip::Load(Paths::AssetsPath() / "sounds/click.wav");   // WAV or OGG
//   auto& src = go.AddComponent<AudioSource>();
//   src.PlayOneShot(*clip);                     // overlapping one-shots
//   src.clip = *clip; src.loop = true; src.Play();
//   src.spatialBlend = 1;                       // 3D: distance attenuation and pan from the listener
//
// One mixer backend plays the voices: SDL2_mixer in a real run, the null mixer when there is no
// sound device (one warning) or in tests, where it keeps every voice's state for inspection.
// `AudioSystem` is the EngineSystem that moves voices with their sources each frame.
//
// Sections: clips, mixer backends, AudioSource and AudioListener, the system.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/math.h"
#include "engine/core/result.h"

namespace engine {

inline constexpr int kAudioSystemOrder = 1100;  // after rendering: sources have moved this frame

// ---------------------------------------------------------------------------------------------
// Clips: decoded 16-bit PCM, interleaved.

class AudioClip {
 public:
  // WAV (any format SDL reads) or OGG Vorbis; refuses oversized or malformed files.
  static Result<std::shared_ptr<AudioClip>> Load(const std::filesystem::path& file);
  static Result<std::shared_ptr<AudioClip>> Decode(std::string name, std::span<const uint8_t> bytes);
  static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                int frequency);

  const std::string& name() const { return name_; }
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  int64_t samples() const { return channels_ ? static_cast<int64_t>(pcm_.size()) / channels_ : 0; }  // per channel
  float length() const { return frequency_ ? static_cast<float>(samples()) / frequency_ : 0; }
  const std::vector<int16_t>& pcm() const { return pcm_; }
  uint64_t id() const { return id_; }

 private:
  std::string name_;
  std::vector<int16_t> pcm_;
  int channels_ = 1, frequency_ = 44100;
  uint64_t id_ = 0;
};
using AudioClipPtr = std::shared_ptr<AudioClip>;

// ---------------------------------------------------------------------------------------------
// Mixer backends

struct VoiceParams {
  float gain = 1;   // 0.. (source volume x attenuation x master)
  float pan = 0;    // -1 left .. 1 right
  float pitch = 1;  // playback rate
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // Returns a voice id (> 0), or 0 when the voice could not start.
  virtual int Play(const AudioClipPtr& clip, bool loop, const VoiceParams& params) = 0;
  virtual void Stop(int voice) = 0;
  virtual void SetParams(int voice, const VoiceParams& params) = 0;
  virtual void SetPaused(int voice, bool paused) = 0;
  virtual bool IsPlaying(int voice) const = 0;
  virtual float Time(int voice) const = 0;  // seconds into the clip
  // Once a frame, with the frame's real (unscaled) seconds.
  virtual void Update(float realDeltaSeconds) = 0;
  virtual bool isNull() const { return false; }
};

// The null mixer: no device, but each voice advances with the clock and ends when its clip ends,
// so tests can see what plays.
class NullAudioBackend : public AudioBackend {
 public:
  struct Voice {
    int id = 0;
    AudioClipPtr clip;
    bool loop = false, paused = false;
    VoiceParams params;
    float time = 0;
  };

  int Play(const AudioClipPtr& clip, bool loop, const VoiceParams& params) override;
  void Stop(int voice) override;
  void SetParams(int voice, const VoiceParams& params) override;
  void SetPaused(int voice, bool paused) override;
  bool IsPlaying(int voice) const override;
  float Time(int voice) const override;
  void Update(float realDeltaSeconds) override;
  bool isNull() const override { return true; }

  const std::vector<Voice>& voices() const { return voices_; }  // playing (or paused) voices
  int CountPlaying(const std::string& clipName) const;
  const Voice* Find(int voice) const;

 private:
  std::vector<Voice> voices_;
  int nextId_ = 1;
};

// SDL2_mixer on the default device; nullptr (after one warning) when no device opens.
std::unique_ptr<AudioBackend> CreateSdlMixer();

// ---------------------------------------------------------------------------------------------
// Components

enum class AudioRolloffMode { Logarithmic, Linear };

class AudioSource : public Component {
 public:
  AudioClipPtr clip;
  float volume = 1;        // 0..1
  float pitch = 1;
  bool loop = false;
  bool mute = false;
  bool playOnAwake = true;
  float spatialBlend = 0;  // 0 = 2D, 1 = fully 3D
  float panStereo = 0;     // -1..1, for the 2D part
  float minDistance = 1, maxDistance = 500;
  AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
  bool ignoreListenerPause = false;

  void Play();            // the source's own clip from its start, replacing the one playing
  void Stop();            // its clip and every one-shot it started
  void Pause();
  void UnPause();
  void PlayOneShot(const AudioClipPtr& oneShot, float volumeScale = 1);
  bool isPlaying() const;  // its own clip (one-shots do not count)
  float time() const;
  int mainVoice() const { return mainVoice_; }  // the mixer's id of its own clip, 0 when none

  // A temporary object at `position` plays the clip in 3D and removes itself when done.
  static void PlayClipAtPoint(const AudioClipPtr& clip, const Vector3& position, float volume = 1);

  void OnEnable() override;
  void OnDisable() override;
  ~AudioSource() override;

 private:
  friend class AudioSystem;
  friend class AudioListener;
  struct OneShot {
    int voice;
    float volumeScale;
  };
  int mainVoice_ = 0;
  bool paused_ = false;
  std::vector<OneShot> oneShots_;
};

class AudioListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
  ~AudioListener() override;

  // Process-wide master volume (0..1), mute and pause.
  static float volume();
  static void SetVolume(float v);
  static bool mute();
  static void SetMute(bool m);
  static bool pause();
  static void SetPause(bool p);
};

// Gain of a 3D source at `distance` (1 inside minDistance).
float AudioRolloff(AudioRolloffMode mode, float distance, float minDistance, float maxDistance);

// ---------------------------------------------------------------------------------------------
// The system: owns the backend; once a frame updates every voice's gain and pan from its source
// and the listener, and advances the mixer.

class AudioSystem : public EngineSystem {
 public:
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  static AudioSystem* Current();
  AudioBackend& backend() { return *backend_; }
  void EndFrame() override;
  void Shutdown() override;

 private:
  std::unique_ptr<AudioBackend> backend_;
};

}  // namespace engine
