/*
 * Exercises a key-value preference store on a real file in a fresh temporary directory, both
 * through PrefsStore itself and through the static Prefs facade. The fixture opens store_ before
 * each test; reopening it partway checks what reached the file rather than what the open
 * connection holds. Facade tests pick the facade's target with Install, and teardown clears it
 * before the store is destroyed. Durability is checked by closing and reopening, by copying the
 * main file alone and by ending a forked writer abruptly. Several tests walk a table of cases on
 * one store, so a round resets or overwrites the keys it shares with the last.
 */
#include "engine/platform/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/platform/files.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
constexpr auto kCur = PrefsNamespace::Current;
constexpr auto kOld = PrefsNamespace::Legacy;

// Expected failures log errors; keep them off the test output.
struct QuietLog {
  // Echo is one global switch, and the destructor turns it on rather than restoring an earlier
  // value. Two overlapping guards would therefore not nest: the first to end brings the echo back.
  QuietLog() { Log::SetEcho(false); }
  ~QuietLog() { Log::SetEcho(true); }
};

class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto dir = Files::CreateUniqueDirectory(fs::temp_directory_path(), "prefs_test.");
    // A fatal failure here or in Reopen makes GoogleTest skip the test body, so no test starts
    // without an open store.
    ASSERT_TRUE(dir) << dir.error();
    dir_ = *dir;
    Reopen();
  }
  void TearDown() override {
    // The facade is given a raw pointer to the store, so it must let go before store_ is
    // destroyed. The store in turn closes before its directory is deleted.
    Prefs::Install(nullptr);
    store_.reset();
    (void)Files::DeleteDirectory(dir_);
  }
  void Reopen() {
    // Closes the old store first. Assigning straight over store_ would open the second connection
    // while the first still lived, and the reopen would no longer prove that the data survives a
    // close.
    store_.reset();
    auto opened = PrefsStore::Open(File());
    ASSERT_TRUE(opened) << opened.error();
    store_ = std::move(*opened);
  }
  fs::path File() const { return dir_ / kPrefsFileName; }
  // The main file alone, without its WAL, as a power cut would leave it.
  Result<std::unique_ptr<PrefsStore>> OpenCopyOfTheMainFile() const {
    // SQLite looks for a WAL beside the database under a matching name, so the copy goes into a
    // folder of its own where the original's WAL cannot be found.
    fs::path copyDir = dir_ / "copy";
    (void)Files::CreateDirectories(copyDir);
    // Clears the copy left by an earlier call in the same test; removing a file that does not
    // exist is no error.
    fs::remove(copyDir / kPrefsFileName);
    if (Status s = Files::Copy(File(), copyDir / kPrefsFileName); !s) return Result<std::unique_ptr<PrefsStore>>::Fail(s.error);
    return PrefsStore::Open(copyDir / kPrefsFileName);
  }

  fs::path dir_;
  std::unique_ptr<PrefsStore> store_;
};

// What each getter reads back for each kind of stored value; -7 / "def" / true are the defaults.
TEST_F(PrefsTest, TypesAndDefaults) {
  struct Case {
    const char* name;
    std::function<void(PrefsStore&, const char*)> set;
    int asInt;
    int64_t asLong;
    float asFloat;
    const char* asString;
    bool asBool;
  };
  // The rows show that ints, longs and bools read back as one another, while floats and strings
  // answer only their own getter. GetBool is asked with a default of true, so the false for int 5
  // and int 2 means that an integer other than 1 counts as false instead of falling back.
  // 5'000'000'000 is above the 32-bit maximum of 2'147'483'647, so GetInt gives -7 while GetLong
  // gives the full value.
  const Case cases[] = {
      {"absent", nullptr, -7, -7, -7.0f, "def", true},
      {"int 5", [](PrefsStore& s, const char* k) { (void)s.SetInt(kCur, k, 5); }, 5, 5, -7.0f, "def", false},
      {"int 1", [](PrefsStore& s, const char* k) { (void)s.SetInt(kCur, k, 1); }, 1, 1, -7.0f, "def", true},
      {"int 2", [](PrefsStore& s, const char* k) { (void)s.SetInt(kCur, k, 2); }, 2, 2, -7.0f, "def", false},
      {"long 1", [](PrefsStore& s, const char* k) { (void)s.SetLong(kCur, k, 1); }, 1, 1, -7.0f, "def", true},
      {"long too big for int", [](PrefsStore& s, const char* k) { (void)s.SetLong(kCur, k, 5'000'000'000); },
       -7, 5'000'000'000, -7.0f, "def", false},
      {"float", [](PrefsStore& s, const char* k) { (void)s.SetFloat(kCur, k, 2.5f); }, -7, -7, 2.5f, "def", true},
      {"float 1", [](PrefsStore& s, const char* k) { (void)s.SetFloat(kCur, k, 1.0f); }, -7, -7, 1.0f, "def", true},
      {"numeric string", [](PrefsStore& s, const char* k) { (void)s.SetString(kCur, k, "1"); }, -7, -7, -7.0f, "1", true},
      {"empty string", [](PrefsStore& s, const char* k) { (void)s.SetString(kCur, k, ""); }, -7, -7, -7.0f, "", true},
      {"bool true", [](PrefsStore& s, const char* k) { (void)s.SetBool(kCur, k, true); }, 1, 1, -7.0f, "def", true},
      {"bool false", [](PrefsStore& s, const char* k) { (void)s.SetBool(kCur, k, false); }, 0, 0, -7.0f, "def", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case name doubles as the key, so rows cannot see each other's values.
    const char* key = c.name;
    if (c.set) c.set(*store_, key);
    // A stored empty string counts as present; only the row without a setter has no key.
    EXPECT_EQ(store_->HasKey(kCur, key), c.set != nullptr);
    EXPECT_EQ(store_->GetInt(kCur, key, -7), c.asInt);
    EXPECT_EQ(store_->GetLong(kCur, key, -7), c.asLong);
    EXPECT_EQ(store_->GetFloat(kCur, key, -7.0f), c.asFloat);
    EXPECT_EQ(store_->GetString(kCur, key, "def"), c.asString);
    EXPECT_EQ(store_->GetBool(kCur, key, true), c.asBool);
  }
}

TEST_F(PrefsTest, SetReplacesValueAndType) {
  ASSERT_TRUE(store_->SetString(kCur, "k", "text"));
  ASSERT_TRUE(store_->SetInt(kCur, "k", 3));
  EXPECT_EQ(store_->GetInt(kCur, "k", -1), 3);
  // The default coming back shows that the earlier text is gone, not kept beside the int under the
  // same key.
  EXPECT_EQ(store_->GetString(kCur, "k", "def"), "def");
}

TEST_F(PrefsTest, IntAndLongBoundaries) {
  // The limits are held as int64_t so that kIntMax + 1 below is computed in 64 bits, giving
  // 2'147'483'648 instead of overflowing an int.
  constexpr int64_t kIntMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kIntMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int64_t stored;
    bool fitsInt;
  };
  const Case cases[] = {{kIntMax, true},      {kIntMin, true},
                        {kIntMax + 1, false}, {kIntMin - 1, false},
                        {std::numeric_limits<int64_t>::max(), false},
                        {std::numeric_limits<int64_t>::min(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(store_->SetLong(kCur, "n", c.stored));
    EXPECT_EQ(store_->GetLong(kCur, "n", 0), c.stored);
    // A value that does not fit must give the default, never its low 32 bits: kIntMax + 1 cut down
    // to an int would read as -2'147'483'648, not 42.
    EXPECT_EQ(store_->GetInt(kCur, "n", 42), c.fitsInt ? static_cast<int>(c.stored) : 42);
  }
  // The other direction always fits; -1 checks that the sign survives the widening.
  for (int v : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -1}) {
    ASSERT_TRUE(store_->SetInt(kCur, "i", v));
    EXPECT_EQ(store_->GetLong(kCur, "i", 0), v);
  }
}

TEST_F(PrefsTest, FloatsRoundTripBitExact) {
  const float values[] = {0.1f, -0.0f, std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::nanf("")};
  for (float v : values) {
    SCOPED_TRACE(v);
    ASSERT_TRUE(store_->SetFloat(kCur, "f", v));
    float back = store_->GetFloat(kCur, "f", 123.0f);
    // Bytes are compared because == would accept 0.0f for -0.0f and would reject a NaN against
    // itself. For NaN it is enough that a NaN comes back, whatever its bits. The default of 123.0f
    // is not in the list, so a failed read cannot pass.
    EXPECT_TRUE(std::memcmp(&back, &v, sizeof v) == 0 || (std::isnan(v) && std::isnan(back)));
  }
}

TEST_F(PrefsTest, LegacyNamespaceIsSeparate) {
  ASSERT_TRUE(store_->SetLong(kCur, "PlayerCoins", 1'234'567'890'123));
  ASSERT_TRUE(store_->SetString(kOld, "PlayerCoins", "987"));
  EXPECT_EQ(store_->GetLong(kCur, "PlayerCoins"), 1'234'567'890'123);
  EXPECT_EQ(store_->GetString(kOld, "PlayerCoins"), "987");
  // The legacy entry under this key is a string, so getting "none" shows that a lookup in the
  // current namespace does not fall through to the legacy one.
  EXPECT_EQ(store_->GetString(kCur, "PlayerCoins", "none"), "none");

  ASSERT_TRUE(store_->DeleteAll(kOld));
  EXPECT_FALSE(store_->HasKey(kOld, "PlayerCoins"));
  EXPECT_TRUE(store_->HasKey(kCur, "PlayerCoins"));

  // Puts back the legacy entry that DeleteAll removed, so that the deletion can be tried from the
  // other side.
  ASSERT_TRUE(store_->SetString(kOld, "PlayerCoins", "987"));
  ASSERT_TRUE(store_->DeleteKey(kCur, "PlayerCoins"));
  EXPECT_FALSE(store_->HasKey(kCur, "PlayerCoins"));
  EXPECT_TRUE(store_->HasKey(kOld, "PlayerCoins"));
}

TEST_F(PrefsTest, KeysAreCaseSensitive) {
  ASSERT_TRUE(store_->SetInt(kCur, "Coins", 1));
  ASSERT_TRUE(store_->SetInt(kCur, "coins", 2));
  EXPECT_EQ(store_->GetInt(kCur, "Coins"), 1);
  EXPECT_EQ(store_->GetInt(kCur, "coins"), 2);
  EXPECT_FALSE(store_->HasKey(kCur, "COINS"));
  ASSERT_TRUE(store_->DeleteKey(kCur, "coins"));
  EXPECT_TRUE(store_->HasKey(kCur, "Coins"));
}

// Keys come from game code and sometimes hold outside ids: they must be data, never SQL.
TEST_F(PrefsTest, UnusualKeysAndValuesSurviveReopen) {
  // The explicit length of 10 (3 + 1 + 6) keeps the bytes after the NUL; built from the literal
  // alone, the string would stop at "nul". The key with % and _ holds SQL wildcards, which must
  // match only themselves.
  const std::pair<std::string, std::string> entries[] = {
      {"玩家名字", "张三 🙂"},
      {"x'); DROP TABLE prefs; --", "it's \"quoted\""},
      {"", "empty key"},
      {"map_%_name?", std::string("nul\0inside", 10)},
  };
  for (const auto& [k, v] : entries) ASSERT_TRUE(store_->SetString(kCur, k, v)) << k;
  Reopen();
  for (const auto& [k, v] : entries) EXPECT_EQ(store_->GetString(kCur, k, "missing"), v) << k;
}

// Writes one value with each setter and uses "coins" in both namespaces, so a reopen that lost a
// type or mixed the namespaces would show up.
TEST_F(PrefsTest, CloseAndReopenKeepsEverything) {
  ASSERT_TRUE(store_->SetInt(kCur, "fps", 90));
  ASSERT_TRUE(store_->SetLong(kCur, "coins", 9'000'000'000));
  ASSERT_TRUE(store_->SetFloat(kCur, "sensitivity", 0.35f));
  ASSERT_TRUE(store_->SetString(kCur, "name", "玩家"));
  ASSERT_TRUE(store_->SetBool(kCur, "music", true));
  ASSERT_TRUE(store_->SetString(kOld, "coins", "12"));
  Reopen();
  EXPECT_EQ(store_->GetInt(kCur, "fps"), 90);
  EXPECT_EQ(store_->GetLong(kCur, "coins"), 9'000'000'000);
  EXPECT_EQ(store_->GetFloat(kCur, "sensitivity"), 0.35f);
  EXPECT_EQ(store_->GetString(kCur, "name"), "玩家");
  EXPECT_TRUE(store_->GetBool(kCur, "music"));
  EXPECT_EQ(store_->GetString(kOld, "coins"), "12");
}

// After Flush the main file alone holds everything: nothing durable is left only in the WAL.
TEST_F(PrefsTest, FlushMovesEverythingIntoTheMainFile) {
  ASSERT_TRUE(store_->SetInt(kCur, "level", 7));
  ASSERT_TRUE(store_->Batch([&] { (void)store_->SetString(kOld, "old", "v"); }));
  ASSERT_TRUE(store_->Save());  // the background checkpoint may run meanwhile
  ASSERT_TRUE(store_->Flush());
  // store_ stays open during the copy. SQLite also checkpoints when the last connection closes, so
  // closing first would hide a Flush that had moved nothing.
  auto copy = OpenCopyOfTheMainFile();
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ((*copy)->GetInt(kCur, "level"), 7);
  EXPECT_EQ((*copy)->GetString(kOld, "old"), "v");
}

// A process killed right after a Set returns must not lose it.
TEST_F(PrefsTest, ForkedWriterThatDiesWithoutClosingLosesNothing) {
  constexpr int kKeys = 50;
  // Both endings skip destructors, so the store never gets the chance to close itself. _exit
  // leaves without unwinding, and SIGKILL cannot be caught.
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "SIGKILL" : "_exit");
    store_.reset();  // a SQLite connection must not be carried across fork
    pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child must leave through _exit on every path; returning from here would let it carry on
    // running the remaining tests as a second copy of the runner.
    if (child == 0) {
      auto opened = PrefsStore::Open(File());
      if (!opened) _exit(2);
      PrefsStore& s = **opened;
      bool ok = s.Batch([&] {
        (void)s.SetString(kCur, "batched", "yes");
        (void)s.SetLong(kOld, "batched", 5);
      }).ok;
      // The write stands before && ok so that it runs even after an earlier one has failed; the
      // other order would skip the rest of the loop.
      for (int i = 0; i < kKeys; ++i) ok = s.SetInt(kCur, "key" + std::to_string(i), i).ok && ok;
      if (!ok) _exit(3);
      if (killed) ::kill(::getpid(), SIGKILL);
      _exit(0);
    }
    int status = 0;
    // Waiting first ensures that the writer is gone, along with its file locks, before the parent
    // opens the same file.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (killed) {
      // When the child was not signalled it exited by itself, and the code tells where: 2 means
      // the open failed, 3 means a write failed.
      ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_EQ(WEXITSTATUS(status), 0);
    }
    Reopen();
    EXPECT_EQ(store_->GetString(kCur, "batched"), "yes");
    EXPECT_EQ(store_->GetLong(kOld, "batched"), 5);
    for (int i = 0; i < kKeys; ++i) EXPECT_EQ(store_->GetInt(kCur, "key" + std::to_string(i), -1), i);
    // Empties the current namespace so that key0 to key49, when found in the second round, were
    // written in that round.
    ASSERT_TRUE(store_->DeleteAll(kCur));
  }
}

TEST_F(PrefsTest, BatchIsAllOrNothing) {
  QuietLog quiet;
  struct Case {
    const char* name;
    bool throwOuter;
    bool throwNested;
    bool applied;
  };
  const Case cases[] = {{"commits", false, false, true},
                        {"throws in the middle", true, false, false},
                        {"nested batch throws", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the three keys back to a known start, since a committed case leaves them changed. On
    // the first round "new" does not exist, so deleting an absent key has to succeed.
    ASSERT_TRUE(store_->SetInt(kCur, "coins", 10));
    ASSERT_TRUE(store_->SetInt(kCur, "other", 1));
    ASSERT_TRUE(store_->DeleteKey(kCur, "new"));
    Status s = store_->Batch([&] {
      (void)store_->SetInt(kCur, "coins", 20);
      (void)store_->DeleteKey(kCur, "other");
      // Thrown after one overwrite and one delete, so the rollback has to restore a changed value
      // as well as a removed key.
      if (c.throwOuter) throw std::runtime_error("boom");
      (void)store_->Batch([&] {
        (void)store_->SetString(kCur, "new", "x");
        // The outer body ignores the nested result and ends normally, yet the whole batch must
        // still fail: coins go back from 20 to 10. Neither exception leaves Batch; both come back
        // as a failed Status.
        if (c.throwNested) throw std::runtime_error("boom");
      });
    });
    EXPECT_EQ(s.ok, c.applied) << s.error;
    EXPECT_EQ(store_->GetInt(kCur, "coins"), c.applied ? 20 : 10);
    EXPECT_EQ(store_->HasKey(kCur, "other"), !c.applied);
    EXPECT_EQ(store_->HasKey(kCur, "new"), c.applied);
    Reopen();  // and the same on disk
    EXPECT_EQ(store_->GetInt(kCur, "coins"), c.applied ? 20 : 10);
  }
}

// A Save or Flush asked for by a write inside a batch (a wallet's own save) succeeds and is done by
// the commit: after a Flush inside it, the main file alone holds the batch.
TEST_F(PrefsTest, SaveAndFlushInsideABatchAreFoldedIntoItsCommit) {
  // Declared outside the lambda so that the results given inside the batch can be checked after
  // the commit.
  Status save, flush;
  ASSERT_TRUE(store_->Batch([&] {
    (void)store_->SetInt(kCur, "coins", 5);
    save = store_->Save();
    flush = store_->Flush();
  }));
  EXPECT_TRUE(save) << save.error;
  EXPECT_TRUE(flush) << flush.error;
  auto copy = OpenCopyOfTheMainFile();
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ((*copy)->GetInt(kCur, "coins"), 5);

  QuietLog quiet;
  // The Save inside still reports success, because it only joins the commit; the failure shows in
  // the result of Batch. The Save after it checks that the rolled-back request does not hold up
  // later ones.
  EXPECT_FALSE(store_->Batch([&] {
    EXPECT_TRUE(store_->Save());
    throw std::runtime_error("boom");
  }));
  EXPECT_TRUE(store_->Save());
}

// Whoever changed its copy of stored values inside a batch that rolled back hears of it once,
// after the rollback, with the batch's id; a committed batch and touches outside batches are not
// announced.
TEST_F(PrefsTest, ARolledBackBatchIsAnnouncedToTheWatchesTouchedInsideIt) {
  QuietLog quiet;
  Prefs::Install(store_.get());
  std::vector<uint64_t> announced;
  auto listener = Prefs::BatchRolledBack().Subscribe([&](uint64_t id) { announced.push_back(id); });
  int rereads = 0, untouchedRereads = 0;
  PrefsRollbackWatch watch([&] {
    ++rereads;
    EXPECT_EQ(Prefs::OpenBatch(), 0u);  // the rollback is over
    // Reading 1 and not 2 proves that the callback sees the restored value, which is what a caller
    // refreshing its own copy depends on.
    EXPECT_EQ(Prefs::GetInt("coins"), 1);
  });
  PrefsRollbackWatch untouched([&] { ++untouchedRereads; });
  ASSERT_TRUE(Prefs::SetInt("coins", 1));
  watch.Touch();  // outside a batch: nothing to roll back

  uint64_t committedId = 0;
  ASSERT_TRUE(Prefs::Batch([&] {
    committedId = Prefs::OpenBatch();
    watch.Touch();
  }));
  // OpenBatch gives 0 when no batch is open, so an open batch must have a non-zero id.
  EXPECT_NE(committedId, 0u);
  EXPECT_TRUE(announced.empty());

  uint64_t failedId = 0;
  EXPECT_FALSE(Prefs::Batch([&] {
    (void)Prefs::SetInt("coins", 2);
    (void)Prefs::Batch([&] {
      failedId = Prefs::OpenBatch();  // a nested batch belongs to the outer one
      watch.Touch();
      throw std::runtime_error("boom");
    });
  }));
  EXPECT_NE(failedId, committedId);
  // Exactly one id is expected although two batches were unwound: the nested one makes no
  // announcement of its own.
  EXPECT_EQ(announced, std::vector<uint64_t>{failedId});
  EXPECT_EQ(rereads, 1);
  EXPECT_EQ(untouchedRereads, 0);

  // The batch is announced, which brings the count to 2, but the touch made in the previous batch
  // is spent and does not carry over to this one.
  EXPECT_FALSE(Prefs::Batch([] { throw std::runtime_error("again"); }));
  EXPECT_EQ(rereads, 1);  // not touched in this one
  EXPECT_EQ(announced.size(), 2u);
}

// The k-th write from now fails once, whatever kind of write it is, and takes its batch with it.
TEST_F(PrefsTest, AnInjectedFailureHitsTheKthWriteOnce) {
  QuietLog quiet;
  const auto batch = [&] {
    return store_->Batch([&] {
      (void)store_->SetInt(kCur, "a", 1);
      (void)store_->DeleteKey(kCur, "gone");
      (void)store_->SetString(kOld, "b", "x");
    });
  };
  // Rounds 1 to 3 fail the SetInt, the DeleteKey and the SetString in turn, and round 4 lies past
  // the end of the batch. With k = 2 the delete fails, so "a" is rolled back and "gone" stays.
  for (int k = 1; k <= 4; ++k) {
    SCOPED_TRACE(k);
    ASSERT_TRUE(store_->DeleteAll(kCur));
    ASSERT_TRUE(store_->DeleteAll(kOld));
    ASSERT_TRUE(store_->SetInt(kCur, "gone", 7));
    // Armed only after the setup, whose own writes would otherwise use up the count.
    store_->InjectWriteFailure(k);
    const bool applied = batch().ok;
    EXPECT_EQ(applied, k == 4);
    EXPECT_EQ(store_->WriteFailurePending(), k == 4);  // a batch of three writes never reached it
    EXPECT_EQ(store_->HasKey(kCur, "a"), applied);
    EXPECT_EQ(store_->HasKey(kCur, "gone"), !applied);
    EXPECT_EQ(store_->HasKey(kOld, "b"), applied);
    store_->InjectWriteFailure(0);
  }
  // Outside a batch only the one write is lost: the first succeeds, the second fails, and the
  // third succeeds because the failure does not repeat.
  store_->InjectWriteFailure(2);
  EXPECT_TRUE(store_->SetInt(kCur, "plain", 1));
  EXPECT_FALSE(store_->SetInt(kCur, "plain", 2));
  EXPECT_TRUE(store_->SetInt(kCur, "plain", 3));
  EXPECT_EQ(store_->GetInt(kCur, "plain"), 3);
}

// A write-protected prefs.db in a writable folder, opened the way the game opens its store:
// everything reads, every write fails (a batch whole), Save has nothing to do, and the refusal is
// handed out once. File modes do not bind root, so there the store is opened by a child that has
// given up root, as a player's game runs.
TEST_F(PrefsTest, AWriteProtectedFileReadsAndRefusesWritesAndSaysSoOnce) {
  ASSERT_TRUE(store_->SetInt(kCur, "level", 7));
  EXPECT_TRUE(store_->Writable());
  EXPECT_FALSE(store_->TakeWriteRefusal());
  store_.reset();  // a SQLite connection must not be carried across fork
  fs::permissions(File(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Kept as a lambda returning void, which the ASSERT macros require, so the same checks can run
  // in this process or in the forked child.
  const auto check = [&] {
    QuietLog quiet;
    auto opened = PrefsStore::Open(File());
    ASSERT_TRUE(opened) << opened.error();
    PrefsStore& store = **opened;
    EXPECT_EQ(store.GetInt(kCur, "level"), 7);
    EXPECT_FALSE(store.Writable());
    Status refused = store.SetInt(kCur, "level", 8);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("readonly"), std::string::npos) << refused.error;
    EXPECT_FALSE(store.Batch([&] { (void)store.DeleteKey(kCur, "level"); }));
    EXPECT_EQ(store.GetInt(kCur, "level"), 7);
    EXPECT_TRUE(store.Save());
    EXPECT_TRUE(store.Flush());
    // Two writes were refused above, the SetInt and the batch, yet there is one refusal to take;
    // taking it clears it.
    EXPECT_TRUE(store.TakeWriteRefusal());
    EXPECT_FALSE(store.TakeWriteRefusal());
  };
  if (::geteuid() != 0) {
    check();
  } else {
    constexpr uid_t kNobody = 65534;
    ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0);  // the folder stays writable for it
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      // The group has to go first: once the user id is no longer root, the process may not change
      // its group.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) _exit(2);
      check();
      // Failures recorded in the child stay in its own memory, so the exit code is what carries
      // them to the parent.
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged child's checks failed (above)";
  }
  // Gives the owner write access again before the fixture reopens the file for normal use.
  fs::permissions(File(), fs::perms::owner_read | fs::perms::owner_write);
  Reopen();
  EXPECT_EQ(store_->GetInt(kCur, "level"), 7);
}

TEST_F(PrefsTest, OpenRefusesAFileThatIsNotADatabase) {
  // Closes the store before its file is replaced underneath it.
  store_.reset();
  // A SQLite database starts with a fixed header, which a run of 'x' does not have.
  std::string junk(4096, 'x');
  ASSERT_TRUE(Files::WriteFileAtomic(File(), junk));
  QuietLog quiet;
  auto opened = PrefsStore::Open(File());
  EXPECT_FALSE(opened);
  EXPECT_FALSE(opened.error().empty());
  // A refused open must leave the bytes as they were, not recreate the file. A failed read gives
  // "", which cannot equal the 4096 characters, so it fails the check too.
  EXPECT_EQ(Files::ReadAllText(File()).value_or(""), junk);
}

TEST_F(PrefsTest, FacadeUsesTheInstalledStore) {
  Prefs::Install(store_.get());
  ASSERT_TRUE(Prefs::SetInt("fps", 60));
  ASSERT_TRUE(Prefs::Legacy().SetString("fps", "30"));
  ASSERT_TRUE(Prefs::Batch([] { (void)Prefs::SetBool("music", true); }));
  // Reads through store_ directly, so a facade that kept the values somewhere else would be
  // caught. "fps" holds 60 in one namespace and "30" in the other.
  EXPECT_EQ(store_->GetInt(kCur, "fps"), 60);
  EXPECT_EQ(store_->GetString(kOld, "fps"), "30");
  EXPECT_EQ(Prefs::GetInt("fps", 90), 60);
  EXPECT_TRUE(Prefs::GetBool("music"));
  EXPECT_TRUE(Prefs::Legacy().HasKey("fps"));
  ASSERT_TRUE(Prefs::Legacy().DeleteAll());
  EXPECT_TRUE(Prefs::HasKey("fps"));
  EXPECT_TRUE(Prefs::Save());
}

TEST_F(PrefsTest, FacadeWithoutStoreReturnsDefaultsAndWarnsOnce) {
  Prefs::Install(nullptr);
  int warnings = 0;
  // Adds 1 for each warning and 0 for other entries. Turning off the echo does not stop entries
  // from reaching subscribers, so QuietLog can be used alongside.
  auto sub = Log::Subscribe([&](const LogEntry& e) { warnings += e.type == LogType::Warning; });
  QuietLog quiet;
  EXPECT_EQ(Prefs::GetInt("fps", 90), 90);
  EXPECT_EQ(Prefs::Legacy().GetString("name", "def"), "def");
  EXPECT_FALSE(Prefs::SetInt("fps", 60));
  EXPECT_FALSE(Prefs::Legacy().SetString("name", "x"));
  EXPECT_FALSE(Prefs::DeleteKey("fps"));
  bool ran = false;
  // Without a store the body must not run at all, since its writes could be neither committed nor
  // rolled back.
  EXPECT_FALSE(Prefs::Batch([&] { ran = true; }));
  EXPECT_FALSE(ran);
  // Six facade calls were made by now, reads and writes in both namespaces, and they share a
  // single warning.
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(Prefs::GetInt("fps", 90), 90);
}

}  // namespace
}  // namespace engine
