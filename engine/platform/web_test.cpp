#include "engine/platform/web.h"

#include "engine/testing/local_port.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <thread>

namespace engine {
namespace {

using namespace std::chrono_literals;
constexpr auto kBound = 10s;  // generous: only a hang should reach it

std::vector<uint8_t> AllByteValues() {
  std::vector<uint8_t> bytes(256);
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
  return bytes;
}

std::string AsString(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }


class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::Clear();
    AddRoutes();
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    serverThread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing until the listen loop runs, so wait for it.
    auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(server_.is_running());
  }

  void TearDown() override {
    ReleaseSlowHandler();
    Workers::Shutdown();
    server_.stop();
    if (serverThread_.joinable()) serverThread_.join();
    MainThread::Clear();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  static WebResponse Fetch(WebRequest request) {
    auto op = Web::Send(std::move(request));
    EXPECT_TRUE(op->WaitFor(kBound));
    return op->Take();
  }

  void ReleaseSlowHandler() {
    std::lock_guard lock(slowMutex_);
    slowReleased_ = true;
    slowChanged_.notify_all();
  }

  void AddRoutes() {
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("body of " + std::string(req.matches[1]), "text/plain");
    });
    server_.Get(R"(/redirect/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
      int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_header("X-Final", "yes");
        res.set_content("arrived", "text/plain");
        return;
      }
      res.set_header("X-Hop", std::to_string(left));
      res.set_redirect(Url("/redirect/" + std::to_string(left - 1)));
    });
    server_.Get("/go", [](const httplib::Request& req, httplib::Response& res) {
      res.set_redirect(req.get_param_value("to"));
    });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(slowMutex_);
      slowChanged_.wait_for(lock, 3s, [this] { return slowReleased_; });
      res.set_content("late", "text/plain");
    });
    server_.Get(R"(/big/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    server_.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Seen-Type", req.get_header_value("Content-Type"));
      res.set_header("X-Seen-Token", req.get_header_value("X-Game-Token"));
      res.set_header("X-Seen-Agent", req.get_header_value("User-Agent"));
      res.set_content(req.body, "application/octet-stream");
    });
    server_.Post("/form", [](const httplib::Request& req, httplib::Response& res) {
      std::string lines;
      for (auto& [k, v] : req.params) lines += k + "\t" + v + "\n";
      res.set_content(lines, "text/plain");
    });
    server_.Post("/multipart", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(CheckMultipart(req), "text/plain");
    });
  }

  // The verdict travels back as the reply, so the check runs in the handler.
  static std::string CheckMultipart(const httplib::Request& req) {
    if (!req.has_file("blob") || !req.has_file("note")) return "parts missing";
    auto blob = req.get_file_value("blob");
    auto note = req.get_file_value("note");
    if (blob.content != AsString(AllByteValues())) return "blob bytes differ";
    if (blob.filename != "map.bin") return "blob filename " + blob.filename;
    if (blob.content_type != "application/octet-stream") return "blob type " + blob.content_type;
    if (note.content != "你好 world") return "note " + note.content;
    if (!note.filename.empty()) return "note became a file";
    return "ok";
  }

  httplib::Server server_;
  std::thread serverThread_;
  int port_ = 0;
  std::mutex slowMutex_;
  std::condition_variable slowChanged_;
  bool slowReleased_ = false;
};

TEST_F(WebTest, StatusCodesMapToResultsAndKeepTheBody) {
  struct Case {
    int status;
    WebResult result;
    const char* error;
  };
  const std::vector<Case> cases = {
      {200, WebResult::Success, ""},
      {404, WebResult::ProtocolError, "HTTP/1.1 404 Not Found"},
      {500, WebResult::ProtocolError, "HTTP/1.1 500 Internal Server Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    std::string code = std::to_string(c.status);
    WebResponse r = Fetch(WebRequest::Get(Url("/status/" + code), 5));
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.responseCode, c.status);
    EXPECT_EQ(r.text(), "body of " + code);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.header("content-type"), "text/plain");
    EXPECT_FALSE(r.timedOut);
  }
}

TEST_F(WebTest, RedirectsAreFollowedUpToFive) {
  WebResponse five = Fetch(WebRequest::Get(Url("/redirect/5")));
  EXPECT_EQ(five.result, WebResult::Success) << five.error;
  EXPECT_EQ(five.text(), "arrived");
  EXPECT_EQ(five.header("X-Final"), "yes");
  EXPECT_EQ(five.header("X-Hop"), "") << "headers of a redirect reply leaked into the final one";

  WebResponse six = Fetch(WebRequest::Get(Url("/redirect/6")));
  EXPECT_EQ(six.result, WebResult::ConnectionError);
  EXPECT_TRUE(six.data.empty());
}

// A second server on another loopback address: another host to the first.
struct OtherHost {
  OtherHost() {
    server.Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("elsewhere", "text/plain"); });
    port = server.bind_to_any_port("127.0.0.2");
    thread = std::thread([this] { server.listen_after_bind(); });
    auto deadline = std::chrono::steady_clock::now() + kBound;
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  }
  ~OtherHost() {
    server.stop();
    if (thread.joinable()) thread.join();
  }
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

TEST_F(WebTest, RedirectsAreFollowedOnlyToTheRequestsSchemeHostAndPort) {
  OtherHost other;
  ASSERT_TRUE(other.server.is_running());
  const std::string elsewhere = "127.0.0.2:" + std::to_string(other.port) + "/x";
  const std::string ownPort = std::to_string(port_);
  struct Case {
    const char* name;
    std::string location;
    bool followed;
  };
  const std::vector<Case> cases = {
      {"a relative path", "/redirect/0", true},
      {"the same address written out", Url("/redirect/0"), true},
      {"the same host in capitals", "HTTP://127.0.0.1:" + ownPort + "/redirect/0", true},
      {"another loopback address", "http://" + elsewhere, false},
      {"another host without a scheme", "//" + elsewhere, false},
      {"another port of the same host", "http://127.0.0.1:" + std::to_string(UnusedLocalPort()) + "/x", false},
      {"another scheme", "https://127.0.0.1:" + ownPort + "/redirect/0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WebResponse r = Fetch(WebRequest::Get(Url("/go?to=" + Web::EscapeURL(c.location)), 5));
    if (c.followed) {
      EXPECT_EQ(r.result, WebResult::Success) << r.error;
      EXPECT_EQ(r.text(), "arrived");
      EXPECT_EQ(r.url, Url("/redirect/0"));
    } else {
      EXPECT_EQ(r.result, WebResult::ConnectionError);
      EXPECT_NE(r.error.find("redirect to another scheme, host or port refused"), std::string::npos) << r.error;
      EXPECT_TRUE(r.data.empty());
    }
  }
  // Asked not to follow: the redirect reply itself, even to the same host.
  WebRequest stay = WebRequest::Get(Url("/go?to=%2Fredirect%2F0"), 5);
  stay.followRedirects = false;
  WebResponse r = Fetch(std::move(stay));
  EXPECT_EQ(r.responseCode, 302);
  EXPECT_EQ(r.header("Location"), "/redirect/0");
  EXPECT_EQ(r.url, Url("/go?to=%2Fredirect%2F0"));
}

TEST(WebOriginTest, SameSchemeAndHostComparesSchemeHostAndPort) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"https://game.example/x", "https://GAME.example:443/y?z", true},
      {"http://127.0.0.1:80/", "http://127.0.0.1", true},
      {"http://[::1]:8080/a", "http://[::1]:8080/b", true},
      {"https://game.example", "http://game.example", false},
      {"http://127.0.0.1:8080", "http://127.0.0.2:8080", false},
      {"http://127.0.0.1:8080", "http://127.0.0.1:8081", false},
      {"http://127.0.0.1@evil.example", "http://127.0.0.1", false},
      {"ftp://game.example", "ftp://game.example", false},
      {"", "", false},
      {"/relative", "/relative", false},
  };
  for (const Case& c : cases) EXPECT_EQ(Web::SameSchemeAndHost(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST_F(WebTest, RefusedConnectionIsAConnectionError) {
  WebResponse r = Fetch(WebRequest::Get("http://127.0.0.1:" + std::to_string(engine::UnusedLocalPort()) + "/", 5));
  EXPECT_EQ(r.result, WebResult::ConnectionError);
  EXPECT_EQ(r.responseCode, 0);
  EXPECT_FALSE(r.error.empty());
  EXPECT_FALSE(r.timedOut);
}

TEST_F(WebTest, SlowReplyTimesOut) {
  auto start = std::chrono::steady_clock::now();
  WebResponse r = Fetch(WebRequest::Get(Url("/slow"), 1));
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.result, WebResult::ConnectionError);
  EXPECT_TRUE(r.timedOut) << r.error;
  // The handler would answer after 3 s: ending well before that means the time-out fired.
  EXPECT_LT(elapsed, 2500ms);
}

TEST_F(WebTest, MultipartCarriesABinaryFileAndATextField) {
  std::string note = "你好 world";
  WebResponse r = Fetch(WebRequest::PostMultipart(
      Url("/multipart"), {{"blob", AllByteValues(), "map.bin", "application/octet-stream"},
                          {"note", std::vector<uint8_t>(note.begin(), note.end()), "", ""}}));
  EXPECT_EQ(r.result, WebResult::Success) << r.error;
  EXPECT_EQ(r.text(), "ok");
}

TEST_F(WebTest, FormFieldsAreEscapedSoTheServerDecodesThemExactly) {
  const WebFields fields = {
      {"名字", "张三&李四=好"},
      {"a b", "1+1=2 100%"},
      {"empty", ""},
  };
  WebResponse r = Fetch(WebRequest::PostForm(Url("/form"), fields));
  ASSERT_EQ(r.result, WebResult::Success) << r.error;

  std::multimap<std::string, std::string> expected(fields.begin(), fields.end());
  std::string lines;
  for (auto& [k, v] : expected) lines += k + "\t" + v + "\n";
  EXPECT_EQ(r.text(), lines);
}

TEST_F(WebTest, RawPostKeepsItsBytesAndHeaders) {
  const std::string body("{\"id\":1}\0tail", 13);  // a NUL must not end the body
  auto request = WebRequest::PostRaw(Url("/echo"), std::string_view(body), "application/json");
  request.AddHeader("X-Game-Token", "abc123");
  WebResponse r = Fetch(std::move(request));
  ASSERT_EQ(r.result, WebResult::Success) << r.error;
  EXPECT_EQ(r.text(), body);
  EXPECT_EQ(r.header("x-seen-type"), "application/json");
  EXPECT_EQ(r.header("X-Seen-Token"), "abc123");
  EXPECT_EQ(r.header("X-Seen-Agent"), kWebUserAgent);
}

TEST_F(WebTest, ResponsesOverTheCapAreRefused) {
  struct Case {
    size_t size;
    size_t cap;
    WebResult result;
  };
  const std::vector<Case> cases = {
      {1000, 1000, WebResult::Success},
      {1000, 999, WebResult::DataProcessingError},
      {4'000'000, 64 * 1024, WebResult::DataProcessingError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, cap " << c.cap);
    auto request = WebRequest::Get(Url("/big/" + std::to_string(c.size)), 5);
    request.maxResponseBytes = c.cap;
    WebResponse r = Fetch(std::move(request));
    EXPECT_EQ(r.result, c.result) << r.error;
    if (c.result == WebResult::Success) {
      EXPECT_EQ(r.data.size(), c.size);
    } else {
      EXPECT_TRUE(r.data.empty());
      EXPECT_NE(r.error.find("larger than " + std::to_string(c.cap)), std::string::npos) << r.error;
    }
  }
}

TEST_F(WebTest, RequestsThatCouldInjectLinesOrLeaveHttpAreNotSent) {
  struct Case {
    const char* name;
    WebRequest request;
  };
  std::vector<Case> cases = {
      {"header value", WebRequest::Get(Url("/status/200")).AddHeader("X-A", "1\r\nX-Evil: 1")},
      {"header name", WebRequest::Get(Url("/status/200")).AddHeader("X-A: 1\r\nX-Evil", "1")},
      {"method", WebRequest::Get(Url("/status/200"))},
      {"file scheme", WebRequest::Get("file:///etc/hostname")},
  };
  cases[2].request.method = "GET /x HTTP/1.1\r\n";
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    WebResponse r = Fetch(c.request);
    EXPECT_EQ(r.result, WebResult::ConnectionError);
    EXPECT_TRUE(r.data.empty());
  }
}

TEST_F(WebTest, CallbackRunsOnlyWhenTheMainThreadPumps) {
  int calls = 0;
  std::string text;
  std::thread::id thread;
  auto op = Web::Send(WebRequest::Get(Url("/status/200"), 5), [&](const WebResponse& r) {
    ++calls;
    text = r.text();
    thread = std::this_thread::get_id();
  });
  ASSERT_TRUE(op->WaitFor(kBound));
  Workers::Shutdown();  // the worker has posted the callback by now

  EXPECT_EQ(calls, 0);
  MainThread::Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(text, "body of 200");
  EXPECT_EQ(thread, std::this_thread::get_id());
}

TEST(WebEscapeTest, EscapesEveryByteButTheUnreservedOnes) {
  struct Case {
    std::string text;
    std::string escaped;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a b", "a%20b"},
      {"&=+/?%#", "%26%3D%2B%2F%3F%25%23"},
      {"中", "%E4%B8%AD"},
      {std::string("\0\x7f\x80\xff", 4), "%00%7F%80%FF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Web::EscapeURL(c.text), c.escaped);
    EXPECT_EQ(Web::UnEscapeURL(c.escaped), c.text);
  }
}

TEST(WebEscapeTest, UnescapeRoundTripsAllBytesAndKeepsMalformedEscapes) {
  std::string all = AsString(AllByteValues());
  EXPECT_EQ(Web::UnEscapeURL(Web::EscapeURL(all)), all);

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"%e4%b8%ad", "中"}, {"a+b", "a+b"}, {"%", "%"}, {"%4", "%4"},
      {"%zz%41", "%zzA"},  {"100%", "100%"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Web::UnEscapeURL(in), out) << in;
}

}  // namespace
}  // namespace engine
