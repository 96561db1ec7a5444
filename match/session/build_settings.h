// Build-wide choices and service addresses, with their defaults in this one table: the store
// flavour, the ad switch, the game server, the map service and the time service, the answer caps,
// the privacy texts' contact address, the store platform's credentials and the request time-outs.
// None of them is logged.
// Tests change fields of Current() and put the defaults back with Reset().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The store channel a build serves.
enum class SDKType : int32_t { TapTap = 0, 好游快爆 = 1, 空 = 2 };

struct BuildSettings {
  SDKType flavour = SDKType::TapTap;
  bool noAds = true;  // the desktop build shows no rewarded videos

  // Game server root: the version query and the tester list lie here.
  std::string gameServerBase = "https://game.voxelshooter.invalid";
  int gameServerTimeoutSeconds = 15;
  // Time service: answers one numeric member, Unix milliseconds.
  std::string timeServiceBase = "https://time.voxelshooter.invalid";
  int timeServiceTimeoutSeconds = 15;

  // Map sharing service: lists, downloads, uploads and the static map tree; ends with "/".
  std::string mapServiceBase = "https://maps.voxelshooter.invalid/voxel/Server/";
  int mapServiceTimeoutSeconds = 30;
  // Answer size caps: a larger answer fails like a failed transfer.
  size_t mapListMaxBytes = 4u << 20;
  size_t mapFileMaxBytes = 16u << 20;
  size_t mapCoverMaxBytes = 2u << 20;
  size_t mapDataMaxBytes = 1u << 20;
  size_t messageReadMaxBytes = 1u << 20;
  size_t rankingMaxBytes = 1u << 20;
  size_t smallAnswerMaxBytes = 64u << 10;

  // The game server's shared secret (six digits, two lower-case letters): ranking and code
  // signatures and ciphers. A real server's value replaces it at build time.
  std::string gameServerSecret = "240617vs";
  // Author messages: the two signing salts and the reply key's stored part with its padding
  // letter (the key is the part padded on the right to 16 characters).
  std::string messageReadSalt = "vsMsgRead2026Salt0001";
  std::string messageRewardSalt = "vsMsgReward2026Salt";
  std::string messageKeyPart = "vsKey2026";
  char messageKeyPadding = 'x';
  // Bounds of one message payout.
  int messageMaxCoins = 10000000;
  int messageMaxDiamonds = 100000;
  // Bounds of a reward code's amount.
  int64_t codeMaxCoins = 100000000;
  int codeMaxDiamonds = 1000000;

  // The platform's gift-code service: its origin, this game's client id (part of the signature)
  // and the attempt's time-out.
  std::string giftCodeServiceBase = "https://gift.voxelshooter.invalid";
  std::string giftCodeClientId = "vs-desktop-client";
  int giftCodeTimeoutSeconds = 30;

  std::string privacyContactEmail = "privacy@voxelshooter.invalid";
  std::string storeClientId;
  std::string storeClientToken;

  // Points every service at one origin (a trailing "/" is dropped): the map service under its
  // "/voxel/Server/" path.
  void UseServer(std::string_view origin);

  static BuildSettings& Current();
  static void Reset();
};

inline constexpr std::string_view kTimeServicePath = "/api/server/_stm";
inline constexpr std::string_view kVersionQueryPath = "/GetVersion.php";
inline constexpr std::string_view kTesterListPath = "/ids.txt";

// A server answer may steer the game only over HTTPS (the web layer always verifies
// certificates) or, for the local test server, plain HTTP to a loopback host.
bool IsTrustedServerBase(std::string_view baseUrl);
