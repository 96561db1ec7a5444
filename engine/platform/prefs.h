// The key-value store: typed values (int, int64 "long", float, string; bools as the int 1 or 0)
// in one SQLite file, "prefs.db" in the persistent data folder, with two namespaces: Current, and
// Legacy for entries older versions of the game wrote under the same key names.
//
// Durability: the database runs in WAL mode with synchronous=NORMAL, and every Set commits before
// it returns (or its Batch commits), so a killed process loses nothing. Save() asks a background
// flusher to checkpoint the WAL (syncing it), so what was written also survives a power cut without
// the main thread waiting for the disk; Flush() does the same at once and waits (quit, tests).
// Inside a batch both are folded into the batch's commit.
//
// A batch that fails is rolled back and announced (Prefs::BatchRolledBack); whoever changed its
// copy of stored values inside it re-reads them (PrefsRollbackWatch). A store whose file cannot be
// written (a write-protected prefs.db) keeps reading; its refused writes fail and it says so once.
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

#include "engine/core/event.h"
#include "engine/core/result.h"

namespace engine {

enum class PrefsNamespace { Current = 0, Legacy = 1 };

inline constexpr const char* kPrefsFileName = "prefs.db";

class PrefsStore {
 public:
  static Result<std::unique_ptr<PrefsStore>> Open(const std::filesystem::path& file);
  // prefs.db in Paths::PersistentDataPath().
  static Result<std::unique_ptr<PrefsStore>> OpenDefault();
  // For reading only, as SQLite opens by itself a file it may not write (tests that run as root,
  // where file modes do not bind, get the write-protected store this way).
  static Result<std::unique_ptr<PrefsStore>> OpenReadOnly(const std::filesystem::path& file);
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

  // Runs writes in one transaction. If they throw or any write fails, nothing of them is kept, the
  // failure is returned (the exception does not leave) and Prefs::BatchRolledBack is raised with
  // the batch's id before Batch returns. Batches nest into the outer one.
  Status Batch(const std::function<void()>& writes);
  // The id of the outermost batch open on this store (unique in the process), 0 outside batches.
  uint64_t OpenBatch();
  // Makes every write durable against power loss (WAL checkpoint) on the background flusher; the
  // main thread does not wait for the disk. Inside a batch: succeeds, and runs after the commit.
  Status Save();
  // The same, now, waiting for the disk; the main file alone then holds everything. Inside a
  // batch: succeeds, and runs (waiting) after the commit.
  Status Flush();

  // False once the store found that it cannot write its file (opened read-only, or a write
  // refused as read-only); reads go on working.
  bool Writable();
  // True once per store: at the first call after it found that it cannot write (to tell the
  // player once).
  bool TakeWriteRefusal();

  // Test hook: the k-th write from now (k >= 1, deletes included) fails as a disk error would,
  // dooming the batch it is in; once. 0 disarms.
  void InjectWriteFailure(int k);
  // The injected failure has not happened yet.
  bool WriteFailurePending();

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
  // The installed store's open outermost batch (0 outside batches or without a store).
  static uint64_t OpenBatch();
  // Raised after any store's outermost batch rolled back, with that batch's id.
  static Event<uint64_t>& BatchRolledBack();
};

// For an owner of a copy of stored values (a wallet, the level): Touch() wherever the copy
// changes. When that happens inside a batch that then rolls back, `reread` runs once the rollback
// is done, so memory never keeps what the store refused. Outside a batch Touch does nothing.
// The owner keeps the watch as a member; the watch must not outlive what `reread` uses.
class PrefsRollbackWatch {
 public:
  explicit PrefsRollbackWatch(std::function<void()> reread);
  PrefsRollbackWatch(const PrefsRollbackWatch&) = delete;
  PrefsRollbackWatch& operator=(const PrefsRollbackWatch&) = delete;
  void Touch();

 private:
  std::function<void()> reread_;
  uint64_t batch_ = 0;
  EventToken token_;
};

}  // namespace engine
