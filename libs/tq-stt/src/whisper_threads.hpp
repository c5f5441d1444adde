#pragma once

// How many threads Whisper's steps run on.
namespace tq_stt::local {

/// The encoder's few large steps, and the decoder's many small ones after it; and whether each thread keeps to a
/// processor of its own.
struct WhisperThreads {
  int encoder = 1;
  int decoder = 1;
  bool pinned = false;

  bool operator==(const WhisperThreads&) const = default;
};

/// Each step ends only when its slowest thread does, and on a core that another program keeps busy a thread waits
/// a millisecond or more for its turn. On free cores a thread each. Beside other work too, but each kept to a core of
/// its own, with short turns on it: left free, two would meet on one core while another had none of them, and more
/// threads than cores would each wait for the others on theirs. A small model's 5 s take then took 1.4 s beside a
/// busy loop on each of 4 cores instead of 2.3 s. Where more threads are ready than there are cores, only as many as
/// the excess leaves, at least one, on any core: beside seven other hearings, each with a thread on every one of 15
/// cores, each of ours would wait for a turn at every step, and a hearing of seconds took minutes.
///
/// `cores` are the physical cores that this process may use; `others_busy` the processors' worth of them that other
/// programs keep busy, and `others_runnable` how many of those programs' threads are ready to run on them.
WhisperThreads whisper_threads_for(int cores, double others_busy, double others_runnable);

/// For the processors as they are now: as busy as they were since the last run or take began, or by the load average
/// until that was measured, with as many threads ready as there are at the call. Safe from any thread.
WhisperThreads whisper_threads();

/// Says that a run has just ended, so that the next measure leaves it out.
void whisper_ran();

/// Says that a take that Whisper will hear has begun: the measure starts there, so that even the first run of a process
/// sees the processors as they were while the take was spoken, not as the load average has them.
void whisper_will_run();

}  // namespace tq_stt::local
