#pragma once

#include <filesystem>
#include <stop_token>

namespace tq_models {

/// The sole right in this process to download to one destination. Two downloads would mix their bytes in one file.
class DestinationTurn {
 public:
  /// Waits for whoever has the turn, or until `stop`.
  DestinationTurn(const std::filesystem::path& destination, std::stop_token stop);
  DestinationTurn(const DestinationTurn&) = delete;
  DestinationTurn& operator=(const DestinationTurn&) = delete;
  ~DestinationTurn();

  /// False when it was stopped.
  bool is_ours() const { return ours_; }

 private:
  std::filesystem::path destination_;
  bool ours_ = false;
};

}  // namespace tq_models
