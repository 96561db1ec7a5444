// PrefsStore on SQLite (one table, bound parameters only, cached statements) and the Prefs
// facade over the installed store.
#include "engine/platform/prefs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <thread>
#include <cmath>
#include <optional>
#include <system_error>
#include <utility>

#include "engine/core/log.h"
#include "engine/platform/paths.h"

namespace engine {
namespace {

// Stored in the file: never renumber.
enum class ValueType : int64_t { Int = 0, Long = 1, Float = 2, String = 3 };

// A second process (a game started twice) may hold the write lock briefly.
constexpr int kBusyTimeoutMs = 2000;

// The value column has no declared type, so SQLite keeps each value in the storage class it was
// bound with: an integer stays an integer and a double stays a double. The getters rely on this
// when they check sqlType.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " ns INTEGER NOT NULL, key TEXT NOT NULL, type INTEGER NOT NULL, value,"
    " PRIMARY KEY (ns, key)) WITHOUT ROWID";
// ?1 is the namespace and ?2 the key here, in the upsert and in the single delete, so BindKey can
// serve all three.
constexpr const char* kSelect = "SELECT type, value FROM prefs WHERE ns = ?1 AND key = ?2";
// Replacing the row replaces its type as well: after SetInt and then SetString on one key, GetInt
// returns its default.
constexpr const char* kUpsert = "INSERT OR REPLACE INTO prefs (ns, key, type, value) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDelete = "DELETE FROM prefs WHERE ns = ?1 AND key = ?2";
constexpr const char* kDeleteAll = "DELETE FROM prefs WHERE ns = ?1";

struct StmtDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtDeleter>;

// Resets a cached statement when a call is done with it, however it leaves.
class StmtUse {
 public:
  explicit StmtUse(const Stmt& s) : s_(s.get()) {}
  ~StmtUse() {
    // A SELECT that stopped on its row keeps a read transaction open until it is reset, which
    // would hold back checkpoints. The reset also has to come before the next bind, because SQLite
    // refuses to bind a statement that is still running.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
  }
  sqlite3_stmt* get() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

// SQLite takes the length as an int, so a longer text is refused rather than narrowed to a wrong
// length. SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive the call or
// end in a NUL.
int BindText(sqlite3_stmt* s, int index, std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

int BindKey(sqlite3_stmt* s, PrefsNamespace ns, std::string_view key) {
  int rc = sqlite3_bind_int64(s, 1, static_cast<int64_t>(ns));
  return rc == SQLITE_OK ? BindText(s, 2, key) : rc;
}

// Holds both the type the setter recorded and the storage class SQLite reports, because the
// getters check the two against each other. Only the member that matches sqlType is filled; the
// others keep their defaults.
struct StoredValue {
  ValueType type = ValueType::Int;
  int sqlType = SQLITE_NULL;
  int64_t integer = 0;
  double real = 0.0;
  std::string text;

  // Int and Long are accepted alike, which is what lets GetInt and GetLong read each other's
  // entries.
  bool IsInteger() const {
    return (type == ValueType::Int || type == ValueType::Long) && sqlType == SQLITE_INTEGER;
  }
};

}  // namespace

// Checkpoints the WAL on its own connection and thread, so a Save() costs the main thread nothing.
// A passive checkpoint syncs the WAL first, which is what makes the writes power-safe.
class BackgroundFlusher {
 public:
  // Opens without SQLITE_OPEN_CREATE, so the file must already exist; PrefsStore::Open calls this
  // after its own connection has created it. NOMUTEX is enough because, once the thread runs, only
  // Loop uses this connection until the destructor has joined it.
  bool Start(const std::filesystem::path& file) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // SQLite usually hands out a handle even when opening fails, and it still has to be closed.
      if (db_) sqlite3_close_v2(db_);
      db_ = nullptr;
      return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    thread_ = std::thread([this] { Loop(); });
    return true;
  }
  // Only sets a flag, so several requests made before the thread wakes collapse into one
  // checkpoint.
  void Request() {
    {
      std::lock_guard lock(mutex_);
      requested_ = true;
    }
    cv_.notify_one();
  }
  ~BackgroundFlusher() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stop_ = true;
      }
      cv_.notify_one();
      // The join must come before the close, since Loop may be in the middle of a checkpoint on
      // db_.
      thread_.join();
    }
    if (db_) sqlite3_close_v2(db_);
  }

 private:
  void Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      cv_.wait(lock, [this] { return requested_ || stop_; });
      // Stopping wins over a pending request. Nothing is lost by that, because ~Impl runs its own
      // checkpoint after the flusher is gone.
      if (stop_) return;
      // Cleared before the checkpoint starts, so a request that arrives while it runs causes
      // another round and covers the newer writes.
      requested_ = false;
      // The lock is released during the disk work; otherwise Request() would make the main thread
      // wait for it.
      lock.unlock();
      int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      // SQLITE_BUSY means another connection is already checkpointing. The commits remain in the
      // WAL for a later checkpoint, so it is not logged.
      if (rc != SQLITE_OK && rc != SQLITE_BUSY) Log::Error(std::string("Prefs: save: ") + sqlite3_errmsg(db_));
      lock.lock();
    }
  }
  sqlite3* db_ = nullptr;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool requested_ = false, stop_ = false;
};

namespace {
// Shared by all stores, so two stores never use the same id. The first id is 1, which leaves 0
// free to mean "no batch".
std::atomic<uint64_t> gLastBatchId{0};

// What a Save or Flush asked for inside a batch, done after its commit.
enum class Durability { None, Background, Now };
}  // namespace

// The connection, its cached statements and the batch state. It does no locking of its own:
// PrefsStore holds mutex_ around every use after opening.
struct PrefsStore::Impl {
  sqlite3* db = nullptr;
  std::unique_ptr<BackgroundFlusher> flusher;  // absent when its connection could not open
  Stmt select, upsert, erase, eraseAll, begin, commit, rollback;
  // 0 outside batches, 1 in the outermost one, and one more for each nested Batch call.
  int batchDepth = 0;
  // Stays set until the next outermost batch begins, so one failed write decides the whole batch.
  bool batchFailed = false;
  // Remains set after a rollback, so that PrefsStore::Batch can pick it up and announce it.
  uint64_t batchId = 0;
  Durability folded = Durability::None;
  int writesUntilInjectedFailure = 0;  // 0: none armed
  bool readOnly = false;
  bool refusalTaken = false;

  ~Impl() {
    // Joining the flusher first keeps its checkpoint from colliding with the truncating one below.
    flusher.reset();  // before the last checkpoint and the close
    if (db) sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Statements are finalized before the close; with any left, sqlite3_close_v2 would keep the
    // connection alive until the last one is gone.
    select.reset(); upsert.reset(); erase.reset(); eraseAll.reset();
    begin.reset(); commit.reset(); rollback.reset();
    if (db) sqlite3_close_v2(db);
  }

  // Call it straight after the failing SQLite call on this connection, because sqlite3_errmsg
  // describes the most recent one. It logs the message as well as returning it, so callers may
  // drop the status.
  Status Fail(std::string_view what) const {
    std::string message = "Prefs: " + std::string(what) + ": " + sqlite3_errmsg(db);
    Log::Error(message);
    return Status::Fail(message);
  }

  Status Exec(const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return Fail(sql);
    return Status::Ok();
  }

  Status Prepare(const char* sql, Stmt& out) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
      return Fail(sql);
    }
    out.reset(s);
    return Status::Ok();
  }

  // WAL keeps a crash from tearing a write; a file system without it still gets atomic commits
  // from the rollback journal, so a refusal is only worth a warning.
  Status UseWal() {
    Stmt pragma;
    if (Status s = Prepare("PRAGMA journal_mode=WAL", pragma); !s) return s;
    if (sqlite3_step(pragma.get()) != SQLITE_ROW) return Fail("journal_mode");
    auto mode = reinterpret_cast<const char*>(sqlite3_column_text(pragma.get(), 0));
    if (!mode || std::string_view(mode) != "wal") Log::Warning("Prefs: WAL mode unavailable");
    return Status::Ok();
  }

  // A write-protected file opens read-only; every write would fail with the same message.
  void NoteReadOnly() {
    // Reached from Init and from every write refused as read-only, so the flag also keeps the
    // warning to one per store.
    if (readOnly) return;
    readOnly = true;
    Log::Warning("Prefs: the store cannot be written; progress is not saved");
  }

  Status Init() {
    sqlite3_extended_result_codes(db, 1);
    // Asked explicitly because SQLite may open a write-protected file read-only and still report
    // success, even when read-write access was requested.
    if (sqlite3_db_readonly(db, "main") == 1) NoteReadOnly();
    // Set before the first statement, since switching the journal mode and creating the table may
    // already meet another process's lock.
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (Status s = UseWal(); !s) return s;
    if (Status s = Exec("PRAGMA synchronous=NORMAL"); !s) return s;
    // Must run before the statements are prepared, because preparing looks up the table. Where the
    // table exists nothing is written, so a read-only store passes; a read-only file without it
    // fails to open.
    if (Status s = Exec(kCreateTable); !s) return s;
    // BEGIN IMMEDIATE takes the write lock at once, so a competing process is met before the batch
    // runs and not halfway through its writes.
    std::pair<const char*, Stmt*> statements[] = {
        {kSelect, &select}, {kUpsert, &upsert}, {kDelete, &erase}, {kDeleteAll, &eraseAll},
        {"BEGIN IMMEDIATE", &begin}, {"COMMIT", &commit}, {"ROLLBACK", &rollback}};
    for (auto& [sql, stmt] : statements) {
      if (Status s = Prepare(sql, *stmt); !s) return s;
    }
    return Status::Ok();
  }

  // For statements that return no rows: SQLITE_DONE is the only success.
  Status Run(const Stmt& stmt, std::string_view what) {
    StmtUse use(stmt);
    if (sqlite3_step(use.get()) != SQLITE_DONE) return Fail(what);
    return Status::Ok();
  }

  // A missing key and a failed read both give nullopt, so getters return their default either way;
  // a failing step is also logged. The values are copied out here because column pointers die when
  // StmtUse resets the statement.
  std::optional<StoredValue> Read(PrefsNamespace ns, std::string_view key) {
    StmtUse use(select);
    sqlite3_stmt* s = use.get();
    if (BindKey(s, ns, key) != SQLITE_OK) return std::nullopt;
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW) {
      if (rc != SQLITE_DONE) Fail("read");
      return std::nullopt;
    }
    StoredValue v;
    v.type = static_cast<ValueType>(sqlite3_column_int64(s, 0));
    v.sqlType = sqlite3_column_type(s, 1);
    if (v.sqlType == SQLITE_INTEGER) v.integer = sqlite3_column_int64(s, 1);
    if (v.sqlType == SQLITE_FLOAT) v.real = sqlite3_column_double(s, 1);
    if (v.sqlType == SQLITE_TEXT) {
      auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
      // The explicit byte count keeps text with embedded NULs whole. It is read after
      // sqlite3_column_text, which may convert the value and so change its size.
      v.text.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
    }
    return v;
  }

  // The checks before a write. A failed write inside a batch dooms the batch; SQLite may already
  // have rolled it back, so later writes must not run as separate commits.
  std::optional<Status> RefuseWrite(std::string_view what) {
    if (batchDepth > 0 && batchFailed) return Status::Fail("Prefs: the batch already failed");
    // Counts down one per write: armed with 2, the first write goes 2 to 1 and passes, the second
    // goes 1 to 0 and fails, and 0 means disarmed again. Writes refused by the check above do not
    // count.
    if (writesUntilInjectedFailure > 0 && --writesUntilInjectedFailure == 0) {
      if (batchDepth > 0) batchFailed = true;
      std::string message = "Prefs: " + std::string(what) + ": injected failure";
      Log::Error(message);
      return Status::Fail(message);
    }
    return std::nullopt;
  }

  // Takes the code of the last bind or step that ran. Anything but SQLITE_DONE fails the write
  // and, inside a batch, dooms the batch.
  Status WriteDone(int rc, std::string_view what) {
    if (rc == SQLITE_DONE) return Status::Ok();
    if (batchDepth > 0) batchFailed = true;
    // Init turned on extended codes, which carry details above the low byte. For example 1032
    // (0x408) masks to 8, SQLITE_READONLY.
    if ((rc & 0xff) == SQLITE_READONLY) NoteReadOnly();
    return Fail(what);
  }

  // Shared by all typed setters; bindValue binds the value as parameter 4. Each step runs only if
  // the one before it succeeded, so rc ends up holding the first error.
  template <class BindValue>
  Status Write(PrefsNamespace ns, std::string_view key, ValueType type, BindValue bindValue) {
    if (auto refused = RefuseWrite("write")) return *refused;
    StmtUse use(upsert);
    sqlite3_stmt* s = use.get();
    int rc = BindKey(s, ns, key);
    if (rc == SQLITE_OK) rc = sqlite3_bind_int64(s, 3, static_cast<int64_t>(type));
    if (rc == SQLITE_OK) rc = bindValue(s, 4);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    return WriteDone(rc, "write");
  }

  // The flag selects the statement's shape, so an empty key still means one key and never the
  // whole namespace. Deleting a key that is not there succeeds.
  Status Remove(const Stmt& stmt, PrefsNamespace ns, std::string_view key, bool oneKey) {
    if (auto refused = RefuseWrite("delete")) return *refused;
    StmtUse use(stmt);
    int rc = oneKey ? BindKey(use.get(), ns, key) : sqlite3_bind_int64(use.get(), 1, static_cast<int64_t>(ns));
    if (rc == SQLITE_OK) rc = sqlite3_step(use.get());
    return WriteDone(rc, "delete");
  }

  Status Checkpoint() {
    // A checkpoint syncs the WAL, copies it into the main file, syncs that, and empties the WAL.
    int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
    // Unlike the background flusher, this treats SQLITE_BUSY as a failure, because the caller
    // wants everything in the main file when the call returns.
    if (rc != SQLITE_OK) return Fail("save");
    return Status::Ok();
  }

  // With a flusher, Ok means only that the checkpoint was requested; a later error is logged on
  // its thread. Without one, the caller waits for the disk and gets the real result.
  Status RequestSave() {
    if (readOnly) return Status::Ok();  // nothing of ours to make durable
    if (!flusher) return Checkpoint();
    flusher->Request();
    return Status::Ok();
  }

  void RunFolded() {
    // Taken and cleared in one step, so the request is carried out once.
    const Durability asked = std::exchange(folded, Durability::None);
    // The result is dropped because the commit has already succeeded and Batch reports on that;
    // Checkpoint logs its own failure.
    if (asked == Durability::Now && !readOnly) (void)Checkpoint();
    if (asked == Durability::Background) (void)RequestSave();
  }

  Status RunOutermostBatch(const std::function<void()>& writes);
  static Result<std::unique_ptr<Impl>> Open(const std::filesystem::path& file, int flags);
};

Result<std::unique_ptr<PrefsStore::Impl>> PrefsStore::Impl::Open(const std::filesystem::path& file, int flags) {
  using R = Result<std::unique_ptr<Impl>>;
  auto impl = std::make_unique<Impl>();
  // NOMUTEX leaves locking to PrefsStore::mutex_. The handle goes straight into impl, so its
  // destructor closes it on every failing path.
  if (sqlite3_open_v2(file.c_str(), &impl->db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    // A null handle means SQLite could not allocate one, so there is no connection to ask for a
    // message.
    return R::Fail(impl->db ? impl->Fail("open").error : "Prefs: open: out of memory");
  }
  if (Status s = impl->Init(); !s) return R::Fail(s.error);
  return impl;
}

Result<std::unique_ptr<PrefsStore>> PrefsStore::Open(const std::filesystem::path& file) {
  using R = Result<std::unique_ptr<PrefsStore>>;
  std::error_code ec;
  // The error code keeps this from throwing. Its value is ignored because, if the folder is
  // missing, opening the file fails and is reported.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  auto impl = Impl::Open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!impl) return R::Fail(impl.error());
  if (!(*impl)->readOnly) {
    (*impl)->flusher = std::make_unique<BackgroundFlusher>();
    if (!(*impl)->flusher->Start(file)) (*impl)->flusher.reset();  // Save() then flushes on this thread
  }
  // The constructor is private, which std::make_unique cannot reach.
  return std::unique_ptr<PrefsStore>(new PrefsStore(std::move(*impl)));
}

Result<std::unique_ptr<PrefsStore>> PrefsStore::OpenReadOnly(const std::filesystem::path& file) {
  using R = Result<std::unique_ptr<PrefsStore>>;
  // Without SQLITE_OPEN_CREATE a missing file is an error. Init then marks the store read-only, so
  // no flusher is started.
  auto impl = Impl::Open(file, SQLITE_OPEN_READONLY);
  if (!impl) return R::Fail(impl.error());
  return std::unique_ptr<PrefsStore>(new PrefsStore(std::move(*impl)));
}

Result<std::unique_ptr<PrefsStore>> PrefsStore::OpenDefault() {
  return Open(Paths::PersistentDataPath() / kPrefsFileName);
}

PrefsStore::PrefsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PrefsStore::~PrefsStore() = default;

int PrefsStore::GetInt(PrefsNamespace ns, std::string_view key, int def) {
  std::lock_guard lock(mutex_);
  auto v = impl_->Read(ns, key);
  // The range check prevents silent truncation: 3000000000 stored by SetLong comes back from
  // GetLong, while GetInt returns def.
  return v && v->IsInteger() && std::in_range<int>(v->integer) ? static_cast<int>(v->integer) : def;
}

int64_t PrefsStore::GetLong(PrefsNamespace ns, std::string_view key, int64_t def) {
  std::lock_guard lock(mutex_);
  auto v = impl_->Read(ns, key);
  return v && v->IsInteger() ? v->integer : def;
}

float PrefsStore::GetFloat(PrefsNamespace ns, std::string_view key, float def) {
  std::lock_guard lock(mutex_);
  auto v = impl_->Read(ns, key);
  // Integers are not converted: a key written with SetInt reads as def here.
  if (!v || v->type != ValueType::Float) return def;
  if (v->sqlType == SQLITE_FLOAT) return static_cast<float>(v->real);
  // SQLite binds a NaN double as NULL.
  if (v->sqlType == SQLITE_NULL) return std::nanf("");
  return def;
}

std::string PrefsStore::GetString(PrefsNamespace ns, std::string_view key, std::string_view def) {
  std::lock_guard lock(mutex_);
  auto v = impl_->Read(ns, key);
  if (v && v->type == ValueType::String && v->sqlType == SQLITE_TEXT) return std::move(v->text);
  return std::string(def);
}

bool PrefsStore::GetBool(PrefsNamespace ns, std::string_view key, bool def) {
  std::lock_guard lock(mutex_);
  auto v = impl_->Read(ns, key);
  if (!v || !v->IsInteger()) return def;
  // A stored 2 reads as false, not as def; def is for missing keys and other types.
  return v->integer == 1;
}

Status PrefsStore::SetInt(PrefsNamespace ns, std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  return impl_->Write(ns, key, ValueType::Int,
                      [value](sqlite3_stmt* s, int i) { return sqlite3_bind_int64(s, i, value); });
}

Status PrefsStore::SetLong(PrefsNamespace ns, std::string_view key, int64_t value) {
  std::lock_guard lock(mutex_);
  return impl_->Write(ns, key, ValueType::Long,
                      [value](sqlite3_stmt* s, int i) { return sqlite3_bind_int64(s, i, value); });
}

Status PrefsStore::SetFloat(PrefsNamespace ns, std::string_view key, float value) {
  std::lock_guard lock(mutex_);
  // Widening a float to double is exact, so GetFloat narrows it back to the same value.
  return impl_->Write(ns, key, ValueType::Float,
                      [value](sqlite3_stmt* s, int i) { return sqlite3_bind_double(s, i, value); });
}

Status PrefsStore::SetString(PrefsNamespace ns, std::string_view key, std::string_view value) {
  std::lock_guard lock(mutex_);
  return impl_->Write(ns, key, ValueType::String,
                      [value](sqlite3_stmt* s, int i) { return BindText(s, i, value); });
}

// Takes no lock itself, since SetInt does. The entry is an ordinary Int, so GetInt reads it as 1
// or 0.
Status PrefsStore::SetBool(PrefsNamespace ns, std::string_view key, bool value) {
  return SetInt(ns, key, value ? 1 : 0);
}

// Ignores the type, so it can be true for a key whose GetInt still returns the default.
bool PrefsStore::HasKey(PrefsNamespace ns, std::string_view key) {
  std::lock_guard lock(mutex_);
  return impl_->Read(ns, key).has_value();
}

Status PrefsStore::DeleteKey(PrefsNamespace ns, std::string_view key) {
  std::lock_guard lock(mutex_);
  return impl_->Remove(impl_->erase, ns, key, /*oneKey=*/true);
}

Status PrefsStore::DeleteAll(PrefsNamespace ns) {
  std::lock_guard lock(mutex_);
  return impl_->Remove(impl_->eraseAll, ns, {}, /*oneKey=*/false);
}

Status PrefsStore::Impl::RunOutermostBatch(const std::function<void()>& writes) {
  // If the transaction cannot start, the writes never run and batchId stays 0, so no rollback is
  // announced.
  if (Status s = Run(begin, "begin"); !s) return s;
  batchDepth = 1;
  batchFailed = false;
  batchId = ++gLastBatchId;
  folded = Durability::None;
  std::string error;
  // No exception may pass this point, or the transaction would stay open with batchDepth still at
  // 1.
  try {
    writes();
  } catch (const std::exception& e) {
    error = std::string("a write threw: ") + e.what();
  } catch (...) {
    error = "a write threw";
  }
  batchDepth = 0;
  // Catches failures whose Status the callback ignored: one refused write is enough to keep the
  // batch from committing.
  if (error.empty() && batchFailed) error = "a write failed";
  if (error.empty()) {
    if (Status s = Run(commit, "commit"); s) {
      batchId = 0;
      // Saves asked for inside the batch run only now, because a checkpoint can move only
      // committed data.
      RunFolded();
      return s;
    }
    error = "commit failed";
  }
  // SQLite rolls back by itself after some errors; a second rollback would only fail.
  if (!sqlite3_get_autocommit(db)) (void)Run(rollback, "rollback");
  // A save requested inside the failed batch is dropped with it.
  folded = Durability::None;
  Log::Error("Prefs: batch not applied: " + error);
  return Status::Fail("Prefs: batch not applied: " + error);
}

Status PrefsStore::Batch(const std::function<void()>& writes) {
  uint64_t rolledBack = 0;
  Status result;
  {
    // Held for the whole batch: the callback re-enters on the same thread through the recursive
    // mutex, while other threads wait and so cannot slip their writes into this transaction.
    std::lock_guard lock(mutex_);
    if (impl_->batchDepth == 0) {
      result = impl_->RunOutermostBatch(writes);
      rolledBack = std::exchange(impl_->batchId, 0);  // still set only when it did not commit
    } else {
      // Nested: the outer batch owns the transaction and decides.
      ++impl_->batchDepth;
      try {
        writes();
      } catch (...) {
        // The exception becomes a failure of the whole batch. The outer callback carries on, but
        // its later writes are refused and the outermost call rolls back, even if the nested
        // status was ignored.
        impl_->batchFailed = true;
      }
      --impl_->batchDepth;
      return impl_->batchFailed ? Status::Fail("Prefs: batch failed") : Status::Ok();
    }
  }
  // Outside the lock: listeners read the store again.
  if (rolledBack != 0) Prefs::BatchRolledBack().Invoke(rolledBack);
  return result;
}

// Inside nested batches this is still the outermost id. A call from another thread waits for the
// batch to end and then gets 0.
uint64_t PrefsStore::OpenBatch() {
  std::lock_guard lock(mutex_);
  return impl_->batchDepth > 0 ? impl_->batchId : 0;
}

Status PrefsStore::Save() {
  std::lock_guard lock(mutex_);
  if (impl_->batchDepth > 0) {
    // Only raises None, so a Flush already asked for in the same batch is not weakened to a
    // background save.
    if (impl_->folded == Durability::None) impl_->folded = Durability::Background;
    return Status::Ok();
  }
  return impl_->RequestSave();
}

Status PrefsStore::Flush() {
  std::lock_guard lock(mutex_);
  if (impl_->batchDepth > 0) {
    // Overrides an earlier Save: in either order, Save plus Flush ends as one waiting checkpoint
    // after the commit.
    impl_->folded = Durability::Now;
    return Status::Ok();
  }
  if (impl_->readOnly) return Status::Ok();
  return impl_->Checkpoint();
}

bool PrefsStore::Writable() {
  std::lock_guard lock(mutex_);
  return !impl_->readOnly;
}

bool PrefsStore::TakeWriteRefusal() {
  std::lock_guard lock(mutex_);
  // Calls made before the store turns read-only return false without using up the single true
  // answer.
  if (!impl_->readOnly || impl_->refusalTaken) return false;
  impl_->refusalTaken = true;
  return true;
}

void PrefsStore::InjectWriteFailure(int k) {
  std::lock_guard lock(mutex_);
  // A negative count becomes 0, which disarms.
  impl_->writesUntilInjectedFailure = std::max(k, 0);
}

bool PrefsStore::WriteFailurePending() {
  std::lock_guard lock(mutex_);
  return impl_->writesUntilInjectedFailure > 0;
}

// ---- The facade ----

namespace {
std::atomic<PrefsStore*> gInstalled{nullptr};
std::atomic<bool> gWarnedMissing{false};

// Setters without a store are a start-up ordering bug: say so once, not every frame.
PrefsStore* StoreForWrite() {
  PrefsStore* store = gInstalled.load();
  // exchange lets exactly one caller see false, so the warning appears once even when several
  // threads write.
  if (!store && !gWarnedMissing.exchange(true)) {
    Log::Warning("Prefs: no store installed; writes are dropped");
  }
  return store;
}

Status NoStore() { return Status::Fail("Prefs: no store installed"); }
}  // namespace

void Prefs::Install(PrefsStore* store) {
  gInstalled.store(store);
  // Every Install, with nullptr too, re-arms the warning for the next stretch without a store.
  gWarnedMissing.store(false);
}

PrefsStore* Prefs::Installed() { return gInstalled.load(); }

Status Prefs::Batch(const std::function<void()>& writes) {
  PrefsStore* store = StoreForWrite();
  return store ? store->Batch(writes) : NoStore();
}

Status Prefs::Save() {
  PrefsStore* store = StoreForWrite();
  return store ? store->Save() : NoStore();
}

Status Prefs::Flush() {
  PrefsStore* store = StoreForWrite();
  return store ? store->Flush() : NoStore();
}

uint64_t Prefs::OpenBatch() {
  // Reads the pointer directly instead of through StoreForWrite, because asking for the id drops
  // no write and deserves no warning.
  PrefsStore* store = gInstalled.load();
  return store ? store->OpenBatch() : 0;
}

Event<uint64_t>& Prefs::BatchRolledBack() {
  // Built on first use, so a watch can subscribe whatever the order of static initialisation.
  static Event<uint64_t> rolledBack;
  return rolledBack;
}

// The subscription captures this, which is why the class cannot be copied. token_ is declared
// last, so the other members are ready before the callback can run.
PrefsRollbackWatch::PrefsRollbackWatch(std::function<void()> reread)
    : reread_(std::move(reread)),
      token_(Prefs::BatchRolledBack().Subscribe([this](uint64_t batch) {
        // Other batches are ignored. An untouched watch holds 0, which no batch ever has as its
        // id.
        if (batch_ != batch) return;
        // Cleared before reread_, so that a Touch made by the reread in a new batch is not wiped
        // out afterwards.
        batch_ = 0;
        if (reread_) reread_();
      })) {}

void PrefsRollbackWatch::Touch() {
  // The id is left in place when the batch commits; ids are not reused, so it matches no later
  // rollback.
  if (uint64_t open = Prefs::OpenBatch(); open != 0) batch_ = open;
}

int PrefsView::GetInt(std::string_view key, int def) const {
  // The pointer is read once, so the null check and the call see the same store even if Install
  // runs in between. The other view methods follow the same pattern.
  PrefsStore* s = Prefs::Installed();
  return s ? s->GetInt(ns_, key, def) : def;
}

int64_t PrefsView::GetLong(std::string_view key, int64_t def) const {
  PrefsStore* s = Prefs::Installed();
  return s ? s->GetLong(ns_, key, def) : def;
}

float PrefsView::GetFloat(std::string_view key, float def) const {
  PrefsStore* s = Prefs::Installed();
  return s ? s->GetFloat(ns_, key, def) : def;
}

std::string PrefsView::GetString(std::string_view key, std::string_view def) const {
  PrefsStore* s = Prefs::Installed();
  return s ? s->GetString(ns_, key, def) : std::string(def);
}

bool PrefsView::GetBool(std::string_view key, bool def) const {
  PrefsStore* s = Prefs::Installed();
  return s ? s->GetBool(ns_, key, def) : def;
}

bool PrefsView::HasKey(std::string_view key) const {
  PrefsStore* s = Prefs::Installed();
  // Without a store every key counts as absent.
  return s && s->HasKey(ns_, key);
}

Status PrefsView::SetInt(std::string_view key, int value) const {
  // Setters and deletes go through StoreForWrite, so a dropped write is warned about once and each
  // call still returns a failure.
  PrefsStore* s = StoreForWrite();
  return s ? s->SetInt(ns_, key, value) : NoStore();
}

Status PrefsView::SetLong(std::string_view key, int64_t value) const {
  PrefsStore* s = StoreForWrite();
  return s ? s->SetLong(ns_, key, value) : NoStore();
}

Status PrefsView::SetFloat(std::string_view key, float value) const {
  PrefsStore* s = StoreForWrite();
  return s ? s->SetFloat(ns_, key, value) : NoStore();
}

Status PrefsView::SetString(std::string_view key, std::string_view value) const {
  PrefsStore* s = StoreForWrite();
  return s ? s->SetString(ns_, key, value) : NoStore();
}

Status PrefsView::SetBool(std::string_view key, bool value) const {
  PrefsStore* s = StoreForWrite();
  return s ? s->SetBool(ns_, key, value) : NoStore();
}

Status PrefsView::DeleteKey(std::string_view key) const {
  PrefsStore* s = StoreForWrite();
  return s ? s->DeleteKey(ns_, key) : NoStore();
}

Status PrefsView::DeleteAll() const {
  PrefsStore* s = StoreForWrite();
  // Clears this view's namespace only; Current and Legacy entries do not affect each other.
  return s ? s->DeleteAll(ns_) : NoStore();
}

}  // namespace engine
