/*
 * Sends signed reward requests for an author and reads an author's messages together with the
 * rewards waiting there. Both requests run as routines that check the address, sign the id, the
 * time and a salt with MD5, and await the reply. A read is then decrypted, held against limits,
 * passed through PayOnce and only afterwards announced by OnMessagesLoaded. Start subscribes
 * ShowMessages to that event, so it must have run before a read can fill the panel, and the panel
 * gets only amounts that PayOnce accepted.
 */
#include "online/message_network_manager.h"

#include <utility>

#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/format.h"
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/base64.h"
#include "engine/platform/crypto.h"
#include "engine/platform/prefs.h"
#include "engine/platform/web.h"
#include "match/session/build_settings.h"

namespace {

// At most `limit` code points, never cutting one in half.
std::string CutCharacters(const std::string& text, size_t limit) {
  // Here i is a byte offset and count a number of code points: with limit 2, "谢谢x" moves i from 0
  // to 3 to 6, and the first 6 bytes are kept. Text within the limit comes back whole.
  size_t i = 0;
  for (size_t count = 0; i < text.size() && count < limit; ++count) i += engine::DecodeUtf8At(text, i).length;
  return text.substr(0, i);
}

std::optional<std::string> DecryptWithIvPrefix(std::string_view base64, std::span<const uint8_t> key,
                                               const char* failure) {
  auto payload = engine::Base64Decode(base64);
  // The payload is a 16-byte IV followed by the ciphertext, so 48 decoded bytes are 16 of IV and
  // 32 to decrypt. The size test must come before first(16), which is undefined on a shorter span.
  if (!payload || payload->size() < 16) {
    engine::Log::Error(std::string(failure) + (payload ? "数据过短" : payload.error()));
    return std::nullopt;
  }
  std::span<const uint8_t> bytes(*payload);
  auto plain = engine::AesCbcDecrypt(key, bytes.first(16), bytes.subspan(16));
  if (!plain) {
    engine::Log::Error(std::string(failure) + plain.error());
    return std::nullopt;
  }
  return std::string(plain->begin(), plain->end());
}

bool TrustedBase(const std::string& url) {
  if (IsTrustedServerBase(url)) return true;
  engine::Log::Warning("服务器地址不受信任，已跳过");
  return false;
}

}  // namespace

MessageNetworkManager::MessageNetworkManager()
    : messageServerUrl(BuildSettings::Current().gameServerBase + std::string(kPath)) {}

void MessageNetworkManager::Start() {
  loadedToken_ = OnMessagesLoaded.Subscribe(
      [this](const std::vector<MessageData>& messages, int coin, int diamond) { ShowMessages(messages, coin, diamond); });
}

// Empty when no id is stored; ReadRoutine then reports a failure instead of sending.
std::string MessageNetworkManager::GetUserID() { return engine::Prefs::GetString("unionId", ""); }

std::string MessageNetworkManager::GenerateMD5(std::string_view input) { return engine::Md5Hex(input); }

std::string MessageNetworkManager::ReplyKey() {
  const BuildSettings& settings = BuildSettings::Current();
  std::string key = settings.messageKeyPart;
  // Only a short part is padded: 10 characters get 6 padding letters. A longer one is left as it
  // is, and AESDecrypt then refuses it for not being 16 bytes.
  if (key.size() < 16) key.append(16 - key.size(), settings.messageKeyPadding);
  return key;
}

std::optional<std::string> MessageNetworkManager::AESDecrypt(std::string_view base64, std::string_view key) {
  if (key.size() != 16) {
    engine::Log::Error(engine::Format("密钥长度必须为16字节，当前为{0}", key.size()));
    return std::nullopt;
  }
  return DecryptWithIvPrefix(base64, engine::AsBytes(key), "AES解密失败: ");
}

std::optional<std::string> MessageNetworkManager::DecryptMessageData(std::string_view encryptedData,
                                                                     std::string_view secretKey) {
  std::string key(secretKey);
  // Short keys are filled with zero bytes up to 32, so a 20-byte key gets 12 of them. With 32
  // bytes the cipher is AES-256, while the 16 bytes AESDecrypt demands make it AES-128.
  if (key.size() < 32) key.append(32 - key.size(), '\0');
  return DecryptWithIvPrefix(encryptedData, engine::AsBytes(key), "解密留言数据失败: ");
}

void MessageNetworkManager::HideMessagePlane() {
  if (messagePlane) messagePlane->SetActive(false);
}

void MessageNetworkManager::AddCoinReward(const std::string& authorId) {
  if (authorId.empty()) {
    engine::Log::Warning("无效的金币奖励参数: authorId=" + authorId);
    return;
  }
  StartRoutine(RewardRoutine(authorId, "coin"));
}

void MessageNetworkManager::AddDiamondReward(const std::string& authorId) {
  if (authorId.empty()) {
    engine::Log::Warning("无效的钻石奖励参数: authorId=" + authorId);
    return;
  }
  StartRoutine(RewardRoutine(authorId, "diamond"));
}

// The strings are taken by value because the routine is suspended at co_await and may outlive the
// caller's arguments.
engine::Routine MessageNetworkManager::RewardRoutine(std::string authorId, std::string rewardType) {
  if (!TrustedBase(messageServerUrl)) co_return;
  const BuildSettings& settings = BuildSettings::Current();
  RewardRequest body{authorId, rewardType, engine::WallClock::UnixNow(), ""};
  // The signed text is id_type_time_salt. Its time is taken from the body, so the signature and
  // the timestamp sent with it cannot differ.
  body.signature = GenerateMD5(engine::Format("{0}_{1}_{2}_{3}", authorId, rewardType, body.timestamp,
                                              settings.messageRewardSalt));
  auto request = engine::WebRequest::PostRaw(messageServerUrl + "?action=addReward", engine::WriteRecord(body),
                                             "application/json");
  request.timeoutSeconds = settings.gameServerTimeoutSeconds;
  request.maxResponseBytes = settings.smallAnswerMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    engine::Log::Error("奖励请求失败: " + reply.error);
    co_return;
  }
  if (reply.data.empty()) {
    engine::Log::Error("奖励增加失败: 奖励增加失败");
    co_return;
  }
  auto answer = engine::ReadRecord<RewardResponse>(reply.text());
  if (!answer) {
    engine::Log::Error("解析奖励响应失败: " + answer.error());
  } else if (answer->success) {
    // The numbers 700 and 7 serve this log line only; the request names the kind of reward and
    // carries no amount.
    engine::Log::Info(engine::Format("成功给作者 {0} 增加 {1} {2}", authorId, rewardType == "coin" ? 700 : 7, rewardType));
  } else {
    engine::Log::Error("奖励增加失败: " + answer->message);
  }
}

void MessageNetworkManager::OpenMapList() { GetMyMessages(GetUserID()); }

void MessageNetworkManager::GetMyMessages(const std::string& authorId) { StartRoutine(ReadRoutine(authorId)); }

engine::Routine MessageNetworkManager::ReadRoutine(std::string authorId) {
  if (authorId.empty()) {
    engine::Log::Error("authorId不能为空");
    OnMessagesLoadFailed.Invoke("authorId不能为空");
    co_return;
  }
  if (!TrustedBase(messageServerUrl)) co_return;
  const BuildSettings& settings = BuildSettings::Current();
  const int64_t timestamp = engine::WallClock::UnixNow();
  // The signature covers the raw id, while the URL below carries it escaped. Signing the escaped
  // form would change the result for an id such as "a b&c".
  const std::string signature =
      GenerateMD5(engine::Format("{0}_{1}_{2}", authorId, timestamp, settings.messageReadSalt));
  const std::string url = engine::Format("{0}?action=read&authorId={1}&timestamp={2}&signature={3}", messageServerUrl,
                                         engine::Web::EscapeURL(authorId), timestamp, signature);
  auto request = engine::WebRequest::Get(url, settings.gameServerTimeoutSeconds);
  request.maxResponseBytes = settings.messageReadMaxBytes;
  engine::WebResponse reply = co_await engine::Web::Send(std::move(request));
  if (!reply.ok()) {
    engine::Log::Error("留言请求失败: " + reply.error);
    OnMessagesLoadFailed.Invoke(reply.error);
    co_return;
  }
  // An answer that pays is honoured only from the address asked.
  if (!engine::Web::SameSchemeAndHost(reply.url, messageServerUrl)) {
    engine::Log::Warning("服务器地址不受信任，已跳过");
    OnMessagesLoadFailed.Invoke("服务器地址不受信任");
    co_return;
  }
  if (reply.data.empty()) {
    OnMessagesLoadFailed.Invoke("留言获取失败");
    co_return;
  }
  auto response = engine::ReadRecord<MessageResponse>(reply.text());
  if (!response) {
    engine::Log::Error("留言解析失败: " + response.error());
    OnMessagesLoadFailed.Invoke("留言解析失败");
    co_return;
  }
  // MessageResponse reuses MessageDataWrapper for its outer data, where only the data string is
  // read and holds the ciphertext; the coin and diamond beside it are ignored. A successful answer
  // without ciphertext ends as a failure carrying the server's message.
  if (!response->success || response->data.data.empty()) {
    OnMessagesLoadFailed.Invoke(response->message);
    co_return;
  }
  std::optional<std::string> plain = AESDecrypt(response->data.data, ReplyKey());
  auto content = plain ? engine::ReadRecord<MessageDataWrapper>(*plain)
                       : engine::Result<MessageDataWrapper>::Fail("解密失败");
  // Zero and the maximum itself are accepted. One amount out of range refuses the whole answer,
  // messages included, before anything is paid.
  if (!content || content->coin < 0 || content->coin > settings.messageMaxCoins || content->diamond < 0 ||
      content->diamond > settings.messageMaxDiamonds) {
    engine::Log::Error("解密后的数据解析失败");
    OnMessagesLoadFailed.Invoke("解密数据解析失败");
    co_return;
  }
  std::vector<MessageData> messages = std::move(content->messages);
  if (messages.size() > kMaxMessages) messages.resize(kMaxMessages);
  for (MessageData& m : messages) m.messageContent = CutCharacters(m.messageContent, kMaxMessageCharacters);
  // In the decrypted wrapper, data is the payout's id. Without one the SHA-256 of the plaintext
  // takes its place, so the same plaintext gives the same key. The plaintext is present here,
  // since a failed decryption has already returned above.
  const std::string payoutKey =
      !content->data.empty() ? content->data : engine::ToHex(engine::Sha256(std::string_view(*plain)));
  int coin = content->coin;
  int diamond = content->diamond;
  // Amounts not paid by this read are announced as 0 but the messages still go out, so the same
  // answer read again shows its texts without a settlement row.
  if ((coin > 0 || diamond > 0) && !PayOnce(payoutKey, coin, diamond)) coin = diamond = 0;
  OnMessagesLoaded.Invoke(messages, coin, diamond);
}

bool MessageNetworkManager::PayOnce(const std::string& payoutKey, int coin, int diamond) {
  const std::string mark = std::string(kPayoutPrefix) + payoutKey;
  bool already = false;
  // The mark and the amounts share one batch, so that they are stored together or not at all.
  // Written apart, a failure between them could pay twice or lose the payout.
  engine::Status written = engine::Prefs::Batch([&] {
    already = engine::Prefs::HasKey(mark);
    if (already) return;
    engine::Prefs::SetInt(mark, 1);
    if (coin > 0 && CoinManager::Instance) CoinManager::Instance->AddCoins(coin);
    if (diamond > 0 && DiamondManager::Instance) DiamondManager::Instance->AddDiamonds(diamond, true);
  });
  if (!written) {
    engine::Log::Error("留言奖励发放失败: " + written.error);
    // The wallets were already raised in memory inside the batch; loading them again from the
    // store takes that back.
    if (CoinManager* coins = CoinManager::Instance) coins->LoadData();
    if (DiamondManager* diamonds = DiamondManager::Instance) diamonds->LoadDiamonds();
    return false;
  }
  if (already) {
    engine::Log::Warning("留言奖励已发放，已忽略");
    return false;
  }
  return true;
}

void MessageNetworkManager::ShowMessages(const std::vector<MessageData>& messages, int coin, int diamond) {
  engine::Log::Info(engine::Format("获取到{0}条留言 coin={1} diamond={2}", messages.size(), coin, diamond));
  // With nothing to show, the panel and the earlier rows stay as they were.
  if (messages.empty() && coin < 1 && diamond < 1) return;
  if (messagePlane) messagePlane->SetActive(true);
  if (coin > 0 && showReward) showReward("金币", 1, coin);
  if (diamond > 0 && showReward) showReward("钻石", 2, diamond);
  rows.clear();
  if (coin > 0 || diamond > 0)
    rows.push_back("地图奖励结算：金币：" + std::to_string(coin) + " 钻石：" + std::to_string(diamond));
  for (const MessageData& m : messages) rows.push_back(m.messageContent);
  if (showRows) showRows(rows);
}
