// The key-value store: typed values (int, int64 "long", float, string; bools as the int 1 or 0)
// in one SQLite file, "prefs.db" in the persistent data folder, with two namespaces: Current, and
// Legacy for entries older versions of the game wrote under the same key names.
//
// Durability: the database runs in WAL mode with synchronous=NORMAL, and every Set commits before
// it returns (or its Batch commits), so a killed process loses nothing. Save() asks a background
// flusher to checkpoint the WAL (syncing it), so what was written also survives a power cut without
// the main thread waiting for the disk; Flush() does the same at once and waits (quit, tests).
//
// Game code calls the static facade:
//   Prefs::SetInt("fps", 90);  int fps = Prefs::GetInt("fps", 90);
//   Prefs::Legacy().GetString("PlayerCoins");            // the old entry of the same name
//   Prefs::Batch([&] { Prefs::SetInt("a", 1); Prefs::SetInt("b", 2); });   // all or nothing
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace engine {

enum class PrefsNamespace { Current = 0, Legacy = 1 };

inline constexpr const char* kPrefsFileName = "prefs.db";

class PrefsStore {
 public:
  static Result<std::unique_ptr<PrefsStore>> Open(const std::filesystem::path& file);
  // prefs.db in Paths::PersistentDataPath().
  static Result<std::unique_ptr<PrefsStore>> OpenDefault();
  ~PrefsStore();
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;

  // A key stored with another type reads as the default, except that int and long read each
  // other (an int64 that does not fit reads as GetInt's default).
  int GetInt(PrefsNamespace ns, std::string_view key, int def = 0);
  int64_t GetLong(PrefsNamespace ns, std::string_view key, int64_t def = 0);
  float GetFloat(PrefsNamespace ns, std::string_view key, float def = 0.0f);
  std::string GetString(PrefsNamespace ns, std::string_view key, std::string_view def = {});
  // A stored integer reads as true only when it is exactly 1; other types read as the default.
  bool GetBool(PrefsNamespace ns, std::string_view key, bool def = false);

  Status SetInt(PrefsNamespace ns, std::string_view key, int value);
  Status SetLong(PrefsNamespace ns, std::string_view key, int64_t value);
  Status SetFloat(PrefsNamespace ns, std::string_view key, float value);
  Status SetString(PrefsNamespace ns, std::string_view key, std::string_view value);
  Status SetBool(PrefsNamespace ns, std::string_view key, bool value);

  bool HasKey(PrefsNamespace ns, std::string_view key);
  Status DeleteKey(PrefsNamespace ns, std::string_view key);
  Status DeleteAll(PrefsNamespace ns);

  // Runs writes in one transaction. If they throw or any write fails, nothing of them is kept and
  // the failure is returned (the exception does not leave). Batches nest into the outer one.
  Status Batch(const std::function<void()>& writes);
  // Makes every write durable against power loss (WAL checkpoint) on the background flusher; the
  // main thread does not wait for the disk. Refused inside a batch.
  Status Save();
  // The same, now, waiting for the disk; the main file alone then holds everything.
  Status Flush();

 private:
  struct Impl;
  explicit PrefsStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::recursive_mutex mutex_;  // batches call back into the store on the same thread
};

// The same operations on one namespace of the installed store. With no store installed, getters
// return the default, setters fail with one logged warning, and Batch runs nothing.
class PrefsView {
 public:
  explicit constexpr PrefsView(PrefsNamespace ns) : ns_(ns) {}

  int GetInt(std::string_view key, int def = 0) const;
  int64_t GetLong(std::string_view key, int64_t def = 0) const;
  float GetFloat(std::string_view key, float def = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view def = {}) const;
  bool GetBool(std::string_view key, bool def = false) const;
  Status SetInt(std::string_view key, int value) const;
  Status SetLong(std::string_view key, int64_t value) const;
  Status SetFloat(std::string_view key, float value) const;
  Status SetString(std::string_view key, std::string_view value) const;
  Status SetBool(std::string_view key, bool value) const;
  bool HasKey(std::string_view key) const;
  Status DeleteKey(std::string_view key) const;
  Status DeleteAll() const;

 private:
  PrefsNamespace ns_;
};

// The facade over the installed store; everything here works on the Current namespace.
class Prefs {
 public:
  // The caller keeps ownership; nullptr uninstalls. Install before the first frame, uninstall
  // before destroying the store.
  static void Install(PrefsStore* store);
  static PrefsStore* Installed();

  static PrefsView Current() { return PrefsView(PrefsNamespace::Current); }
  static PrefsView Legacy() { return PrefsView(PrefsNamespace::Legacy); }

  static int GetInt(std::string_view key, int def = 0) { return Current().GetInt(key, def); }
  static int64_t GetLong(std::string_view key, int64_t def = 0) { return Current().GetLong(key, def); }
  static float GetFloat(std::string_view key, float def = 0.0f) { return Current().GetFloat(key, def); }
  static std::string GetString(std::string_view key, std::string_view def = {}) {
    return Current().GetString(key, def);
  }
  static bool GetBool(std::string_view key, bool def = false) { return Current().GetBool(key, def); }
  static Status SetInt(std::string_view key, int value) { return Current().SetInt(key, value); }
  static Status SetLong(std::string_view key, int64_t value) { return Current().SetLong(key, value); }
  static Status SetFloat(std::string_view key, float value) { return Current().SetFloat(key, value); }
  static Status SetString(std::string_view key, std::string_view value) {
    return Current().SetString(key, value);
  }
  static Status SetBool(std::string_view key, bool value) { return Current().SetBool(key, value); }
  static bool HasKey(std::string_view key) { return Current().HasKey(key); }
  static Status DeleteKey(std::string_view key) { return Current().DeleteKey(key); }
  static Status DeleteAll() { return Current().DeleteAll(); }

  static Status Batch(const std::function<void()>& writes);
  static Status Save();
  static Status Flush();
};

}  // namespace engine
