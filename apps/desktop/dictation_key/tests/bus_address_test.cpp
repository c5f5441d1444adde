#include "tq_dictation_key/bus_address.hpp"

#include <gtest/gtest.h>

namespace tq_dictation_key {
namespace {

TEST(BusAddress, TakesTheUnixSocketsOfAnAddressInItsOrder) {
  const struct {
    const char* address;
    std::vector<BusSocket> sockets;
  } cases[] = {
      {"unix:path=/run/user/1000/bus", {{"/run/user/1000/bus"}}},
      {"unix:abstract=/tmp/dbus-x1,guid=0123abcd", {{"/tmp/dbus-x1", true}}},
      {"unix:guid=0123abcd,path=/tmp/a%20b%2c%3Bc", {{"/tmp/a b,;c"}}},
      {"tcp:host=localhost,port=1;unix:path=/tmp/one;unix:abstract=two", {{"/tmp/one"}, {"two", true}}},
      // What a client can't connect to, or can't read.
      {"unix:tmpdir=/tmp", {}},
      {"unix:path=/tmp/a,abstract=b", {}},
      {"unix:path=/tmp/bad%2", {}},
      {"unix:path=/tmp/bad%zz;unix:path=/tmp/good", {{"/tmp/good"}}},
      {"unix:path=", {}},
      {"unix:path", {}},
      {"", {}},
  };
  for (const auto& [address, sockets] : cases) EXPECT_EQ(sockets_of_bus_address(address), sockets) << address;
}

TEST(BusAddress, WithoutAnAddressTheSessionBusIsInTheRuntimeFolder) {
  EXPECT_EQ(session_bus_sockets(nullptr, "/run/user/1000"), std::vector<BusSocket>{{"/run/user/1000/bus"}});
  EXPECT_EQ(session_bus_sockets("unix:path=/tmp/b", "/run/user/1000"), std::vector<BusSocket>{{"/tmp/b"}});
  EXPECT_TRUE(session_bus_sockets(nullptr, nullptr).empty());
  EXPECT_TRUE(session_bus_sockets(nullptr, "").empty());
}

}  // namespace
}  // namespace tq_dictation_key
