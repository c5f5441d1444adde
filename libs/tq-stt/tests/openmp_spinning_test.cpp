#include "tq_stt/openmp_spinning.hpp"

#include <dlfcn.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>

namespace {

using testing::HasSubstr;

// As the application does first in `main`.
[[maybe_unused]] const bool started_again = (tq_stt::start_with_brief_openmp_spinning(), true);
// And again, as where two of a program's files each call it.
[[maybe_unused]] const bool started_twice = (tq_stt::start_with_brief_openmp_spinning(), true);

/// What libgomp read as it loaded, as it reports it.
std::string openmp_settings() {
  using Display = void (*)(int verbose);
  const auto display = reinterpret_cast<Display>(dlsym(RTLD_DEFAULT, "omp_display_env"));
  if (!display) return "libgomp is not loaded";
  testing::internal::CaptureStderr();
  display(1);
  std::fflush(stderr);
  return testing::internal::GetCapturedStderr();
}

TEST(OpenMpSpinning, IsBriefAndNotHandedToChildren) {
  EXPECT_THAT(openmp_settings(), HasSubstr("GOMP_SPINCOUNT = '10000'"));
  EXPECT_EQ(std::getenv("GOMP_SPINCOUNT"), nullptr);
  EXPECT_EQ(std::getenv("QUELVO_BRIEF_OPENMP_SPIN"), nullptr);
}

}  // namespace
