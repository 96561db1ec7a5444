// The import and export of mod packages (ModUi's file side).
#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/files.h"
#include "engine/platform/paths.h"
#include "engine/platform/worker.h"
#include "online/mods/mod_package.h"
#include "online/mods/mod_ui.h"
#include "persistence/file_manager.h"

using engine::Log;
namespace Files = engine::Files;

namespace {

void Tip(const std::string& text) {
  if (ModUi::showTip) ModUi::showTip(text);
}

std::string Lower(std::string s) {
  // Passing a negative char to tolower is undefined, so each one goes through unsigned char first.
  // ".MOD" becomes ".mod".
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Logs the lines gathered by the worker steps. A leading ! marks a warning and is removed, so "!x"
// is logged as the warning "x"; the empty test keeps l[0] off an empty line.
void Replay(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    if (!l.empty() && l[0] == '!') Log::Warning(l.substr(1));
    else Log::Info(l);
  }
}

}  // namespace

// Only picks the file; ImportModFile does the rest. It tests importing_ again because another
// import may have begun while the picker was open.
void ModUi::ImportMod(std::function<void()> action) {
  FileManager* files = FileManager::Instance;
  if (!files) {
    Log::Error("FileManager实例不存在，无法导入MOD");
    return;
  }
  if (importing_) {
    Log::Warning("正在导入MOD，请稍后再试");
    Tip("正在导入MOD，请稍后再试");
    return;
  }
  engine::Ref<ModUi> self = *this;  // the picker answers later, perhaps after the scene is gone
  files->ImportZipFile([self, action = std::move(action)](std::optional<std::string> picked) mutable {
    if (!self) return;
    if (!picked) {
      Log::Info("未选择文件或选择被取消");
      return;
    }
    self->ImportModFile(*picked, std::move(action));
  });
}

void ModUi::ImportModFile(const std::filesystem::path& file, std::function<void()> action) {
  if (importing_) {
    Log::Warning("正在导入MOD，请稍后再试");
    Tip("正在导入MOD，请稍后再试");
    return;
  }
  std::string extension = Lower(file.extension().string());
  if (extension != ".mod") {
    std::string text = "不支持的文件格式: " + extension + "，请选择.mod格式的MOD文件";
    Log::Error(text);
    Tip(text);
    return;
  }
  // Both are set before the routine starts, since the routine clears them when it finishes,
  // whether the import succeeded or failed.
  _action = std::move(action);
  importing_ = true;
  StartRoutine(ImportRoutine(file));
}

// Ends a failed import: the waiting action is dropped without being called, and importing_ is
// released so that the next import can begin.
void ModUi::ImportFailed(const std::string& logLine, const std::string& tip) {
  Log::Error(logLine);
  Tip(tip);
  _action = nullptr;
  importing_ = false;
}

// Unpacks, checks and installs the package, then records and loads it. Each exit has to clear
// importing_, through ImportFailed or at the end; an added exit that did not would leave later
// imports refused.
engine::Routine ModUi::ImportRoutine(std::filesystem::path file) {
  if (!Files::Exists(file)) {
    ImportFailed("源文件不存在: " + file.string(), "源文件不存在: " + file.string());
    co_return;
  }
  co_await engine::Wait(0.1f);
  auto cache = engine::Paths::TemporaryCachePath();
  // Tasks are made before they are awaited: lambdas inside a co_await expression are destroyed twice
  // by the compiler we build with.
  auto unpackWork = engine::RunOnWorker([file, cache] { return UnpackModPackage(file, cache); });
  auto unpackTask = co_await unpackWork;
  // A failed worker task and a failed unpack are folded into one Result, so a single test covers
  // both.
  engine::Result<UnpackedMod> unpacked = unpackTask ? std::move(*unpackTask) : engine::Result<UnpackedMod>::Fail(unpackTask.error());
  if (!unpacked) {
    ImportFailed("解压MOD压缩包失败: " + unpacked.error(), "解压MOD压缩包失败");
    co_return;
  }
  Replay(unpacked->log);
  auto dropScratch = [scratch = unpacked->scratch] { return Files::DeleteDirectory(scratch); };
  const std::string fileName = unpacked->bundle.filename().string();
  std::string refusal;
  // The first reason found is the one reported. An empty bundle comes first, as it has no file
  // name to look up.
  if (unpacked->bundle.empty()) refusal = "压缩包中未找到.mod或.ab文件";
  else if (!unpacked->invalid.empty()) refusal = "MOD文件无效: " + unpacked->invalid;
  else if (FindModByFileName(fileName)) refusal = "MOD文件已存在: " + fileName;
  if (!refusal.empty()) {
    // The deletion is awaited while importing_ is still true, so no new import begins until the
    // scratch folder has been dealt with.
    auto drop = engine::RunOnWorker(dropScratch);
    co_await drop;
    ImportFailed(refusal, refusal);
    co_return;
  }
  auto modsDir = GetModsDirectory();
  // The worker gets its own copy, because unpacked is still needed below for the package name.
  UnpackedMod what = *unpacked;
  auto installWork = engine::RunOnWorker([what, modsDir] { return InstallUnpackedMod(what, modsDir); });
  auto installTask = co_await installWork;
  engine::Result<InstalledMod> installed = installTask ? std::move(*installTask) : engine::Result<InstalledMod>::Fail(installTask.error());
  if (!installed) {
    auto drop = engine::RunOnWorker(dropScratch);
    co_await drop;
    ImportFailed("解压MOD压缩包失败: " + installed.error(), "解压MOD压缩包失败");
    co_return;
  }
  Replay(installed->log);
  for (const std::string& w : installed->warnings) Log::Warning(w);
  ModInfo mod(unpacked->packageName, fileName, fileName, installed->fileSize,
              installed->metadata ? installed->metadata->weaponType : "");
  if (installed->metadata) {
    mod.version = installed->metadata->version;
    mod.author = installed->metadata->author;
    mod.description = installed->metadata->description;
  }
  if (!modList_) modList_ = ModList{};
  modList_->mods.push_back(mod);
  SaveModList();
  Log::Info("MOD导入成功: " + mod.name + " (ID: " + mod.id + ", 武器类型: " + mod.weaponType + ")");
  // Looked up by id because the list holds its own copy, separate from the local mod.
  LoadMod(FindMod(mod.id));
  Tip("MOD导入成功: " + mod.name);
  // The action is moved out and the state cleared before the call, so the action may itself start
  // another import.
  auto action = std::move(_action);
  _action = nullptr;
  importing_ = false;
  if (action) action();
}

void ModUi::ExportMod(const std::string& id) {
  if (!modList_) return;
  const ModInfo* mod = FindMod(id);
  if (!mod) {
    Log::Error("未找到MOD: " + id);
    return;
  }
  // The path is judged before the disk is asked, and an unusable one is reported in the same way
  // as a missing file.
  if (!mod->pathUsable() || !Files::Exists(GetModsDirectory() / mod->filePath)) {
    Log::Error("MOD文件不存在: " + (GetModsDirectory() / mod->filePath).string());
    return;
  }
  if (!FileManager::Instance) {
    Log::Error("FileManager实例不存在，无法导出MOD");
    return;
  }
  // The name is copied into the callback, so the answer does not depend on the mod pointer still
  // being valid when it comes.
  FileManager::Instance->ExportFile((GetModsDirectory() / mod->filePath).string(), [name = mod->name](bool ok) {
    if (ok) Log::Info("MOD导出成功: " + name);
    else Log::Error("MOD导出失败: " + name);
  });
}
