#pragma once

#include <optional>
#include <stop_token>

#include "tq_base/guarded.hpp"

namespace tq_mcp {

/// The kill switch of one connector. Each throw stops the requests then in flight.
class LinkSwitch {
 public:
  /// The token for a request that begins now; nothing once retired.
  std::optional<std::stop_token> subscribe() const {
    const auto link = link_.lock();
    if (link->retired) return std::nullopt;
    return link->epoch.get_token();
  }

  void disconnect() {
    const auto link = link_.lock();
    std::exchange(link->epoch, {}).request_stop();
  }

  void retire() {
    const auto link = link_.lock();
    link->retired = true;
    link->epoch.request_stop();
  }

 private:
  struct Link {
    std::stop_source epoch;
    bool retired = false;
  };

  tq_base::Guarded<Link> link_;
};

}  // namespace tq_mcp
