#pragma once

#include <stop_token>

namespace tq_stt::local {

/// While one lives, every graph that ggml's scheduler computes on this thread, as whisper.cpp's encoder and each step
/// of its decoder, ends after the operation under way once `stop` is requested, and its compute fails as aborted.
/// whisper.cpp looks at its own abort callback only between graphs, so without this a stopped encoder runs to its end.
/// Made and ended on the thread that computes; the token must outlive it.
class StoppableGraphs {
 public:
  explicit StoppableGraphs(const std::stop_token& stop);
  StoppableGraphs(const StoppableGraphs&) = delete;
  StoppableGraphs& operator=(const StoppableGraphs&) = delete;
  ~StoppableGraphs();

 private:
  const std::stop_token* outer_;
};

}  // namespace tq_stt::local
