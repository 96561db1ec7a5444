// Map archives through the file manager and the scripted picker: the key, export and import round
// trip, the forms an import recognises and refuses, asking before a replacement, the staged
// install and one archive operation at a time. The file work runs on worker tasks, so the tests
// step frames until an answer comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "economy/log_capture.h"
#include "engine/platform/file_picker.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/paths.h"
#include "engine/testing/headless_app.h"
#include "engine/testing/local_test_server.h"
#include "engine/testing/raw_zip.h"
#include "mapeditor/map_data_saver.h"
#include "mapeditor/map_folder_test_support.h"
#include "persistence/file_manager.h"

namespace fs = std::filesystem;
using map_folder_test::Read;
using map_folder_test::Tree;
using map_folder_test::Write;
using Bytes = std::vector<uint8_t>;

namespace {

// Copies by length, so zip bytes held in a string keep their values unchanged.
Bytes AsVector(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Builds a record with the same WriteRecord call and indent that WriteMapDataFile uses. The
// timestamp is fixed, so equal arguments give equal text and an installed mapdata.json can be
// compared byte for byte.
std::string RecordText(const std::string& name, const std::string& author = "作者") {
  MapData m;
  m.mapName = name;
  m.authorName = author;
  m.mapMode = "自由模式";
  m.level = 2;
  m.createTimestamp = 638712864000000000;
  return engine::WriteRecord(m, 2);
}

// Gives each test a headless app, a captured log and a scripted picker in place of a real dialog.
// Export and Import turn the callback interface into plain return values by stepping frames until
// the answer comes, and both check that it comes exactly once.
class MapArchiveTest : public ::testing::Test {
 protected:
  MapArchiveTest() {
    // The raw pointer has to be taken before the move, which hands the fake over to FilePicker and
    // leaves the local pointer empty.
    auto fake = std::make_unique<engine::FakeFilePicker>();
    picker = fake.get();
    engine::FilePicker::Install(std::move(fake));
    app.scene().CreateObject("FileManager").AddComponent<FileManager>();
    app.Step();
  }
  ~MapArchiveTest() override {
    engine::FilePicker::Install(nullptr);
    // The switch is static and one test turns it off; left off, later tests in the same process
    // would export plain zips.
    MapDataSaver::enableMapEncryption = true;
  }

  fs::path Maps() const { return MapDataSaver::MapsPath(); }
  // Writes the three files directly instead of through MapDataSaver. The .map text contains the
  // map's name, so a file that ends up in another map's folder shows in a comparison.
  void MakeMap(const std::string& name, const std::string& author = "作者") {
    Write(Maps() / name / "mapdata.json", RecordText(name, author));
    Write(Maps() / name / (name + ".map"), "voxels of " + name);
    Write(Maps() / name / (name + "_screenshot.jpg"), "jpg");
  }

  bool StepUntil(const std::function<bool()>& done) { return engine::StepUntil(app, done); }

  // Exports a map and keeps the archive the dialog was given.
  Bytes Export(const std::string& name) {
    // Holding the picker keeps the dialog open, so the temporary archive can be read before the
    // answer; once the export ends, that file is gone.
    picker->hold = true;
    int calls = 0;
    bool result = false;
    MapDataSaver::ExportMap(name, [&](bool ok) { ++calls, result = ok; });
    // An early callback also ends the wait, so an export that fails before its dialog shows up in
    // the checks below instead of running the wait out.
    EXPECT_TRUE(StepUntil([&] { return !picker->exported.empty() || calls > 0; }));
    Bytes archive;
    if (!picker->exported.empty()) archive = engine::Files::ReadAllBytes(picker->exported.back()).value_or({});
    picker->AnswerExport(true);
    app.Step();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result);
    picker->hold = false;
    return archive;
  }

  // Runs one import to its end and returns the installed map's name, or nullopt when it was
  // refused. Without an asker, an import over an existing map is refused too.
  std::optional<std::string> Import(const Bytes& archive, MapDataSaver::ReplaceAsker asker = {}) {
    const fs::path file = app.dataDir() / "incoming.map";
    EXPECT_TRUE(engine::Files::WriteFileAtomic(file, archive));
    // The starting text differs from nullopt, so a callback that never came cannot pass for a
    // refusal.
    std::optional<std::string> answer = "<none yet>";
    int calls = 0;
    MapDataSaver::ImportMapFromZip(file, [&](std::optional<std::string> n) { ++calls, answer = n; }, asker);
    EXPECT_EQ(calls, 0) << "the answer comes on a later frame";
    EXPECT_TRUE(StepUntil([&] { return calls > 0; }));
    // Two more frames give a second callback the chance to show up before the count is checked.
    app.Step(2);
    EXPECT_EQ(calls, 1);
    return answer;
  }

  // Declared before the log and the picker pointer, so it is built first and destroyed last, and
  // the constructor body can already create objects in it.
  engine::HeadlessApp app{1.0 / 60};
  LogCapture log;
  engine::FakeFilePicker* picker = nullptr;
};

TEST_F(MapArchiveTest, TheKeyAndTheTwoDirections) {
  // Pinned to literal text: archives enciphered under one key cannot be read under another, so a
  // changed digest would shut out archives exported earlier.
  EXPECT_EQ(MapDataSaver::CalculateMD5("GridFile314159qZ"), "ee695f5748258386c1ebd2d7876f0e1c");
  EXPECT_EQ(MapDataSaver::GetMapEncryptionKey(), "ee695f5748258386c1ebd2d7876f0e1c");
  EXPECT_EQ(MapDataSaver::CalculateMD5(""), "c21f969b5f03d33d43e04f8f136e7682");
  EXPECT_TRUE(log.Has("MD5计算输入为空，使用默认值"));

  // 31 bytes are too short for decipherment, and the log line names the length.
  EXPECT_FALSE(MapDataSaver::DecryptMapData(Bytes(31, 1)));
  EXPECT_TRUE(log.Has("加密数据无效：数据为空或长度不足（31）"));
  const Bytes plain = AsVector("PK\x03\x04 a small archive body");
  auto cipher = MapDataSaver::EncryptMapData(plain);
  ASSERT_TRUE(cipher);
  // The 25 plain bytes are padded to whole 16-byte blocks; the next check gets exactly 25 back, so
  // deciphering also strips the padding.
  EXPECT_EQ(cipher->size() % 16, 0u);
  EXPECT_EQ(MapDataSaver::DecryptMapData(*cipher).value_or({}), plain);
  // Plain zip bytes given to decipherment come back unchanged.
  Bytes zipLike = plain;
  // 48 bytes pass the length check and fill three whole blocks, so only the leading zip signature
  // tells this input from a cipher.
  zipLike.resize(48, 'z');
  EXPECT_EQ(MapDataSaver::DecryptMapData(zipLike).value_or({}), zipLike);
  EXPECT_TRUE(log.Has("检测到未加密的zip文件，直接返回"));
  EXPECT_FALSE(log.Mentions("ee695f57")) << "the key is never logged";

  MapDataSaver::enableMapEncryption = false;
  // Cleared so that the count below covers just the two calls made with encryption off.
  log.Clear();
  EXPECT_EQ(MapDataSaver::EncryptMapData(plain).value_or({}), plain);
  // With encryption off the length check is skipped as well: 3 bytes come back as they are, where
  // 31 were refused above.
  EXPECT_EQ(MapDataSaver::DecryptMapData(Bytes(3, 9)).value_or({}), Bytes(3, 9));
  EXPECT_EQ(log.Count("地图加密已禁用，返回原始数据"), 2);
}

// A zip made by another tool and its form enciphered once with the stock openssl tool (key: the
// 32 ASCII bytes of the pass phrase's digest, zero IV): this installation reads both.
TEST_F(MapArchiveTest, ArchivesOfOtherToolsDecipherAndImport) {
  const fs::path data = fs::path(GAME_TEST_SOURCE_DIR) / "testdata";
  const Bytes zip = engine::Files::ReadAllBytes(data / "tiny_map.zip").value_or({});
  const Bytes enciphered = engine::Files::ReadAllBytes(data / "tiny_map.enc").value_or({});
  // value_or turns a failed read into empty bytes; stopping here keeps an unread file from
  // reaching the comparisons.
  ASSERT_FALSE(zip.empty());
  EXPECT_EQ(MapDataSaver::DecryptMapData(enciphered).value_or({}), zip);
  // Key and IV are fixed, so enciphering the same zip gives the same bytes each time and can be
  // matched exactly against the other tool's output.
  EXPECT_EQ(MapDataSaver::EncryptMapData(zip).value_or({}), enciphered);
  for (const Bytes* archive : {&zip, &enciphered}) {
    // Both archives hold the same map. Without this the second import would meet the first one's
    // folder and, having no asker, be refused.
    fs::remove_all(Maps());
    EXPECT_EQ(Import(*archive), "小样");
    EXPECT_EQ(Read(Maps() / "小样" / "小样.map"), "tiny voxels");
    EXPECT_EQ(MapDataSaver::LoadMapData("小样")->authorName, "外部工具");
  }
}

TEST_F(MapArchiveTest, ExportThenImportIntoAFreshFolderGivesTheSameMap) {
  MakeMap("城堡");
  // A file outside the usual three, one folder down, shows that the whole tree is packed and not
  // just the known names.
  Write(Maps() / "城堡" / "extra" / "notes.txt", "travels along");
  const std::vector<std::string> original = Tree(Maps() / "城堡");
  const Bytes archive = Export("城堡");
  // Also guards the indexing of the first two bytes below.
  ASSERT_GE(archive.size(), 32u);
  EXPECT_EQ(archive.size() % 16, 0u);
  // No zip signature at the front: the export really was enciphered.
  EXPECT_FALSE(archive[0] == 'P' && archive[1] == 'K');
  EXPECT_FALSE(fs::exists(engine::Paths::TemporaryCachePath() / "地图_城堡.map"));

  fs::remove_all(Maps());
  EXPECT_EQ(Import(archive), "城堡");
  EXPECT_EQ(Tree(Maps() / "城堡"), original);
  // A successful import removes its unpacking folder and the deciphered zip; a refused one leaves
  // the folder behind, as a later test checks.
  EXPECT_FALSE(fs::exists(engine::Paths::TemporaryCachePath() / "MapImport"));
  EXPECT_FALSE(fs::exists(engine::Paths::TemporaryCachePath() / "DecryptedMap.zip"));

  // A plain zip from another tool, with or without an enclosing folder.
  for (const std::string prefix : {"", "外层/"}) {
    fs::remove_all(Maps());
    // In the second round both entries sit below one folder. The folder holding mapdata.json
    // counts as the map's root, so the .map file lands directly in the map's folder without the
    // outer level.
    const Bytes zip = engine::RawZip({{prefix + "mapdata.json", AsVector(RecordText("平原"))},
                                      {prefix + "平原.map", AsVector("v")}});
    EXPECT_EQ(Import(zip), "平原") << prefix;
    EXPECT_EQ(Read(Maps() / "平原" / "平原.map"), "v");
  }
}

TEST_F(MapArchiveTest, TheExportCallbackComesOnceOnEveryRoad) {
  MakeMap("m");
  struct Case {
    const char* what;
    std::string name;
    bool dialogAnswer;
    bool expected;
  };
  // The first two rows let the dialog agree, so their false can only come from the export itself.
  const Case cases[] = {{"missing map", "nothing", true, false},
                        {"empty name", "", true, false},
                        {"dialog fails", "m", false, false},
                        {"dialog succeeds", "m", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    picker->exportAnswer = c.dialogAnswer;
    int calls = 0;
    // Starts as the opposite of the expected answer, so a callback that never sets it fails the
    // comparison.
    bool result = !c.expected;
    MapDataSaver::ExportMap(c.name, [&](bool ok) { ++calls, result = ok; });
    EXPECT_TRUE(StepUntil([&] { return calls > 0; }));
    app.Step(2);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(result, c.expected);
    // The temporary archive is gone whichever way the export ended.
    EXPECT_FALSE(fs::exists(engine::Paths::TemporaryCachePath() / ("地图_" + c.name + ".map")));
  }
}

TEST_F(MapArchiveTest, AnExportWaitingOnItsDialogTurnsOthersAway) {
  MakeMap("m");
  picker->hold = true;
  int firstCalls = 0;
  MapDataSaver::ExportMap("m", [&](bool) { ++firstCalls; });
  // Turned away while its packing runs on a worker, too.
  std::optional<bool> early;
  MapDataSaver::ExportMap("m", [&](bool ok) { early = ok; });
  // No frame has been stepped since the call, so the refusal must have come from inside ExportMap
  // itself.
  EXPECT_EQ(early, false);
  ASSERT_TRUE(StepUntil([&] { return !picker->exported.empty(); }));
  const fs::path temp = engine::Paths::TemporaryCachePath() / "地图_m.map";
  // Both exports would use this same temporary name, so a second one let through would overwrite
  // the file the open dialog was given.
  const std::string pending = Read(temp);
  std::optional<bool> second;
  MapDataSaver::ExportMap("m", [&](bool ok) { second = ok; });
  EXPECT_EQ(second, false);
  std::optional<std::string> import = "unset";
  MapDataSaver::ImportMapFromZip(temp, [&](std::optional<std::string> n) { import = n; });
  EXPECT_EQ(import, std::nullopt);
  // One line each for the export during packing, the export during the dialog and the import.
  EXPECT_EQ(log.Count("正在处理其他地图文件，请稍后再试"), 3);
  EXPECT_EQ(Read(temp), pending) << "the first export's file is untouched";
  EXPECT_EQ(picker->exported.size(), 1u);
  picker->AnswerExport(true);
  // The picker's answer reaches the callback without another frame, and by then the next archive
  // operation may start.
  EXPECT_EQ(firstCalls, 1);
  EXPECT_FALSE(MapDataSaver::ArchiveOperationRunning());
}

TEST_F(MapArchiveTest, ReplacingAsksFirst) {
  MakeMap("旧图", "本地作者");
  // Tells a replacement from a merge: this file has to survive a refusal and be gone after a yes.
  Write(Maps() / "旧图" / "only_local.txt", "local");
  const Bytes archive = engine::RawZip({{"mapdata.json", AsVector(RecordText("旧图", "外来作者"))},
                                        {"旧图.map", AsVector("new voxels")}});
  const std::vector<std::string> local = Tree(Maps() / "旧图");

  // No, and no asker at all: the local map stays byte for byte and staging is empty.
  auto no = [](const std::string&, std::function<void(bool)> answer) { answer(false); };
  // A missing asker counts as a no, so a caller that passes none can never overwrite a map.
  for (MapDataSaver::ReplaceAsker asker : {MapDataSaver::ReplaceAsker(no), MapDataSaver::ReplaceAsker()}) {
    EXPECT_EQ(Import(archive, asker), std::nullopt);
    EXPECT_EQ(Tree(Maps() / "旧图"), local);
    EXPECT_TRUE(Tree(engine::Paths::PersistentDataPath() / MapDataSaver::stagingDirectory).empty());
    EXPECT_TRUE(log.Mentions("已取消导入，保留现有地图: 旧图"));
  }

  // Yes, a frame later: replaced once, files the archive lacks gone.
  std::function<void(bool)> pending;
  int asked = 0;
  // Stores the answer function instead of calling it, which keeps the question open across frames.
  auto later = [&](const std::string& name, std::function<void(bool)> answer) {
    EXPECT_EQ(name, "旧图");
    ++asked;
    pending = answer;
  };
  // Done by hand because Import waits for the final answer, which cannot come while the question
  // is held open here.
  const fs::path file = app.dataDir() / "incoming.map";
  ASSERT_TRUE(engine::Files::WriteFileAtomic(file, archive));
  int calls = 0;
  std::optional<std::string> answer;
  MapDataSaver::ImportMapFromZip(file, [&](std::optional<std::string> n) { ++calls, answer = n; }, later);
  // While its reading runs on a worker, another import answers at once.
  std::optional<std::string> early = "unset";
  MapDataSaver::ImportMapFromZip(file, [&](std::optional<std::string> n) { early = n; });
  EXPECT_EQ(early, std::nullopt);
  ASSERT_TRUE(StepUntil([&] { return asked > 0; }));
  // Further frames must neither repeat the question nor go ahead without an answer.
  app.Step(3);
  ASSERT_EQ(asked, 1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Tree(Maps() / "旧图"), local) << "nothing changes before the answer";
  // While the question is open, another import answers at once.
  std::optional<std::string> second = "unset";
  MapDataSaver::ImportMapFromZip(file, [&](std::optional<std::string> n) { second = n; });
  EXPECT_EQ(second, std::nullopt);
  EXPECT_TRUE(log.Has("正在处理其他地图文件，请稍后再试"));
  pending(true);
  // Answering twice must not install or call back a second time; the counts below stay at one.
  pending(true);
  ASSERT_TRUE(StepUntil([&] { return calls > 0; }));
  app.Step(2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(answer, "旧图");
  EXPECT_EQ(Read(Maps() / "旧图" / "旧图.map"), "new voxels");
  // The archive lacks this file, so its absence shows that the old folder was replaced whole, not
  // written over.
  EXPECT_FALSE(fs::exists(Maps() / "旧图" / "only_local.txt"));
  EXPECT_EQ(MapDataSaver::LoadMapData("旧图")->authorName, "外来作者");
}

TEST_F(MapArchiveTest, RefusedArchivesLeaveTheMapsFolderUnchanged) {
  MakeMap("守护");
  const std::vector<std::string> before = Tree(Maps());
  struct Case {
    const char* what;
    Bytes archive;
    std::string line;
  };
  // 20 bytes are no whole number of 16-byte blocks and carry no zip signature, so neither accepted
  // form fits.
  Bytes nonZip = AsVector("this is not a zip!!!");
  // The rows run from the outside in: files that are no archive, archives without a usable record,
  // names that cannot be a folder, and entry paths that lead out of the unpacking folder.
  const Case cases[] = {
      {"20 bytes", nonZip, "文件既不是加密格式也不是zip格式，无法处理"},
      {"32 zeros", Bytes(32, 0), "文件头部全是0，文件可能损坏或为空"},
      {"empty file", Bytes{}, "文件为空，无法处理"},
      {"no record", engine::RawZip({{"a.map", AsVector("v")}}), "zip文件中未找到有效的地图数据文件"},
      {"empty name", engine::RawZip({{"mapdata.json", AsVector(RecordText(""))}}), "mapdata.json中的地图名称为空"},
      {"name ..", engine::RawZip({{"mapdata.json", AsVector(RecordText(".."))}}), "mapdata.json中的地图名称不能用作文件夹名"},
      {"name a/b", engine::RawZip({{"mapdata.json", AsVector(RecordText("a/b"))}}), "mapdata.json中的地图名称不能用作文件夹名"},
      {"control char", engine::RawZip({{"mapdata.json", AsVector(RecordText("a\tb"))}}),
       "mapdata.json中的地图名称不能用作文件夹名"},
      {"entry ../x", engine::RawZip({{"mapdata.json", AsVector(RecordText("x"))}, {"../x", AsVector("x")}}),
       "解压地图zip文件失败"},
      {"entry /etc/x", engine::RawZip({{"mapdata.json", AsVector(RecordText("x"))}, {"/etc/x", AsVector("x")}}),
       "解压地图zip文件失败"},
      {"not an object", engine::RawZip({{"mapdata.json", AsVector("[1]")}}), "mapdata.json不是有效的JSON格式"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Several rows expect the same line, so one left over from an earlier row would satisfy a
    // later one.
    log.Clear();
    EXPECT_EQ(Import(c.archive), std::nullopt);
    EXPECT_TRUE(log.Has(c.line)) << c.line;
    EXPECT_EQ(Tree(Maps()), before);
  }
  EXPECT_TRUE(fs::exists(engine::Paths::TemporaryCachePath() / "MapImport")) << "kept for inspection";

  // Over the entry-count and size limits.
  const uint64_t entries = MapDataSaver::maxArchiveEntries;
  // The record and two empty entries make three, one over the limit. Both limits are static, so
  // each is put back for the tests that follow.
  MapDataSaver::maxArchiveEntries = 2;
  EXPECT_EQ(Import(engine::RawZip({{"mapdata.json", AsVector(RecordText("多"))}, {"1", {}}, {"2", {}}})), std::nullopt);
  MapDataSaver::maxArchiveEntries = entries;
  const uintmax_t cap = MapDataSaver::maxArchiveBytes;
  MapDataSaver::maxArchiveBytes = 100;
  EXPECT_EQ(Import(engine::RawZip({{"mapdata.json", AsVector(RecordText("大"))}})), std::nullopt);
  MapDataSaver::maxArchiveBytes = cap;
  EXPECT_EQ(Tree(Maps()), before);

  // An entry stored as a link lands as a plain file holding the link's text, never as a link.
  engine::RawEntry link{"m/evil", AsVector("/etc/passwd")};
  link.symlink = true;
  EXPECT_EQ(Import(engine::RawZip({{"m/mapdata.json", AsVector(RecordText("链接"))}, link})), "链接");
  // symlink_status does not follow links, so a real link would be reported as one instead of as
  // its target's type.
  EXPECT_EQ(fs::symlink_status(Maps() / "链接" / "evil").type(), fs::file_type::regular);
  EXPECT_EQ(Read(Maps() / "链接" / "evil"), "/etc/passwd");
  fs::remove_all(Maps() / "链接");

  // Two records: the shallowest is installed with its own folder's files only.
  const Bytes two = engine::RawZip({{"b/deep/mapdata.json", AsVector(RecordText("深"))},
                                    {"a/mapdata.json", AsVector(RecordText("浅"))},
                                    {"a/浅.map", AsVector("s")},
                                    {"b/deep/深.map", AsVector("d")}});
  // The record one folder deep wins over the one two folders deep although it comes later in the
  // archive, so depth decides and not entry order.
  EXPECT_EQ(Import(two), "浅");
  EXPECT_EQ(Tree(Maps() / "浅"), (std::vector<std::string>{"mapdata.json=" + RecordText("浅"), "浅.map=s"}));
  EXPECT_FALSE(fs::exists(Maps() / "深"));
}

TEST_F(MapArchiveTest, TheStagedInstallKeepsTheOldMapOnFailure) {
  MakeMap("稳");
  const std::vector<std::string> before = Tree(Maps() / "稳");
  const Bytes archive = engine::RawZip({{"mapdata.json", AsVector(RecordText("稳"))}, {"稳.map", AsVector("new")}});
  // The map already exists, so without a yes the import would be refused before it reached the
  // failing steps.
  auto yes = [](const std::string&, std::function<void(bool)> answer) { answer(true); };
  // Only paths containing maps_staging fail; other writes, such as the incoming archive that
  // Import puts down first, go through.
  engine::Files::SetWriteFaultForTesting([](const fs::path& p) { return p.string().find("maps_staging") != std::string::npos; });
  EXPECT_EQ(Import(archive, yes), std::nullopt);
  engine::Files::SetWriteFaultForTesting(nullptr);
  EXPECT_EQ(Tree(Maps() / "稳"), before);

  // Moving the new folder in fails after the old one was moved aside: the old one comes back.
  const fs::path staged = engine::Paths::PersistentDataPath() / MapDataSaver::stagingDirectory / "new" / "稳";
  // Counts the injected failure and also ends it: the move back has the same target, and with the
  // count at 1 it is let through.
  int moveFaults = 0;
  engine::Files::SetMoveFaultForTesting([&](const fs::path& to) {
    // Only the first move into place fails, not the move back.
    const bool fail = to == Maps() / "稳" && fs::exists(staged) && moveFaults == 0;
    moveFaults += fail;
    return fail;
  });
  EXPECT_EQ(Import(archive, yes), std::nullopt);
  engine::Files::SetMoveFaultForTesting(nullptr);
  // Proves that the refusal came from the injected move and not from an earlier step.
  EXPECT_EQ(moveFaults, 1);
  EXPECT_EQ(Tree(Maps() / "稳"), before);

  // A folder moved aside by a killed import comes back at the next import when its map is absent.
  const fs::path aside = engine::Paths::PersistentDataPath() / MapDataSaver::stagingDirectory / "aside" / "稳";
  fs::create_directories(aside.parent_path());
  // Recreates the state between the two moves: the old map is set aside and nothing stands in its
  // place.
  fs::rename(Maps() / "稳", aside);
  // This archive is itself refused, so the recovery does not depend on a successful import.
  EXPECT_EQ(Import(Bytes(32, 0)), std::nullopt);
  EXPECT_EQ(Tree(Maps() / "稳"), before);
  EXPECT_FALSE(fs::exists(aside));
}

}  // namespace
