/*
 * Runs whole mod imports and exports in a headless app. The fixture builds packages in a folder of
 * picked files, hands them to ModUi, steps frames until the import ends, and the tests then
 * compare the Mods folder, the mod list, the tips and the log. The file work runs on workers, so
 * results are read after Finish has returned. The tip hook, the file picker and the write fault
 * are global state, which the fixture's destructor resets for the next test. The cases go from a
 * plain install through refused packages, a failing write and patched entry names to archives at
 * the size limits.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "engine/assets/asset_bundle.h"
#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/platform/zip_archive.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/raw_zip.h"
#include "engine/platform/file_picker.h"
#include "persistence/file_manager.h"
#include "online/mods/mod_ui.h"

namespace Files = engine::Files;
using engine::AssetBundleWriter;
using engine::AssetKind;

namespace {

// One template whose ModItem record names the child node Body, so the node check in
// ModItem::RegisterKind finds it. The install test calls this again for the expected file size, so
// the length has to be the same on every call.
std::vector<uint8_t> Bundle() {
  AssetBundleWriter w;
  w.Add("gun", AssetKind::Template, std::string_view(R"({"name": "Gun", "children": [{"name": "Body", "mesh": {"box": [1, 1, 1]}}],
      "components": [{"type": "ModItem", "枪身位置": "Body"}]})"));
  return w.Bytes();
}

std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }

const std::string kMeta = R"({"name": "gun", "version": "2.1", "author": "方块", "description": "a rifle", "weaponType": "M3A1冲锋枪"})";

struct Entry {
  std::string name;
  std::vector<uint8_t> bytes;
};

class ModImportTest : public ::testing::Test {
 protected:
  ModImportTest() {
    // Workers may log too.
    logs_ = engine::Log::Subscribe([this](const engine::LogEntry& e) {
      std::lock_guard lock(logMutex_);
      log.push_back(e.message);
    });
    ModUi::showTip = [this](const std::string& t) { tips.push_back(t); };
    auto fake = std::make_unique<engine::FakeFilePicker>();
    // Taken before the move, after which the unique_ptr is null and could no longer give the tests
    // a handle on the fake.
    picker = fake.get();
    engine::FilePicker::Install(std::move(fake));
    files = &app.scene().CreateObject("FileManager").AddComponent<FileManager>();
    ui = &app.scene().CreateObject("ModUi").AddComponent<ModUi>();
  }
  ~ModImportTest() override {
    // The hook is static and its lambda holds this, so a tip raised after the fixture is gone
    // would write to a dead vector. The write fault is cleared below as well, because a failed
    // ASSERT leaves a test before its own reset.
    ModUi::showTip = nullptr;
    engine::FilePicker::Install(nullptr);
    Files::SetWriteFaultForTesting(nullptr);
  }

  // Adds the entries in the order given, which matters because the last bundle in a package is the
  // one installed. The file goes to "picked", beside Mods and not in it, and a second call with
  // the same name replaces the first package.
  std::filesystem::path Package(const std::string& fileName, const std::vector<Entry>& entries) {
    engine::ZipWriter zip;
    for (const Entry& e : entries) EXPECT_TRUE(zip.Add(e.name, e.bytes)) << e.name;
    EXPECT_TRUE(zip.Finish());
    auto path = app.dataDir() / "picked" / fileName;
    Files::CreateDirectories(path.parent_path());
    EXPECT_TRUE(Files::WriteFileAtomic(path, zip.bytes()));
    return path;
  }

  // Imports and steps frames until the import ends; whether the completion action ran.
  bool Import(const std::filesystem::path& file) {
    bool ran = false;
    // The action holds a reference to the local flag, so Finish has to bring the import to its end
    // before this method returns. A refused or failed import leaves the flag false.
    ui->ImportModFile(file, [&] { ran = true; });
    Finish();
    EXPECT_FALSE(ui->importing());
    return ran;
  }

  // Frames until the import ends (its file work runs on workers in real time).
  void Finish() {
    // Bounded so that a stuck import fails the test instead of hanging it: 5000 rounds with a
    // sleep of at least 1 ms allow it five seconds or more.
    for (int i = 0; i < 5000 && ui->importing(); ++i) {
      app.Step();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Matches a substring, so a test can give just the fixed start of a message that ends in a path
  // or an error text.
  bool Logged(const std::string& text) {
    std::lock_guard lock(logMutex_);
    for (const auto& l : log)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::filesystem::path mods() const { return app.dataDir() / "Mods"; }
  std::vector<std::string> ModFilesOnDisk() const {
    // Mods has to exist, since the listing is dereferenced directly; a test that cannot be sure of
    // it asks IsDirectory first.
    auto files = Files::ListFiles(mods());
    std::vector<std::string> out;
    for (auto& f : *files)
      if (f != "modlist.json") out.push_back(f);
    return out;
  }

  engine::HeadlessApp app;
  engine::FakeFilePicker* picker = nullptr;
  FileManager* files = nullptr;
  ModUi* ui = nullptr;
  std::vector<std::string> log, tips;

 private:
  std::mutex logMutex_;
  // Declared last and so destroyed first, while the mutex and the log vector used by the callback
  // still exist.
  engine::LogSubscription logs_;
};

TEST_F(ModImportTest, InstallsTheBundleAndItsMetadataAndLoadsTheModAtOnce) {
  auto pkg = Package("gun.mod", {{"weapon/gun.ab", Bundle()}, {"weapon/gun.meta", Bytes(kMeta)}});
  EXPECT_TRUE(Import(pkg));
  // The package's "weapon" folder is gone, because InstallUnpackedMod joins just the file name to
  // Mods.
  EXPECT_EQ(ModFilesOnDisk(), (std::vector<std::string>{"gun.ab", "gun.meta"}));
  ASSERT_EQ(ui->GetModList().size(), 1u);
  ModInfo m = ui->GetModList()[0];
  EXPECT_EQ(m.name, "gun");
  EXPECT_EQ(m.fileName, "gun.ab");
  EXPECT_EQ(m.weaponType, "M3A1冲锋枪");
  EXPECT_EQ(m.version, "2.1");
  EXPECT_EQ(m.author, "方块");
  EXPECT_EQ(m.description, "a rifle");
  EXPECT_EQ(m.fileSize, static_cast<int64_t>(Bundle().size()));
  EXPECT_TRUE(m.isEnabled);
  EXPECT_TRUE(ui->IsLoaded(m.id));
  EXPECT_EQ(tips.back(), "MOD导入成功: gun");
  EXPECT_FALSE(Files::Exists(engine::Paths::TemporaryCachePath() / "ModExtract" / "gun")) << "scratch folder gone";

  // The same package again changes nothing.
  tips.clear();
  // False means that the completion action did not run. The repeat is recognised by the bundle's
  // file name, as the tip shows.
  EXPECT_FALSE(Import(pkg));
  EXPECT_EQ(tips.back(), "MOD文件已存在: gun.ab");
  EXPECT_EQ(ui->GetModList().size(), 1u);
}

TEST_F(ModImportTest, EachPackageLandsAsItsRowSays) {
  std::vector<uint8_t> bad = Bundle();
  bad.push_back(0);  // trailing bytes
  // 20,000 letters stay under the 64 KiB metadata limit, so the text is read and then cut to 500.
  // The 200,000 letters of the next string exceed 65,536 bytes, so that metadata is not read at
  // all, though its file is still installed.
  std::string longDescription = R"({"description": ")" + std::string(20000, 'd') + R"("})";
  std::string hugeMeta = R"({"description": ")" + std::string(200000, 'd') + R"("})";
  // With zip false a bare Bundle() is written under fileName and entries is ignored. An empty
  // inMods stands for an import that must fail. The tip is compared whole, logLine as a substring.
  struct Case {
    const char* what;
    std::string fileName;
    std::vector<Entry> entries;
    bool zip = true;
    std::vector<std::string> inMods;
    std::string tip;
    const char* logLine;
  } cases[] = {
      {"the last bundle counts", "two.mod", {{"a.mod", Bundle()}, {"b.mod", Bundle()}}, true, {"b.mod"}, "MOD导入成功: two", "解压文件: b.mod"},
      {"upper-case extension", "up.mod", {{"GUN.AB", Bundle()}}, true, {"GUN.AB"}, "MOD导入成功: up", "未找到MOD元数据文件，将使用默认值"},
      {"no bundle", "none.mod", {{"readme.txt", Bytes("x")}}, true, {}, "压缩包中未找到.mod或.ab文件", "压缩包中未找到.mod或.ab文件"},
      {"a bare bundle", "bare.mod", {}, false, {}, "解压MOD压缩包失败", "解压MOD压缩包失败: "},
      {"a zip", "pack.zip", {{"gun.ab", Bundle()}}, true, {}, "不支持的文件格式: .zip，请选择.mod格式的MOD文件", "不支持的文件格式: .zip"},
      {"a bundle", "gun.ab", {}, false, {}, "不支持的文件格式: .ab，请选择.mod格式的MOD文件", "不支持的文件格式: .ab"},
      {"a bundle failing its checks", "bad.mod", {{"bad.ab", bad}}, true, {}, "MOD文件无效: bytes after the last asset", "MOD文件无效: "},
      {"metadata not JSON", "meta.mod", {{"m.ab", Bundle()}, {"m.meta", Bytes("{oops")}}, true, {"m.ab", "m.meta"}, "MOD导入成功: meta", "读取MOD元数据失败: "},
      {"metadata over 64 KiB", "huge.mod", {{"h.ab", Bundle()}, {"h.meta", Bytes(hugeMeta)}}, true, {"h.ab", "h.meta"}, "MOD导入成功: huge", "读取MOD元数据失败: cannot read"},
      {"a long description", "long.mod", {{"l.ab", Bundle()}, {"l.meta", Bytes(longDescription)}}, true, {"l.ab", "l.meta"}, "MOD导入成功: long", "读取MOD元数据成功"},
  };
  for (auto& c : cases) {
    // Every row compares the whole Mods folder and expects a list of one mod or none, so what the
    // previous row installed has to go first.
    ui->ClearMod();
    log.clear();
    tips.clear();
    std::filesystem::path file;
    if (c.zip) {
      file = Package(c.fileName, c.entries);
    } else {
      // The folder is there already, since Package created it for the rows above; a bare row moved
      // to the top would lose that.
      file = app.dataDir() / "picked" / c.fileName;
      ASSERT_TRUE(Files::WriteFileAtomic(file, Bundle()));
    }
    bool success = c.inMods.size() > 0;
    EXPECT_EQ(Import(file), success) << c.what;
    // The folder need not exist when nothing was installed, and ModFilesOnDisk needs it to.
    if (Files::IsDirectory(mods())) {
      EXPECT_EQ(ModFilesOnDisk(), c.inMods) << c.what;
    }
    EXPECT_EQ(ui->GetModList().size(), success ? 1u : 0u) << c.what;
    ASSERT_FALSE(tips.empty()) << c.what;
    EXPECT_EQ(tips.back(), c.tip) << c.what;
    EXPECT_TRUE(Logged(c.logLine)) << c.what;
    EXPECT_FALSE(Files::Exists(engine::Paths::TemporaryCachePath() / "ModExtract" / file.stem()))
        << c.what << ": scratch folder gone";
  }
  // Metadata defaults and caps.
  for (const ModInfo& m : ui->GetModList()) EXPECT_EQ(m.description.size(), 500u);
}

TEST_F(ModImportTest, AFullDiskLeavesNoHalfFileAndASecondPickWaits) {
  auto pkg = Package("gun.mod", {{"gun.ab", Bundle()}});
  auto modsDir = mods();
  // Hits the install step alone. The unpacked copy is also called gun.ab, but its parent is the
  // scratch folder ModExtract/gun, so unpacking succeeds and the copy into Mods fails.
  Files::SetWriteFaultForTesting([modsDir](const std::filesystem::path& p) { return p.parent_path() == modsDir && p.filename() == "gun.ab"; });
  EXPECT_FALSE(Import(pkg));
  EXPECT_TRUE(Logged("解压MOD压缩包失败: "));
  EXPECT_TRUE(ModFilesOnDisk().empty());
  EXPECT_TRUE(ui->GetModList().empty());
  Files::SetWriteFaultForTesting(nullptr);

  bool firstRan = false, secondRan = false;
  // No frame is stepped between this call and the next, so the first import is still under way
  // when the second pick is made.
  ui->ImportModFile(pkg, [&] { firstRan = true; });
  picker->pickAnswer = pkg.string();
  // Turned down at once: the tip is there before any frame runs, and the second action is dropped,
  // not queued.
  ui->ImportMod([&] { secondRan = true; });
  EXPECT_EQ(tips.back(), "正在导入MOD，请稍后再试");
  Finish();
  EXPECT_TRUE(firstRan);
  EXPECT_FALSE(secondRan);
  EXPECT_EQ(ui->GetModList().size(), 1u);

  // An empty answer plays the player cancelling the picker.
  picker->pickAnswer.reset();
  ui->ImportMod({});
  app.Step();
  EXPECT_TRUE(Logged("未选择文件或选择被取消"));

  // The picker's answer arrives a frame later and goes the same road as a file handed over.
  picker->pickAnswer = Package("other.mod", {{"other.ab", Bundle()}}).string();
  bool pickedRan = false;
  ui->ImportMod([&] { pickedRan = true; });
  // This frame delivers the pick. Finish alone would not do, because its loop ends at once while
  // importing() is still false.
  app.Step();
  Finish();
  EXPECT_TRUE(pickedRan);
  EXPECT_EQ(ui->GetModList().size(), 2u);
}

TEST_F(ModImportTest, EntriesThatWouldLeaveTheScratchFolderAreNeverWrittenThere) {
  // Names of the same length swapped into a written archive (names are outside the checksums).
  struct Case {
    // Equal lengths keep the archive's stored name lengths and offsets right, so the names are the
    // only thing that changes.
    std::string stored, patched;
  } cases[] = {{"aa/aa/x.mod", "../../x.mod"}, {"zabs.mod", "/abs.mod"}, {"a_b.mod", "a\\b.mod"}};
  for (auto& c : cases) {
    ui->ClearMod();
    tips.clear();
    auto pkg = Package("evil.mod", {{c.stored, Bundle()}});
    auto bytes = *Files::ReadAllBytes(pkg);
    std::string text(bytes.begin(), bytes.end());
    // A zip stores each name twice, in the entry's local header and in the central directory, so
    // every occurrence is replaced to keep the two in agreement.
    for (size_t at = text.find(c.stored); at != std::string::npos; at = text.find(c.stored, at + 1))
      text.replace(at, c.patched.size(), c.patched);
    ASSERT_TRUE(Files::WriteFileAtomic(pkg, text));
    EXPECT_FALSE(Import(pkg)) << c.patched;
    EXPECT_TRUE(ui->GetModList().empty()) << c.patched;
    auto cache = engine::Paths::TemporaryCachePath();
    // The places the patched names point to. From the scratch folder ModExtract/evil,
    // "../../x.mod" climbs two levels and would land at x.mod in the cache folder itself; the path
    // one level higher is checked too.
    for (const auto& outside : {cache / "x.mod", cache.parent_path() / "x.mod", std::filesystem::path("/abs.mod"),
                                cache / "ModExtract" / "a\\b.mod"})
      EXPECT_FALSE(Files::Exists(outside)) << c.patched << ": " << outside;
    ASSERT_FALSE(tips.empty());
  }
}

TEST_F(ModImportTest, ExportHandsOverTheBareBundle) {
  EXPECT_TRUE(Import(Package("gun.mod", {{"gun.ab", Bundle()}})));
  std::string id = ui->GetModList()[0].id;
  ui->ExportMod(id);
  // The picker's answer to an export also arrives with a frame, so the result is logged after this
  // step.
  app.Step();
  ASSERT_EQ(picker->exported.size(), 1u);
  // The path is that of the installed file in Mods; no package is built around it.
  EXPECT_EQ(picker->exported[0], (mods() / "gun.ab").string());
  EXPECT_TRUE(Logged("MOD导出成功: gun"));
  picker->exportAnswer = false;
  ui->ExportMod(id);
  app.Step();
  EXPECT_TRUE(Logged("MOD导出失败: gun"));
  ui->ExportMod("nope");
  EXPECT_TRUE(Logged("未找到MOD: nope"));
  // The files pointer must not be used after this, as its component goes with the object.
  engine::Destroy(files->gameObject());
  app.Step();
  ui->ExportMod(id);
  EXPECT_TRUE(Logged("FileManager实例不存在，无法导出MOD"));
  // FileManager is still gone here, so the message shows that ExportMod looks for the mod's file
  // before it looks for FileManager.
  Files::Delete(mods() / "gun.ab");
  ui->ExportMod(id);
  EXPECT_TRUE(Logged("MOD文件不存在: "));
}

}  // namespace

namespace {

// Archives made by hand at the package limits: a link entry lands as a plain file, and a package
// past the entry count, the unpacked size or the file size is refused with nothing listed.
TEST_F(ModImportTest, HandMadeArchivesAtTheLimits) {
  // Valid metadata used as a link target: once the entry is written as plain text, the import can
  // parse it and the author appears in the list.
  const std::string linkTarget = R"({"author": "链接"})";
  auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    auto path = app.dataDir() / "picked" / name;
    Files::CreateDirectories(path.parent_path());
    EXPECT_TRUE(Files::WriteFileAtomic(path, bytes));
    return path;
  };
  auto linked = write("linked.mod", engine::RawZip({{"gun.ab", Bundle()}, {"gun.meta", Bytes(linkTarget), 0, {}, true}}));
  ASSERT_TRUE(Import(linked));
  // symlink_status does not follow links, so a real link would be seen as one and fail this check.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(mods() / "gun.meta")));
  EXPECT_EQ(*Files::ReadAllText(mods() / "gun.meta"), linkTarget) << "the link's target became the file's text";
  ASSERT_EQ(ui->GetModList().size(), 1u);
  EXPECT_EQ(ui->GetModList()[0].author, "链接");

  std::vector<engine::RawEntry> many;
  for (int i = 0; i < 1001; ++i) many.push_back({"f" + std::to_string(i) + ".txt", Bytes("x")});
  // Brings the archive to 1,002 entries. With a good bundle inside, a missing bundle cannot be the
  // reason for the refusal.
  many.push_back({"many.ab", Bundle()});
  std::vector<uint8_t> huge(129u << 20, 0);  // deflates to little: the cap is on the unpacked bytes
  std::vector<uint8_t> noise(65u << 20);
  uint32_t seed = 1;
  // The top byte of a 32-bit generator that wraps on overflow. The fixed seed gives the same bytes
  // on every run: the first state is 1664525 + 1013904223 = 1015568748, whose top byte is 60.
  for (auto& b : noise) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
  struct Case {
    const char* what;
    std::filesystem::path file;
  } cases[] = {
      {"1,001 entries", write("many.mod", engine::RawZip(many))},
      {"129 MiB unpacked", write("huge.mod", engine::RawZip({{"huge.ab", huge}}))},
      {"a 65 MiB package", write("big.mod", noise)},
  };
  for (const Case& c : cases) {
    tips.clear();
    EXPECT_FALSE(Import(c.file)) << c.what;
    // The one mod is the linked package installed at the start; a refused package must neither add
    // to the list nor remove from it.
    EXPECT_EQ(ui->GetModList().size(), 1u) << c.what;
    ASSERT_FALSE(tips.empty()) << c.what;
    EXPECT_EQ(tips.back(), "解压MOD压缩包失败") << c.what;
  }
}

}  // namespace
