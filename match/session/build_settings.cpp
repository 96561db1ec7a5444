/*
 * Keeps one settings record for the whole process, can point all its services at one server, and
 * decides which base addresses may be used.
 */
#include "match/session/build_settings.h"

namespace {

BuildSettings& Slot() {
  static BuildSettings settings;
  return settings;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

BuildSettings& BuildSettings::Current() { return Slot(); }

void BuildSettings::UseServer(std::string_view origin) {
  while (!origin.empty() && origin.back() == '/') origin.remove_suffix(1);
  gameServerBase = timeServiceBase = giftCodeServiceBase = std::string(origin);
  mapServiceBase = std::string(origin) + "/voxel/Server/";
}

// Assigns into the same object, so references taken from Current() stay valid and see the
// defaults.
void BuildSettings::Reset() { Slot() = BuildSettings{}; }

bool IsTrustedServerBase(std::string_view baseUrl) {
  if (StartsWith(baseUrl, "https://")) return baseUrl.size() > 8;
  if (!StartsWith(baseUrl, "http://")) return false;
  std::string_view rest = baseUrl.substr(7);
  std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials before the host would let "http://127.0.0.1@evil" pass a prefix test.
  if (host.find('@') != std::string_view::npos) return false;
  // An IPv6 host contains colons itself, so it is matched before the cut at the first colon; only
  // a port may follow the bracket.
  if (StartsWith(host, "[::1]")) return host.size() == 5 || host[5] == ':';
  std::string_view name = host.substr(0, host.find(':'));
  return name == "127.0.0.1" || name == "localhost";
}
