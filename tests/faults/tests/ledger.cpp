#include "ledger.hpp"

#include <format>

#include "state/start_up.hpp"
#include "tq_test/check.hpp"
#include "tq_types/identity.hpp"
#include "tq_types/personalization.hpp"

namespace tq_faults {
namespace {

using tq_test::must;
using Kind = Ledger::Kind;

std::string label(std::uint64_t serial) { return std::format("item{}", serial); }

Json input(Json::Object fields) { return Json::object({{"input", Json::object(std::move(fields))}}); }

std::pair<std::string_view, Json> write_of(Kind kind, std::uint64_t serial) {
  const std::string text = label(serial);
  switch (kind) {
    case Kind::Dictation: return {"run_dictation_pipeline", input({{"mode", "dictate"}, {"raw_transcript", text}})};
    case Kind::Setting: {
      const tq_types::PrivacyPolicyConfig policy{.custom_blocked_bundles = {std::to_string(serial)}};
      return {"update_privacy_policy", Json::object({{"policy", tq_base::to_json(policy)}})};
    }
    case Kind::Key: return {"save_byok_key", input({{"kind", "groq"}, {"account", text}, {"api_key", text}})};
    case Kind::Meeting:
      return {"create_notetaker_session",
              input({{"title", text}, {"capture_mode", "mic_only"}, {"seed_transcript", "Ann: hello\nBob: " + text}})};
    case Kind::Term:
      return {"upsert_dictionary_entry",
              Json::object({{"entry", tq_base::to_json(tq_types::DictionaryEntry{.term = text})}})};
  }
  std::unreachable();
}

bool is_stored(tq_desktop::AppState& state, Kind kind, const std::string& text) {
  const auto has_row = [&](std::string_view table, std::string_view column) {
    const std::string sql = std::format("SELECT count(*) FROM {} WHERE {} = '{}'", table, column, text);
    return must(state.storage.with_conn(
               [&](auto& db) { return db.template query_value<std::int64_t>(sql.c_str()); })) == 1;
  };
  switch (kind) {
    case Kind::Dictation: return has_row("dictations", "raw_transcript");
    case Kind::Meeting: return has_row("notetaker_sessions", "title") && has_row("notetaker_segments", "text");
    case Kind::Term: return has_row("dictionary_entries", "term");
    case Kind::Key: {
      const auto key = must(state.key_store->get_secret_in_service(tq_types::kBundleIdentifier, text));
      return key && key->expose() == text && state.find_provider("byok_" + text);
    }
    // Each replaces the one before, so `expect_sound` checks it after every start.
    case Kind::Setting: return true;
  }
  std::unreachable();
}

}  // namespace

void Ledger::send(Driver& core, Kind kind) {
  const auto [command, arguments] = write_of(kind, ++serial_);
  core.send(Json::array({std::to_underlying(kind), serial_}), command, arguments);
}

Kind Ledger::note(const Json& answer) {
  const auto kind = static_cast<Kind>(*answer["id"][0].as_u64());
  if (answer.find("ok")) acknowledged_[kind].insert(*answer["id"][1].as_u64());
  return kind;
}

void Ledger::write_until_killed(Driver& core, std::chrono::microseconds lifetime) {
  const auto limit = tq_base::WaitLimit::within(lifetime);
  for (const Kind kind : kKinds) send(core, kind);
  while (const auto answer = core.next_answer(limit)) {
    EXPECT_EQ((*answer)["error"], nullptr);
    // A meeting takes 1.5 MB of the vector table, however short: one at a time is enough.
    if (const Kind kind = note(*answer); kind != Kind::Meeting) send(core, kind);
    if (tq_base::system_clock().instant() >= limit.deadline) break;
  }
  core.kill();
  while (const auto answer = core.next_answer()) note(*answer);
}

std::vector<std::string> Ledger::write_once(Driver& core) {
  std::vector<std::string> errors;
  for (const Kind kind : kKinds) send(core, kind);
  for (std::size_t left = std::size(kKinds); left > 0; --left) {
    const Json answer = must(core.next_answer());
    note(answer);
    if (const auto error = answer["error"].as_string()) errors.emplace_back(*error);
  }
  return errors;
}

void Ledger::expect_sound(Driver& core) {
  const Json verdict = core.ok("verify_audit_integrity");
  EXPECT_EQ(verdict["valid"], true);
  const std::uint64_t events = *verdict["total_events"].as_u64();
  EXPECT_GE(events, std::exchange(audit_events_, events));

  if (const auto& settings = acknowledged_[Kind::Setting]; !settings.empty()) {
    const Json policy = core.ok("get_privacy_policy");
    EXPECT_GE(std::stoull(std::string(must(policy["custom_blocked_bundles"][0].as_string()))), *settings.rbegin());
  }
}

void Ledger::expect_nothing_lost(const std::filesystem::path& data_dir) const {
  const auto state = must(tq_desktop::open_app_state({.data_dir = data_dir,
                                                      .keychain = std::make_shared<tq_security::MemoryKeyStore>(),
                                                      .bridge = tq_os_bridge::create_default_bridge()}));
  EXPECT_EQ(tq_desktop::start_up_warning(*state), std::nullopt);
  EXPECT_EQ(must(state->storage.with_conn(
                [](auto& db) { return db.template query_value<std::string>("PRAGMA integrity_check"); })),
            "ok");
  EXPECT_EQ(acknowledged_.size(), std::size(kKinds));
  for (const auto& [kind, serials] : acknowledged_) {
    for (const auto serial : serials)
      EXPECT_TRUE(is_stored(*state, kind, label(serial))) << write_of(kind, serial).first << ' ' << label(serial);
  }
}

}  // namespace tq_faults
