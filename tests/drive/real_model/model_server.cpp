#include "model_server.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <pwd.h>
#include <sched.h>
#include <unistd.h>

#include <cstdlib>
#include <format>

#include "tq_base/files.hpp"
#include "tq_base/json.hpp"
#include "tq_base/unicode.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_real_model {
namespace {

using namespace std::chrono_literals;

constexpr int kServerPort = 18'089;
constexpr int kHubUnreachable = 3;

std::optional<std::string> variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

// Read before the test's main gives the process an empty home.
const std::optional<std::string> kUsersCacheHome = variable("XDG_CACHE_HOME");

std::filesystem::path users_cache() {
  if (kUsersCacheHome) return *kUsersCacheHome;
  const passwd* user = ::getpwuid(::getuid());
  return std::filesystem::path(user ? user->pw_dir : "/tmp") / ".cache";
}

/// The files of /proc take one plain write.
bool write_proc_file(const char* path, std::string_view text) {
  const auto file = tq_base::FileDescriptor::open(path, O_WRONLY);
  return file && file->write_all(text).has_value();
}

/// `body` with a chat's "max_tokens" lowered to `cap`, unless that is 0 or the body no chat.
std::string capped(const std::string& body, std::uint64_t cap) {
  auto chat = tq_base::Json::parse(body);
  if (cap == 0 || !chat || !chat->is_object()) return body;
  const tq_base::Json* asked = chat->find("max_tokens");
  if (asked && asked->as_u64() && *asked->as_u64() <= cap) return body;
  chat->set("max_tokens", cap);
  return chat->dump();
}

}  // namespace

ModelFile fetch_chat_model() {
  const auto converted = tq_base::run_process(
      {.program = "python3",
       .arguments = {tq_test::checkout_path() / "tests/support/llama/smollm_gguf.py", users_cache() / "quelvo/models"}},
      {.limit = tq_base::WaitLimit::within(15min)});
  if (!converted) return {.missing = "the model converter could not be run"};
  if (converted->status.code == kHubUnreachable) return {.missing = std::string(tq_base::trim(converted->errors))};
  if (!converted->status.success())
    return {.missing = std::format("the model converter failed, {}: {}", converted->status.to_string(),
                                   tq_base::trim(converted->errors))};
  return {.path = std::filesystem::path(tq_base::trim(converted->output))};
}

tq_base::Result<void, std::string> enter_private_network() {
  const uid_t user = ::getuid();
  const gid_t group = ::getgid();
  // Root needs no namespace of users, but a container may deny root a namespace of its own and allow a user's.
  if (user != 0 || ::unshare(CLONE_NEWNET) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0)
      return std::unexpected(std::format("no network namespace: {}", std::system_category().message(errno)));
    if (!(write_proc_file("/proc/self/setgroups", "deny") &&
          write_proc_file("/proc/self/uid_map", std::format("0 {} 1", user)) &&
          write_proc_file("/proc/self/gid_map", std::format("0 {} 1", group)))) {
      return std::unexpected("the new namespace's users could not be mapped");
    }
  }
  const auto up = tq_base::run_process({.program = "ip", .arguments = {"link", "set", "lo", "up"}});
  if (!up || !up->status.success())
    return std::unexpected("the loopback device did not come up: " + (up ? up->errors : std::string()));
  return {};
}

LmStudioStandIn::LmStudioStandIn(const std::filesystem::path& model)
    : server_(tq_test::must(tq_base::ChildProcess::spawn(
          {.program = "llama-server",
           // One slot has the whole context, which a long dictation's prompt needs. One thread: on cores that other
           // work shares, two that wait for each other at every step made a reply ten times slower, one only twice.
           .arguments = {"--model", model, "--alias", "smollm2", "--host", "127.0.0.1", "--port",
                         std::to_string(kServerPort), "--ctx-size", "8192", "--parallel", "1", "--threads", "1"},
           .input = tq_base::Redirect::Discard,
           .output = tq_base::Redirect::Discard,
           .errors = tq_base::Redirect::Discard}))) {
  httplib::Client health("127.0.0.1", kServerPort);
  if (!tq_test::eventually([&] {
        const auto answer = health.Get("/health");
        return answer && answer->status == 200;
      })) {
    tq_test::abandon("llama-server did not become ready");
  }
  recorder_ = std::make_unique<tq_test::LoopbackServer>(
      [cap = reply_cap_](const tq_test::WireRequest& request) {
        httplib::Client model_server("127.0.0.1", kServerPort);
        model_server.set_read_timeout(10min);
        const auto forwarded = request.method == "GET"
                                   ? model_server.Get(request.target)
                                   : model_server.Post(request.target, capped(request.body, *cap), "application/json");
        if (!forwarded) return tq_test::WireReply{.status = 502, .body = "llama-server did not answer"};
        return tq_test::WireReply{.status = forwarded->status,
                                  .body = forwarded->body,
                                  .content_type = forwarded->get_header_value("Content-Type")};
      },
      kPort);
}

LmStudioStandIn::~LmStudioStandIn() { stop(); }

std::vector<tq_test::WireRequest> LmStudioStandIn::requests() const {
  return recorder_ ? recorder_->requests() : recorded_;
}

void LmStudioStandIn::stop() {
  if (recorder_) recorded_ = recorder_->requests();
  recorder_.reset();
  if (server_) server_->kill();
  server_.reset();
}

}  // namespace tq_real_model
