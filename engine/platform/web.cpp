// Web requests on libcurl: one easy handle per request, run on a worker thread.
#include "engine/platform/web.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>

#include "engine/core/log.h"

namespace engine {
namespace {

constexpr long kMaxRedirects = 5;
constexpr const char* kAllowedProtocols = "http,https";
// Headers of all replies of one request (redirects included); curl caps single lines itself.
constexpr size_t kMaxHeaderBytes = 256 * 1024;

struct Transfer {
  explicit Transfer(const WebRequest& r) : request(r) {}
  const WebRequest& request;
  WebResponse response;
  std::string statusLine;
  long status = 0;  // of the reply whose headers arrive now
  size_t headerBytes = 0;
  bool bodyTooLarge = false;
  bool headersTooLarge = false;
  std::string refusedRedirect;  // a Location elsewhere: the transfer stopped there
};

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) Log::Error("curl_global_init failed");
  });
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

using UrlPtr = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::string UrlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK || !text) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

struct Origin {
  std::string scheme, host, port;
  bool operator==(const Origin& o) const {
    return EqualsNoCase(scheme, o.scheme) && EqualsNoCase(host, o.host) && port == o.port;
  }
};

// The scheme, host and port of `url`, resolved against `base` when it is relative; none when it
// does not parse or is not http(s).
std::optional<Origin> OriginOf(std::string_view url, std::string_view base = {}) {
  UrlPtr handle(curl_url(), &curl_url_cleanup);
  if (!handle) return std::nullopt;
  if (!base.empty() && curl_url_set(handle.get(), CURLUPART_URL, std::string(base).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  if (curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) return std::nullopt;
  Origin o{UrlPart(handle.get(), CURLUPART_SCHEME), UrlPart(handle.get(), CURLUPART_HOST),
           UrlPart(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)};
  if (!(EqualsNoCase(o.scheme, "http") || EqualsNoCase(o.scheme, "https")) || o.host.empty()) return std::nullopt;
  return o;
}

// Status codes whose Location curl follows.
bool IsFollowedRedirect(long status) { return status >= 300 && status < 400 && status != 304 && status != 305; }

// Refuses what would let a caller's (or a server's) text inject lines into the request.
std::string CheckRequest(const WebRequest& r) {
  bool methodOk = !r.method.empty() && std::all_of(r.method.begin(), r.method.end(), [](char c) {
    return c >= 'A' && c <= 'Z';
  });
  if (!methodOk) return "invalid method";
  if (r.url.empty() || HasLineBreak(r.url)) return "invalid URL";
  for (auto& [name, value] : r.headers) {
    if (name.empty() || name.find(':') != std::string::npos || HasLineBreak(name) ||
        HasLineBreak(value))
      return "invalid header";
  }
  for (auto& p : r.parts) {
    if (HasLineBreak(p.name) || HasLineBreak(p.filename) || HasLineBreak(p.contentType))
      return "invalid multipart part";
  }
  return {};
}

size_t OnBody(char* ptr, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t bytes = size * count;
  auto& data = t.response.data;
  if (bytes > t.request.maxResponseBytes - data.size()) {
    t.bodyTooLarge = true;
    return 0;  // any other count than `bytes` aborts the transfer
  }
  auto* p = reinterpret_cast<const uint8_t*>(ptr);
  data.insert(data.end(), p, p + bytes);
  return bytes;
}

long ParseStatus(std::string_view statusLine) {
  size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return 0;
  long code = 0;
  for (char c : statusLine.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return 0;
    code = code * 10 + (c - '0');
  }
  return code;
}

// Every hop keeps the request's origin, so a relative Location resolves to it from any of them.
bool LeadsToSameOrigin(std::string_view requestUrl, std::string_view location) {
  auto from = OriginOf(requestUrl), to = OriginOf(location, requestUrl);
  return from && to && *from == *to;
}

size_t OnHeader(char* ptr, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  size_t bytes = size * count;
  t.headerBytes += bytes;
  if (t.headerBytes > kMaxHeaderBytes) {
    t.headersTooLarge = true;
    return 0;
  }
  std::string_view line = Trim(std::string_view(ptr, bytes));
  if (line.starts_with("HTTP/")) {
    // A new reply (after a redirect or a 100 Continue): keep only the final one's headers.
    t.statusLine = line;
    t.status = ParseStatus(line);
    t.response.headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
    if (t.request.followRedirects && IsFollowedRedirect(t.status) && EqualsNoCase(name, "Location") &&
        !LeadsToSameOrigin(t.request.url, value)) {
      t.refusedRedirect = value;
      return 0;  // stops the transfer before curl follows it
    }
    t.response.headers.emplace_back(name, value);
  }
  return bytes;
}

int OnProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return Workers::IsShuttingDown() ? 1 : 0;  // non-zero aborts, so exit never waits on a transfer
}

using CurlPtr = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
using MimePtr = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;

HeaderList BuildHeaders(const WebRequest& r) {
  curl_slist* list = nullptr;
  bool hasExpect = false;
  for (auto& [name, value] : r.headers) {
    hasExpect = hasExpect || EqualsNoCase(name, "Expect");
    // "Name;" is curl's way to send a header with an empty value ("Name:" would remove it).
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  // No 100-continue round trip before larger bodies.
  if (!hasExpect) list = curl_slist_append(list, "Expect:");
  return HeaderList(list, &curl_slist_free_all);
}

MimePtr BuildMime(CURL* curl, const std::vector<WebPart>& parts) {
  MimePtr mime(curl_mime_init(curl), &curl_mime_free);
  for (auto& p : parts) {
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_name(part, p.name.c_str());
    const char* bytes = p.data.empty() ? "" : reinterpret_cast<const char*>(p.data.data());
    curl_mime_data(part, bytes, p.data.size());
    if (!p.filename.empty()) curl_mime_filename(part, p.filename.c_str());
    if (!p.contentType.empty()) curl_mime_type(part, p.contentType.c_str());
  }
  return mime;
}

void SetMethodAndBody(CURL* curl, const WebRequest& r, curl_mime* mime) {
  const std::string& m = r.method;
  if (mime) {
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime);
    if (m != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, m.c_str());
    return;
  }
  if (m == "GET") return;
  if (m == "HEAD") {
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    return;
  }
  if (m != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, m.c_str());
  if (m == "POST" || !r.body.empty()) {
    // A null POSTFIELDS would make curl read the body from stdin.
    const char* bytes = r.body.empty() ? "" : reinterpret_cast<const char*>(r.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, bytes);
  }
}

void Configure(CURL* curl, Transfer& t, curl_slist* headers, char* errorBuffer) {
  const WebRequest& r = t.request;
  curl_easy_setopt(curl, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, r.followRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // signals are process-wide; we run on workers
  curl_easy_setopt(curl, CURLOPT_USERAGENT, kWebUserAgent);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");  // decoded bytes count against the cap
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
  if (r.timeoutSeconds > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(r.timeoutSeconds));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
}

WebResponse Failed(WebResult result, std::string error) {
  WebResponse r;
  r.result = result;
  r.error = std::move(error);
  return r;
}

void Classify(Transfer& t, CURLcode code, const char* errorBuffer) {
  WebResponse& r = t.response;
  if (t.bodyTooLarge || t.headersTooLarge) {
    r.result = WebResult::DataProcessingError;
    r.error = t.bodyTooLarge
                  ? "response larger than " + std::to_string(t.request.maxResponseBytes) + " bytes"
                  : "response headers larger than " + std::to_string(kMaxHeaderBytes) + " bytes";
    r.data.clear();  // a cut-off body must not pass for a whole one
  } else if (!t.refusedRedirect.empty()) {
    r.result = WebResult::ConnectionError;
    r.error = "redirect to another scheme, host or port refused: " + t.refusedRedirect;
    r.data.clear();
  } else if (code == CURLE_ABORTED_BY_CALLBACK) {
    r.result = WebResult::ConnectionError;
    r.error = "cancelled: shutting down";
  } else if (code != CURLE_OK) {
    r.result = WebResult::ConnectionError;
    r.timedOut = code == CURLE_OPERATION_TIMEDOUT;
    r.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
  } else if (r.responseCode >= 400) {
    r.result = WebResult::ProtocolError;
    r.error = t.statusLine.empty() ? "HTTP " + std::to_string(r.responseCode) : t.statusLine;
  } else {
    r.result = WebResult::Success;
  }
}

WebResponse FromTask(Result<WebResponse> r) {
  if (r) return std::move(*r);
  return Failed(WebResult::ConnectionError, r.error());
}

bool IsUnreserved(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

WebRequest WebRequest::Get(std::string url, int timeoutSeconds) {
  WebRequest r;
  r.url = std::move(url);
  r.timeoutSeconds = timeoutSeconds;
  return r;
}

WebRequest WebRequest::PostRaw(std::string url, std::vector<uint8_t> body, std::string contentType) {
  WebRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.body = std::move(body);
  if (!contentType.empty()) r.AddHeader("Content-Type", std::move(contentType));
  return r;
}

WebRequest WebRequest::PostRaw(std::string url, std::string_view body, std::string contentType) {
  return PostRaw(std::move(url), std::vector<uint8_t>(body.begin(), body.end()),
                 std::move(contentType));
}

WebRequest WebRequest::PostForm(std::string url, const WebFields& fields) {
  std::string body;
  for (auto& [name, value] : fields) {
    if (!body.empty()) body += '&';
    body += Web::EscapeURL(name) + '=' + Web::EscapeURL(value);
  }
  return PostRaw(std::move(url), std::string_view(body), "application/x-www-form-urlencoded");
}

WebRequest WebRequest::PostMultipart(std::string url, std::vector<WebPart> parts) {
  WebRequest r;
  r.method = "POST";
  r.url = std::move(url);
  r.parts = std::move(parts);
  return r;
}

WebRequest& WebRequest::AddHeader(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string WebResponse::header(std::string_view name) const {
  for (auto& [n, v] : headers)
    if (EqualsNoCase(n, name)) return v;
  return {};
}

WebResponse WebOperation::Take() {
  if (!task_->IsDone()) return {};  // still InProgress
  return FromTask(task_->Take());
}

WebResponse Web::Perform(const WebRequest& request) {
  if (std::string bad = CheckRequest(request); !bad.empty())
    return Failed(WebResult::ConnectionError, bad);
  InitCurlOnce();
  CurlPtr curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return Failed(WebResult::ConnectionError, "cannot create a curl handle");
  Transfer t(request);
  char errorBuffer[CURL_ERROR_SIZE] = {};
  HeaderList headers = BuildHeaders(request);
  MimePtr mime(nullptr, &curl_mime_free);
  if (!request.parts.empty()) mime = BuildMime(curl.get(), request.parts);
  Configure(curl.get(), t, headers.get(), errorBuffer);
  SetMethodAndBody(curl.get(), request, mime.get());
  CURLcode code = curl_easy_perform(curl.get());
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &t.response.responseCode);
  char* finalUrl = nullptr;
  curl_easy_getinfo(curl.get(), CURLINFO_EFFECTIVE_URL, &finalUrl);
  t.response.url = finalUrl ? finalUrl : request.url;
  Classify(t, code, errorBuffer);
  return std::move(t.response);
}

std::shared_ptr<WebOperation> Web::Send(WebRequest request) {
  auto task = RunOnWorker([request = std::move(request)] { return Perform(request); });
  return std::make_shared<WebOperation>(std::move(task));
}

std::shared_ptr<WebOperation> Web::Send(WebRequest request,
                                        std::function<void(const WebResponse&)> onMainThread) {
  auto task = RunOnWorker([request = std::move(request)] { return Perform(request); },
                          [done = std::move(onMainThread)](Result<WebResponse> r) {
                            if (done) done(FromTask(std::move(r)));
                          });
  return std::make_shared<WebOperation>(std::move(task));
}

bool Web::SameSchemeAndHost(std::string_view a, std::string_view b) {
  auto x = OriginOf(a), y = OriginOf(b);
  return x && y && *x == *y;
}

std::string Web::EscapeURL(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (char ch : text) {
    auto c = static_cast<uint8_t>(ch);
    if (IsUnreserved(c)) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

std::string Web::UnEscapeURL(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int hi = -1, lo = -1;
    if (text[i] == '%' && i + 2 < text.size()) {
      hi = HexValue(static_cast<uint8_t>(text[i + 1]));
      lo = HexValue(static_cast<uint8_t>(text[i + 2]));
    }
    if (hi >= 0 && lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace engine
