#include "commands/notetaker.hpp"

#include <format>

#include "meeting/seed_transcript.hpp"
#include "meeting/store.hpp"
#include "state/retention.hpp"
#include "tq_base/unicode.hpp"
#include "tq_notetaker/rag.hpp"

namespace tq_desktop {
namespace {

using tq_notetaker::CaptureMode;
using tq_types::NotetakerSession;

struct CreateNotetakerSessionInput {
  std::string title;
  CaptureMode capture_mode{};
  std::optional<std::string> tapped_process_name;
  std::optional<std::string> seed_transcript;

  TQ_JSON_RECORD(CreateNotetakerSessionInput, title, capture_mode, tapped_process_name, seed_transcript)
};

CommandResult<NotetakerSession> create_notetaker_session_impl(AppState& state, CreateNotetakerSessionInput input) {
  if (input.capture_mode == CaptureMode::MicOnly || tq_base::is_blank(input.tapped_process_name.value_or("")))
    input.tapped_process_name = std::nullopt;
  tq_notetaker::NotetakerCoordinator coordinator;
  TQ_CHECK(coordinator.start_session(input.title, input.capture_mode, input.tapped_process_name, state.clock));
  NotetakerSession session = *coordinator.take_session();
  session.segments = meeting::parse_seed_transcript(input.seed_transcript.value_or(""), input.capture_mode);
  session.ended_at = state.clock.now();
  meeting::outline_session(session);

  const tq_storage::RetentionEngine engine = retention_engine(state);
  const bool persisted = engine.policy != tq_types::RetentionPolicy::Ephemeral;
  if (persisted) {
    TQ_TRY(auto db, state.storage.get());
    TQ_CHECK(engine.save_notetaker_session(*db, session));
    TQ_CHECK(meeting::index_segments(*db, session));
  }
  meeting::upsert_in_memory(state, session);
  TQ_CHECK(state.record_audit(tq_types::AuditAction::ContextEvaluated, "notetaker",
                              std::format("created notetaker session id={} segments={} persisted={}",
                                          session.id.to_string(), session.segments.size(), persisted)));
  return session;
}

CommandResult<tq_types::RagAnswer> ask_notetaker_ai_impl(AppState& state, const tq_types::RagQuery& query) {
  TQ_TRY(const auto sessions, meeting::list_meetings(state));
  TQ_TRY(auto answer, tq_notetaker::NotetakerRagEngine().ask_notes(query, sessions, *state.active_llm_provider(),
                                                                   state.quitting.get_token()));
  return answer;
}

}  // namespace

void add_notetaker_commands(Dispatcher& dispatcher, AppState& state) {
  dispatcher.with(state)
      .add("create_notetaker_session", create_notetaker_session_impl, "input")
      .add("list_notetaker_sessions", meeting::list_meetings)
      .add("ask_notetaker_ai", ask_notetaker_ai_impl, "query");
}

}  // namespace tq_desktop
