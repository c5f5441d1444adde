#include "testing/core_rig.hpp"

#include "state/start_up.hpp"
#include "tq_storage/repos/audit.hpp"

namespace tq_desktop {

using tq_test::must;

void RecordingFrontend::emit(std::string_view name, const Json& payload) { events.lock()->emplace_back(name, payload); }

std::vector<Json> RecordingFrontend::payloads(std::string_view name) const {
  std::vector<Json> found;
  for (const auto& [emitted, payload] : events.copy()) {
    if (emitted == name) found.push_back(payload);
  }
  return found;
}

CoreRig::CoreRig(Options options) : options_(std::move(options)) {
  if (!options_.bridge) options_.bridge = std::make_shared<tq_os_bridge::SimulatedOsBridge>();
  restart();
}

void CoreRig::restart() {
  core_.reset();
  auto state = must(open_app_state({.data_dir = data_dir.path(),
                                    .keychain = std::make_shared<tq_security::MemoryKeyStore>(),
                                    .bridge = options_.bridge,
                                    .clock = options_.clock}));
  core_.emplace(std::move(state), frontend,
                CoreOptions{audio, tq_test::built_program("Quelvo"), options_.purge_interval, options_.recorder});
}

CommandAnswer CoreRig::call(std::string_view command, std::string_view arguments) {
  return core_->dispatcher().dispatch(command, tq_test::json(arguments));
}

Json CoreRig::ok(std::string_view command, std::string_view arguments, std::source_location where) {
  return must(call(command, arguments), where);
}

std::string CoreRig::error(std::string_view command, std::string_view arguments) {
  return tq_test::error_text(call(command, arguments));
}

void CoreRig::execute_sql(const char* sql) {
  must(state().storage.with_conn([&](auto& db) { return db.execute_batch(sql); }));
}

void CoreRig::break_settings() {
  execute_sql("CREATE TRIGGER no_room BEFORE INSERT ON app_settings BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
}

std::vector<tq_types::AuditEvent> CoreRig::audit_events() {
  return must(state().storage.with_conn(tq_storage::AuditRepo::list_all));
}

}  // namespace tq_desktop
