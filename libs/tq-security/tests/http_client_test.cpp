#include "tq_security/http_client.hpp"

#include <gmock/gmock.h>

#include <atomic>
#include <latch>

#include "raw_server.hpp"
#include "tq_security/multipart.hpp"
#include "tq_test/check.hpp"
#include "tq_test/loopback_server.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_security {
namespace {

using namespace std::chrono_literals;
using Peer = RawServer::Peer;
using tq_base::Url;
using tq_test::LoopbackServer;
using tq_test::must;
using tq_test::WireReply;
using tq_test::WireRequest;

HttpClient client(const PqcHttpClientOptions& options = {}) { return must(build_pqc_http_client(options)); }

template <class T>
std::optional<HttpError::Kind> kind_of(const HttpResult<T>& result) {
  return result ? std::nullopt : std::optional(result.error().kind);
}

RawServer answering(std::string reply) {
  return RawServer([reply](const Peer& peer) {
    peer.receive();
    peer.send(reply);
  });
}

RawServer falling_silent_after(std::string start) {
  return RawServer([start](const Peer& peer) {
    peer.receive();
    peer.send(start);
    peer.await_hang_up();
  });
}

TEST(HttpClient, SendsWhatItIsGivenAndReturnsAnyStatus) {
  const LoopbackServer server(WireReply{.status = 429, .body = "slow down", .headers = {{"Retry-After", "7"}}});
  const std::string body = std::string(3'000'000, '\0') + "end";
  auto reply = must(client({.user_agent = "Agent/1"})
                        .send({.method = HttpMethod::Post,
                               .url = server.url("/a/../b?q=1#part"),
                               .headers = {HttpHeader::sensitive("Authorization", "key", "Bearer "), {"X-Empty", ""}},
                               .body = body}));
  EXPECT_EQ(status_with_reason(reply.status()), "429 Too Many Requests");
  EXPECT_EQ(reply.header("retry-after"), "7");
  EXPECT_EQ(must(reply.read_body()), "slow down");

  const WireRequest seen = server.requests().at(0);
  EXPECT_EQ(seen.target, "/b?q=1");
  EXPECT_TRUE(seen.body == body);
  EXPECT_EQ(seen.header("authorization"), "Bearer key");
  EXPECT_EQ(seen.header("user-agent"), "Agent/1");
  EXPECT_EQ(seen.header("x-empty"), "");
  EXPECT_EQ(seen.header("content-type"), std::nullopt);
  EXPECT_EQ(seen.header("expect"), std::nullopt);

  must(client().send({.method = HttpMethod::Delete, .url = server.url()}));
  EXPECT_EQ(server.requests().at(1).method, "DELETE");
  EXPECT_EQ(server.requests().at(1).header("user-agent"), std::nullopt);
}

TEST(HttpClient, SendsAFormThatAServerCanRead) {
  const LoopbackServer server(WireReply{});
  const MultipartField fields[] = {{"model", "small"}, {"file", "RIFF\r\n--", "a\"b.wav", "audio/wav"}};
  must(client().send({.method = HttpMethod::Post,
                      .url = server.url(),
                      .headers = {{"Content-Type", "multipart/form-data; boundary=edge"}},
                      .body = encode_multipart("edge", fields)}));
  const auto form = server.requests().at(0).form;
  EXPECT_EQ(form.at("model").content, "small");
  EXPECT_EQ(form.at("file").content, "RIFF\r\n--");
  EXPECT_EQ(form.at("file").filename, "a%22b.wav");
  EXPECT_EQ(form.at("file").content_type, "audio/wav");
}

TEST(HttpClient, RefusesInjectedHeadersAndOtherSchemesBeforeSending) {
  const LoopbackServer server(WireReply{});
  const auto injected = client().send({.url = server.url(), .headers = {{"X-Key", "hunter2\r\nX-Evil: 1"}}});
  EXPECT_EQ(tq_test::error_text(injected), "invalid value for HTTP header X-Key");
  EXPECT_EQ(kind_of(client().send({.url = server.url(), .headers = {{"a b", "c"}}})), HttpError::Invalid);
  EXPECT_EQ(kind_of(client().send({.url = *Url::parse("file:///etc/passwd")})), HttpError::Invalid);
  EXPECT_EQ(kind_of(build_pqc_http_client({.user_agent = "a\nb"})), HttpError::Invalid);
  EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, RequestsTheHostThatTheUrlParserSaw) {
  const LoopbackServer checked(WireReply{}), other(WireReply{});
  must(client().send({.url = checked.url("\\@127.0.0.1:" + std::to_string(other.port()) + "/")}));
  EXPECT_EQ(checked.requests().size(), 1);
  EXPECT_TRUE(other.requests().empty());
}

TEST(HttpClient, HandsOverHeadersAndChunksAsTheyArrive) {
  std::latch first_read(1);
  const RawServer server([&](const Peer& peer) {
    peer.receive();
    peer.send("HTTP/1.1 103 Early Hints\r\nLink: x\r\n\r\nHTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    peer.send("3\r\none\r\n");
    first_read.wait();
    peer.send("3\r\ntwo\r\n0\r\nLink: y\r\n\r\n");
  });
  auto reply = must(client().send({.url = server.url()}));
  EXPECT_EQ(reply.status(), 200);
  EXPECT_EQ(must(reply.next_chunk()), "one");
  first_read.count_down();
  EXPECT_EQ(must(reply.read_body()), "two");
  EXPECT_EQ(must(reply.next_chunk()), "");
  EXPECT_EQ(reply.header("Link"), std::nullopt);
}

TEST(HttpClient, CapsABodyWhetherOrNotItsLengthIsDeclared) {
  const RawServer declared = falling_silent_after("HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n0123");
  const RawServer undeclared = answering("HTTP/1.1 200 OK\r\n\r\n0123456789a");
  const auto get = [](const RawServer& server) { return must(client().send({.url = server.url()})); };
  EXPECT_EQ(kind_of(get(declared).read_body(10)), HttpError::BodyTooLarge);
  EXPECT_EQ(must(get(declared).read_body_start(3)), "012");
  EXPECT_EQ(kind_of(get(undeclared).read_body(10)), HttpError::BodyTooLarge);
  EXPECT_EQ(must(get(undeclared).read_body(11)), "0123456789a");
}

TEST(HttpClient, TellsBrokenExchangesFromFailedConnections) {
  const RawServer cut = answering("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf");
  auto reply = must(client().send({.url = cut.url()}));
  EXPECT_EQ(must(reply.next_chunk()), "half");
  EXPECT_EQ(kind_of(reply.next_chunk()), HttpError::Transport);

  EXPECT_EQ(client().send({.url = answering("").url()}).error().class_name(), "request_error");

  const HttpError refused = client().send({.url = *Url::parse("http://me:hunter2@127.0.0.1:1/?key=hunter2")}).error();
  EXPECT_EQ(refused.class_name(), "connection_failed");
  EXPECT_THAT(refused.message, testing::Not(testing::HasSubstr("hunter2")));
}

TEST(HttpClient, EachLimitEndsAWaitWithItsOwnError) {
  const RawServer mute = falling_silent_after("");
  EXPECT_EQ(kind_of(client({.timeout = 50ms}).send({.url = mute.url()})), HttpError::Timeout);
  EXPECT_EQ(kind_of(client({.stall_timeout = 50ms}).send({.url = mute.url()})), HttpError::Timeout);
  EXPECT_EQ(kind_of(client({.connect_timeout = 50ms}).send({.url = mute.url("https")})), HttpError::ConnectTimeout);
  EXPECT_EQ(
      kind_of(client({.timeout = 1h}).send({.url = mute.url(), .deadline = std::chrono::steady_clock::now() + 50ms})),
      HttpError::DeadlinePassed);
}

TEST(HttpClient, TheTimeoutAlsoEndsABodyThatNeverPauses) {
  const RawServer endless([](const Peer& peer) {
    peer.receive();
    peer.send("HTTP/1.1 200 OK\r\n\r\n");
    while (peer.send("more")) continue;
  });
  const auto body = client({.timeout = 300ms}).send({.url = endless.url()}).and_then([](HttpResponse reply) {
    return reply.read_body();
  });
  EXPECT_EQ(kind_of(body), HttpError::Timeout);
}

TEST(HttpClient, StopsWaitingForHeadersOrBodyWhenAsked) {
  std::stop_source before_headers;
  const RawServer mute([&](const Peer& peer) {
    peer.receive();
    before_headers.request_stop();
    peer.await_hang_up();
  });
  EXPECT_EQ(kind_of(client().send({.url = mute.url()}, before_headers.get_token())), HttpError::Cancelled);

  const RawServer bodiless = falling_silent_after("HTTP/1.1 200 OK\r\n\r\n");
  std::stop_source in_body;
  auto reply = must(client().send({.url = bodiless.url()}, in_body.get_token()));
  const std::jthread stopper([&] { in_body.request_stop(); });
  EXPECT_EQ(kind_of(reply.next_chunk()), HttpError::Cancelled);
}

TEST(HttpClient, ReusesAConnectionButNeverRepeatsAPost) {
  std::atomic<int> requests = 0;
  const RawServer server([&](const Peer& peer) {
    requests += !peer.receive().empty();
    peer.send("HTTP/1.1 204 No Content\r\n\r\n");
    requests += !peer.receive().empty();
  });
  const HttpClient shared = client();
  const HttpRequest post{.method = HttpMethod::Post, .url = server.url()};
  must(must(shared.send(post)).read_body());
  EXPECT_EQ(kind_of(shared.send(post)), HttpError::Transport);
  EXPECT_EQ(requests, 2);
}

TEST(HttpClient, ServesManyThreadsAtOnce) {
  const LoopbackServer echo([](const WireRequest& request) { return WireReply{.body = request.target}; });
  const HttpClient shared = client();
  std::vector<std::jthread> threads;
  for (const std::string path : {"/a", "/b", "/c", "/d"}) {
    threads.emplace_back([&, path] {
      for (int round = 0; round < 10; ++round)
        EXPECT_EQ(must(must(shared.send({.url = echo.url(path)})).read_body()), path);
    });
  }
}

TEST(HttpClient, FollowsAtMostNineRedirectsAndOnlyWhenAsked) {
  const LoopbackServer loop(WireReply{.status = 302, .headers = {{"Location", "again"}}});
  EXPECT_EQ(must(client().send({.url = loop.url()})).header("Location"), "again");
  EXPECT_EQ(loop.requests().size(), 1);
  EXPECT_EQ(must(client({.follow_redirects = true}).send({.url = loop.url()})).status(), 302);
  EXPECT_EQ(loop.requests().size(), 1 + 10);
}

TEST(HttpClient, ARedirectTakesNoCredentialToAnotherOrigin) {
  const LoopbackServer elsewhere(WireReply{});
  const LoopbackServer origin([&](const WireRequest& request) {
    if (request.target == "/") return WireReply{.status = 307, .headers = {{"Location", "/moved"}}};
    return WireReply{.status = 303, .headers = {{"Location", std::string(elsewhere.url().text())}}};
  });
  must(client({.follow_redirects = true})
           .send({.method = HttpMethod::Post,
                  .url = origin.url(),
                  .headers = {HttpHeader::sensitive("X-Key", "key"), {"Authorization", "key"}, {"X-Plain", "kept"}},
                  .body = "words"}));
  EXPECT_EQ(origin.requests().at(1).body, "words");
  EXPECT_EQ(origin.requests().at(1).header("x-key"), "key");
  const WireRequest last = elsewhere.requests().at(0);
  EXPECT_EQ(last.method, "GET");
  EXPECT_EQ(last.header("x-plain"), "kept");
  EXPECT_FALSE(last.header("x-key") || last.header("authorization"));
}

TEST(HttpClient, UsesAProxyOnlyWhenAllowedAndNeverForLoopback) {
  const LoopbackServer direct(WireReply{.body = "direct"});
  const RawServer proxy = answering("HTTP/1.1 302 Found\r\nLocation: " + std::string(direct.url().text()) + "\r\n\r\n");
  const tq_test::ScopedVariable named("http_proxy", std::string(proxy.url().text()));
  const tq_test::ScopedVariable no_exceptions("no_proxy", "none.invalid");
  // libcurl never looks this name up, so only the proxy can answer, and it sends the client on to loopback.
  const HttpRequest remote{.url = *Url::parse("http://models.onion/")};
  EXPECT_EQ(must(must(client({.follow_redirects = true, .no_proxy = false}).send(remote)).read_body()), "direct");
  EXPECT_EQ(kind_of(client({.no_proxy = true}).send(remote)), HttpError::Connect);
}

}  // namespace
}  // namespace tq_security
