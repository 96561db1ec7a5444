// The SDL2_mixer backend: one mixer channel per voice, clips converted once to the device format.
// Pitch is applied when a voice starts, by converting the clip as if it had been recorded at
// pitch x its rate (SDL resamples it); a pitch change on a playing voice is not heard.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>
#include <cstring>
#include <map>

#include "engine/audio/audio.h"
#include "engine/core/log.h"

namespace engine {

namespace {

constexpr int kMixFrequency = 44100;
constexpr int kMixChunkFrames = 1024;
constexpr int kMixChannels = 64;
constexpr float kPitchStep = 0.01f;  // voices within one step share a converted clip

class SdlMixer : public AudioBackend {
 public:
  // Asks what the opened device really uses, which may differ from the request, so Mix_OpenAudio
  // must have succeeded before construction. ChunkFor converts clips to these values.
  SdlMixer() : channels_(kMixChannels) {
    Mix_QuerySpec(&freq_, &format_, &outChannels_);
  }

  ~SdlMixer() override {
    // Channels read directly from the chunks' memory, so they are halted before any chunk is
    // freed. The last two calls undo the setup made in CreateSdlMixer.
    Mix_HaltChannel(-1);
    for (auto& [key, c] : chunks_) Mix_FreeChunk(c.chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  int Play(const AudioClipPtr& clip, bool loop, const VoiceParams& p) override {
    Mix_Chunk* chunk = ChunkFor(clip, p.pitch);
    if (!chunk) return 0;
    // The first -1 picks any free channel. A loop count of -1 repeats forever, and 0 plays the
    // clip once.
    int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (ch < 0 || ch >= kMixChannels) return 0;  // every channel busy: the sound is dropped
    channels_[ch] = {nextVoice_, clip, SDL_GetTicks(), p.pitch};
    // Channels are reused and may still carry the volume of an earlier voice, so the settings are
    // applied on each start.
    Apply(ch, p);
    return nextVoice_++;
  }

  void Stop(int voice) override {
    if (int ch = ChannelOf(voice); ch >= 0) {
      Mix_HaltChannel(ch);
      channels_[ch] = {};
    }
  }

  void SetParams(int voice, const VoiceParams& p) override {
    if (int ch = ChannelOf(voice); ch >= 0) Apply(ch, p);
  }

  void SetPaused(int voice, bool paused) override {
    if (int ch = ChannelOf(voice); ch >= 0) {
      if (paused) Mix_Pause(ch);
      else Mix_Resume(ch);
    }
  }

  bool IsPlaying(int voice) const override {
    int ch = ChannelOf(voice);
    // Mix_Playing also reports paused channels, which matches the null mixer and keeps a paused
    // source's voice id alive in EndFrame.
    return ch >= 0 && Mix_Playing(ch);
  }

  float Time(int voice) const override {
    int ch = ChannelOf(voice);
    if (ch < 0) return 0;
    const Channel& c = channels_[ch];
    float t = static_cast<float>(SDL_GetTicks() - c.startTicks) / 1000.0f * c.pitch;
    float len = c.clip ? c.clip->length() : 0;
    return len > 0 ? std::fmod(t, len) : 0;
  }

  // SDL mixes by itself, so the time step is unused and this only cleans up. Finished channels go
  // first because they may hold the last reference to a clip, whose chunk the second loop can then
  // free in the same call.
  void Update(float) override {
    for (int ch = 0; ch < kMixChannels; ++ch)
      if (channels_[ch].voice && !Mix_Playing(ch)) channels_[ch] = {};
    for (auto it = chunks_.begin(); it != chunks_.end();) {
      if (it->second.clip.expired()) {
        Mix_FreeChunk(it->second.chunk);
        it = chunks_.erase(it);
      } else {
        ++it;
      }
    }
  }

 private:
  struct Channel {
    int voice = 0;
    AudioClipPtr clip;  // keeps the converted chunk's clip alive while it plays
    Uint32 startTicks = 0;
    float pitch = 1;
  };
  // One cached conversion. The weak pointer lets the game drop the clip. The chunk only points
  // into bytes, so both must live together; moving the struct into the map keeps the vector's heap
  // buffer where it was.
  struct Converted {
    std::weak_ptr<AudioClip> clip;
    std::vector<uint8_t> bytes;
    Mix_Chunk* chunk = nullptr;
  };

  int ChannelOf(int voice) const {
    // Free channels have voice 0, so without this test an id of 0 would match the first free one.
    if (voice <= 0) return -1;
    for (int ch = 0; ch < kMixChannels; ++ch)
      if (channels_[ch].voice == voice) return ch;
    return -1;
  }

  // Gain 0.25 becomes volume 32 of 128. Panning only lowers the far side: pan 0.5 gives left 128
  // and right 255, and the centre leaves both at 255.
  static void Apply(int ch, const VoiceParams& p) {
    Mix_Volume(ch, static_cast<int>(std::lround(Mathf::Clamp01(p.gain) * MIX_MAX_VOLUME)));
    float pan = Mathf::Clamp(p.pan, -1.0f, 1.0f);
    auto left = static_cast<Uint8>(std::lround(255 * (pan <= 0 ? 1.0f : 1.0f - pan)));
    auto right = static_cast<Uint8>(std::lround(255 * (pan >= 0 ? 1.0f : 1.0f + pan)));
    Mix_SetPanning(ch, left, right);
  }

  Mix_Chunk* ChunkFor(const AudioClipPtr& clip, float pitch) {
    if (!clip || clip->pcm().empty()) return nullptr;
    // Rounds the pitch to whole steps so that close values share a cache entry: 1.234 becomes 123.
    // The clamp limits steps to 10..400, so a zero or negative pitch plays at 0.1.
    int steps = static_cast<int>(std::lround(Mathf::Clamp(pitch, 0.1f, 4.0f) / kPitchStep));
    auto key = std::make_pair(clip->id(), steps);
    auto it = chunks_.find(key);
    if (it != chunks_.end()) return it->second.chunk;
    // Claiming a higher source rate makes the conversion yield fewer samples, which play faster. A
    // 22050 Hz clip at 150 steps is declared as 33075 Hz.
    int srcRate = static_cast<int>(std::lround(clip->frequency() * steps * kPitchStep));
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->channels()), srcRate, format_,
                          static_cast<Uint8>(outChannels_), freq_) < 0)
      return nullptr;
    Converted c;
    c.clip = clip;
    size_t inBytes = clip->pcm().size() * 2;
    // The conversion works in place, so the buffer gets room for its largest stage and is cut to
    // the real size afterwards.
    c.bytes.resize(inBytes * static_cast<size_t>(std::max(1, cvt.len_mult)));
    std::memcpy(c.bytes.data(), clip->pcm().data(), inBytes);
    cvt.buf = c.bytes.data();
    cvt.len = static_cast<int>(inBytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return nullptr;
    c.bytes.resize(cvt.needed ? static_cast<size_t>(cvt.len_cvt) : inBytes);
    c.chunk = Mix_QuickLoad_RAW(c.bytes.data(), static_cast<Uint32>(c.bytes.size()));
    if (!c.chunk) return nullptr;
    Mix_Chunk* chunk = c.chunk;
    chunks_.emplace(key, std::move(c));
    return chunk;
  }

  std::vector<Channel> channels_;
  std::map<std::pair<uint64_t, int>, Converted> chunks_;
  int freq_ = kMixFrequency, outChannels_ = 2;
  Uint16 format_ = AUDIO_S16SYS;
  int nextVoice_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> CreateSdlMixer() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning(std::string("no sound device (") + SDL_GetError() + "): sound is off");
    return nullptr;
  }
  if (Mix_OpenAudio(kMixFrequency, AUDIO_S16SYS, 2, kMixChunkFrames) != 0) {
    Log::Warning(std::string("no sound device (") + Mix_GetError() + "): sound is off");
    // Balances the successful SDL_InitSubSystem above, since no SdlMixer will exist to do it in
    // its destructor.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  // Must match the size of the channels_ table, which is indexed by SDL's channel number.
  Mix_AllocateChannels(kMixChannels);
  return std::make_unique<SdlMixer>();
}

}  // namespace engine
