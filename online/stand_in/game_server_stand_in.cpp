/*
 * Answers map, message, ranking, code, time, tester and version requests from state held in
 * memory. The constructor binds each path to a member handler through Route, and Start then opens
 * the server. An incoming request is recorded, then answered by a waiting script or else by the
 * handler's Reply, and the result is kept as the path's last answer before it is sent. One mutex
 * covers that work and the public methods that read or change the same state from a test's thread.
 * Handlers therefore run with the mutex held and must not call those public methods, because
 * std::mutex is not recursive.
 */
#include "online/stand_in/game_server_stand_in.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <random>
#include <thread>
#include <utility>

#include "engine/core/format.h"
#include "engine/core/wall_clock.h"
#include "engine/platform/base64.h"
#include "engine/platform/crypto.h"
#include "engine/render/render.h"
#include "mapeditor/map_data_saver.h"
#include "match/session/build_settings.h"
#include "online/cdk.h"
#include "online/map_network_manager.h"
#include "online/message_network_manager.h"
#include "world/map_file.h"

using engine::TestRequest;

namespace {

// Gives only the JSON body. The caller picks the HTTP status, and many refusals go out with 200,
// so a client has to look at the success field.
std::string Refusal(const std::string& message) { return engine::WriteRecord(ServerResponse{false, message}); }

// The whole text has to be one decimal number that fits: "-5" parses, while "", "12a", " 12", "+5"
// and an overflowing value give nothing. Callers turn nothing into a default (paging, timestamps)
// or a refusal (ranking values).
std::optional<int64_t> ParseInt(std::string_view text) {
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Copies byte for byte, zeros included, so binary map files and covers pass through a string body
// unchanged.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// AES-256-CBC with key SHA-256(secret) and IV its first 16 bytes, as Base64: the ranking fields
// and (with the verification code appended to the secret) the code rewards.
std::optional<std::string> DecipherWithKeyIv(std::string_view base64, const std::string& secret) {
  auto key = engine::Sha256(secret);
  auto bytes = engine::Base64Decode(base64);
  // Bad Base64 and a failed decryption both come back as nothing, so the caller can refuse them
  // alike.
  if (!bytes) return std::nullopt;
  auto plain = engine::AesCbcDecrypt(key, std::span<const uint8_t>(key.data(), 16), *bytes);
  if (!plain) return std::nullopt;
  return Text(*plain);
}

// The inverse of DecipherWithKeyIv. Both sides must build the same secret string, including
// anything appended to it, or the key and the IV both differ.
std::string EncipherWithKeyIv(std::string_view plain, const std::string& secret) {
  auto key = engine::Sha256(secret);
  auto cipher = engine::AesCbcEncrypt(key, std::span<const uint8_t>(key.data(), 16), engine::AsBytes(plain));
  return cipher ? engine::Base64Encode(*cipher) : std::string();
}

// One part of a multipart body.
struct Part {
  std::string name;
  // Empty when the part has no filename parameter, as with plain form fields.
  std::string fileName;
  std::string contentType;
  std::string data;
};

// Returns the text between key=" and the next quote: for name="mapName" and key "name" that is
// mapName. The search is a plain substring match, and filename=" also contains name=", so a part's
// header has to give name before filename.
std::optional<std::string> HeaderParameter(std::string_view header, std::string_view key) {
  const std::string marker = std::string(key) + "=\"";
  size_t at = header.find(marker);
  if (at == std::string_view::npos) return std::nullopt;
  at += marker.size();
  size_t end = header.find('"', at);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(header.substr(at, end - at));
}

// The parts in order; nothing when the body does not follow the layout exactly.
std::optional<std::vector<Part>> ParseMultipart(std::string_view body, std::string_view contentType) {
  const std::string_view prefix = "multipart/form-data; boundary=";
  if (!contentType.starts_with(prefix)) return std::nullopt;
  // Everything after "boundary=" is taken literally: boundary=abc makes the delimiter --abc.
  // Quotes or further parameters in the header would become part of it.
  const std::string delimiter = "--" + std::string(contentType.substr(prefix.size()));
  std::vector<Part> parts;
  size_t at = 0;
  while (true) {
    // At the top of each round `at` stands on a delimiter. The step at the end of the loop
    // restores this, and a body that starts with anything else, even an empty one, is rejected
    // here.
    if (body.compare(at, delimiter.size(), delimiter) != 0) return std::nullopt;
    at += delimiter.size();
    // The closing delimiter counts only when "--" and one line break are the very last bytes, so a
    // body with trailing data is rejected.
    if (body.substr(at) == "--\r\n") return parts;
    if (body.compare(at, 2, "\r\n") != 0) return std::nullopt;
    at += 2;
    size_t headersEnd = body.find("\r\n\r\n", at);
    if (headersEnd == std::string_view::npos) return std::nullopt;
    std::string_view headers = body.substr(at, headersEnd - at);
    at = headersEnd + 4;
    // The line break before the next delimiter belongs to the delimiter, not to the data.
    // Searching for both together keeps line breaks inside a binary file and leaves the separating
    // one out.
    size_t next = body.find("\r\n" + delimiter, at);
    if (next == std::string_view::npos) return std::nullopt;
    Part part;
    auto name = HeaderParameter(headers, "name");
    if (!name) return std::nullopt;
    part.name = *name;
    part.fileName = HeaderParameter(headers, "filename").value_or("");
    // 14 is the length of "Content-Type: ". When this is the last header there is no line break
    // left to find, the computed length becomes huge, and substr cuts it off at the end of the
    // headers.
    if (size_t type = headers.find("Content-Type: "); type != std::string_view::npos)
      part.contentType = std::string(headers.substr(type + 14, headers.find("\r\n", type) - type - 14));
    part.data = std::string(body.substr(at, next - at));
    parts.push_back(std::move(part));
    // Skips only the line break, so that the next round starts on the delimiter itself.
    at = next + 2;
  }
}

// The first part with the name wins. The pointer leads into `parts` and is valid only while that
// vector lives unchanged.
const Part* FindPart(const std::vector<Part>& parts, std::string_view name) {
  for (const Part& p : parts)
    if (p.name == name) return &p;
  return nullptr;
}

// The generator is seeded on the first call and kept for later ones. Messages takes the low byte
// of each word for its IV, so its encrypted answers have to be decrypted to be compared.
uint32_t RandomWord() {
  static std::mt19937 generator{std::random_device{}()};
  return generator();
}

}  // namespace

GameServerStandIn::GameServerStandIn(Options options)
    : options_(options), settings_(std::make_unique<BuildSettings>(BuildSettings::Current())) {
  const std::string maps(kMapService);
  // The same path may carry two routes, told apart by the method: map_upload.php downloads on GET
  // and uploads on POST. Messages is bound to both methods and looks at the method itself.
  Route(false, maps + "map_list.php", &GameServerStandIn::MapList);
  Route(false, maps + "map_upload.php", &GameServerStandIn::MapDownload);
  Route(true, maps + "map_upload.php", &GameServerStandIn::MapUpload);
  Route(false, maps + "map_admin.php", &GameServerStandIn::MapAdmin);
  Route(false, maps + "maps/.+", &GameServerStandIn::MapTree);
  Route(false, std::string(MessageNetworkManager::kPath), &GameServerStandIn::Messages);
  Route(true, std::string(MessageNetworkManager::kPath), &GameServerStandIn::Messages);
  Route(true, std::string(ranking::kUploadPath), &GameServerStandIn::RankingUpload);
  Route(false, std::string(ranking::kRankingsPath), &GameServerStandIn::Rankings);
  Route(true, std::string(CDK::kRedeemPath), &GameServerStandIn::RedeemCode);
  Route(true, std::string(CDKManager::SUBMIT_SIMPLE_API), &GameServerStandIn::GiftCode);
  Route(false, std::string(kTimeServicePath), &GameServerStandIn::Time);
  Route(false, std::string(kTesterListPath), &GameServerStandIn::TesterIds);
  Route(true, std::string(kVersionQueryPath), &GameServerStandIn::Version);
  Route(false, std::string(kVersionQueryPath), &GameServerStandIn::Version);
  if (options_.sampleData) Seed();
}

// Defaulted here rather than in the header because BuildSettings is only declared there, and
// destroying the unique_ptr needs the complete type.
GameServerStandIn::~GameServerStandIn() = default;

bool GameServerStandIn::Start(std::string host) { return server_.Start(std::move(host)); }

std::string GameServerStandIn::Url() const { return server_.Url(); }

void GameServerStandIn::Route(bool post, const std::string& pattern, Handler handler) {
  auto route = [this, handler](const TestRequest& req, engine::TestResponse& res) {
    StandInAnswer answer;
    {
      // Held from recording the request to storing the answer, so a handler sees and changes the
      // state as one step and concurrent requests are answered one after another.
      std::lock_guard lock(mutex_);
      requests_.push_back(req);
      auto scripted = scripts_.find(req.path);
      // A remaining count of 0 marks a used-up script, which stays in the map but falls through to
      // the handler. A negative count is not decremented and so answers for good.
      if (scripted != scripts_.end() && scripted->second.remaining != 0) {
        answer = scripted->second.answer;
        if (scripted->second.remaining > 0) --scripted->second.remaining;
      } else {
        scripted = scripts_.end();
      }
      // The handler runs only when no script answers. A scripted request therefore leaves the
      // state alone: a code sent to it, for example, is not marked as used.
      if (scripted == scripts_.end()) {
        Reply reply = (this->*handler)(req);
        answer = StandInAnswer{reply.status, std::move(reply.body), std::move(reply.contentType), 0, {}};
      }
      // Stored with its delay and redirect, for scripted answers too, so RepeatLastAnswer can
      // replay either kind. The key is the path alone, so GET and POST on one path share the
      // entry, as they share scripts.
      lastAnswers_[req.path] = answer;
    }
    // Waits after the lock is released. Otherwise one delayed answer would hold up every other
    // request and the test's own queries.
    if (answer.delayMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delayMilliseconds));
    // A redirect takes precedence: the answer's status, body and content type are then not used.
    if (!answer.redirectTo.empty()) {
      res.Redirect(answer.redirectTo);
      return;
    }
    res.status = answer.status;
    res.SetContent(answer.body, answer.contentType);
  };
  if (post) server_.Post(pattern, route);
  else server_.Get(pattern, route);
}

// Replaces any script still waiting for the path instead of queueing behind it. With `times` 0 the
// route keeps its own answer, and with a negative value the script stays until it is replaced.
void GameServerStandIn::Script(const std::string& path, StandInAnswer answer, int times) {
  std::lock_guard lock(mutex_);
  scripts_[path] = Scripted{std::move(answer), times};
}

void GameServerStandIn::RepeatLastAnswer(const std::string& path) {
  std::lock_guard lock(mutex_);
  auto last = lastAnswers_.find(path);
  // Does nothing when the path has not been answered yet. Otherwise the replay takes the place of
  // a waiting script and lasts for one request.
  if (last != lastAnswers_.end()) scripts_[path] = Scripted{last->second, 1};
}

// Returns a copy, so a test can go through it while server threads keep adding requests.
std::vector<TestRequest> GameServerStandIn::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<TestRequest> GameServerStandIn::RequestsTo(std::string_view path) const {
  std::lock_guard lock(mutex_);
  std::vector<TestRequest> out;
  for (const TestRequest& r : requests_)
    if (r.path == path) out.push_back(r);
  return out;
}

// Does not check for a duplicate name, which MapUpload does. Lookups by name stop at the first map
// that fits, so the caller should keep names unique.
void GameServerStandIn::AddMap(StoredMap map) {
  std::lock_guard lock(mutex_);
  maps_.push_back(std::move(map));
}

std::optional<GameServerStandIn::StoredMap> GameServerStandIn::FindMap(const std::string& name) const {
  std::lock_guard lock(mutex_);
  for (const StoredMap& m : maps_)
    if (m.record.mapName == name) return m;
  return std::nullopt;
}

bool GameServerStandIn::Approve(const std::string& name) {
  std::lock_guard lock(mutex_);
  // The assignment is also the return value, so a found map reports true even if it was approved
  // before.
  for (StoredMap& m : maps_)
    if (m.record.mapName == name) return m.approved = true;
  return false;
}

// Replaces the reward of a known code but does not touch usedCodes_: a code that was already
// redeemed stays used.
void GameServerStandIn::AddCode(const std::string& code, CodeReward reward) {
  std::lock_guard lock(mutex_);
  codes_[code] = std::move(reward);
}

void GameServerStandIn::AddGiftCode(const std::string& code, std::vector<CDKItem> items) {
  std::lock_guard lock(mutex_);
  giftCodes_[code] = std::move(items);
}

void GameServerStandIn::SetPending(const std::string& authorId, PendingMessages pending) {
  std::lock_guard lock(mutex_);
  pending_[authorId] = std::move(pending);
  // Counts the author as having read before, so the next read delivers exactly `pending` without
  // the sample welcome reward on top.
  readers_.insert(authorId);
}

// Nothing means the author has no entry. After a read the entry remains but is empty, so the
// result is then zeros and no messages.
std::optional<GameServerStandIn::PendingMessages> GameServerStandIn::Pending(const std::string& authorId) const {
  std::lock_guard lock(mutex_);
  auto it = pending_.find(authorId);
  if (it == pending_.end()) return std::nullopt;
  return it->second;
}

std::optional<RankingEntry> GameServerStandIn::Player(const std::string& id) const {
  std::lock_guard lock(mutex_);
  for (const RankingEntry& e : board_)
    if (e.id == id) return e;
  return std::nullopt;
}

void GameServerStandIn::SetTesterIds(std::string text) {
  std::lock_guard lock(mutex_);
  testerIds_ = std::move(text);
}

// Builds a square floor with a pillar in the middle, the same for the same seed. Seed 7 gives side
// 8 + 2 = 10, so 100 floor voxels, and a pillar of 1 + 1 = 2 voxels. The seed must not be
// negative, since the remainders would turn negative too.
std::vector<uint8_t> GameServerStandIn::SampleMapFile(int seed) {
  std::vector<voxel::MapVoxel> voxels;
  const int side = 8 + seed % 5;
  for (int x = 0; x < side; ++x)
    for (int z = 0; z < side; ++z) voxels.push_back({{x, 0, z}, (x + z + seed) % 4});
  for (int y = 1; y <= 1 + seed % 3; ++y) voxels.push_back({{side / 2, y, side / 2}, 2});
  return voxel::PackMapFile(voxel::EncodeMapBody(voxels, {}, {}, "")).bytes;
}

// The rows from 0 up to side / 3 get the ground colour, 85 of them at side 256, and the rest the
// sky colour. The hue depends on seed % 7, so seeds 0 and 7 give the same picture.
std::vector<uint8_t> GameServerStandIn::SampleCover(int seed, int side) {
  engine::Texture2D picture(side, side);
  const float hue = static_cast<float>(seed % 7) / 7.0f;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const bool ground = y < side / 3;
      picture.SetPixel(x, y, ground ? engine::Color{0.35f, 0.55f + 0.1f * hue, 0.25f, 1}
                                    : engine::Color{0.3f + 0.5f * hue, 0.6f, 0.9f - 0.4f * hue, 1});
    }
  return picture.EncodeToJPG(85);
}

// Writes the state without the lock, which holds because the constructor calls it before the
// server can be started.
void GameServerStandIn::Seed() {
  struct Author {
    const char* id;
    const char* name;
  };
  const Author authors[] = {{"author-1", "方块工匠"}, {"author-2", "像素建筑师"}, {"author-3", "Voxel Smith"}};
  const char* modes[] = {"自由模式", "团队竞技", "占领模式"};
  for (int i = 0; i < 25; ++i) {
    StoredMap map;
    const Author& author = authors[i % 3];
    map.record.mapName = engine::Format("样例地图{0}", i + 1);
    map.record.mapMode = modes[i % 3];
    map.record.authorId = author.id;
    map.record.authorName = author.name;
    map.record.isPublic = true;
    map.record.level = 1 + i % 3;
    // 101 is prime, so the 25 counts all differ and sorting by downloads has no ties. Levels do
    // repeat, which brings the creation time into play as the second key.
    map.record.downloadCount = (i * 37) % 101;
    const engine::LocalDateTime created{2026, 1, 1 + i, 12, i, 0};  // a day apart
    map.record.createTime = engine::WallClock::Format(created);
    map.record.createTimestamp = engine::WallClock::Ticks(created);
    map.mapFile = SampleMapFile(i);
    map.cover = SampleCover(i);
    map.record.fileSize = MapDataSaver::FormatFileSize(static_cast<int64_t>(map.mapFile.size()));
    map.approved = true;
    maps_.push_back(std::move(map));
  }
  codes_["VS-COIN-100"] = {"coin", "100"};
  codes_["VS-DIAMOND-10"] = {"diamond", "10"};
  codes_["VS-WEAPON"] = {"weapon", "M4A1"};
  giftCodes_["VS-GIFT"] = {{"金币", 500}, {"diamond", 5}, {"ticket", 3}};
  for (int i = 0; i < 30; ++i) {
    // The three boards have different leaders: player-1 by level (30), player-4 by gold (1000 * 28
    // * 4 = 112000) and player-18 by diamonds (10 * (29 + 1) = 300). A client that mixes up the
    // types shows the wrong order.
    board_.push_back(RankingEntry{engine::Format("player-{0}", i + 1), engine::Format("玩家{0}", i + 1), 30 - i,
                                  int64_t{1000} * (31 - i) * (i % 4 + 1), int64_t{10} * ((i * 7) % 30 + 1)});
  }
}

GameServerStandIn::Reply GameServerStandIn::MapList(const TestRequest& req) {
  // A missing or unreadable size becomes 10. The lower bound of 1 also keeps the page division
  // below from dividing by zero.
  const int64_t pageSize = std::clamp<int64_t>(ParseInt(req.Param("pageSize")).value_or(10), 1, 1000);
  const std::string sort = req.Param("sortMode");
  const std::string author = req.Param("authorId");
  // Pointers into maps_, which stay valid because the lock is held and nothing here adds a map.
  std::vector<const StoredMap*> listed;
  for (const StoredMap& m : maps_)
    if (m.approved && (author.empty() || m.record.authorId == author)) listed.push_back(&m);
  auto key = [&sort](const StoredMap* m) {
    if (sort == "download") return int64_t{m->record.downloadCount};
    if (sort == "level") return int64_t{m->record.level};
    // Any other sort mode, an empty one included, lists the newest first.
    return m->record.createTimestamp;
  };
  std::stable_sort(listed.begin(), listed.end(), [&](const StoredMap* a, const StoredMap* b) {
    if (key(a) != key(b)) return key(a) > key(b);
    return a->record.createTimestamp > b->record.createTimestamp;
  });
  // Rounds up: 25 maps at 10 a page give (25 + 9) / 10 = 3 pages. An empty list still counts as
  // one page, which keeps the clamp below valid (its upper bound must not be under 1).
  const int64_t total = std::max<int64_t>(1, (static_cast<int64_t>(listed.size()) + pageSize - 1) / pageSize);
  const int64_t page = std::clamp<int64_t>(ParseInt(req.Param("page")).value_or(1), 1, total);
  MapListResponse response{true, {}, static_cast<int>(page), static_cast<int>(pageSize), static_cast<int>(total)};
  // Pages count from 1. A request for page 7 of 3 was clamped to 3 and gets entries 20 to 24.
  for (size_t i = (page - 1) * pageSize; i < listed.size() && i < static_cast<size_t>(page * pageSize); ++i)
    response.data.push_back(listed[i]->record);
  return {200, engine::WriteRecord(response)};
}

GameServerStandIn::Reply GameServerStandIn::MapDownload(const TestRequest& req) {
  if (req.Param("action") != "download") return {400, Refusal("未知操作")};
  for (StoredMap& m : maps_) {
    // A map awaiting review is passed over, so it gets the same 404 as an unknown one.
    if (m.record.mapName != req.Param("mapName") || !m.approved) continue;
    if (req.Param("addDownload") == "1") ++m.record.downloadCount;
    return {200, Text(m.mapFile), "application/octet-stream"};
  }
  return {404, Refusal("地图不存在")};
}

GameServerStandIn::Reply GameServerStandIn::MapUpload(const TestRequest& req) {
  auto parts = ParseMultipart(req.body, req.Header("Content-Type"));
  // Only a body that cannot be parsed gets 400. The refusals after it, for missing files or a bad
  // or taken name, answer 200 with success false.
  if (!parts) return {400, Refusal("上传格式错误")};
  const Part* mapFile = FindPart(*parts, "mapFile");
  const Part* cover = FindPart(*parts, "coverFile");
  const Part* name = FindPart(*parts, "mapName");
  if (!mapFile || !cover || !name || mapFile->data.empty() || cover->data.empty())
    return {200, Refusal("缺少地图文件或封面")};
  if (!MapDataSaver::IsSafeMapName(name->data) || !MapNetworkManager::IsMapNameValid(name->data))
    return {200, Refusal("地图名称无效")};
  // Also compares with maps awaiting review, so a name is taken from the moment of its upload.
  for (const StoredMap& m : maps_)
    if (m.record.mapName == name->data) return {200, Refusal("地图名称已存在")};
  auto text = [&](std::string_view field) {
    const Part* p = FindPart(*parts, field);
    return p ? p->data : std::string();
  };
  StoredMap map;
  map.record.mapName = name->data;
  map.record.mapMode = text("mapMode");
  map.record.authorId = text("authorId");
  map.record.authorName = text("authorName");
  map.record.createTime = text("createTime");
  // An unreadable timestamp becomes 0, which sorts the map behind the others in the newest-first
  // list.
  map.record.createTimestamp = ParseInt(text("createTimestamp")).value_or(0);
  map.record.isPublic = true;
  map.mapFile.assign(mapFile->data.begin(), mapFile->data.end());
  map.cover.assign(cover->data.begin(), cover->data.end());
  map.record.fileSize = MapDataSaver::FormatFileSize(static_cast<int64_t>(map.mapFile.size()));
  map.approved = options_.autoApprove;
  maps_.push_back(std::move(map));
  return {200, engine::WriteRecord(ServerResponse{true, options_.autoApprove ? "上传成功" : "上传成功，等待审核"})};
}

GameServerStandIn::Reply GameServerStandIn::MapAdmin(const TestRequest& req) {
  if (req.Param("action") != "approve") return {400, Refusal("未知操作")};
  for (StoredMap& m : maps_) {
    // Does the work of Approve inline, since the lock that Approve takes is already held here.
    // Approving a map twice succeeds both times.
    if (m.record.mapName != req.Param("mapName")) continue;
    m.approved = true;
    return {200, engine::WriteRecord(ServerResponse{true, "已通过审核"})};
  }
  return {404, Refusal("地图不存在")};
}

GameServerStandIn::Reply GameServerStandIn::MapTree(const TestRequest& req) {
  // maps/<name>/<file>, awaiting review or not (the quick download fetches unreviewed maps).
  const std::string prefix = std::string(kMapService) + "maps/";
  // The route's pattern begins with this prefix, so the path is at least that long. For
  // maps/a/a.map the rest is a/a.map, which splits at its first slash into name "a" and file
  // "a.map".
  std::string_view rest = std::string_view(req.path).substr(prefix.size());
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {404, ""};
  const std::string name(rest.substr(0, slash));
  const std::string file(rest.substr(slash + 1));
  for (const StoredMap& m : maps_) {
    if (m.record.mapName != name) continue;
    if (file == name + ".map") return {200, Text(m.mapFile), "application/octet-stream"};
    if (file == name + "_screenshot.jpg" && !m.cover.empty()) return {200, Text(m.cover), "image/jpeg"};
    if (file == "mapdata.json") return {200, engine::WriteRecord(m.record, 2)};
  }
  return {404, ""};
}

GameServerStandIn::Reply GameServerStandIn::Messages(const TestRequest& req) {
  const BuildSettings& settings = *settings_;
  if (req.method == "POST") {
    if (req.Param("action") != "addReward") return {400, Refusal("未知操作")};
    auto body = engine::ReadRecord<RewardRequest>(req.body);
    if (!body || body->authorId.empty()) return {200, Refusal("参数错误")};
    // The client must join the same fields in the same order, with underscores and the salt last.
    // Reading uses a shorter text without a reward type and a different salt.
    const std::string expected = engine::Md5Hex(
        engine::Format("{0}_{1}_{2}_{3}", body->authorId, body->rewardType, body->timestamp, settings.messageRewardSalt));
    if (body->signature != expected) return {200, Refusal("签名验证失败")};
    PendingMessages& pending = pending_[body->authorId];
    if (body->rewardType == "coin") pending.coin += kAuthorRewardCoins;
    else if (body->rewardType == "diamond") pending.diamond += kAuthorRewardDiamonds;
    else return {200, Refusal("未知奖励类型")};
    return {200, engine::WriteRecord(ServerResponse{true, "奖励已记录"})};
  }
  if (req.Param("action") != "read") return {400, Refusal("未知操作")};
  const std::string id = req.Param("authorId");
  const std::string expected =
      engine::Md5Hex(engine::Format("{0}_{1}_{2}", id, req.Param("timestamp"), settings.messageReadSalt));
  if (id.empty() || req.Param("signature") != expected) return {200, Refusal("签名验证失败")};
  // The insertion succeeds only on an author's first read, so the welcome comes once. It is added
  // to what already waits: one coin reward of 700 posted earlier makes the first read pay 1400.
  if (options_.sampleData && readers_.insert(id).second) {
    PendingMessages& first = pending_[id];
    first.coin += kAuthorRewardCoins;
    first.messages.push_back("欢迎来到地图工坊！有玩家购买了你的地图，这是你的奖励。");
  }
  // Reading empties the entry, so each reward is paid out once and a second read finds zeros. A
  // client that lost the answer gets it again, with the same payout id, only through
  // RepeatLastAnswer.
  PendingMessages pending = std::exchange(pending_[id], PendingMessages{});
  MessageDataWrapper inner{pending.coin, pending.diamond, {}, engine::Format("payout-{0}", nextPayout_++)};
  const engine::LocalDateTime now = engine::WallClock::NowLocal();
  for (const std::string& text : pending.messages)
    inner.messages.push_back({text, engine::WallClock::Format(now), engine::WallClock::UnixNow()});
  std::string key = settings.messageKeyPart;
  // Fills a short key part up to 16 bytes, the key length of AES-128. A longer part is used as it
  // is.
  if (key.size() < 16) key.append(16 - key.size(), settings.messageKeyPadding);
  std::vector<uint8_t> iv(16);
  for (uint8_t& b : iv) b = static_cast<uint8_t>(RandomWord());
  auto cipher = engine::AesCbcEncrypt(engine::AsBytes(key), iv, engine::AsBytes(engine::WriteRecord(inner)));
  if (!cipher) return {500, Refusal("加密失败")};
  // The IV goes in front of the cipher text and both are encoded together, so the client takes the
  // first 16 decoded bytes as the IV and decrypts the rest.
  iv.insert(iv.end(), cipher->begin(), cipher->end());
  MessageResponse response{true, "", {}};
  response.data.data = engine::Base64Encode(iv);
  return {200, engine::WriteRecord(response)};
}

GameServerStandIn::Reply GameServerStandIn::RankingUpload(const TestRequest& req) {
  const std::string& secret = settings_->gameServerSecret;
  auto data = engine::ReadRecord<PlayerData>(req.body);
  if (!data || data->id.empty()) return {200, Refusal("参数错误")};
  // The signature covers the values in their encrypted form, so it is checked before anything is
  // decrypted. The fields are joined without separators, in this order.
  const std::string expected = engine::Md5Hex(data->id + data->name + data->encryptedLevel + data->encryptedGold +
                                              data->encryptedDiamond + secret);
  if (data->sign != expected) return {200, Refusal("签名验证失败")};
  auto level = DecipherWithKeyIv(data->encryptedLevel, secret);
  auto gold = DecipherWithKeyIv(data->encryptedGold, secret);
  auto diamond = DecipherWithKeyIv(data->encryptedDiamond, secret);
  // A value that fails to decrypt and one that decrypts to something other than a number both
  // become nothing, and one missing value refuses the whole upload before the board changes.
  std::optional<int64_t> values[] = {level ? ParseInt(*level) : std::nullopt, gold ? ParseInt(*gold) : std::nullopt,
                                     diamond ? ParseInt(*diamond) : std::nullopt};
  for (const auto& v : values)
    if (!v) return {200, Refusal("数据解密失败")};
  RankingEntry entry{data->id, data->name, static_cast<int32_t>(*values[0]), *values[1], *values[2]};
  auto own = std::find_if(board_.begin(), board_.end(), [&](const RankingEntry& e) { return e.id == data->id; });
  // Replaces the entry in place, so each id has one entry and the player keeps the position that
  // decides ties in Rankings.
  if (own != board_.end()) *own = entry;
  else board_.push_back(entry);
  return {200, engine::WriteRecord(ServerResponse{true, "上传成功"})};
}

GameServerStandIn::Reply GameServerStandIn::Rankings(const TestRequest& req) {
  const std::string type = req.Param("type");
  if (type != "level" && type != "gold" && type != "diamond") return {200, Refusal("未知排行榜类型")};
  // Sorts a copy. board_ keeps its own order, and the stable sort falls back on that order for
  // equal values.
  std::vector<RankingEntry> sorted = board_;
  std::stable_sort(sorted.begin(), sorted.end(), [&type](const RankingEntry& a, const RankingEntry& b) {
    if (type == "gold") return a.gold > b.gold;
    if (type == "diamond") return a.diamond > b.diamond;
    return a.level > b.level;
  });
  return {200, engine::WriteRecord(RankingResponse{true, std::move(sorted)})};
}

GameServerStandIn::Reply GameServerStandIn::RedeemCode(const TestRequest& req) {
  const std::string& secret = settings_->gameServerSecret;
  const std::string code = req.Param("cdk");
  const std::string verification = req.Param("verification_code");
  if (code.empty() || req.Param("sign") != engine::Md5Hex(code + secret)) return {200, Refusal("签名验证失败")};
  auto reward = codes_.find(code);
  if (reward == codes_.end()) return {200, Refusal("兑换码不存在")};
  // Marks the code as used only after the signature and the lookup have passed, so a refused
  // attempt does not use it up. The insertion fails for a code redeemed before.
  if (!usedCodes_.insert(code).second) return {200, Refusal("兑换码已被使用")};
  const std::string plain = engine::WriteRecord(RewardData{reward->second.type, reward->second.content});
  // The client needs the verification code it sent as well as the shared secret to decrypt the
  // reward.
  return {200, engine::WriteRecord(CDKResponse{true, "兑换成功", EncipherWithKeyIv(plain, secret + verification)})};
}

GameServerStandIn::Reply GameServerStandIn::GiftCode(const TestRequest& req) {
  const BuildSettings& settings = *settings_;
  auto body = engine::ReadRecord<CDKRequest>(req.body);
  CDKSubmitResponse response;
  // The test for a missing body comes first because the other two read from it. This failure is
  // reported as error 1 with status 200, unlike the 501 for a bad code below.
  if (!body || body->client_id != settings.giftCodeClientId ||
      body->sign != engine::ToHex(engine::Sha1(std::to_string(body->timestamp) + body->nonce_str + body->client_id))) {
    response.error = 1;
    return {200, engine::WriteRecord(response)};
  }
  auto items = giftCodes_.find(body->gift_code);
  // An unknown code ends the condition before the insertion, so it is not recorded as used and
  // still works if AddGiftCode adds it later.
  if (items == giftCodes_.end() || !usedGiftCodes_.insert(body->gift_code).second)
    return {501, engine::WriteRecord(response)};
  response.activity_id = "stand-in-gift";
  response.content_obj = items->second;
  response.success = true;
  return {200, engine::WriteRecord(response)};
}

GameServerStandIn::Reply GameServerStandIn::Time(const TestRequest&) {
  // The clock gives seconds and the answer carries milliseconds: 1700000000 is sent as
  // 1700000000000.
  return {200, "{\"serverTime\":" + std::to_string(engine::WallClock::UnixNow() * 1000) + "}"};
}

GameServerStandIn::Reply GameServerStandIn::TesterIds(const TestRequest&) { return {200, testerIds_, "text/plain"}; }

GameServerStandIn::Reply GameServerStandIn::Version(const TestRequest&) { return {200, "1", "text/plain"}; }
