// tq-drive --data-dir DIR: the real core on standard streams, one JSON object a line, with no display.
//
//   in    {"id": 1, "cmd": "get_health", "args": {}}
//   out   {"id": 1, "ok": …} or {"id": 1, "error": "…"}, and {"event": "tq://…", "payload": …}
//
// Commands run on workers, as the Hub's do: wait for an answer before sending what depends on it.

#include <condition_variable>
#include <csignal>
#include <iostream>

#include "shell/core.hpp"
#include "state/start_up.hpp"
#include "tq_base/environment.hpp"
#include "tq_base/log.hpp"
#include "tq_base/unicode.hpp"

namespace tq_desktop {
namespace {

class LineFrontend final : public Frontend {
 public:
  void emit(std::string_view name, const Json& payload) override {
    write(Json::object({{"event", name}, {"payload", payload}}));
  }
  void show_in_tray(DictationStatus) override {}
  void set_tray_check(TrayToggle, bool) override {}

  void answer(const Json& id, const CommandAnswer& answer) {
    Json line = Json::object({{"id", id}});
    answer ? line.set("ok", *answer) : line.set("error", answer.error().message());
    write(line);
  }

 private:
  void write(const Json& line) {
    const std::string text = line.dump() + "\n";
    const std::scoped_lock lock(output_);
    std::cout << text << std::flush;
  }

  std::mutex output_;
};

/// Lets the commands in flight finish at the end of input, so that a script piped in gets all its answers.
class Unanswered {
 public:
  void add() { ++*count_.lock(); }
  void remove() {
    const auto count = count_.lock();
    --*count;
    changed_.notify_all();
  }
  void wait_at_most(std::chrono::seconds limit) {
    auto count = count_.lock();
    changed_.wait_for(count, limit, [&] { return *count == 0; });
  }

 private:
  tq_base::Guarded<std::size_t> count_;
  std::condition_variable_any changed_;
};

void serve(std::unique_ptr<AppState> state, LineFrontend& frontend) {
  Unanswered unanswered;
  Core core(std::move(state), frontend, {.launch_program = tq_base::executable_path().parent_path() / "Quelvo"});
  for (std::string line; std::getline(std::cin, line);) {
    if (tq_base::is_blank(line)) continue;
    const auto request = Json::parse(line);
    if (!request) {
      frontend.answer(nullptr, refuse("invalid request: " + request.error().message));
    } else if (const auto command = (*request)["cmd"].as_string()) {
      unanswered.add();
      core.submit(std::string(*command), (*request)["args"], [&, id = (*request)["id"]](const CommandAnswer& answer) {
        frontend.answer(id, answer);
        unanswered.remove();
      });
    } else {
      frontend.answer((*request)["id"], refuse("invalid request: missing field `cmd`"));
    }
  }
  unanswered.wait_at_most(std::chrono::seconds(10));
}

int drive(const std::filesystem::path& data_dir) {
  auto state = open_app_state({.data_dir = data_dir,
                               .keychain = std::make_shared<tq_security::MemoryKeyStore>(),
                               .bridge = tq_os_bridge::create_default_bridge()});
  if (!state) {
    std::cerr << "Quelvo could not start: " << CommandError(state.error()).message() << '\n';
    return 1;
  }
  if (const auto warning = start_up_warning(**state)) std::cerr << *warning << '\n';
  LineFrontend frontend;
  serve(std::move(*state), frontend);
  return 0;
}

}  // namespace
}  // namespace tq_desktop

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "--data-dir") {
    std::cerr << "usage: tq-drive --data-dir DIR\n";
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::cin.tie(nullptr);
  tq_base::log::init(tq_base::log::Level::Info);
  std::error_code ignored;
  return tq_desktop::drive(std::filesystem::absolute(argv[2], ignored));
}
