#include "meeting/post_processing.hpp"

#include <format>

#include "meeting/store.hpp"
#include "meeting/summary.hpp"
#include "tq_base/strings.hpp"

namespace tq_desktop::meeting {
namespace {

using tq_types::AuditAction;

constexpr std::string_view kNotSavedNotice =
    "> **Not saved to disk.** The encrypted store could not be updated, so this meeting is kept only until Quelvo "
    "quits.";
constexpr std::string_view kEphemeralNotice =
    "> **Kept until Quelvo quits.** History retention was switched to ephemeral while this meeting was being "
    "processed, so it is not stored on disk.";

std::string compose_summary(std::span<const std::string> notices, const std::string& summary) {
  return notices.empty() ? summary : std::format("{}\n\n{}", tq_base::join(notices, "\n>\n"), summary);
}

std::string empty_transcript_message(const Recorded& recorded, const tq_platform::Phrases& phrases) {
  const auto& pumps = recorded.capture.pumps;
  if (std::ranges::all_of(pumps, [](const PumpReport& pump) { return pump.counters.received_samples == 0; }))
    return "No audio was captured, so nothing was saved. Check the audio devices and try again.";
  if (std::ranges::any_of(pumps, [](const PumpReport& pump) { return pump.counters.peak != 0; })) {
    return recorded.failed_chunks > 0 ? "Audio was captured but none of it could be transcribed, so nothing was saved."
                                      : "No speech was recognized in the recording, so nothing was saved.";
  }
  if (!needs_system_audio(recorded.mode)) return phrases.meeting_silent_microphone;
  return needs_microphone(recorded.mode) ? phrases.meeting_silent_both : phrases.meeting_silent_system_audio;
}

class PostProcessor {
 public:
  PostProcessor(AppState& state, Recorded recorded, const RecorderSettings& settings, const SessionControl& control)
      : state_(state), recorded_(std::move(recorded)), settings_(settings), control_(control) {}

  SessionOutcome run() {
    session_.ended_at = state_.clock.now();
    if (session_.segments.empty()) return nothing_transcribed();

    const SaveResult transcript = save_transcript(state_, session_);
    const bool stored = transcript == SaveResult::Stored;
    collect_notices(transcript);
    const SummaryOutcome outcome = summarize();
    if (control_.has_reached(Control::Cancel)) return {std::move(session_), std::nullopt, stored};
    const bool persisted = keep_summary(transcript, outcome.summary);
    audit_meeting(outcome, persisted);
    return {std::move(session_), final_notice(), stored};
  }

 private:
  /// Why the recording ended early, if it did.
  std::optional<std::string> end_text() const {
    if (end_.reason == CaptureEnd::Failed) return std::format("Audio capture stopped: {}", end_.failure);
    if (recorded_.stop_reason)
      return stt_failure_message(*recorded_.stop_reason, state_.bridge->phrases().recognizer_name);
    if (end_.reason == CaptureEnd::TranscriptionEnded) return "Transcription stopped unexpectedly.";
    return std::nullopt;
  }

  long limit_hours() const { return std::chrono::floor<std::chrono::hours>(settings_.max_duration).count(); }

  SessionOutcome nothing_transcribed() const {
    audit(AuditAction::ContextEvaluated,
          std::format("meeting recording ended without a transcript mode={} failed_chunks={}",
                      tq_base::enum_name(recorded_.mode), recorded_.failed_chunks));
    return SessionOutcome::failed(end_text().value_or(empty_transcript_message(recorded_, state_.bridge->phrases())));
  }

  void collect_notices(SaveResult transcript) {
    if (recorded_.engine_notice)
      notices_.push_back(std::format("> **Another speech engine.** {}", *recorded_.engine_notice));
    if (recorded_.capture.lost_samples > 0) {
      notices_.push_back(std::format(
          "> **Missing audio.** About {} s of audio could not be transcribed in time and is missing from this "
          "transcript.",
          seconds_rounded_up(recorded_.capture.lost_samples)));
    }
    if (const auto why = end_text()) {
      notices_.push_back(
          std::format("> **Recording ended early.** {} Everything transcribed up to that point is saved.", *why));
    } else if (recorded_.failed_chunks > 0) {
      notices_.push_back(std::format("> **Incomplete transcript.** {} section(s) of audio could not be transcribed.",
                                     recorded_.failed_chunks));
    }
    if (end_.reason == CaptureEnd::LimitReached) {
      notices_.push_back(std::format(
          "> **Recording limit reached.** Quelvo stops a recording after {} hours; this meeting was saved at that "
          "point.",
          limit_hours()));
    }
    if (transcript == SaveResult::NotSaved) notices_.emplace_back(kNotSavedNotice);
  }

  SummaryOutcome summarize() const {
    const std::stop_token skip = control_.when(Control::StopWithoutSummary);
    if (!skip.stop_requested()) {
      auto outcome = summarize_meeting(session_, resolve_summary_plan(state_), settings_.summary_budget, skip);
      if (!skip.stop_requested()) return outcome;
    }
    return fallback_outcome(session_, "Quelvo was closed before this meeting could be summarized.");
  }

  /// Says whether the meeting is now in the database, summary and all.
  bool keep_summary(SaveResult transcript, const tq_notetaker::MeetingSummary& summary) {
    session_.summary_markdown = compose_summary(notices_, summary.summary_markdown);
    session_.action_items = summary.action_items;
    if (transcript == SaveResult::Stored) {
      const auto saved = save_summary(state_, session_);
      if (saved == SaveResult::Stored) return true;
      if (saved) {
        notices_.emplace_back(*saved == SaveResult::MemoryOnly ? kEphemeralNotice : kNotSavedNotice);
      } else {
        notices_.push_back(std::format("> **Still on disk.** The stored transcript could not be deleted: {}",
                                       saved.error().to_string()));
      }
      session_.summary_markdown = compose_summary(notices_, summary.summary_markdown);
    }
    upsert_in_memory(state_, session_);
    return false;
  }

  void audit_meeting(const SummaryOutcome& outcome, bool persisted) const {
    const auto duration = std::max(*session_.ended_at - session_.started_at, std::chrono::milliseconds(0));
    audit(AuditAction::ContextEvaluated,
          std::format("recorded meeting id={} mode={} segments={} duration_ms={} missing_audio_s={} failed_chunks={} "
                      "ai_summary={} persisted={}",
                      session_.id.to_string(), tq_base::enum_name(recorded_.mode), session_.segments.size(),
                      duration.count(), recorded_.capture.lost_samples / kSamplesPerSecond, recorded_.failed_chunks,
                      outcome.model_id.has_value(), persisted));
    if (outcome.model_id)
      audit(AuditAction::ProviderInvoked,
            std::format("meeting summary generated by provider id={}", *outcome.model_id));
    if (outcome.hollin_blocked)
      audit(AuditAction::AirGapBlockedOutbound, "meeting summary request blocked by Hollin Mode");
  }

  void audit(AuditAction action, std::string_view text) const { state_.record_audit_or_log(action, "notetaker", text); }

  std::optional<std::string> final_notice() const {
    if (const auto why = end_text()) return std::format("{} The transcript captured so far was saved.", *why);
    if (end_.reason != CaptureEnd::LimitReached) return std::nullopt;
    return std::format("The recording reached the {}-hour limit and was saved.", limit_hours());
  }

  AppState& state_;
  Recorded recorded_;
  tq_types::NotetakerSession& session_ = recorded_.session;
  const CaptureEnd& end_ = recorded_.capture.end;
  const RecorderSettings& settings_;
  const SessionControl& control_;
  std::vector<std::string> notices_;
};

}  // namespace

SessionOutcome post_process(AppState& state, Recorded recorded, const RecorderSettings& settings,
                            const SessionControl& control) {
  return PostProcessor(state, std::move(recorded), settings, control).run();
}

}  // namespace tq_desktop::meeting
