// Clip decoding (WAV through SDL's reader, OGG through stb_vorbis), the null mixer, the source and
// listener components, and the system that moves voices with their sources.
#include "engine/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/platform/files.h"

namespace engine {

namespace {

constexpr size_t kMaxClipFileBytes = 64u << 20;          // larger files are refused
constexpr size_t kMaxDecodedSamples = 48000u * 2 * 600;  // ten minutes of stereo

// Starts at 1, so the 0 of a default-constructed clip is never handed out. Being atomic, it gives
// clips made on different threads different ids.
std::atomic<uint64_t> gNextClipId{1};

// State shared by the components and the system. The pointers are not owned: sources and listeners
// add themselves in OnEnable and must be gone from the lists before they die, because EndFrame and
// SetPause dereference each entry.
struct Registry {
  std::vector<AudioSource*> sources;
  std::vector<AudioListener*> listeners;
  AudioSystem* system = nullptr;
  float masterVolume = 1;
  bool muted = false, paused = false;
};

Registry& R() {
  static Registry r;
  return r;
}

template <class T>
void Remove(std::vector<T*>& v, T* x) {
  std::erase(v, x);
}

// Null while no AudioSystem exists. The source methods test for that and do nothing, so components
// work without sound.
AudioBackend* Backend() { return R().system ? &R().system->backend() : nullptr; }

Result<std::shared_ptr<AudioClip>> DecodeOgg(std::string name, std::span<const uint8_t> bytes) {
  int channels = 0, rate = 0;
  short* out = nullptr;
  // The decoder allocates the output with malloc, so each way out of this function has to free it.
  // The result counts frames, not samples: 48000 stereo frames are 96000 samples.
  int frames = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, &rate, &out);
  if (frames <= 0 || !out || channels < 1 || channels > 2 || rate <= 0) {
    std::free(out);
    return Result<std::shared_ptr<AudioClip>>::Fail("not a readable OGG Vorbis stream: " + name);
  }
  size_t count = static_cast<size_t>(frames) * static_cast<size_t>(channels);
  if (count > kMaxDecodedSamples) {
    std::free(out);
    return Result<std::shared_ptr<AudioClip>>::Fail("sound too long: " + name);
  }
  std::vector<int16_t> pcm(out, out + count);
  std::free(out);
  return AudioClip::FromSamples(std::move(name), std::move(pcm), channels, rate);
}

// Every RIFF chunk must fit in the bytes: the WAV reader allocates what a chunk header claims.
bool WavChunksFit(std::span<const uint8_t> b) {
  // Builds the little-endian value byte by byte, so neither the alignment of the data nor the byte
  // order of the host matters.
  auto u32 = [&](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) return false;
  size_t at = 12;
  while (at + 8 <= b.size()) {
    uint64_t length = u32(at + 4);
    // The loop condition guarantees at + 8 <= size, so this subtraction cannot wrap, whatever
    // length the header claims.
    if (length > b.size() - at - 8) return false;
    // Chunks are padded to an even size: a length of 5 moves on by 8 + 5 + 1 = 14 bytes. If the
    // pad byte of the last chunk is absent, the position ends up past the size and the loop simply
    // stops.
    at += 8 + length + (length & 1);
  }
  return true;
}

Result<std::shared_ptr<AudioClip>> DecodeWav(std::string name, std::span<const uint8_t> bytes) {
  using R = Result<std::shared_ptr<AudioClip>>;
  if (!WavChunksFit(bytes)) return R::Fail("not a readable WAV file: " + name + " (a chunk runs past the end)");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_AudioSpec wav{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  // The 1 hands the stream to SDL, which closes it on failure too, so nothing has to be released
  // here.
  if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &buf, &len)) return R::Fail("not a readable WAV file: " + name + " (" + SDL_GetError() + ")");
  int channels = wav.channels >= 2 ? 2 : 1;
  SDL_AudioCVT cvt;
  // SDL converts in place, and len_mult says how much larger than the input the buffer may have to
  // grow. The limit therefore applies to that working size in bytes, at two bytes per sample:
  // 57,600,000 samples allow 115,200,000 bytes.
  if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, channels, wav.freq) < 0 ||
      static_cast<uint64_t>(len) * static_cast<uint64_t>(std::max(1, cvt.len_mult)) > kMaxDecodedSamples * 2) {
    SDL_FreeWAV(buf);
    return R::Fail("unsupported or oversized WAV file: " + name);
  }
  std::vector<uint8_t> work(static_cast<size_t>(len) * std::max(1, cvt.len_mult));
  std::memcpy(work.data(), buf, len);
  SDL_FreeWAV(buf);
  cvt.buf = work.data();
  cvt.len = static_cast<int>(len);
  if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return R::Fail("WAV conversion failed: " + name);
  size_t outBytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : len;
  // Integer division drops an odd trailing byte, and the copy below uses the rounded size.
  std::vector<int16_t> pcm(outBytes / 2);
  std::memcpy(pcm.data(), work.data(), pcm.size() * 2);
  return AudioClip::FromSamples(std::move(name), std::move(pcm), channels, wav.freq);
}

// The listener the game hears through: the first enabled one.
const AudioListener* ActiveListener() {
  for (auto* l : R().listeners)
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

// Combines source, listener and master settings into what the mixer needs. It runs when a voice
// starts and again each EndFrame, so changes to fields or positions reach playing voices without
// further calls.
VoiceParams ParamsFor(const AudioSource& s, float volumeScale) {
  VoiceParams p;
  p.pitch = s.pitch;
  float att = 1, pan3d = 0;
  if (s.spatialBlend > 0) {
    const AudioListener* l = ActiveListener();
    if (!l) {
      att = 0;  // nobody hears a 3D sound without a listener
    } else {
      Vector3 rel = s.transform().position() - l->transform().position();
      float d = glm::length(rel);
      att = AudioRolloff(s.rolloffMode, d, s.minDistance, s.maxDistance);
      // The dot product of the unit direction with the listener's right axis is 1 directly to the
      // right, -1 to the left and 0 ahead or behind. Almost on top of the listener there is no
      // usable direction, so the pan stays 0 and the division is skipped.
      if (d > 1e-4f) pan3d = glm::dot(rel / d, l->transform().right());
    }
  }
  float blend = Mathf::Clamp01(s.spatialBlend);
  float master = R().muted ? 0.0f : R().masterVolume;
  // The blend moves the distance factor from 1 towards att: att 0.25 at blend 0.5 gives 0.625.
  // With volume 0.5 and master 0.5 the gain is then about 0.156.
  p.gain = (s.mute ? 0.0f : 1.0f) * s.volume * volumeScale * master * Mathf::LerpUnclamped(1.0f, att, blend);
  p.pan = Mathf::Clamp(Mathf::LerpUnclamped(s.panStereo, pan3d, blend), -1.0f, 1.0f);
  return p;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Clips

Result<std::shared_ptr<AudioClip>> AudioClip::Load(const std::filesystem::path& file) {
  auto bytes = Files::ReadAllBytes(file, kMaxClipFileBytes);
  if (!bytes) return Result<std::shared_ptr<AudioClip>>::Fail(bytes.error());
  return Decode(file.stem().string(), *bytes);
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(std::string name, std::span<const uint8_t> bytes) {
  // Twelve bytes are the RIFF/WAVE header and also cover the four-byte comparison below. The upper
  // bound keeps the size within the int that both decoders cast it to.
  if (bytes.size() < 12 || bytes.size() > kMaxClipFileBytes)
    return Result<std::shared_ptr<AudioClip>>::Fail("not a sound file: " + name);
  // The content decides the format, not the file extension. Anything without the Ogg marker goes
  // to the WAV path, which checks its own header.
  if (std::memcmp(bytes.data(), "OggS", 4) == 0) return DecodeOgg(std::move(name), bytes);
  return DecodeWav(std::move(name), bytes);
}

// Both decoders end here, so each clip they return gets a fresh id, which the SDL mixer uses as a
// cache key. A channel count other than 2 becomes mono, and a rate of 0 or less becomes 44100.
std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> samples, int channels,
                                                  int frequency) {
  auto c = std::make_shared<AudioClip>();
  c->name_ = std::move(name);
  c->pcm_ = std::move(samples);
  c->channels_ = channels == 2 ? 2 : 1;
  c->frequency_ = frequency > 0 ? frequency : 44100;
  c->id_ = gNextClipId++;
  return c;
}

// With minDistance 1, a distance of 4 gives 1/4 = 0.25 in logarithmic mode. Linear from 1 to 21
// gives 1 - 10/20 = 0.5 at 11. The two max calls keep the range positive and ordered, and if both
// ends coincide, linear mode drops straight to 0 beyond them.
float AudioRolloff(AudioRolloffMode mode, float d, float minD, float maxD) {
  minD = std::max(minD, 1e-3f);
  maxD = std::max(maxD, minD);
  if (d <= minD) return 1;
  if (mode == AudioRolloffMode::Linear) return Mathf::Clamp01(1 - (d - minD) / (maxD - minD));
  // Inverse distance, held at its value from maxDistance on.
  return minD / std::min(d, maxD);
}

// ---------------------------------------------------------------------------------------------
// Null mixer

int NullAudioBackend::Play(const AudioClipPtr& clip, bool loop, const VoiceParams& params) {
  // Refusing null and empty clips here lets the other methods dereference a voice's clip
  // unchecked.
  if (!clip || clip->samples() == 0) return 0;
  Voice v;
  v.id = nextId_++;
  v.clip = clip;
  v.loop = loop;
  v.params = params;
  voices_.push_back(v);
  return v.id;
}

void NullAudioBackend::Stop(int id) {
  std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

void NullAudioBackend::SetParams(int id, const VoiceParams& p) {
  for (auto& v : voices_)
    if (v.id == id) v.params = p;
}

void NullAudioBackend::SetPaused(int id, bool paused) {
  for (auto& v : voices_)
    if (v.id == id) v.paused = paused;
}

// A paused voice still counts as playing. EndFrame relies on this, or it would forget the id of a
// paused voice and UnPause could not reach it.
bool NullAudioBackend::IsPlaying(int id) const { return Find(id) != nullptr; }

float NullAudioBackend::Time(int id) const {
  const Voice* v = Find(id);
  return v ? v->time : 0;
}

// Advances each voice by dt times its pitch, with a negative pitch counted as 0. A loop wraps, so
// 0.25 s into a 0.2 s clip becomes 0.05, while other voices are erased once they reach the clip's
// length.
void NullAudioBackend::Update(float dt) {
  for (auto& v : voices_) {
    if (v.paused) continue;
    v.time += dt * std::max(0.0f, v.params.pitch);
    float len = v.clip->length();
    if (v.loop && len > 0) v.time = std::fmod(v.time, len);
  }
  std::erase_if(voices_, [](const Voice& v) { return !v.loop && v.time >= v.clip->length(); });
}

int NullAudioBackend::CountPlaying(const std::string& name) const {
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [&](const Voice& v) { return !v.paused && v.clip->name() == name; }));
}

// The pointer leads into the voices vector, so it must not be kept across Play, Stop or Update,
// which can move or erase elements.
const NullAudioBackend::Voice* NullAudioBackend::Find(int id) const {
  for (auto& v : voices_)
    if (v.id == id) return &v;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// AudioSource

void AudioSource::Play() {
  AudioBackend* b = Backend();
  if (!b || !clip) return;
  if (mainVoice_) b->Stop(mainVoice_);
  mainVoice_ = b->Play(clip, loop, ParamsFor(*this, 1));
  paused_ = false;
}

void AudioSource::Stop() {
  AudioBackend* b = Backend();
  if (!b) return;
  if (mainVoice_) b->Stop(mainVoice_);
  for (auto& o : oneShots_) b->Stop(o.voice);
  mainVoice_ = 0;
  oneShots_.clear();
  paused_ = false;
}

void AudioSource::Pause() {
  if (AudioBackend* b = Backend(); b && mainVoice_) {
    b->SetPaused(mainVoice_, true);
    paused_ = true;
  }
}

void AudioSource::UnPause() {
  if (AudioBackend* b = Backend(); b && mainVoice_) {
    b->SetPaused(mainVoice_, false);
    paused_ = false;
  }
}

void AudioSource::PlayOneShot(const AudioClipPtr& shot, float volumeScale) {
  AudioBackend* b = Backend();
  if (!b || !shot) return;
  // The scale is stored with the id because EndFrame recomputes the gain each frame. Without it, a
  // quiet one-shot would jump to the source's full volume. A voice that could not start (0) is not
  // recorded.
  if (int v = b->Play(shot, false, ParamsFor(*this, volumeScale))) oneShots_.push_back({v, volumeScale});
}

bool AudioSource::isPlaying() const {
  AudioBackend* b = Backend();
  return b && mainVoice_ && !paused_ && b->IsPlaying(mainVoice_);
}

float AudioSource::time() const {
  AudioBackend* b = Backend();
  return b && mainVoice_ ? b->Time(mainVoice_) : 0;
}

void AudioSource::PlayClipAtPoint(const AudioClipPtr& clip, const Vector3& position, float volume) {
  Scene* scene = Scene::Active();
  if (!scene || !clip) return;
  auto& go = scene->CreateObject("One shot audio");
  go.transform().SetPosition(position);
  auto& src = go.AddComponent<AudioSource>();
  src.clip = clip;
  src.spatialBlend = 1;
  src.volume = volume;
  // Play reads the position, blend and volume to set the first gain and pan, so they have to be in
  // place before it.
  src.Play();
  // The mixer runs on unscaled time, so the delay is converted to game time: a 2 s clip at time
  // scale 0.5 gives 1. The 0.01 floor keeps the factor above zero while the game is frozen.
  scene->Destroy(go, clip->length() * std::max(0.01f, Time::timeScale()));
}

void AudioSource::OnEnable() {
  R().sources.push_back(this);
  if (playOnAwake && clip) Play();
}

void AudioSource::OnDisable() {
  // Voices must stop before the source leaves the list, since EndFrame would no longer update them
  // or notice their end.
  Stop();
  Remove(R().sources, this);
}

// Covers a source destroyed without OnDisable. After a normal disable there is nothing left to
// remove, which is harmless.
AudioSource::~AudioSource() { Remove(R().sources, this); }

// ---------------------------------------------------------------------------------------------
// AudioListener

void AudioListener::OnEnable() { R().listeners.push_back(this); }
void AudioListener::OnDisable() { Remove(R().listeners, this); }
AudioListener::~AudioListener() { Remove(R().listeners, this); }
float AudioListener::volume() { return R().masterVolume; }
void AudioListener::SetVolume(float v) { R().masterVolume = Mathf::Clamp01(v); }
bool AudioListener::mute() { return R().muted; }
void AudioListener::SetMute(bool m) { R().muted = m; }
bool AudioListener::pause() { return R().paused; }
void AudioListener::SetPause(bool p) {
  R().paused = p;
  AudioBackend* b = Backend();
  if (!b) return;
  for (auto* s : R().sources) {
    if (s->ignoreListenerPause) continue;
    // A source paused by its own Pause is skipped, so lifting the global pause does not resume it.
    if (s->mainVoice_ && !s->paused_) b->SetPaused(s->mainVoice_, p);
    for (auto& o : s->oneShots_) b->SetPaused(o.voice, p);
  }
}

// ---------------------------------------------------------------------------------------------
// System

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  // A null backend, as CreateSdlMixer returns without a device, is replaced here, so backend() has
  // an object to return.
  if (!backend_) backend_ = std::make_unique<NullAudioBackend>();
  R().system = this;
}

AudioSystem::~AudioSystem() {
  // Clears the pointer only if it is still this system, so destroying an older system does not
  // unregister a newer one.
  if (R().system == this) R().system = nullptr;
}

AudioSystem* AudioSystem::Current() { return R().system; }

// The mixer advances first, so voices that end this frame are forgotten before new parameters are
// sent. Unscaled time keeps sound at normal speed when game time is slowed or stopped.
void AudioSystem::EndFrame() {
  backend_->Update(Time::unscaledDeltaTime());
  for (AudioSource* s : R().sources) {
    if (s->mainVoice_ && !backend_->IsPlaying(s->mainVoice_)) s->mainVoice_ = 0;
    std::erase_if(s->oneShots_, [&](const AudioSource::OneShot& o) { return !backend_->IsPlaying(o.voice); });
    if (s->mainVoice_) backend_->SetParams(s->mainVoice_, ParamsFor(*s, 1));
    for (auto& o : s->oneShots_) backend_->SetParams(o.voice, ParamsFor(*s, o.volumeScale));
  }
}

// Forgets the ids because sources may outlive the mixer. Another backend numbers its voices from 1
// again, so a kept id could then name a different sound.
void AudioSystem::Shutdown() {
  for (AudioSource* s : R().sources) {
    s->mainVoice_ = 0;
    s->oneShots_.clear();
  }
}

}  // namespace engine
