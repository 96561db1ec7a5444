// Map archives: export (pack, encipher, hand to the export dialog) and import (recognise, decipher,
// unpack with caps, find the record, ask before replacing, staged install).
#include <algorithm>
#include <cstdio>
#include <memory>

#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/log_lines.h"
#include "engine/platform/crypto.h"
#include "engine/platform/files.h"
#include "engine/platform/json.h"
#include "engine/platform/paths.h"
#include "engine/platform/worker.h"
#include "mapeditor/map_data_saver.h"
#include "persistence/file_manager.h"

namespace fs = std::filesystem;
using engine::Format;
using engine::Log;
using Bytes = std::vector<uint8_t>;

namespace {

// The local file header that a zip with entries starts with: "PK", 3, 4. An empty zip starts with
// its end record instead, so it isn't recognised here.
constexpr uint8_t kZipSignature[4] = {0x50, 0x4B, 0x03, 0x04};
// Has three uses that change together: how much ReadHead keeps, how much HexHead prints and the
// shortest input Decipher accepts.
constexpr size_t kHeadBytes = 32;
constexpr const char* kBusyText = "正在处理其他地图文件，请稍后再试";

bool StartsWithZipSignature(const Bytes& bytes) {
  return bytes.size() >= 4 && std::equal(kZipSignature, kZipSignature + 4, bytes.begin());
}

std::string Kb(uintmax_t bytes) { return Format("{0:F2} KB", static_cast<double>(bytes) / 1024.0); }

// Reads the file under the cap and then cuts the result to its first 32 bytes; a shorter file
// gives what it has, so callers must check the length.
engine::Result<Bytes> ReadHead(const fs::path& file, uintmax_t maxBytes) {
  auto size = engine::Files::FileSize(file);
  if (!size) return engine::Result<Bytes>::Fail(size.error());
  auto bytes = engine::Files::ReadAllBytes(file, maxBytes);
  if (!bytes) return bytes;
  if (bytes->size() > kHeadBytes) bytes->resize(kHeadBytes);
  return bytes;
}

// Every file of a folder tree, relative, in the fixed order: shallowest first, then bytewise.
std::vector<std::string> FilesBelow(const fs::path& root, const std::string& prefix = "") {
  // A folder's own files come first, then each subfolder is finished before the next one starts:
  // a/b/x precedes d/y. A caller that needs order by depth sorts again, as Unpack does. A folder
  // that can't be listed adds nothing and doesn't stop the walk.
  std::vector<std::string> out;
  auto files = engine::Files::ListFiles(root);
  if (files) {
    for (const std::string& f : *files) {
      if (engine::Files::IsPlainFile(root / f)) out.push_back(prefix + f);
    }
  }
  auto folders = engine::Files::ListDirectories(root);
  if (folders) {
    for (const std::string& d : *folders) {
      if (!engine::Files::IsPlainDirectory(root / d)) continue;
      auto inner = FilesBelow(root / d, prefix + d + "/");
      out.insert(out.end(), inner.begin(), inner.end());
    }
  }
  return out;
}

// Counts the separators: mapdata.json has depth 0, map/mapdata.json has depth 1.
size_t Depth(const std::string& relative) { return static_cast<size_t>(std::count(relative.begin(), relative.end(), '/')); }

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& i : items) out += (out.empty() ? "" : ", ") + i;
  return out;
}

// Two hex digits for each byte with a space between them: the bytes 80 and 75 give "50 4B".
std::string HexHead(const Bytes& data) {
  std::string out;
  for (size_t i = 0; i < std::min(data.size(), kHeadBytes); ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", data[i]);
    out += (i ? " " : "") + std::string(hex);
  }
  return out;
}

// Holds two folders: "new", where an incoming map is built up, and "aside", where the map it
// replaces waits until the new one is in place.
fs::path StagingPath() { return engine::Paths::PersistentDataPath() / MapDataSaver::stagingDirectory; }

// A folder moved aside by an import that was killed is put back when its map is absent.
void RecoverStaging() {
  // A folder still in here means an earlier MoveStagedMapFolder did not get to its end. Whether
  // the target exists tells how far it came.
  const fs::path aside = StagingPath() / "aside";
  if (auto names = engine::Files::ListDirectories(aside)) {
    for (const std::string& name : *names) {
      auto target = MapDataSaver::GetMapFolder(name);
      // An absent target means the old map was moved out and no new one arrived, so the old one
      // goes back. A present target makes the folder in aside a leftover, which is deleted, as is
      // one whose name GetMapFolder refuses.
      if (target && !engine::Files::Exists(*target)) {
        if (engine::Files::Move(aside / name, *target)) Log::Warning("已恢复未完成导入前的地图: " + name);
      } else {
        (void)engine::Files::DeleteDirectory(aside / name);
      }
    }
  }
  (void)engine::Files::DeleteDirectory(StagingPath() / "new");
}

void HandToExportDialog(const std::string& mapName, const fs::path& temp, const std::function<void(bool)>& answer);

// The import's answer: the busy flag clears before the caller hears it.
struct ImportRun {
  MapDataSaver::ImportCallback callback;
  fs::path extractDir;
  fs::path decrypted;
  // Tells finish that a deciphered copy was made in this run and has to be deleted with the
  // extraction folder.
  bool wasDecrypted = false;
  // Lets finish act once: a repeated call returns before it can answer again or clear the busy
  // flag a later job has taken.
  bool answered = false;
};

void Unpack(const std::shared_ptr<ImportRun>& run, const fs::path& toUnpack,
            const std::function<void(std::optional<std::string>)>& finish, const MapDataSaver::ReplaceAsker& asker);


engine::Result<Bytes> Encipher(const Bytes& data, const std::string& key, engine::LogLines& log) {
  const uint8_t iv[16] = {};
  auto cipher = engine::AesCbcEncrypt(engine::AsBytes(key), iv, data);
  if (!cipher) log.Error("地图加密错误详情：CryptographicException: " + cipher.error());
  return cipher;
}

// Input under 32 bytes is refused before the cipher is tried. The log goes to the caller's
// collector, so this can run on a worker as well as directly.
engine::Result<Bytes> Decipher(const Bytes& data, const std::string& key, engine::LogLines& log) {
  if (data.size() < kHeadBytes) {
    log.Error(Format("加密数据无效：数据为空或长度不足（{0}）", data.empty() ? std::string() : std::to_string(data.size())));
    return engine::Result<Bytes>::Fail("加密数据无效");
  }
  log.Info(Format("开始解密，密钥长度：{0}，数据长度：{1}", key.size(), data.size()));
  const uint8_t iv[16] = {};
  auto plain = engine::AesCbcDecrypt(engine::AsBytes(key), iv, data);
  if (plain) {
    log.Info(Format("解密成功，输出长度：{0}", plain->size()));
    return plain;
  }
  log.Error(Format("地图解密错误详情：{0}: {1}\n密钥长度：{2}\n数据长度：{3}", "CryptographicException", plain.error(),
                   key.size(), data.size()));
  log.Error("数据头部(十六进制): " + HexHead(data));
  // Data that would not decipher but starts like a zip is returned as it came. Recognise normally
  // sorts such files out beforehand, so this serves direct callers and a file whose head could not
  // be read.
  if (data.size() > 3 && StartsWithZipSignature(data)) {
    log.Warning("检测到未加密的zip文件，直接返回");
    return data;
  }
  return plain;
}

// The pack on disk enciphered in place (a worker task).
struct Enciphered {
  engine::Status written;
  size_t size = 0;
  // The worker gathers its lines here, and the callback flushes them once the task is back.
  engine::LogLines log{engine::LogLines::Mode::Kept};
};

// A failure to read, encipher or write ends up in written, and the steps after it are skipped. The
// size stays 0 unless there is a cipher text.
Enciphered EncipherFile(const fs::path& file, const std::string& key) {
  Enciphered out;
  auto plain = engine::Files::ReadAllBytes(file);
  auto cipher = plain ? Encipher(*plain, key, out.log) : engine::Result<Bytes>::Fail(plain.error());
  out.written = cipher ? engine::Files::WriteFileAtomic(file, *cipher) : engine::Status::Fail(cipher.error());
  if (cipher) out.size = cipher->size();
  return out;
}

// What an import unpacks: the file itself or its deciphered copy, or nothing (a refusal).
struct Recognised {
  std::optional<fs::path> toUnpack;
  bool wasDecrypted = false;
  engine::LogLines log{engine::LogLines::Mode::Kept};
};

// The extraction folder made afresh, the form recognised and an enciphered file deciphered (a
// worker task: it reads and writes the whole archive).
Recognised Recognise(const fs::path& zipPath, const fs::path& extractDir, const fs::path& decrypted,
                     const std::optional<std::string>& key, uintmax_t maxBytes) {
  // Ends in one of three ways: toUnpack names the archive itself, names the deciphered copy, or
  // stays empty. Empty is a refusal whose reason is already in the log.
  Recognised r;
  engine::LogLines& log = r.log;
  log.Info("临时解压目录: " + extractDir.string());
  // A failed import leaves its files behind. Without this, Unpack would find their mapdata.json
  // next to the new one and could install the wrong map.
  if (engine::Files::Exists(extractDir)) {
    if (engine::Status gone = engine::Files::DeleteDirectory(extractDir); !gone) {
      log.Error("导入地图时发生错误: " + gone.error);
      return r;
    }
    log.Info("已删除已存在的临时解压目录");
  }
  if (engine::Status made = engine::Files::CreateDirectories(extractDir); !made) {
    log.Error("导入地图时发生错误: " + made.error);
    return r;
  }
  log.Info("已创建临时解压目录");
  auto size = engine::Files::FileSize(zipPath);
  // Checked before the archive is read into memory. A size that can't be read passes here; with a
  // key, ReadHead meets the same error next.
  if (size && *size > maxBytes) {
    log.Error("导入地图时发生错误: 文件过大 (" + std::to_string(*size) + " bytes)");
    return r;
  }

  bool enciphered = false;
  // Without a key, meaning encryption is off, the form isn't examined and the file goes to the
  // unpacker as it is.
  if (key) {
    auto head = ReadHead(zipPath, maxBytes);
    if (!head) {
      log.Warning("检查文件格式失败: " + head.error() + "，尝试解密");
      // An unreadable head doesn't end the import yet: the file is treated as enciphered, and the
      // full read below decides.
      enciphered = true;
    } else if (StartsWithZipSignature(*head)) {
      log.Info("检测到未加密的zip文件");
    } else {
      log.Info("检测到加密的zip文件，需要解密");
      enciphered = true;
    }
  }
  if (!enciphered) {
    r.toUnpack = zipPath;
    return r;
  }
  auto cipher = engine::Files::ReadAllBytes(zipPath, maxBytes);
  auto plain = cipher ? Decipher(*cipher, *key, log) : engine::Result<Bytes>::Fail(cipher.error());
  // Carries the first failure among reading, deciphering and writing, so the one test below covers
  // all three.
  engine::Status written = plain ? engine::Files::WriteFileAtomic(decrypted, *plain) : engine::Status::Fail(plain.error());
  if (written) {
    log.Info("zip文件已解密，解密后大小: " + Kb(plain->size()));
    r.toUnpack = decrypted;
    r.wasDecrypted = true;
    return r;
  }
  log.Error("解密zip文件失败: " + written.error);
  log.Warning("尝试作为未加密文件处理...");
  // The last resort after a failed decipher: the head is read again and the file used as it stands
  // if it has the zip signature. Otherwise the log tells an empty file, a head of zeros and an
  // unknown form apart.
  auto head = ReadHead(zipPath, maxBytes);
  if (!head) {
    log.Error("尝试处理未加密文件也失败: " + head.error());
    return r;
  }
  if (!StartsWithZipSignature(*head)) {
    if (head->empty()) log.Error("文件为空，无法处理");
    else if (std::any_of(head->begin(), head->end(), [](uint8_t b) { return b != 0; }))
      log.Error("文件既不是加密格式也不是zip格式，无法处理");
    else log.Error("文件头部全是0，文件可能损坏或为空");
    return r;
  }
  log.Info("检测到未加密的zip文件，直接使用");
  r.toUnpack = zipPath;
  return r;
}

}  // namespace

std::string MapDataSaver::CalculateMD5(std::string_view input) {
  if (input.empty()) {
    Log::Warning("MD5计算输入为空，使用默认值");
    // The view may point at a literal because literals live as long as the program.
    input = "default";
  }
  return engine::Md5Hex(input);
}

std::string MapDataSaver::GetMapEncryptionKey() {
  std::string key = CalculateMD5(mapEncryptionKey);
  // An MD5 digest in hex is 32 characters long, so this normally changes nothing; it pins the key
  // to the 32 bytes that AES-256 takes.
  key.resize(32, '0');
  return key;
}

// With encryption off the data comes back unchanged as a success, so callers need not test the
// setting themselves. DecryptMapData does the same.
engine::Result<Bytes> MapDataSaver::EncryptMapData(const Bytes& data) {
  if (!enableMapEncryption) {
    Log::Info("地图加密已禁用，返回原始数据");
    return data;
  }
  engine::LogLines log;
  return Encipher(data, GetMapEncryptionKey(), log);
}

engine::Result<Bytes> MapDataSaver::DecryptMapData(const Bytes& data) {
  if (!enableMapEncryption) {
    Log::Info("地图加密已禁用，返回原始数据");
    return data;
  }
  engine::LogLines log;
  return Decipher(data, GetMapEncryptionKey(), log);
}

void MapDataSaver::ExportMap(const std::string& mapName, ExportCallback callback) {
  // Once the busy flag is set, each way out has to go through this, or later exports and imports
  // would stay refused. The flag clears before the callback runs, so the callback may start the
  // next job.
  auto answer = [callback](bool ok) {
    archiveBusy_ = false;
    if (callback) callback(ok);
  };
  // Exports and imports share this flag. The refusal calls the callback directly, because answer
  // would clear the flag of the job still running.
  if (archiveBusy_) {
    Log::Warning(kBusyText);
    if (callback) callback(false);
    return;
  }
  archiveBusy_ = true;
  if (mapName.empty()) {
    Log::Error("地图名称为空，无法导出");
    return answer(false);
  }
  auto folder = GetMapFolder(mapName);
  if (!folder) {
    Log::Error("地图名称无效: " + mapName);
    return answer(false);
  }
  Log::Info("导出地图目录: " + folder->string());
  if (!engine::Files::IsPlainDirectory(*folder)) {
    Log::Error("地图目录不存在: " + folder->string());
    return answer(false);
  }
  Log::Info("地图目录中的文件: " + Joined(FilesBelow(*folder)));
  const fs::path temp = engine::Paths::TemporaryCachePath() / ("地图_" + mapName + ".map");
  Log::Info("临时map文件路径: " + temp.string());
  if (engine::Files::Exists(temp) && engine::Files::Delete(temp)) Log::Info("已删除已存在的临时map文件");
  FileManager* files = FileManager::Instance;
  if (!files) {
    Log::Error("FileManager实例不存在");
    return answer(false);
  }
  (void)engine::Files::CreateDirectories(temp.parent_path());
  // Fixed before the packing starts, so switching the encryption setting during the work doesn't
  // affect this export. No key means the plain pack is handed over.
  std::optional<std::string> key;
  if (enableMapEncryption) key = GetMapEncryptionKey();
  // The captures are copies because this may run after ExportMap has returned.
  files->CreateZipFromDirectoryAsync(*folder, temp, [answer, mapName, temp, key](bool packed) {
    if (!packed) {
      Log::Error("创建地图map文件失败: " + mapName);
      if (engine::Status removed = engine::Files::Delete(temp); removed) {
        Log::Info("已删除失败的临时map文件: " + temp.string());
      } else {
        Log::Warning("删除失败的临时map文件失败: " + removed.error);
      }
      return answer(false);
    }
    Log::Info("map文件创建成功，大小: " + Kb(engine::Files::FileSize(temp).value_or(0)));
    if (!key) return HandToExportDialog(mapName, temp, answer);
    engine::RunOnWorker([temp, key] { return EncipherFile(temp, *key); },
                        [answer, mapName, temp](engine::Result<Enciphered> done) {
                          // A task that failed as a whole brings no Enciphered. One holding the
                          // error is put in its place, so the uses of done below are valid in both
                          // cases.
                          if (!done) done = Enciphered{engine::Status::Fail(done.error())};
                          done->log.Flush();
                          if (!done->written) {
                            Log::Error("加密map文件失败: " + done->written.error);
                            return answer(false);
                          }
                          Log::Info("map文件已加密，加密后大小: " + Kb(done->size));
                          HandToExportDialog(mapName, temp, answer);
                        });
  });
}

namespace {

// The last step of an export, with or without enciphering. The temporary pack is deleted once the
// dialog has answered, whether the export worked or not; a failed delete is only logged, and the
// caller hears the dialog's result.
void HandToExportDialog(const std::string& mapName, const fs::path& temp, const std::function<void(bool)>& answer) {
  FileManager* files = FileManager::Instance;
  if (!files) {
    Log::Error("FileManager实例不存在");
    return answer(false);
  }
  files->ExportFile(temp.string(), [answer, mapName, temp](bool ok) {
    Log::Info((ok ? "地图导出成功: " : "地图导出失败: ") + mapName);
    if (engine::Status removed = engine::Files::Delete(temp); removed) {
      Log::Info("已删除临时map文件: " + temp.string());
    } else {
      Log::Warning("删除临时map文件失败: " + removed.error);
    }
    answer(ok);
  });
}

}  // namespace

// Only picks the file. The busy flag isn't taken while the dialog is open but in ImportMapFromZip,
// so a job started meanwhile makes the import of the chosen file a refusal.
void MapDataSaver::ImportMap(ImportCallback callback, ReplaceAsker asker) {
  FileManager* files = FileManager::Instance;
  if (!files) {
    Log::Error("FileManager实例不存在");
    if (callback) callback(std::nullopt);
    return;
  }
  files->ImportFile([callback, asker](std::optional<std::string> path) {
    if (!path || path->empty()) {
      Log::Error("导入地图文件失败");
      if (callback) callback(std::nullopt);
      return;
    }
    ImportMapFromZip(*path, callback, asker);
  });
}

void MapDataSaver::ImportMapFromZip(const fs::path& zipPath, ImportCallback callback, ReplaceAsker asker) {
  if (archiveBusy_) {
    Log::Warning(kBusyText);
    if (callback) callback(std::nullopt);
    return;
  }
  archiveBusy_ = true;
  // Shared because the worker task and the callbacks go on using it after this function has
  // returned.
  auto run = std::make_shared<ImportRun>();
  run->callback = std::move(callback);
  // The names are the same for each import, so what failed runs leave behind doesn't pile up.
  run->extractDir = engine::Paths::TemporaryCachePath() / "MapImport";
  run->decrypted = engine::Paths::TemporaryCachePath() / "DecryptedMap.zip";
  // Failures leave the temporary files for inspection; success clears them after answering.
  auto finish = [run](std::optional<std::string> name) {
    if (run->answered) return;
    run->answered = true;
    archiveBusy_ = false;
    if (run->callback) run->callback(name);
    if (!name) return;
    engine::Status cleaned = engine::Files::DeleteDirectory(run->extractDir);
    if (cleaned && run->wasDecrypted) {
      cleaned = engine::Files::Delete(run->decrypted);
      if (cleaned) Log::Info("已删除临时解密zip文件");
    }
    if (cleaned) Log::Info("已清理临时解压目录");
    else Log::Warning("清理临时文件失败: " + cleaned.error);
  };

  Log::Info("开始导入地图zip文件: " + zipPath.string());
  // Comes before the unpacking so that a map put back here is seen by the later MapExists check
  // and gets the question about replacing it.
  RecoverStaging();
  std::optional<std::string> key;
  if (enableMapEncryption) key = GetMapEncryptionKey();
  // The key and the cap go in as values, so the worker doesn't read the settings itself.
  engine::RunOnWorker(
      [zipPath, run, key, cap = maxArchiveBytes] { return Recognise(zipPath, run->extractDir, run->decrypted, key, cap); },
      [run, finish, asker](engine::Result<Recognised> done) {
        // Two failures are told apart: a task that broke off is logged here, while one that ran
        // and refused has explained itself in its own log.
        if (!done) {
          Log::Error("导入地图时发生错误: " + done.error());
          return finish(std::nullopt);
        }
        done->log.Flush();
        if (!done->toUnpack) return finish(std::nullopt);
        run->wasDecrypted = done->wasDecrypted;
        Unpack(run, *done->toUnpack, finish, asker);
      });
}

namespace {

// Runs the rest of an import: extract, find the record, check its name, ask if the map exists,
// stage the copy, move it in. Each way out calls finish, which frees the busy flag.
void Unpack(const std::shared_ptr<ImportRun>& run, const fs::path& toUnpack,
            const std::function<void(std::optional<std::string>)>& finish, const MapDataSaver::ReplaceAsker& asker) {
  FileManager* files = FileManager::Instance;
  if (!files) {
    Log::Error("FileManager实例不存在");
    return finish(std::nullopt);
  }
  engine::ZipLimits limits;
  limits.maxEntries = MapDataSaver::maxArchiveEntries;
  // One entry may use up the whole allowance, since the limit for a single file equals the limit
  // for the total.
  limits.maxEntrySize = MapDataSaver::maxArchiveUnpackedBytes;
  limits.maxTotalSize = MapDataSaver::maxArchiveUnpackedBytes;
  files->ExtractZipToDirectory(toUnpack, run->extractDir, [run, finish, asker](bool unpacked) {
    Log::Info(Format("解压结果: {0}", unpacked ? "True" : "False"));
    if (!unpacked) {
      Log::Error("解压地图zip文件失败");
      return finish(std::nullopt);
    }
    std::vector<std::string> all = FilesBelow(run->extractDir);
    std::vector<std::string> records;
    for (const std::string& f : all) {
      if (fs::path(f).filename() == MapDataSaver::kMapDataFileName) records.push_back(f);
    }
    // The shallowest record wins, and records of equal depth keep the order of the walk. With
    // a/b/mapdata.json and c/mapdata.json the second is taken, though the walk met it later.
    std::stable_sort(records.begin(), records.end(),
                     [](const std::string& a, const std::string& b) { return Depth(a) < Depth(b); });
    Log::Info(Format("找到的mapdata.json文件数量: {0}", records.size()));
    if (records.empty()) {
      Log::Error("zip文件中未找到有效的地图数据文件");
      Log::Info("解压目录中的所有文件: " + Joined(all));
      auto folders = engine::Files::ListDirectories(run->extractDir);
      if (folders) Log::Info("解压目录中的所有子目录: " + Joined(*folders));
      else Log::Warning("无法列出解压目录内容: " + folders.error());
      return finish(std::nullopt);
    }
    const fs::path recordFile = run->extractDir / records.front();
    // The folder around the record is the map, so an archive works with or without an outer
    // folder: map/mapdata.json gives map, a bare mapdata.json the extraction folder itself. Files
    // outside that folder are not installed.
    const fs::path source = recordFile.parent_path();
    Log::Info("找到地图数据文件: " + recordFile.string());
    Log::Info("地图目录: " + source.string());
    // Applies the size cap and tells an unreadable record from a malformed one; the text itself
    // isn't used, as ReadMapDataFile goes by the path.
    auto text = engine::Files::ReadAllText(recordFile, MapDataSaver::maxMapDataBytes);
    if (!text) {
      Log::Error("读取mapdata.json失败: " + text.error());
      return finish(std::nullopt);
    }
    auto record = MapDataSaver::ReadMapDataFile(recordFile, "mapdata.json");
    if (!record) {
      Log::Error("mapdata.json不是有效的JSON格式");
      return finish(std::nullopt);
    }
    // The map is named by its record, not by the archive or the folder inside it. The name becomes
    // a folder name, hence the two checks that follow.
    const std::string name = record->mapName;
    Log::Info("从mapdata.json读取的地图名称: " + name);
    if (name.empty()) {
      Log::Error("mapdata.json中的地图名称为空");
      return finish(std::nullopt);
    }
    if (!MapDataSaver::IsSafeMapName(name)) {
      Log::Error("mapdata.json中的地图名称不能用作文件夹名");
      return finish(std::nullopt);
    }
    auto install = [finish, source, name](bool yes) {
      if (!yes) {
        Log::Info("已取消导入，保留现有地图: " + name);
        return finish(std::nullopt);
      }
      // The copy into staging is file work; the moves into maps/ stay on the main thread.
      engine::RunOnWorker(
          [source, name] {
            engine::LogLines log(engine::LogLines::Mode::Kept);
            const bool staged = MapDataSaver::StageMapFolder(source, name, log);
            return std::make_pair(staged, std::move(log));
          },
          [finish, name](engine::Result<std::pair<bool, engine::LogLines>> staged) {
            if (staged) staged->second.Flush();
            else Log::Error("导入地图时发生错误: " + staged.error());
            // A broken task, a failed copy and a failed move all end as no map. The order matters:
            // the move runs only after a complete copy.
            if (!staged || !staged->first || !MapDataSaver::MoveStagedMapFolder(name)) return finish(std::nullopt);
            Log::Info("地图导入成功: " + name);
            finish(name);
          });
    };
    if (!MapDataSaver::MapExists(name)) return install(true);
    Log::Warning("地图已存在，将覆盖: " + name);
    // With a map of that name present and nobody to ask, the answer is no: an existing map is
    // replaced only on an explicit yes.
    if (!asker) return install(false);
    // Only the first answer counts, so a second call from the asker can't start another install.
    // The flag is shared because copies of the callback must see the same one.
    auto once = std::make_shared<bool>(false);
    asker(name, [install, once](bool yes) {
      if (*once) return;
      *once = true;
      install(yes);
    });
  }, limits);
}

}  // namespace

// Does both halves in one go on the calling thread, while Unpack runs the copy on a worker and the
// moves after it.
bool MapDataSaver::InstallMapFolder(const fs::path& source, const std::string& mapName) {
  engine::LogLines log;
  return StageMapFolder(source, mapName, log) && MoveStagedMapFolder(mapName);
}

namespace {

// Removes the staged copy so that a failed install leaves nothing in "new", and returns false so
// callers can return it directly.
bool InstallFailed(const std::string& why, const fs::path& staged, engine::LogLines& log) {
  log.Error("地图复制失败，目标目录不存在或缺少mapdata.json: " + why);
  (void)engine::Files::DeleteDirectory(staged);
  return false;
}

}  // namespace

fs::path MapDataSaver::StagedMapFolder(const std::string& mapName) { return StagingPath() / "new" / mapName; }

// Leaves the maps folder alone: the target is looked up to check the name and to fill the log, and
// the copy goes to staging. What an earlier try left there is deleted first, or its files would
// mix with the new ones.
bool MapDataSaver::StageMapFolder(const fs::path& source, const std::string& mapName, engine::LogLines& log) {
  auto target = GetMapFolder(mapName);
  if (!target) return false;
  const fs::path staged = StagedMapFolder(mapName);
  log.Info("目标地图目录: " + target->string());
  (void)engine::Files::DeleteDirectory(staged);
  if (!CopyDirectory(source, staged, log)) return InstallFailed(staged.string(), staged, log);
  log.Info("已复制地图目录从 " + source.string() + " 到 " + target->string());
  return true;
}

// Swaps by moves: the old map goes aside, the staged one takes its place, then the old one is
// deleted. If the program stops between the two moves, RecoverStaging puts the old map back at the
// next import.
bool MapDataSaver::MoveStagedMapFolder(const std::string& mapName) {
  auto target = GetMapFolder(mapName);
  if (!target) return false;
  const fs::path staged = StagedMapFolder(mapName);
  const fs::path aside = StagingPath() / "aside" / mapName;
  engine::LogLines log;
  auto fail = [&](const std::string& why) { return InstallFailed(why, staged, log); };
  // The staged copy is checked before the existing map is touched, so a copy without a usable
  // record can't replace it.
  auto record = ReadMapDataFile(staged / kMapDataFileName, mapName);
  if (!record || !IsSafeMapName(record->mapName)) return fail(staged.string());
  if (engine::Status made = engine::Files::CreateDirectories(MapsPath()); !made) return fail(made.error);
  const bool hadOld = engine::Files::Exists(*target);
  if (hadOld) {
    (void)engine::Files::DeleteDirectory(aside);
    // One status carries both steps: the old map is moved only if the folder for it could be made.
    engine::Status moved = engine::Files::CreateDirectories(aside.parent_path());
    if (moved) moved = engine::Files::Move(*target, aside);
    if (!moved) return fail(moved.error);
  }
  if (engine::Status in = engine::Files::Move(staged, *target); !in) {
    // The target place is still free because the move into it failed, so the old map can return to
    // it.
    if (hadOld) (void)engine::Files::Move(aside, *target);
    return fail(in.error);
  }
  // The old map is deleted only now that the new one is in place. If that fails the import still
  // succeeds, and the next RecoverStaging removes the leftover because the target exists.
  if (hadOld && engine::Files::DeleteDirectory(aside)) Log::Info("已删除已存在的地图目录: " + target->string());
  if (!MapExists(mapName)) return fail(target->string());
  return true;
}
