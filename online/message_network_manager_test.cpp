// Author messages against a local game server: signed requests, the enciphered read, payouts paid
// once, and replies that must pay nothing.
#include "online/message_network_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "economy/coin_manager.h"
#include "economy/wallets.h"
#include "engine/core/log.h"
#include "engine/platform/base64.h"
#include "engine/platform/crypto.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/prefs.h"
#include "engine/testing/local_test_server.h"
#include "online/read_only_store_test_support.h"
#include "online/request_log_test_support.h"
#include "match/session/build_settings.h"

namespace {

using engine::LocalTestServer;
using engine::StepUntil;
using engine::TestRequest;
using engine::TestResponse;

// A fixed clock makes the timestamp in each request, and so its signature, a value the tests can
// compute.
constexpr int64_t kNow = 1767225600;

// The server's reply cipher: IV first, then AES-128-CBC under the 16-byte key.
std::string Encipher(const std::string& plain, const std::string& key) {
  // The IV bytes run 3, 10, 17 and so on up to 108 for i = 15, so the same plaintext and key give
  // the same reply. The IV goes before the ciphertext, as DecryptWithIvPrefix expects.
  std::vector<uint8_t> iv(16);
  for (int i = 0; i < 16; ++i) iv[i] = static_cast<uint8_t>(i * 7 + 3);
  auto cipher = engine::AesCbcEncrypt(engine::AsBytes(key), iv, engine::AsBytes(plain));
  iv.insert(iv.end(), cipher->begin(), cipher->end());
  return engine::Base64Encode(iv);
}

// The outer amounts are 0, so whatever a test sees paid can only come from the enciphered inner
// text.
std::string ReadReply(const std::string& inner) {
  return "{\"success\":true,\"message\":\"\",\"data\":{\"coin\":0,\"diamond\":0,\"messages\":[],\"data\":\"" +
         Encipher(inner, MessageNetworkManager::ReplyKey()) + "\"}}";
}

class MessageTest : public ::testing::Test {
 protected:
  // The order matters: the server is started before its Url is taken, and gameServerBase is set
  // before the MessageNetworkManager is added, because its constructor copies that base into
  // messageServerUrl. The wallets are there before any read, since PayOnce pays through their
  // Instance.
  MessageTest() {
    engine::WallClock::SetUnixNowForTesting(kNow);
    auto route = [this](const TestRequest& req, TestResponse& res) {
      std::lock_guard lock(mutex);
      requests.Add(req);
      res.status = status;
      res.SetContent(body, "application/json");
    };
    server.Get(std::string(MessageNetworkManager::kPath), route);
    server.Post(std::string(MessageNetworkManager::kPath), route);
    EXPECT_TRUE(server.Start());
    BuildSettings::Current().gameServerBase = server.Url();
    auto& wallets = app.scene().CreateObject("Wallets");
    coins = &wallets.AddComponent<CoinManager>();
    diamonds = &wallets.AddComponent<DiamondManager>();
    messages = &app.scene().CreateObject("Messages").AddComponent<MessageNetworkManager>();
    MessageNetworkManager::showReward = [this](const std::string& name, int type, int number) {
      entries.push_back(name + "/" + std::to_string(type) + "/" + std::to_string(number));
    };
    failed = messages->OnMessagesLoadFailed.Subscribe([this](const std::string& text) { failures.push_back(text); });
    loaded = messages->OnMessagesLoaded.Subscribe([this](const std::vector<MessageData>&, int, int) { ++reads; });
    app.Step(2);
  }
  // Settings, clock and showReward are shared beyond one test. The showReward callback also
  // captures this fixture, so it has to be cleared before the fixture is gone.
  ~MessageTest() override {
    BuildSettings::Reset();
    engine::WallClock::SetUnixNowForTesting(std::nullopt);
    MessageNetworkManager::showReward = nullptr;
  }
  size_t RequestCount() { return requests.Count(); }
  TestRequest LastRequest() { return requests.Last(); }
  // One read answered with `reply`; waits for its event.
  void Read(const std::string& reply, const std::string& id = "author-1") {
    body = reply;
    // The count is taken before the request so that this read's own event ends the wait. Success
    // and failure both count, but a read refused for its configured address raises neither event
    // and cannot be awaited here.
    const size_t before = failures.size() + reads;
    messages->GetMyMessages(id);
    ASSERT_TRUE(StepUntil(app, [&] { return failures.size() + reads > before; }));
  }

  engine::HeadlessApp app;
  LocalTestServer server;
  std::mutex mutex;
  RequestLog requests;
  int status = 200;
  std::string body;
  CoinManager* coins = nullptr;
  DiamondManager* diamonds = nullptr;
  MessageNetworkManager* messages = nullptr;
  engine::EventToken failed, loaded;
  std::vector<std::string> failures, entries;
  int reads = 0;
};

TEST_F(MessageTest, TheRewardRequestIsSignedRawAndSentAsJson) {
  body = "{\"success\":true}";
  // The id holds a space and an ampersand: the JSON body carries them unescaped, and the signature
  // covers the same raw text.
  messages->AddCoinReward("a b&c");
  ASSERT_TRUE(StepUntil(app, [&] { return RequestCount() == 1; }));
  const TestRequest sent = LastRequest();
  EXPECT_EQ(sent.Param("action"), "addReward");
  const std::string salt = BuildSettings::Current().messageRewardSalt;
  EXPECT_EQ(sent.body, "{\"authorId\":\"a b&c\",\"rewardType\":\"coin\",\"timestamp\":" + std::to_string(kNow) +
                           ",\"signature\":\"" + engine::Md5Hex("a b&c_coin_" + std::to_string(kNow) + "_" + salt) +
                           "\"}");
  messages->AddDiamondReward("");  // refused before any request
  app.Step(10);
  EXPECT_EQ(RequestCount(), 1u);
}

// Follows one payout through the wallets, the reward display and the rows, then repeats its id and
// finally sends a new one.
TEST_F(MessageTest, AReadPaysOnceAndShowsTheSettlementAndTheMessages) {
  engine::Prefs::SetString("unionId", "a b&c");
  const int64_t coinsBefore = coins->GetCurrentCoins();
  const std::string inner =
      "{\"coin\":700,\"diamond\":7,\"messages\":[{\"messageContent\":\"<color=red>x</color>\"},"
      "{\"messageContent\":\"谢谢\"}],\"data\":\"payout-1\"}";
  body = ReadReply(inner);
  messages->OpenMapList();
  ASSERT_TRUE(StepUntil(app, [&] { return reads == 1; }));
  const TestRequest sent = LastRequest();
  EXPECT_EQ(sent.Param("authorId"), "a b&c");
  EXPECT_EQ(sent.Param("signature"),
            engine::Md5Hex("a b&c_" + std::to_string(kNow) + "_" + BuildSettings::Current().messageReadSalt));
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 700);
  // Coins are compared with the earlier balance, diamonds with a plain 7, which holds only while
  // this wallet starts at 0.
  EXPECT_EQ(diamonds->GetCurrentDiamonds(), 7);
  EXPECT_EQ(entries, (std::vector<std::string>{"金币/1/700", "钻石/2/7"}));
  EXPECT_EQ(messages->rows, (std::vector<std::string>{"地图奖励结算：金币：700 钻石：7", "<color=red>x</color>", "谢谢"}));

  Read(ReadReply(inner));  // the same answer again
  // The key payout-1 is already marked, so PayOnce refuses it and the balance stays 700 above the
  // start; payout-2 below brings it to 1400.
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 700);
  Read(ReadReply("{\"coin\":700,\"diamond\":0,\"messages\":[],\"data\":\"payout-2\"}"));
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore + 1400);
}

// PayOnce meets a batch that cannot be written. The read still ends in OnMessagesLoaded, with both
// amounts 0, so the test looks at the wallets, the reward display and the absent mark rather than
// at a failure event.
TEST_F(MessageTest, AStoreThatCannotBeWrittenPaysNothingInMemoryOrOnDisk) {
  auto readOnly = std::make_unique<ReadOnlyStore>(app);
  const int64_t coinsBefore = coins->GetCurrentCoins();
  const int diamondsBefore = diamonds->GetCurrentDiamonds();
  Read(ReadReply("{\"coin\":700,\"diamond\":7,\"data\":\"payout-9\"}"));
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore);
  EXPECT_EQ(diamonds->GetCurrentDiamonds(), diamondsBefore);
  EXPECT_TRUE(entries.empty());  // nothing shown as paid
  // The comparisons above looked at memory; loading again after the store is released checks the
  // stored balance as well.
  readOnly.reset();
  coins->LoadData();
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore);
  EXPECT_FALSE(engine::Prefs::HasKey("MessagePayout_payout-9"));
}

TEST_F(MessageTest, RepliesThatCannotBeTrustedOrReadPayNothing) {
  const int64_t coinsBefore = coins->GetCurrentCoins();
  struct Case {
    std::string what;
    std::string reply;
    std::string failure;
  };
  std::string badPadding = ReadReply("{\"coin\":700}");
  // The 12-byte plaintext fills one padded block, so IV and ciphertext are 32 bytes, or 44 base64
  // characters. Adding 8 skips the matched text, and 40 more reaches the last group, which ends in
  // "=". With AAAA there, 33 bytes are decoded, leaving 17 of ciphertext, which is not a whole
  // number of blocks.
  badPadding.replace(badPadding.find("\"data\":\"") + 8 + 40, 4, "AAAA");
  // Empty and refused answers pass on the server's message. The other four share one text, because
  // ReadRoutine handles decryption, parsing and range failures together.
  const Case cases[] = {
      {"empty data", "{\"success\":true,\"message\":\"暂无\",\"data\":{\"data\":\"\"}}", "暂无"},
      {"refused", "{\"success\":false,\"message\":\"签名错误\"}", "签名错误"},
      {"bad base64", "{\"success\":true,\"data\":{\"data\":\"!!!\"}}", "解密数据解析失败"},
      {"bad padding", badPadding, "解密数据解析失败"},
      {"too many coins", ReadReply("{\"coin\":10000001,\"data\":\"p\"}"), "解密数据解析失败"},
      {"negative diamonds", ReadReply("{\"diamond\":-1,\"data\":\"p\"}"), "解密数据解析失败"},
  };
  for (const Case& c : cases) {
    Read(c.reply);
    EXPECT_EQ(failures.back(), c.failure) << c.what;
  }
  std::vector<std::string> logged;
  engine::LogSubscription logs = engine::Log::Subscribe([&](const engine::LogEntry& e) { logged.push_back(e.message); });
  EXPECT_FALSE(MessageNetworkManager::AESDecrypt(Encipher("{}", "0123456789abcdef"), "0123456789abcde"));
  EXPECT_EQ(logged.back(), "密钥长度必须为16字节，当前为15");
  // AAAA decodes to 3 bytes, fewer than the 16 the IV needs, so this fails on length after the key
  // was accepted.
  EXPECT_FALSE(MessageNetworkManager::AESDecrypt("AAAA", "0123456789abcdef"));
  EXPECT_TRUE(logged.back().starts_with("AES解密失败: "));
  EXPECT_EQ(coins->GetCurrentCoins(), coinsBefore);
  EXPECT_EQ(reads, 0);

  // The address is checked on each call, so a messageServerUrl changed after construction is
  // caught too. This read raises no event, hence the fixed steps and the request count in place of
  // Read.
  const size_t sent = RequestCount();
  messages->messageServerUrl = "http://example.invalid" + std::string(MessageNetworkManager::kPath);
  messages->GetMyMessages("author-1");
  messages->AddCoinReward("author-1");
  app.Step(10);
  EXPECT_EQ(RequestCount(), sent);
}

}  // namespace
