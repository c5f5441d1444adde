#include "dictation/speculation.hpp"

#include "dictation/take.hpp"

namespace tq_desktop {

void Speculation::restart(Speech speech, std::size_t end) {
  cancel();
  std::promise<CommandResult<Transcript>> promise;
  Run run{.end = end, .outcome = promise.get_future()};
  ++*running_;
  run.worker = std::jthread([transcribe = transcribe_, speech = std::move(speech), promise = std::move(promise),
                             running = running_](const std::stop_token& stop) mutable {
    promise.set_value(transcribe(speech, stop));
    --*running;
  });
  latest_ = std::move(run);
}

std::optional<Speculation::Transcript> Speculation::finish() {
  if (!latest_) return std::nullopt;
  auto outcome = latest_->outcome.get();
  latest_.reset();
  if (!outcome) return std::nullopt;
  return std::move(*outcome);
}

void Speculation::cancel() {
  if (!latest_) return;
  latest_->worker.request_stop();
  stopping_.push_back(std::move(latest_->worker));
  latest_.reset();
}

}  // namespace tq_desktop
