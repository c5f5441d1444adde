#include "tq_test/loopback_server.hpp"

#include <httplib.h>

#include <format>
#include <latch>
#include <thread>

#include "tq_base/ascii.hpp"
#include "tq_base/guarded.hpp"
#include "tq_test/check.hpp"

namespace tq_test {
namespace {

WireRequest from_wire(const httplib::Request& request) {
  WireRequest seen{.method = request.method, .target = request.target, .body = request.body};
  for (const auto& [name, value] : request.headers) seen.headers[tq_base::ascii::lowercased(name)] = value;
  for (const auto& [name, field] : request.form.fields) seen.form[name] = {field.content};
  for (const auto& [name, file] : request.form.files)
    seen.form[name] = {file.content, file.filename, file.content_type};
  return seen;
}

}  // namespace

std::optional<std::string> WireRequest::header(const std::string& lowercase_name) const {
  const auto found = headers.find(lowercase_name);
  return found == headers.end() ? std::nullopt : std::optional(found->second);
}

struct LoopbackServer::Running {
  httplib::Server server;
  int port = 0;
  tq_base::Guarded<std::vector<WireRequest>> requests;
  std::latch closing{1};
  std::jthread listener;
};

LoopbackServer::LoopbackServer(Handler handler) : LoopbackServer(std::move(handler), 0) {}

LoopbackServer::LoopbackServer(Handler handler, int port) : running_(std::make_unique<Running>()) {
  Running& running = *running_;
  const auto serve = [&running, handler = std::move(handler)](const httplib::Request& request,
                                                              httplib::Response& response) {
    const WireRequest seen = from_wire(request);
    running.requests.lock()->push_back(seen);
    const WireReply reply = handler(seen);
    if (reply.silent) running.closing.wait();
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) response.set_header(name, value);
    response.set_content(reply.body, reply.content_type);
  };
  running.server.Get(".*", serve).Post(".*", serve).Put(".*", serve).Delete(".*", serve);
  // An idle kept-alive connection would hold up the end of the test.
  running.server.set_keep_alive_max_count(1);
  running.port = port == 0 ? running.server.bind_to_any_port("127.0.0.1")
                           : (running.server.bind_to_port("127.0.0.1", port) ? port : -1);
  if (running.port < 0) abandon(std::format("port {} is taken", port));
  running.listener = std::jthread([&running] { running.server.listen_after_bind(); });
  running.server.wait_until_ready();
}

LoopbackServer::LoopbackServer(WireReply always)
    : LoopbackServer(Handler([always = std::move(always)](const WireRequest&) { return always; })) {}

LoopbackServer::~LoopbackServer() {
  running_->closing.count_down();
  running_->server.stop();
}

int LoopbackServer::port() const { return running_->port; }

tq_base::Url LoopbackServer::url(std::string_view path) const {
  return tq_base::Url::parse(std::format("http://127.0.0.1:{}{}", port(), path)).value();
}

std::vector<WireRequest> LoopbackServer::requests() const { return running_->requests.copy(); }

}  // namespace tq_test
