#include "destination_turn.hpp"

#include <condition_variable>
#include <set>

#include "tq_base/guarded.hpp"

namespace tq_models {
namespace {

namespace fs = std::filesystem;

struct Turns {
  tq_base::Guarded<std::set<fs::path>> taken;
  std::condition_variable_any released;
};

Turns& turns() {
  static Turns instance;
  return instance;
}

/// The same for every way of naming the file.
fs::path identity_of(const fs::path& path) {
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? path.lexically_normal() : resolved;
}

}  // namespace

DestinationTurn::DestinationTurn(const fs::path& destination, std::stop_token stop)
    : destination_(identity_of(destination)) {
  auto taken = turns().taken.lock();
  turns().released.wait(taken, stop, [&] { return !taken->contains(destination_); });
  ours_ = !stop.stop_requested() && taken->insert(destination_).second;
}

DestinationTurn::~DestinationTurn() {
  if (!ours_) return;
  turns().taken.lock()->erase(destination_);
  turns().released.notify_all();
}

}  // namespace tq_models
