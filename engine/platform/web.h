// Web requests: HTTP(S) on a worker thread, the response handed back on the main thread.
//
//   auto op = Web::Send(WebRequest::Get(url, /*timeoutSeconds=*/15));   // awaitable by a routine
//   WebResponse reply = co_await op;
//   Web::Send(WebRequest::PostForm(url, {{"id", id}}), [](const WebResponse& r) { ... });
//
// TLS peers are always verified; redirects are followed only to the request's own scheme, host and
// port (at most 5; a redirect elsewhere fails the request) and not at all when the request says so;
// the response body is capped while it arrives (maxResponseBytes). Only http:// and https:// URLs.
// A caller that trusts an answer checks the final address too: Web::SameSchemeAndHost(reply.url, base).
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/platform/worker.h"

namespace engine {

inline constexpr const char* kWebUserAgent = "VoxelShooter/1.0";
inline constexpr size_t kWebDefaultMaxResponseBytes = 64u * 1024 * 1024;

using WebFields = std::vector<std::pair<std::string, std::string>>;

// One part of a multipart/form-data body; a filename makes it a file part.
struct WebPart {
  std::string name;
  std::vector<uint8_t> data;
  std::string filename;     // empty: a plain field
  std::string contentType;  // empty: curl's default for the part
};

struct WebRequest {
  std::string method = "GET";
  std::string url;
  WebFields headers;
  std::vector<uint8_t> body;   // raw; ignored when parts is not empty
  std::vector<WebPart> parts;  // non-empty: sent as multipart/form-data
  int timeoutSeconds = 0;      // whole transfer; 0 = none
  size_t maxResponseBytes = kWebDefaultMaxResponseBytes;
  // False: a redirect reply is handed back as it is (its status and Location header).
  bool followRedirects = true;

  static WebRequest Get(std::string url, int timeoutSeconds = 0);
  static WebRequest PostRaw(std::string url, std::vector<uint8_t> body, std::string contentType);
  static WebRequest PostRaw(std::string url, std::string_view body, std::string contentType);
  // application/x-www-form-urlencoded; names and values are escaped here.
  static WebRequest PostForm(std::string url, const WebFields& fields);
  static WebRequest PostMultipart(std::string url, std::vector<WebPart> parts);

  WebRequest& AddHeader(std::string name, std::string value);
};

enum class WebResult {
  InProgress,
  Success,
  ConnectionError,      // no reply: refused, DNS, TLS, time-out, too many redirects, a redirect
                        // to another scheme, host or port, cancelled
  ProtocolError,        // a reply with HTTP status >= 400 (its body is still in data)
  DataProcessingError,  // a reply we refused to keep (size cap)
};

struct WebResponse {
  WebResult result = WebResult::InProgress;
  long responseCode = 0;
  std::vector<uint8_t> data;
  WebFields headers;  // of the final reply, in arrival order
  std::string url;    // address of the final reply (the request's own unless a redirect was followed)
  std::string error;  // curl's message, or the status line ("HTTP/1.1 404 Not Found")
  bool timedOut = false;

  bool ok() const { return result == WebResult::Success; }
  std::string text() const { return std::string(data.begin(), data.end()); }
  // First header with this name (case-insensitive), or "".
  std::string header(std::string_view name) const;
};

// A request in flight. Satisfies the routine awaitable contract: IsDone() from any thread, Take()
// once on the main thread after it is done.
class WebOperation {
 public:
  explicit WebOperation(std::shared_ptr<Task<WebResponse>> task) : task_(std::move(task)) {}
  bool IsDone() const { return task_->IsDone(); }
  WebResponse Take();
  // Blocking waits, for tests and shutdown only.
  void Wait() const { task_->Wait(); }
  bool WaitFor(std::chrono::milliseconds timeout) const { return task_->WaitFor(timeout); }

 private:
  std::shared_ptr<Task<WebResponse>> task_;
};

class Web {
 public:
  static std::shared_ptr<WebOperation> Send(WebRequest request);
  // The callback runs at the MainThread::Pump() after the reply; it takes the response, so the
  // returned operation is only for waiting.
  static std::shared_ptr<WebOperation> Send(WebRequest request,
                                            std::function<void(const WebResponse&)> onMainThread);
  // Blocking transfer on the calling thread (what Send runs on a worker).
  static WebResponse Perform(const WebRequest& request);

  // Whether both absolute http(s) URLs name the same scheme, host (case-insensitive) and port
  // (the scheme's default when none is written). False when either does not parse.
  static bool SameSchemeAndHost(std::string_view a, std::string_view b);

  // Percent-encodes every byte except A-Z a-z 0-9 - _ . ~ (space becomes %20).
  static std::string EscapeURL(std::string_view text);
  // Decodes %XX; a malformed escape is kept as it stands; '+' stays '+'.
  static std::string UnEscapeURL(std::string_view text);
};

}  // namespace engine
