// The file manager through the scripted picker: the singleton, the import and export roads with
// their permissions and the order of event and callback, packing (what an archive holds) and
// unpacking (names climbing out, empty entries, a busy destination tried again), the test archive.
#include "persistence/file_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "economy/log_capture.h"
#include "engine/platform/file_picker.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/local_test_server.h"
#include "engine/testing/raw_zip.h"

namespace fs = std::filesystem;
using engine::FakeFilePicker;

namespace {

// A failed ASSERT in here ends only this helper, not the test that called it, so a test goes on
// even when its input file could not be written.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(engine::Files::WriteFileAtomic(file, text));
}

// A zip that cannot be opened gives one pseudo name holding the reader's error, so the comparison
// in the test fails and shows the reason.
std::vector<std::string> EntryNames(const fs::path& zip) {
  auto reader = engine::ZipReader::Open(zip);
  if (!reader) return {"<" + reader.error() + ">"};
  std::vector<std::string> names;
  for (const engine::ZipEntry& e : reader->entries()) names.push_back(e.fullName);
  return names;
}

// Drives a real FileManager in a headless app, with a scripted picker in place of the platform's.
// The component's log and error events are copied into two lists that the tests search. The picker
// and manager pointers only borrow: the installed picker and the scene's object own them.
class FileManagerTest : public ::testing::Test {
 protected:
  FileManagerTest() {
    auto fake = std::make_unique<FakeFilePicker>();
    // The pointer has to be taken before the move below, which hands ownership over and leaves the
    // unique_ptr empty.
    picker = fake.get();
    engine::FilePicker::Install(std::move(fake));
    manager = &app.scene().CreateObject("FileManager").AddComponent<FileManager>();
    logTokens.push_back(manager->OnLogMessage.Subscribe([this](const std::string& m) { lines.push_back(m); }));
    logTokens.push_back(manager->OnError.Subscribe([this](const std::string& m) { errors.push_back(m); }));
  }
  // The busy hook of one test captures that test's locals by reference, so it must not outlive the
  // test. The picker pointer is not to be used after this either.
  ~FileManagerTest() override {
    engine::FilePicker::Install(nullptr);
    engine::SetExtractBusyForTesting(nullptr);
  }

  // Compares the whole line. Errored below matches only the start, because those messages go on
  // with a path or a reason.
  bool Logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  bool Errored(const std::string& prefix) const {
    for (const auto& e : errors)
      if (e.rfind(prefix, 0) == 0) return true;
    return false;
  }

  engine::HeadlessApp app{0.1};
  LogCapture log;
  FakeFilePicker* picker = nullptr;
  FileManager* manager = nullptr;
  std::vector<engine::EventToken> logTokens;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
  // Initialised from app, so it has to stay declared after it.
  fs::path root = app.dataDir();
};

TEST_F(FileManagerTest, ASecondInstanceDestroysItsOwnObject) {
  app.Step();
  EXPECT_EQ(FileManager::Instance, manager);
  // The second component gets an object of its own, so the test can tell that the whole object
  // goes and not just the component.
  auto& second = app.scene().CreateObject("Second");
  second.AddComponent<FileManager>();
  app.Step(2);
  EXPECT_EQ(FileManager::Instance, manager);
  EXPECT_EQ(engine::GameObject::Find("Second"), nullptr);
}

TEST_F(FileManagerTest, ImportRoads) {
  Write(root / "picked.bin", std::string(2048, 'x'));
  struct Case {
    const char* what;
    bool readGranted, grantOnRequest;
    // An empty optional plays the player closing the picker without a choice.
    std::optional<std::string> pick;
    std::optional<std::string> expected;
    std::string line;
  };
  const std::string picked = (root / "picked.bin").string();
  // The five cases cover permission held, granted on request and refused, then a cancelled pick
  // and a pick that no longer exists. The last three must all give an empty path and differ only
  // in the logged line. The size in the first line is that of the 2048-character file written
  // above.
  const Case cases[] = {
      {"granted, picked", true, true, picked, picked, "文件可读，大小: 2048 bytes"},
      {"asked and granted", false, true, picked, picked, "权限已授予，开始选择文件..."},
      {"asked and refused", false, false, picked, std::nullopt, "读取权限被拒绝，无法导入文件"},
      {"cancelled", true, true, std::nullopt, std::nullopt, "未选择文件或选择被取消"},
      {"picked file gone", true, true, (root / "gone.bin").string(), std::nullopt,
       "选择的文件不存在: " + (root / "gone.bin").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    picker->readGranted = c.readGranted;
    picker->grantOnRequest = c.grantOnRequest;
    picker->pickAnswer = c.pick;
    std::vector<std::string> order;
    // Declared after the vector its handler writes to, so the token is destroyed first at the end
    // of each case.
    engine::EventToken token = manager->OnFileImported.Subscribe([&](const std::optional<std::string>& p) {
      order.push_back("event:" + p.value_or("none"));
    });
    int calls = 0;
    manager->ImportFile([&](std::optional<std::string> p) {
      ++calls;
      order.push_back("callback:" + p.value_or("none"));
    });
    EXPECT_EQ(calls, 0) << "the answer comes later";
    app.Step(3);
    // Exactly one call. The fatal form stops here, since the order and the first log line mean
    // nothing without an answer.
    ASSERT_EQ(calls, 1);
    const std::string value = c.expected.value_or("none");
    EXPECT_EQ(order, (std::vector<std::string>{"event:" + value, "callback:" + value}));
    EXPECT_TRUE(Logged(c.line)) << c.line;
    EXPECT_EQ(lines.front(), "准备导入文件...");
  }
}

TEST_F(FileManagerTest, ExportRoads) {
  Write(root / "out.zip", "zip");
  const std::string file = (root / "out.zip").string();

  // A missing file answers false without asking anything.
  picker->readGranted = picker->writeGranted = false;
  // Starts empty, so comparing with false also proves that the callback ran: an empty optional
  // does not equal false.
  std::optional<bool> answer;
  manager->ExportFile((root / "missing.zip").string(), [&](bool ok) { answer = ok; });
  EXPECT_EQ(answer, false);
  // Both permissions are off at this point, so a check for the file that came after the permission
  // step would have raised this count.
  EXPECT_EQ(picker->permissionRequests, 0);
  EXPECT_TRUE(picker->exported.empty());
  EXPECT_TRUE(Logged("文件不存在: " + (root / "missing.zip").string()));

  // Refused write permission.
  picker->grantOnRequest = false;
  // The answer still holds false from the step before. Without the reset the check below would
  // pass even if no callback came.
  answer.reset();
  manager->ExportFile(file, [&](bool ok) { answer = ok; });
  app.Step(2);
  EXPECT_EQ(answer, false);
  EXPECT_TRUE(Logged("写入权限被拒绝，无法导出文件"));
  EXPECT_TRUE(picker->exported.empty());

  // Granted on request; the event comes before the callback.
  picker->grantOnRequest = true;
  std::vector<std::string> order;
  engine::EventToken token = manager->OnFileExported.Subscribe([&](bool ok) { order.push_back(ok ? "event:1" : "event:0"); });
  manager->ExportFile(file, [&](bool ok) { order.push_back(ok ? "callback:1" : "callback:0"); });
  app.Step(3);
  EXPECT_EQ(order, (std::vector<std::string>{"event:1", "callback:1"}));
  // One path only: the missing file and the refused attempt never reached the picker.
  EXPECT_EQ(picker->exported, std::deque<std::string>{file});
  EXPECT_TRUE(Logged("准备导出文件: out.zip"));
  EXPECT_TRUE(Logged("文件导出成功！"));

  // The picker's failure is passed on.
  picker->exportAnswer = false;
  answer.reset();
  manager->ExportFile(file, [&](bool ok) { answer = ok; });
  app.Step(2);
  EXPECT_EQ(answer, false);
  EXPECT_TRUE(Logged("文件导出失败！"));

  // The test archive's export needs the archive first.
  lines.clear();
  answer.reset();
  manager->ExportZipFile([&](bool ok) { answer = ok; });
  // No frame is stepped after the call, so this refusal has to come before ExportZipFile returns.
  EXPECT_EQ(answer, false);
  EXPECT_EQ(lines, (std::vector<std::string>{"准备导出文件...", "请先创建测试文件！"}));
}

TEST_F(FileManagerTest, PackingKeepsRegularFilesRelativeInPathOrder) {
  const fs::path src = root / "src";
  // Written before a.txt, so the expected order cannot come from the order of creation.
  Write(src / "b.txt", "b");
  Write(src / "a.txt", "a");
  Write(src / "sub" / "deep" / "c.txt", "c");
  fs::create_directories(src / "empty" / "inner");
  Write(root / "outside.txt", "secret");
  // Neither link may be packed. The first leads to a file outside the source. The second leads to
  // the root, which contains src itself, so following it would pull in outside.txt and run in a
  // circle.
  fs::create_symlink(root / "outside.txt", src / "link.txt");
  fs::create_directory_symlink(root, src / "loop");

  for (int pass = 0; pass < 2; ++pass) {  // the second replaces the first
    std::optional<bool> done;
    manager->CreateZipFromDirectory(src, root / "out.zip", [&](bool ok) { done = ok; });
    EXPECT_EQ(done, true) << "packing answers before it returns";
  }
  // Three names after two passes show that the second pass did not append to the first archive.
  // The empty folders leave no entry.
  EXPECT_EQ(EntryNames(root / "out.zip"), (std::vector<std::string>{"a.txt", "b.txt", "sub/deep/c.txt"}));

  std::optional<bool> done;
  manager->CreateZipFromDirectory(root / "nothing", root / "none.zip", [&](bool ok) { done = ok; });
  EXPECT_EQ(done, false);
  EXPECT_TRUE(Errored("源目录不存在: "));
  EXPECT_FALSE(fs::exists(root / "none.zip"));

  // On a worker: the same entries and refusals, answered on a later frame.
  for (const fs::path& from : {src, root / "nothing"}) {
    SCOPED_TRACE(from.string());
    // The synchronous refusal above left the same error text in the list, which would make the
    // pass over src look like a failure.
    errors.clear();
    std::optional<bool> later;
    manager->CreateZipFromDirectoryAsync(from, root / "later.zip", [&](bool ok) { later = ok; });
    EXPECT_EQ(later, std::nullopt);
    ASSERT_TRUE(engine::StepUntil(app, [&] { return later.has_value(); }));
    EXPECT_EQ(*later, from == src);
    EXPECT_EQ(Errored("源目录不存在: "), from != src);
  }
  // The second pass named the same target with a missing source, so this also shows that a refusal
  // leaves an existing archive as it was.
  EXPECT_EQ(EntryNames(root / "later.zip"), (std::vector<std::string>{"a.txt", "b.txt", "sub/deep/c.txt"}));
}

TEST_F(FileManagerTest, UnpackingRefusesNamesClimbingOutBeforeWritingAnything) {
  // A step to the parent, an absolute path, and a name that goes down first: "a/../../x" enters a,
  // returns, then climbs one more level and ends as "../x".
  for (const char* bad : {"../x", "/etc/x", "a/../../x"}) {
    SCOPED_TRACE(bad);
    // The harmless entry comes first. If names were checked one at a time while writing, good.txt
    // would already be on disk when the bad one was met.
    const auto bytes = engine::RawZip({{"good.txt", {'o', 'k'}}, {bad, {'x'}}});
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(engine::Files::WriteFileAtomic(root / "bad.zip", bytes));
    // Two levels deep, so that "../x" would land at target/x, still inside the test's own folder,
    // where it can be looked for.
    const fs::path target = root / "target" / "inner";
    std::optional<bool> done;
    manager->ExtractZipToDirectory(root / "bad.zip", target, [&](bool ok) { done = ok; });
    ASSERT_TRUE(engine::StepUntil(app, [&] { return done.has_value(); }));
    EXPECT_EQ(done, false);
    EXPECT_FALSE(fs::exists(target / "good.txt"));
    EXPECT_FALSE(fs::exists(root / "target" / "x"));
    EXPECT_TRUE(Errored("解压文件失败: "));
  }
}

TEST_F(FileManagerTest, AZeroLengthEntryMakesItsFolderButNoFile) {
  // A name with a closing slash stands for a folder, while a named file without bytes is skipped.
  const auto bytes = engine::RawZip({{"maps/a/empty.txt", {}}, {"maps/a/full.txt", {'1'}}, {"top/", {}}});
  ASSERT_TRUE(engine::Files::WriteFileAtomic(root / "in.zip", bytes));
  std::optional<bool> done;
  manager->ExtractZipToDirectory(root / "in.zip", root / "out", [&](bool ok) { done = ok; });
  ASSERT_TRUE(engine::StepUntil(app, [&] { return done.has_value(); }));
  EXPECT_EQ(done, true);
  EXPECT_TRUE(fs::is_directory(root / "out" / "maps" / "a"));
  EXPECT_FALSE(fs::exists(root / "out" / "maps" / "a" / "empty.txt"));
  EXPECT_TRUE(fs::is_regular_file(root / "out" / "maps" / "a" / "full.txt"));
  EXPECT_TRUE(fs::is_directory(root / "out" / "top"));
  EXPECT_TRUE(Logged("文件解压成功: " + (root / "out").string()));

  done.reset();
  manager->ExtractZipToDirectory(root / "missing.zip", root / "out", [&](bool ok) { done = ok; });
  EXPECT_EQ(done, false);
  EXPECT_TRUE(Errored("zip文件不存在: "));
}

TEST_F(FileManagerTest, ABusyDestinationIsTriedThreeTimesOneSecondApart) {
  ASSERT_TRUE(engine::Files::WriteFileAtomic(root / "in.zip", engine::RawZip({{"held.bin", {'1', '2'}}})));
  int attempts = 0;
  bool releaseOnThird = false;
  // Returning true reports the file as in use. Only held.bin is counted, so questions about other
  // paths do not disturb the number of attempts.
  engine::SetExtractBusyForTesting([&](const fs::path& p) {
    if (p.filename() != "held.bin") return false;
    ++attempts;
    // With releaseOnThird set, attempts 1 and 2 give true and attempt 3 gives false, so the last
    // try succeeds. Without it the file stays busy throughout.
    return !(releaseOnThird && attempts == 3);
  });
  manager->unpackOnWorker = false;  // the attempts are counted against the stepped clock
  for (bool release : {false, true}) {
    SCOPED_TRACE(release ? "freed before the last attempt" : "held throughout");
    releaseOnThird = release;
    attempts = 0;
    errors.clear();
    std::optional<bool> done;
    manager->ExtractZipToDirectory(root / "in.zip", root / "out", [&](bool ok) { done = ok; });
    // The first attempt runs inside the call, before any time is stepped.
    EXPECT_EQ(attempts, 1);
    app.StepSeconds(0.9);
    EXPECT_EQ(attempts, 1) << "the next attempt waits a second";
    // Now 1.2 s after the start, past the one-second wait. The next 1.1 s bring the total to 2.3
    // s, past the second wait, and the 2 s after that show that no fourth attempt follows.
    app.StepSeconds(0.3);
    EXPECT_EQ(attempts, 2);
    app.StepSeconds(1.1);
    EXPECT_EQ(attempts, 3);
    app.StepSeconds(2);
    EXPECT_EQ(attempts, 3);
    // Compares an optional with a bool, so it also fails if no answer came at all.
    EXPECT_EQ(done, release);
    EXPECT_EQ(Errored("解压文件失败，文件被占用: "), !release);
  }
  EXPECT_TRUE(Logged("开始解压文件 (尝试 3/3): " + (root / "in.zip").string()));
}

TEST_F(FileManagerTest, TheTestArchiveHoldsOneTextFile) {
  std::optional<std::string> created;
  engine::EventToken token = manager->OnFileCreated.Subscribe([&](const std::string& p) { created = p; });
  std::optional<std::string> answer;
  manager->CreateTestFileAndZip([&](std::optional<std::string> p) { answer = p; });
  const fs::path zip = engine::Paths::TemporaryCachePath() / "test.zip";
  EXPECT_EQ(answer, zip.string());
  EXPECT_EQ(created, zip.string());
  EXPECT_EQ(manager->GetTestZipPath(), zip.string());
  EXPECT_TRUE(manager->HasExportableFile());
  EXPECT_EQ(EntryNames(zip), std::vector<std::string>{"test.txt"});
  auto reader = engine::ZipReader::Open(zip);
  auto text = reader->Read("test.txt");
  ASSERT_TRUE(text);
  // Eight Chinese characters of three UTF-8 bytes each make 24 bytes. Only the beginning of the
  // text is compared.
  EXPECT_EQ(std::string(text->begin(), text->begin() + 24), "这是一个测试文件");

  // A cache folder that cannot hold "TestFiles" is logged and answered with nothing.
  manager->testZipPath.clear();
  // The first half left a real folder of this name. It has to go before a plain file can take its
  // place and make creating the folder fail.
  fs::remove_all(engine::Paths::TemporaryCachePath() / "TestFiles");
  Write(engine::Paths::TemporaryCachePath() / "TestFiles", "a file in the way");
  // A value the callback would never give, so an empty answer below must have come from the call.
  answer = "unset";
  manager->CreateTestFileAndZip([&](std::optional<std::string> p) { answer = p; });
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_TRUE(Errored("创建测试文件失败: "));
  // The path was cleared above, and a failed creation must not set it again.
  EXPECT_FALSE(manager->HasExportableFile());
}

}  // namespace
