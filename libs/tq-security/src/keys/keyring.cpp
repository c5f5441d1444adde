#include "keys/keyring.hpp"

#include "tq_base/clock.hpp"
#include "tq_base/unicode.hpp"

namespace tq_security {
namespace {

using tq_types::EphemeralSecret;
using tq_types::KeychainRef;
using Attributes = tq_base::Owned<GHashTable, g_hash_table_unref>;
using Value = tq_base::Owned<SecretValue, secret_value_unref>;

constexpr const char* kNoService = "no Secret Service is running";

/// Points into `ref`.
Attributes attributes_of(const KeychainRef& ref) {
  Attributes attributes(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attributes.get(), const_cast<char*>("service"), const_cast<char*>(ref.service.c_str()));
  g_hash_table_insert(attributes.get(), const_cast<char*>("account"), const_cast<char*>(ref.account.c_str()));
  return attributes;
}

bool means_no_service(const GError* error) {
  return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
         g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER);
}

}  // namespace

KeyringOperation::KeyringOperation(std::chrono::milliseconds time_limit)
    : context_(g_main_context_new()),
      cancellable_(g_cancellable_new()),
      watchdog_([this, time_limit](std::stop_token stop) {
        if (tq_base::system_clock().sleep_for(time_limit, stop)) g_cancellable_cancel(cancellable_.get());
      }) {
  // Otherwise the proxies' signals would be handled on the application's main thread while we use them here.
  g_main_context_push_thread_default(context_.get());
}

KeyringOperation::~KeyringOperation() {
  g_clear_error(&error_);
  keyring_.reset();
  service_.reset();
  // Queued callbacks hold references of their own.
  while (g_main_context_iteration(context_.get(), false)) continue;
  g_main_context_pop_thread_default(context_.get());
}

auto KeyringOperation::read(const KeychainRef& ref) -> Outcome<std::optional<EphemeralSecret>> {
  TQ_CHECK(connect());
  TQ_TRY(const auto items, find_items(ref));
  if (items.empty()) return std::nullopt;
  secret_item_load_secret_sync(items.front().get(), cancellable_.get(), &error_);
  TQ_CHECK(take_error());
  const Value value(secret_item_get_secret(items.front().get()));
  if (!value) return std::unexpected("the keyring withheld the password");
  gsize size = 0;
  const char* bytes = secret_value_get(value.get(), &size);
  if (!tq_base::is_valid_utf8({bytes, size})) return std::unexpected("the password is not valid UTF-8");
  return EphemeralSecret({bytes, size});
}

auto KeyringOperation::write(const KeychainRef& ref, std::string_view secret) -> Outcome<void> {
  if (!tq_base::is_valid_utf8(secret)) return std::unexpected("the password is not valid UTF-8");
  TQ_CHECK(connect());
  if (!keyring_) return std::unexpected(service_ ? "there is no default keyring" : kNoService);
  const Value value(secret_value_new(secret.data(), secret.size(), "text/plain"));
  const std::string label = ref.account + " (" + ref.service + ")";
  const Object<SecretItem> item(secret_item_create_sync(keyring_.get(), nullptr, attributes_of(ref).get(),
                                                        label.c_str(), value.get(), SECRET_ITEM_CREATE_REPLACE,
                                                        cancellable_.get(), &error_));
  return take_error();
}

auto KeyringOperation::remove(const KeychainRef& ref) -> Outcome<void> {
  TQ_CHECK(connect());
  // The item may well be there once the service is back.
  if (!service_) return std::unexpected(kNoService);
  TQ_TRY(const auto items, find_items(ref));
  for (const auto& item : items) {
    secret_item_delete_sync(item.get(), cancellable_.get(), &error_);
    TQ_CHECK(take_error());
  }
  return {};
}

auto KeyringOperation::connect() -> Outcome<void> {
  bus_.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable_.get(), &error_));
  if (!bus_ && !g_cancellable_is_cancelled(cancellable_.get())) return {};
  TQ_CHECK(take_error());
  // The session comes last: libsecret logs a critical warning when it opens one to a service that isn't there.
  service_.reset(
      secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_NONE, cancellable_.get(), &error_));
  if (service_) {
    keyring_.reset(secret_collection_for_alias_sync(service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                    cancellable_.get(), &error_));
  }
  if (means_no_service(error_)) {
    service_.reset();
    return {};
  }
  TQ_CHECK(take_error());
  if (!keyring_) return {};
  // Locked, it would answer a search as if it were empty, and a write with a prompt.
  if (secret_collection_get_locked(keyring_.get())) return std::unexpected("the keyring is locked");
  secret_service_ensure_session_sync(service_.get(), cancellable_.get(), &error_);
  return take_error();
}

auto KeyringOperation::find_items(const KeychainRef& ref) -> Outcome<std::vector<Object<SecretItem>>> {
  std::vector<Object<SecretItem>> items;
  if (!keyring_) return items;
  const tq_base::Owned<GList, g_list_free> found(secret_collection_search_sync(
      keyring_.get(), nullptr, attributes_of(ref).get(), SECRET_SEARCH_ALL, cancellable_.get(), &error_));
  for (const GList* link = found.get(); link; link = link->next) items.emplace_back(SECRET_ITEM(link->data));
  TQ_CHECK(take_error());
  return items;
}

auto KeyringOperation::take_error() -> Outcome<void> {
  const tq_base::Owned<GError, g_error_free> error(std::exchange(error_, nullptr));
  if (!error) return {};
  if (g_cancellable_is_cancelled(cancellable_.get())) return std::unexpected("the keyring did not answer in time");
  g_dbus_error_strip_remote_error(error.get());
  return std::unexpected(error->message);
}

}  // namespace tq_security
