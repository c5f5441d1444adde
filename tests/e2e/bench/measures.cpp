#include "measures.hpp"

#include <format>
#include <thread>

#include "tq_base/log.hpp"

namespace tq_e2e::bench {

Release release_to_text(UserDesktop& desktop, DrivenApp& app, tq_desktop_rig::TargetApp& editor,
                        const tq_desktop_rig::Sound& take, std::chrono::milliseconds limit) {
  const std::string before = editor.text();
  desktop.dictate(take);
  const auto released = Clock::now();
  // Asked without a pause, the editor and this loop would take a core from the engine that they wait for.
  while (editor.text() == before && ms_since(released) < static_cast<double>(limit.count()))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  Release release{.ms = ms_since(released)};
  release.record = app.next_event("tq://dictation-result")["dictation"]["record"];
  tq_base::log::error("bench",
                      std::format("release to text {:.0f} ms, of which the history counts {} ms; {} ms heard as {}",
                                  release.ms, release.record["total_latency_ms"].dump(),
                                  release.record["audio_duration_ms"].dump(), release.record["raw_transcript"].dump()));
  return release;
}

}  // namespace tq_e2e::bench
