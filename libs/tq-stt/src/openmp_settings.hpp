#pragma once

// The settings of the OpenMP runtime that ggml's processor back end runs on, for the calling thread. Declared here
// rather than by the compiler's own header, which only the compiler finds.
extern "C" {
int omp_get_max_threads() noexcept;
void omp_set_num_threads(int threads) noexcept;
int omp_get_dynamic() noexcept;
void omp_set_dynamic(int dynamic) noexcept;
}
