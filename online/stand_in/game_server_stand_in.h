// A local stand-in for the game server, the map service and the two outside services (network
// time, gift codes), speaking the formats of docs/formats.md on a loopback address. It keeps its
// state in memory, records every request as it arrived and checks every signature the clients
// send; tests script single routes (status, body, delay, redirect, the previous answer again).
// Its program (app/stand_in_main.cpp) lets a person play against it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/platform/json.h"
#include "engine/testing/local_test_server.h"
#include "match/session/map_data.h"
#include "online/cdk_manager.h"
#include "online/ranking.h"

struct BuildSettings;

// A scripted answer of one route, used instead of the route's own.
struct StandInAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  int delayMilliseconds = 0;  // waits before answering (past a client's time-out)
  std::string redirectTo;     // when set: a 302 to this address
};

class GameServerStandIn {
 public:
  static constexpr std::string_view kMapService = "/voxel/Server/";
  static constexpr int kAuthorRewardCoins = 700;
  static constexpr int kAuthorRewardDiamonds = 7;

  struct Options {
    bool autoApprove = false;  // uploads are listed at once instead of after map_admin.php
    bool sampleData = true;    // the seeded maps, codes, board and first-read messages
  };

  struct StoredMap {
    MapData record;
    std::vector<uint8_t> mapFile;
    std::vector<uint8_t> cover;
    bool approved = false;
  };

  struct PendingMessages {
    int coin = 0;
    int diamond = 0;
    std::vector<std::string> messages;
  };

  struct CodeReward {
    std::string type;  // "coin", "diamond", "weapon"
    std::string content;
  };

  // The secrets and the gift-code client id are the build settings' at construction: a client
  // whose settings change afterwards signs with values the stand-in refuses.
  explicit GameServerStandIn(Options options);
  GameServerStandIn() : GameServerStandIn(Options{}) {}
  ~GameServerStandIn();
  GameServerStandIn(const GameServerStandIn&) = delete;
  GameServerStandIn& operator=(const GameServerStandIn&) = delete;

  bool Start(std::string host = "127.0.0.1");
  std::string Url() const;

  // The next `times` requests of `path` (the path as sent, without the query) get `answer`.
  void Script(const std::string& path, StandInAnswer answer, int times = 1);
  // The next request of `path` gets the answer its previous request got, byte for byte.
  void RepeatLastAnswer(const std::string& path);

  std::vector<engine::TestRequest> Requests() const;
  std::vector<engine::TestRequest> RequestsTo(std::string_view path) const;
  size_t CountTo(std::string_view path) const { return RequestsTo(path).size(); }

  void AddMap(StoredMap map);
  std::optional<StoredMap> FindMap(const std::string& name) const;
  bool Approve(const std::string& name);
  void AddCode(const std::string& code, CodeReward reward);
  void AddGiftCode(const std::string& code, std::vector<CDKItem> items);
  void SetPending(const std::string& authorId, PendingMessages pending);
  std::optional<PendingMessages> Pending(const std::string& authorId) const;
  std::optional<RankingEntry> Player(const std::string& id) const;
  // Tester ids served by "/ids.txt", one a line.
  void SetTesterIds(std::string text);

  // Sample content, also used by tests that need a voxel file or a cover of their own.
  static std::vector<uint8_t> SampleMapFile(int seed);
  static std::vector<uint8_t> SampleCover(int seed, int side = 256);

 private:
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
  };
  using Handler = Reply (GameServerStandIn::*)(const engine::TestRequest&);

  void Route(bool post, const std::string& pattern, Handler handler);
  void Seed();

  Reply MapList(const engine::TestRequest& req);
  Reply MapDownload(const engine::TestRequest& req);
  Reply MapUpload(const engine::TestRequest& req);
  Reply MapAdmin(const engine::TestRequest& req);
  Reply MapTree(const engine::TestRequest& req);
  Reply Messages(const engine::TestRequest& req);
  Reply RankingUpload(const engine::TestRequest& req);
  Reply Rankings(const engine::TestRequest& req);
  Reply RedeemCode(const engine::TestRequest& req);
  Reply GiftCode(const engine::TestRequest& req);
  Reply Time(const engine::TestRequest& req);
  Reply TesterIds(const engine::TestRequest& req);
  Reply Version(const engine::TestRequest& req);

  Options options_;
  std::unique_ptr<BuildSettings> settings_;
  engine::LocalTestServer server_;
  mutable std::mutex mutex_;
  std::vector<engine::TestRequest> requests_;
  struct Scripted {
    StandInAnswer answer;
    int remaining = 0;
  };
  std::map<std::string, Scripted> scripts_;
  std::map<std::string, StandInAnswer> lastAnswers_;
  std::vector<StoredMap> maps_;
  std::map<std::string, PendingMessages> pending_;
  std::set<std::string> readers_;
  std::map<std::string, CodeReward> codes_;
  std::set<std::string> usedCodes_;
  std::map<std::string, std::vector<CDKItem>> giftCodes_;
  std::set<std::string> usedGiftCodes_;
  std::vector<RankingEntry> board_;
  std::string testerIds_;
  uint64_t nextPayout_ = 1;
};
