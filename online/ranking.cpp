/*
 * Uploads the player's figures when they differ from the last accepted upload, then fills the
 * boards from stored copies or the game server and turns the selected one into rows.
 * OpenRankingList gathers the figures and starts UploadAndGetRankings, which runs UploadData
 * before GetRankings and uses isLoading to keep a second sequence out. Board and CacheKey pair the
 * list in memory with its stored copy for a given type. The tabs may start GetRankings by
 * themselves, outside isLoading. Routines pause while a request runs, so the selected tab can
 * change before a reply is handled.
 */
#include "online/ranking.h"

#include <charconv>
#include <utility>

#include "economy/coin_manager.h"
#include "economy/level_system.h"
#include "economy/wallets.h"
#include "engine/core/log.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/base64.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/platform/web.h"
#include "match/aus.h"
#include "match/main_menu.h"
#include "match/session/build_settings.h"

namespace {

// Hashing gives a 32-byte key whatever the secret's length. It is derived on every call, so a
// changed secret applies at once, and text enciphered under the old one no longer deciphers.
engine::Sha256Digest FieldKey() { return engine::Sha256(BuildSettings::Current().gameServerSecret); }

// Accepts the text only if all of it is a number in range: "12" gives 12, while "", "12a" and an
// overflowing value give 0.
int64_t ParseNumber(const std::string& text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

std::string ranking::GetUserID() { return engine::Prefs::GetString("unionId", ""); }
std::string ranking::GetUserName() { return engine::Prefs::GetString("unname", ""); }

// The Base64 step lets the cipher bytes travel inside a JSON string. A failure gives nullopt, and
// UploadData then ends without sending.
std::optional<std::string> ranking::EncryptData(std::string_view text) {
  auto key = FieldKey();
  auto cipher = engine::AesCbcEncrypt(key, std::span<const uint8_t>(key.data(), 16), engine::AsBytes(text));
  if (!cipher) {
    engine::Log::Error("加密失败: " + cipher.error());
    return std::nullopt;
  }
  return engine::Base64Encode(*cipher);
}

// Bad Base64 and failed deciphering both end as the text "0", so a caller gets something
// ParseNumber can read and needs no error path.
std::string ranking::DecryptData(std::string_view text) {
  auto key = FieldKey();
  auto cipher = engine::Base64Decode(text);
  auto plain = cipher ? engine::AesCbcDecrypt(key, std::span<const uint8_t>(key.data(), 16), *cipher)
                      : engine::Result<std::vector<uint8_t>>::Fail(cipher.error());
  if (!plain) {
    engine::Log::Error("解密失败: " + plain.error());
    return "0";
  }
  return std::string(plain->begin(), plain->end());
}

// Signs the enciphered figures, not the plain ones. The order of the parts, with the secret last,
// must match what the receiver computes, or the upload is refused.
std::string ranking::GenerateSign(const std::string& id, const std::string& name, const std::string& encryptedLevel,
                                  const std::string& encryptedGold, const std::string& encryptedDiamond) {
  return engine::Md5Hex(id + name + encryptedLevel + encryptedGold + encryptedDiamond +
                        BuildSettings::Current().gameServerSecret);
}

// Compares the deciphered figures and the name of the last accepted upload with the current ones.
// Cached coins of 2 against 5 now means an upload; so does a missing or unreadable record.
bool ranking::ShouldUploadData() const {
  const std::string cached = engine::Prefs::GetString(CACHE_KEY_PLAYER, "");
  if (cached.empty()) return true;
  auto data = engine::ReadRecord<PlayerData>(cached);
  if (!data) return true;
  return ParseNumber(DecryptData(data->encryptedLevel)) != currentLevel ||
         ParseNumber(DecryptData(data->encryptedGold)) != coins ||
         ParseNumber(DecryptData(data->encryptedDiamond)) != diamonds || data->name != GetUserName();
}

// Any type other than "level" and "gold" means diamond. Board uses the same fallback, and the two
// must stay in step or one board would be stored under another's key.
const char* ranking::CacheKey(std::string_view type) {
  if (type == "level") return CACHE_KEY_LEVEL;
  if (type == "gold") return CACHE_KEY_GOLD;
  return CACHE_KEY_DIAMOND;
}

std::vector<RankingEntry>& ranking::Board(std::string_view type) {
  if (type == "level") return levelRanking;
  if (type == "gold") return goldRanking;
  return diamondRanking;
}

// The figures must be read before the routine starts, because it compares and uploads them. Where
// a manager is absent the previous value stays. The panel opens without waiting for the server.
void ranking::OpenRankingList() {
  aus::Click();
  if (LevelSystem* levels = LevelSystem::Instance) currentLevel = levels->currentLevel;
  if (CoinManager* wallet = CoinManager::Instance) coins = wallet->GetCurrentCoins();
  if (DiamondManager* wallet = DiamondManager::Instance) diamonds = wallet->GetCurrentDiamonds();
  StartRoutine(UploadAndGetRankings());
  if (rankingPanel) rankingPanel->SetActive(true);
}

void ranking::SetNickName(const std::string& nickName) {
  if (nickName.empty()) {
    engine::Log::Warning("昵称不能为空！");
    return;
  }
  engine::Prefs::SetString("unionName", nickName);
  OpenRankingList();
}

engine::Routine ranking::UploadAndGetRankings() {
  // A call made while a sequence is running ends here. Every exit below this point must clear
  // isLoading, or no later opening could load anything.
  if (isLoading) co_return;
  isLoading = true;
  toldNoConnection_ = false;
  bool uploaded = false;
  // Without an id the upload is skipped but the level board is still fetched.
  if (GetUserID().empty()) {
    engine::Log::Warning("未登录，跳过排行榜数据上传");
  } else if (ShouldUploadData()) {
    bool ok = false;
    co_await UploadData(ok);
    if (!ok) {
      engine::Log::Error("上传数据失败，无法获取排行榜");
      isLoading = false;
      co_return;
    }
    uploaded = true;
  }
  engine::Log::Info("开始获取排行榜数据");
  // After an upload the stored boards may show old figures, so all three are fetched afresh.
  // Otherwise the level board may come from its stored copy, and the other two wait for their
  // tabs.
  co_await GetRankings("level", uploaded);
  if (uploaded) {
    co_await GetRankings("gold", true);
    co_await GetRankings("diamond", true);
  }
  isLoading = false;
}

engine::Routine ranking::UploadData(bool& ok) {
  // Set first, so that every early exit below reports failure. The caller awaits this routine,
  // which keeps the variable behind the reference alive.
  ok = false;
  const BuildSettings& settings = BuildSettings::Current();
  const std::string base = settings.gameServerBase;
  // Checked before any figure is enciphered or sent; the player gets the same tip as for a lost
  // connection.
  if (!IsTrustedServerBase(base)) {
    engine::Log::Warning("服务器地址不受信任，已跳过");
    SayNoConnection();
    co_return;
  }
  auto level = EncryptData(std::to_string(currentLevel));
  auto gold = EncryptData(std::to_string(coins));
  auto diamond = EncryptData(std::to_string(diamonds));
  if (!level || !gold || !diamond) co_return;
  PlayerData data{GetUserID(), GetUserName(), *level, *gold, *diamond, ""};
  // The sign covers the other fields, so it is filled in last and before the record is serialised.
  data.sign = GenerateSign(data.id, data.name, data.encryptedLevel, data.encryptedGold, data.encryptedDiamond);
  const std::string json = engine::WriteRecord(data);
  auto request = engine::WebRequest::PostRaw(base + std::string(kUploadPath), json, "application/json");
  request.timeoutSeconds = settings.gameServerTimeoutSeconds;
  request.maxResponseBytes = settings.smallAnswerMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    engine::Log::Error("上传玩家数据失败: " + reply.error);
    SayNoConnection();
    co_return;
  }
  engine::Log::Info("上传响应: " + reply.text());
  // A reply that says it refused is a failure; any other successful transfer counts.
  auto answer = engine::ParseJson(reply.text());
  // Each test guards the next one. Only a boolean false counts as a refusal: {"success":0}, an
  // object without the field and plain text all pass.
  if (answer && answer->is_object() && answer->contains("success") && (*answer)["success"].is_boolean() &&
      !(*answer)["success"].get<bool>()) {
    engine::Log::Error("上传玩家数据失败: " + reply.text());
    co_return;
  }
  // Stores the exact text that was sent, and only after acceptance, so a failed upload is tried
  // again at the next opening.
  engine::Prefs::SetString(CACHE_KEY_PLAYER, json);
  ok = true;
}

// The type is taken by value because the routine outlives the caller's temporary string; a
// reference would dangle after the first pause.
engine::Routine ranking::GetRankings(std::string type, bool forceRefresh) {
  const char* key = CacheKey(type);
  if (forceRefresh) {
    // Dropped before the request, so if the fetch fails the outdated copy cannot be served later.
    engine::Prefs::DeleteKey(key);
  } else if (auto cached = engine::ReadRecord<CachedRankingData>(engine::Prefs::GetString(key, ""))) {
    const int64_t age = engine::WallClock::UnixNow() - cached->timestamp;
    // An age of 199 is served from the stored copy and 200 is fetched again. A negative age, after
    // the clock was set back, is also fetched.
    if (age >= 0 && age < CACHE_DURATION) {
      engine::Log::Info("使用缓存的" + type + "排行榜数据");
      Board(type) = std::move(cached->ranking);
      DisplayRankings();
      co_return;
    }
  }
  const BuildSettings& settings = BuildSettings::Current();
  auto request = engine::WebRequest::Get(
      settings.gameServerBase + std::string(kRankingsPath) + "?type=" + engine::Web::EscapeURL(type),
      settings.gameServerTimeoutSeconds);
  request.maxResponseBytes = settings.rankingMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    engine::Log::Error("获取排行榜失败: " + reply.error);
    SayNoConnection();
    co_return;
  }
  auto response = engine::ReadRecord<RankingResponse>(reply.text());
  if (!response || !response->success) {
    engine::Log::Error("获取排行榜数据失败: " + reply.text());
    co_return;
  }
  // Cut before storing, so the stored copy and the list in memory both hold the first 1000 entries
  // at most.
  if (response->ranking.size() > kMaxEntries) response->ranking.resize(kMaxEntries);
  // The stored copy must be written before the next line moves the entries away.
  engine::Prefs::SetString(key, engine::WriteRecord(CachedRankingData{response->ranking, engine::WallClock::UnixNow()}));
  Board(type) = std::move(response->ranking);
  // Draws the selected board, which need not be the one just fetched.
  DisplayRankings();
}

// The flag is cleared when a new sequence starts, so several failures within one opening give one
// tip.
void ranking::SayNoConnection() {
  if (toldNoConnection_) return;
  toldNoConnection_ = true;
  onTip.Invoke("无法连接服务器，请稍后再试");
  if (main* menu = main::Instance) menu->Tip("无法连接服务器，请稍后再试");
}

// Rebuilds all rows in the order the server delivered; the rank is the position plus one. An empty
// board still reaches showRows, which clears the screen.
void ranking::DisplayRankings() {
  rankingItems.clear();
  const std::vector<RankingEntry>& board = Board(currentRankingType);
  if (board.empty()) engine::Log::Info("排行榜暂无数据");
  const std::string me = GetUserID();
  for (size_t i = 0; i < board.size(); ++i) {
    const RankingEntry& e = board[i];
    const int64_t score = currentRankingType == "level" ? e.level
                          : currentRankingType == "gold" ? e.gold
                          : currentRankingType == "diamond" ? e.diamond
                                                            : 0;
    // An empty id is nobody's: a logged-out player has no row of their own.
    const bool own = !me.empty() && e.id == me;
    rankingItems.push_back({std::to_string(i + 1), own ? e.name + " (我)" : e.name, std::to_string(score),
                            own ? kOwnColor : engine::Color{1, 1, 1, 1}});
  }
  if (showRows) showRows(rankingItems);
}

void ranking::SelectTab(const char* type, const char* caption) {
  aus::Click();
  if (currentRankingType == type) return;
  sortTypeText = caption;
  currentRankingType = type;
  // The level board is left to the opening sequence, so its tab draws even an empty list. The
  // others are requested when they hold no rows.
  if (currentRankingType == "level" || !Board(type).empty()) DisplayRankings();
  else StartRoutine(GetRankings(type, false));
}

void ranking::OnLevelButtonClick() { SelectTab("level", "等级"); }
void ranking::OnGoldButtonClick() { SelectTab("gold", "金币"); }
void ranking::OnDiamondButtonClick() { SelectTab("diamond", "钻石"); }

void ranking::OnCloseButtonClick() {
  aus::Click();
  if (currentRankingType != "level") {
    sortTypeText = "等级";
    currentRankingType = "level";
  }
  if (rankingPanel) rankingPanel->SetActive(false);
  // Emptying the lists makes the next visit to a tab go through GetRankings again, where a stored
  // copy younger than 200 seconds can still answer.
  levelRanking.clear();
  goldRanking.clear();
  diamondRanking.clear();
  DisplayRankings();
}
