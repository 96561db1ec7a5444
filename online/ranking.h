// Rankings: the player's level, coins and diamonds uploaded enciphered and signed when they
// changed, and the three boards fetched from the game server with a 200 s cache.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/json.h"

struct RankingEntry {
  std::string id;
  std::string name;
  int32_t level = 0;
  int64_t gold = 0;
  int64_t diamond = 0;
};
GAME_JSON_RECORD(RankingEntry, id, name, level, gold, diamond)

struct RankingResponse {
  bool success = false;
  std::vector<RankingEntry> ranking;
};
GAME_JSON_RECORD(RankingResponse, success, ranking)

struct PlayerData {
  std::string id;
  std::string name;
  std::string encryptedLevel;
  std::string encryptedGold;
  std::string encryptedDiamond;
  std::string sign;
};
GAME_JSON_RECORD(PlayerData, id, name, encryptedLevel, encryptedGold, encryptedDiamond, sign)

struct CachedRankingData {
  std::vector<RankingEntry> ranking;
  int64_t timestamp = 0;
};
GAME_JSON_RECORD(CachedRankingData, ranking, timestamp)

// One row of the board as shown (plain text).
struct RankingRow {
  std::string rankText;
  std::string playerNameText;
  std::string scoreText;
  engine::Color nameColor;
};

class ranking : public engine::Component {
 public:
  static constexpr const char* CACHE_KEY_LEVEL = "level_ranking_cache";
  static constexpr const char* CACHE_KEY_GOLD = "gold_ranking_cache";
  static constexpr const char* CACHE_KEY_DIAMOND = "diamond_ranking_cache";
  static constexpr const char* CACHE_KEY_PLAYER = "player_data_cache";
  static constexpr int64_t CACHE_DURATION = 200;
  static constexpr size_t kMaxEntries = 1000;
  static constexpr std::string_view kUploadPath = "/mq/RANKING2/upload_player_data.php";
  static constexpr std::string_view kRankingsPath = "/mq/RANKING2/get_rankings.php";
  static constexpr engine::Color kOwnColor{0.8666667f, 0.7294118f, 0.34117648f, 1};

  int32_t currentLevel = 1;
  int64_t coins = 0;
  int64_t diamonds = 0;
  std::vector<RankingEntry> levelRanking, goldRanking, diamondRanking;
  bool isLoading = false;
  std::string currentRankingType = "level";
  std::string sortTypeText = "等级";
  engine::GameObject* rankingPanel = nullptr;
  // The rows on screen; the menu builds their widgets through showRows.
  std::vector<RankingRow> rankingItems;
  std::function<void(const std::vector<RankingRow>&)> showRows;
  // What the player is told (the menu's tip shows it too): a server that cannot be reached.
  engine::Event<const std::string&> onTip;

  void OpenRankingList();
  void SetNickName(const std::string& nickName);
  void OnLevelButtonClick();
  void OnGoldButtonClick();
  void OnDiamondButtonClick();
  void OnCloseButtonClick();

  static std::optional<std::string> EncryptData(std::string_view text);
  static std::string DecryptData(std::string_view text);
  static std::string GenerateSign(const std::string& id, const std::string& name, const std::string& encryptedLevel,
                                  const std::string& encryptedGold, const std::string& encryptedDiamond);
  bool ShouldUploadData() const;
  static std::string GetUserID();
  static std::string GetUserName();

 private:
  engine::Routine UploadAndGetRankings();
  // Sets `ok` to the outcome.
  engine::Routine UploadData(bool& ok);
  engine::Routine GetRankings(std::string type, bool forceRefresh);
  std::vector<RankingEntry>& Board(std::string_view type);
  static const char* CacheKey(std::string_view type);
  void DisplayRankings();
  void SelectTab(const char* type, const char* caption);
  // Once per opening: no reply came, or the address is not trusted.
  void SayNoConnection();
  bool toldNoConnection_ = false;
};
