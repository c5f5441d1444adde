#pragma once

// The settings and the parallel regions of the OpenMP runtime that ggml's processor back end runs on, for the calling
// thread. Declared here rather than by the compiler's own header, which only the compiler finds.
extern "C" {
int omp_get_max_threads() noexcept;
void omp_set_num_threads(int threads) noexcept;
int omp_get_dynamic() noexcept;
void omp_set_dynamic(int dynamic) noexcept;
int omp_get_thread_num() noexcept;
/// What `#pragma omp parallel` compiles to: runs `body` on a team of `threads`, the calling thread first among them.
void GOMP_parallel(void (*body)(void*), void* data, unsigned threads, unsigned flags);
}
