#include <gmock/gmock.h>

#include "tq_base/log.hpp"
#include "tq_test/sandbox.hpp"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  tq_base::log::init(tq_base::log::Level::Warn);
  const auto home = tq_test::isolate_from_user();
  return RUN_ALL_TESTS();
}
