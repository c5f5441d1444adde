#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tq_base/process.hpp"
#include "tq_test/loopback_server.hpp"

// A real chat model served where Quelvo looks for LM Studio, on a network that only this test can reach.
namespace tq_real_model {

/// The GGUF file of the small chat model, converted from the hub once for each revision and kept in the user's cache.
struct ModelFile {
  std::optional<std::filesystem::path> path;
  /// Why there is none.
  std::string missing;
};
ModelFile fetch_chat_model();

/// Moves this process, and all that it starts from now on, to a loopback network of its own, so that nothing of the
/// developer's answers and nothing blocks a port. Only a process without threads can move.
tq_base::Result<void, std::string> enter_private_network();

/// llama-server behind a recorder on localhost:1234, where LM Studio listens.
class LmStudioStandIn {
 public:
  static constexpr int kPort = 1234;

  explicit LmStudioStandIn(const std::filesystem::path& model);
  ~LmStudioStandIn();

  /// Each request as it came, the replies forwarded from the model server.
  std::vector<tq_test::WireRequest> requests() const;
  /// From now on the model writes at most `tokens` of each reply, whatever the request allows, which is recorded as
  /// it came: this small model now and then answers "Reply with OK." with a story that runs to the request's limit.
  void cap_replies(std::uint64_t tokens) { *reply_cap_ = tokens; }
  /// Nothing listens at the port afterwards.
  void stop();

 private:
  /// No cap while 0. Shared with the recorder's thread.
  std::shared_ptr<std::atomic<std::uint64_t>> reply_cap_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  std::unique_ptr<tq_base::ChildProcess> server_;
  std::unique_ptr<tq_test::LoopbackServer> recorder_;
  std::vector<tq_test::WireRequest> recorded_;
};

}  // namespace tq_real_model
