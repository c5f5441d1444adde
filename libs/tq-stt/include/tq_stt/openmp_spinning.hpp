#pragma once

namespace tq_stt {

/// whisper.cpp's threads meet at a barrier after each step, and libgomp lets a thread that waits there spin for about
/// 3 ms. Where other programs share the cores, the spinners keep the one thread that they wait for off its core: a
/// token then took a second instead of 10 ms. libgomp reads the spin once, as the program loads, so this starts the
/// program again with a spin of about 0.1 ms, which costs nothing on an idle machine. A wait policy or spin already in
/// the environment stands, and the programs that this one starts get the environment that it was given. The launcher
/// sets the spin and QUELVO_BRIEF_OPENMP_SPIN itself, which spares the second start (about 0.1 s).
///
/// Call it first in `main`, before any thread or file is opened; only the first call in a process counts. It returns
/// when there is nothing to do, in the program started again, or when that could not be started.
void start_with_brief_openmp_spinning();

}  // namespace tq_stt
