#pragma once

#include "commands/dispatcher.hpp"
#include "state/app_state.hpp"

namespace tq_desktop {

/// A connection as the Hub sees it: nothing here is derived from the key.
struct ByokKeyStatus {
  tq_types::CloudProviderKind kind{};
  std::string account;
  bool configured = true;
  std::string masked_hint = "••••••••";
  tq_base::Timestamp updated_at;

  TQ_JSON_RECORD(ByokKeyStatus, kind, account, configured, masked_hint, updated_at)
};

std::vector<ByokKeyStatus> current_byok_statuses(const AppState& state);

/// Saving, deleting and testing the user's own keys for cloud services.
void add_cloud_connection_commands(Dispatcher& dispatcher, AppState& state);

}  // namespace tq_desktop
