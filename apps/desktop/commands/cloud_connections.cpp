#include "commands/cloud_connections.hpp"

#include <algorithm>
#include <format>

#include "state/llm_clients.hpp"
#include "tq_base/ascii.hpp"
#include "tq_base/owned.hpp"
#include "tq_base/unicode.hpp"
#include "tq_security/db_key.hpp"
#include "tq_security/net_guard.hpp"
#include "tq_types/identity.hpp"

namespace tq_desktop {
namespace {

using tq_base::enum_debug_name;
using tq_base::trim;
using tq_types::CloudProviderKind;
using Statuses = std::vector<ByokKeyStatus>;

constexpr std::size_t kMaxNameBytes = 80;
constexpr std::size_t kMaxModelBytes = 200;

struct SaveByokKeyInput {
  CloudProviderKind kind{};
  std::string account;
  /// Blank keeps the stored key.
  std::string api_key;
  std::optional<std::string> endpoint;
  std::optional<std::string> model_name;

  TQ_JSON_RECORD(SaveByokKeyInput, kind, account, api_key, endpoint, model_name)
};

std::string default_account_for_kind(CloudProviderKind kind) {
  if (kind == CloudProviderKind::CustomHttps) return "custom_https_default";
  return tq_base::ascii::lowercased(enum_debug_name(kind)) + "_default";
}

std::string connection_name(CloudProviderKind kind, std::string_view account) {
  return tq_base::is_blank(account) ? default_account_for_kind(kind) : std::string(trim(account));
}

std::optional<ByokKeyMetadata> find_connection(const AppState& state, const std::string& name) {
  const auto connections = state.byok_metadata.lock();
  const auto found = std::ranges::find(*connections, name, &ByokKeyMetadata::account);
  return found == connections->end() ? std::nullopt : std::optional(*found);
}

CommandResult<void> check_name(std::string_view name) {
  if (name == tq_security::kDbKeyAccount)
    return refuse("That connection name is reserved by Quelvo. Choose a different name.");
  const auto is_allowed = [](char c) { return tq_base::ascii::is_alphanumeric(c) || c == '.' || c == '_' || c == '-'; };
  if (name.size() <= kMaxNameBytes && std::ranges::all_of(name, is_allowed)) return {};
  return refuse("Connection name must use 1–80 letters, numbers, dots, underscores, or hyphens");
}

CommandResult<void> check_endpoint(std::string_view endpoint) {
  const auto url = tq_base::Url::parse(endpoint);
  if (!url) return refuse("Invalid endpoint URL");
  const bool is_private = url->scheme() == "https" || (url->scheme() == "http" && tq_security::is_loopback_host(*url));
  if (is_private && !url->has_credentials() && !url->query() && !url->has_fragment()) return {};
  return refuse(
      "Use an HTTPS API base URL (HTTP is allowed on localhost), without credentials, query parameters, or a "
      "fragment.");
}

CommandResult<void> check_model(std::string_view model) {
  if (model.size() <= kMaxModelBytes && std::ranges::none_of(tq_base::decode_utf8(model), tq_base::is_control))
    return {};
  return refuse("Model ID must be at most 200 characters, without control characters");
}

/// What was given, else what the connection has, else the kind's default.
CommandResult<ByokKeyMetadata> connection_for(const AppState& state, const SaveByokKeyInput& input) {
  const std::string name = connection_name(input.kind, input.account);
  TQ_CHECK(check_name(name));
  const auto existing = find_connection(state, name);
  if (existing && existing->kind != input.kind)
    return refuse("That connection name belongs to another provider. Choose a different name.");
  if (!existing && tq_base::is_blank(input.api_key)) return refuse("API key must not be empty for a new connection");

  ByokKeyMetadata connection = existing.value_or({input.kind, name});
  const auto settle = [](std::optional<std::string>& value, const std::optional<std::string>& given,
                         std::string_view otherwise) {
    if (given && !tq_base::is_blank(*given)) value = trim(*given);
    if (!value) value = otherwise;
  };
  settle(connection.endpoint, input.endpoint, default_endpoint_for_cloud_kind(input.kind));
  settle(connection.model_name, input.model_name, default_model_for_cloud_kind(input.kind));
  connection.updated_at = state.clock.now();
  TQ_CHECK(check_endpoint(*connection.endpoint));
  TQ_CHECK(check_model(*connection.model_name));
  return connection;
}

/// Removes the named connection from the list, and appends its replacement if there is one.
CommandResult<Statuses> commit(AppState& state, const std::string& name,
                               const std::optional<ByokKeyMetadata>& replacement, std::string_view audit_text) {
  {
    const auto connections = state.byok_metadata.lock();
    std::erase_if(*connections, [&](const ByokKeyMetadata& connection) { return connection.account == name; });
    if (replacement) connections->push_back(*replacement);
  }
  // The chain follows memory even when the store fails, or a new key could go to the old endpoint.
  const auto stored = state.persist_byok_metadata();
  const auto rebuilt = state.rebuild_router();
  TQ_CHECK(stored ? rebuilt : stored);
  TQ_CHECK(state.record_audit(tq_types::AuditAction::KeychainCredentialUpdated, name, audit_text));
  return current_byok_statuses(state);
}

CommandResult<Statuses> save_byok_key_impl(AppState& state, SaveByokKeyInput input) {
  const tq_base::ScopeExit wipe_key([&] { tq_base::wipe(input.api_key); });
  const std::scoped_lock changing(state.changing.byok_metadata);
  TQ_TRY(const auto connection, connection_for(state, input));
  if (const auto key = trim(input.api_key); !key.empty()) {
    TQ_CHECK(state.key_store->set_secret_in_service(tq_types::kBundleIdentifier, connection.account, key));
  }
  return commit(state, connection.account, connection,
                std::format("stored BYOK credential for {} in OS Keychain", enum_debug_name(input.kind)));
}

CommandResult<Statuses> delete_byok_key_impl(AppState& state, CloudProviderKind kind, const std::string& account) {
  const std::string name = connection_name(kind, account);
  const std::scoped_lock changing(state.changing.byok_metadata);
  const auto existing = find_connection(state, name);
  if (!existing || existing->kind != kind) return refuse("Cloud connection was not found");
  TQ_CHECK(state.key_store->delete_secret_in_service(tq_types::kBundleIdentifier, name));
  return commit(state, name, std::nullopt, std::format("deleted BYOK credential for {}", enum_debug_name(kind)));
}

CommandResult<std::string> test_cloud_provider_impl(AppState& state, const std::string& provider_id) {
  if (state.hollin_mode()) return refuse("Turn off Hollin Mode before testing a cloud provider.");
  const auto provider = state.find_provider(provider_id);
  const auto* cloud = provider ? provider->as<tq_types::ProviderConfig::ByokCloud>() : nullptr;
  if (!cloud || is_speech_only(cloud->kind)) {
    return refuse("Choose a configured cloud text provider. Test speech providers by recording a short dictation.");
  }
  const auto started = state.clock.instant();
  TQ_TRY(const auto reply,
         StateLlmClient(state, provider_id)
             .complete("You are testing a connection. Reply with OK.", "Connection test.", state.quitting.get_token()));
  if (tq_base::is_blank(reply)) return refuse("The provider returned an empty response.");
  return std::format("Test succeeded: received a text response in {} ms.", state.clock.elapsed_ms_since(started));
}

}  // namespace

Statuses current_byok_statuses(const AppState& state) {
  Statuses statuses;
  for (const ByokKeyMetadata& connection : state.byok_metadata.copy()) {
    statuses.push_back({.kind = connection.kind, .account = connection.account, .updated_at = connection.updated_at});
  }
  return statuses;
}

void add_cloud_connection_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("save_byok_key", save_byok_key_impl, "input")
      .add("delete_byok_key", delete_byok_key_impl, "kind", "account")
      .add("test_cloud_provider", test_cloud_provider_impl, "provider_id");
}

}  // namespace tq_desktop
