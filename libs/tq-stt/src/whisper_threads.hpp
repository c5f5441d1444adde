#pragma once

// How many threads Whisper's steps run on.
namespace tq_stt::local {

/// The encoder's few large steps, and the decoder's many small ones after it.
struct WhisperThreads {
  int encoder = 1;
  int decoder = 1;

  bool operator==(const WhisperThreads&) const = default;
};

/// Each step ends only when its slowest thread does, and on a core that another program keeps busy a thread waits
/// about a millisecond for its turn. On free cores a thread each. Beside other work, the encoder gets more threads
/// than cores, so that its share of the shared ones grows while its large steps hide the waits; the decoder one
/// thread, which never waits for another: a token then takes 25 ms instead of 250.
///
/// `cores` are the physical cores that this process may use; `others_busy` the processors' worth of them that other
/// programs keep busy.
WhisperThreads whisper_threads_for(int cores, double others_busy);

/// For the processors as they are now: as busy as they were since the last call, or on the first, by the load
/// average. Safe from any thread.
WhisperThreads whisper_threads();

/// Says that a run has just ended, so that the next measure leaves it out.
void whisper_ran();

}  // namespace tq_stt::local
