// Author messages and rewards: a buyer's reward request for a map's author, and the author's
// read of messages and pending rewards, enciphered by the server and paid once per payout.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/platform/json.h"

struct MessageData {
  std::string messageContent;
  std::string createTime;
  int64_t createTimestamp = 0;
};
GAME_JSON_RECORD(MessageData, messageContent, createTime, createTimestamp)

struct MessageDataWrapper {
  int32_t coin = 0;
  int32_t diamond = 0;
  std::vector<MessageData> messages;
  std::string data;
};
GAME_JSON_RECORD(MessageDataWrapper, coin, diamond, messages, data)

struct MessageResponse {
  bool success = false;
  std::string message;
  MessageDataWrapper data;
};
GAME_JSON_RECORD(MessageResponse, success, message, data)

struct RewardRequest {
  std::string authorId;
  std::string rewardType;
  int64_t timestamp = 0;
  std::string signature;
};
GAME_JSON_RECORD(RewardRequest, authorId, rewardType, timestamp, signature)

struct RewardResponse {
  bool success = false;
  std::string message;
};
GAME_JSON_RECORD(RewardResponse, success, message)

class MessageNetworkManager : public engine::Component {
 public:
  static constexpr std::string_view kPath = "/mq/map/message_manager.php";
  static constexpr size_t kMaxMessages = 200;
  static constexpr size_t kMaxMessageCharacters = 500;
  static constexpr std::string_view kPayoutPrefix = "MessagePayout_";

  std::string messageServerUrl;
  engine::GameObject* messagePlane = nullptr;
  // The rows shown under the panel, rebuilt by each read that shows something (plain text).
  std::vector<std::string> rows;
  // Rebuilds the panel's row widgets from `rows`; the menu scene fills it.
  std::function<void(const std::vector<std::string>&)> showRows;
  // The reward display's entry (name, type, number); the display registers it at start-up.
  static inline std::function<void(const std::string&, int, int)> showReward;

  engine::Event<const std::vector<MessageData>&, int, int> OnMessagesLoaded;
  engine::Event<const std::string&> OnMessagesLoadFailed;

  MessageNetworkManager();
  void Start() override;

  void AddCoinReward(const std::string& authorId);
  void AddDiamondReward(const std::string& authorId);
  // Starts the read for that id.
  void GetMyMessages(const std::string& authorId);
  void OpenMapList();
  void TestGetMyMessages() { OpenMapList(); }
  void HideMessagePlane();
  static std::string GetUserID();
  static std::string GenerateMD5(std::string_view input);
  static std::optional<std::string> AESDecrypt(std::string_view base64, std::string_view key);
  static std::optional<std::string> DecryptMessageData(std::string_view encryptedData, std::string_view secretKey);
  // The reply key: the stored part right-padded to 16 with the padding letter.
  static std::string ReplyKey();

 private:
  engine::Routine RewardRoutine(std::string authorId, std::string rewardType);
  engine::Routine ReadRoutine(std::string authorId);
  void ShowMessages(const std::vector<MessageData>& messages, int coin, int diamond);
  // Pays the wrapper's amounts once per payout key; false when the key was paid or the store failed.
  bool PayOnce(const std::string& payoutKey, int coin, int diamond);
  engine::EventToken loadedToken_;
};
