#pragma once

#include <libsecret/secret.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tq_base/owned.hpp"
#include "tq_types/secret.hpp"

namespace tq_security {

/// One operation on the user's default keyring, on the calling thread. It is cut off at the time limit.
class KeyringOperation {
 public:
  template <class T>
  using Outcome = tq_base::Result<T, std::string>;

  explicit KeyringOperation(std::chrono::milliseconds time_limit);
  ~KeyringOperation();

  Outcome<std::optional<tq_types::EphemeralSecret>> read(const tq_types::KeychainRef& ref);
  Outcome<void> write(const tq_types::KeychainRef& ref, std::string_view secret);
  Outcome<void> remove(const tq_types::KeychainRef& ref);

 private:
  template <class T>
  using Object = tq_base::Owned<T, g_object_unref>;

  /// Leaves `service_` null where there is no service, and `keyring_` where there is no default keyring.
  Outcome<void> connect();
  Outcome<std::vector<Object<SecretItem>>> find_items(const tq_types::KeychainRef& ref);
  /// Turns the last call's error, if it had one, into the outcome.
  Outcome<void> take_error();

  tq_base::Owned<GMainContext, g_main_context_unref> context_;
  Object<GCancellable> cancellable_;
  Object<GDBusConnection> bus_;
  Object<SecretService> service_;
  Object<SecretCollection> keyring_;
  GError* error_ = nullptr;
  std::jthread watchdog_;
};

}  // namespace tq_security
