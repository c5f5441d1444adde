#pragma once

#include <functional>
#include <stop_token>

namespace tq_stt::local {

/// The niceness of a job's threads once it is stopped.
inline constexpr int kGivenWayNice = 19;

/// Runs `job` on a thread of its own and waits for it. Once `stop` is requested, that thread and the threads that it
/// started get the smallest share of the processor: whisper.cpp's encoder can't be interrupted, and what is left of a
/// stopped one must not slow the transcription that took its place.
void run_giving_way_once_stopped(const std::stop_token& stop, const std::function<void()>& job);

}  // namespace tq_stt::local
