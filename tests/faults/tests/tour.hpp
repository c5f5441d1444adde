#pragma once

#include "dictation/tests/live_rig.hpp"
#include "tq_test/loopback_server.hpp"

namespace tq_faults {

/// Drives every command, and sends marked words and keys down every way out of the core: to far addresses, to a
/// service on loopback that works, and to ones that fail and quote what they got. It needs a network of its own.
class Tour : public tq_desktop::LiveTest {
 protected:
  /// Each way out has an address of its own, 203.0.113.1 and on, so that a trace tells which were tried.
  static constexpr int kFarAddresses = 13;
  static std::string far_address(int number);

  void take_tour(bool hollin_mode);

  /// All that the services on loopback were sent.
  tq_base::Guarded<std::string> received;

 private:
  using NextEndpoint = std::function<std::string()>;

  tq_test::WireReply serve(const tq_test::WireRequest& request);
  void call_every_command(bool hollin_mode);
  void use_cloud_connections(const NextEndpoint& endpoint);
  void use_model_server(tq_types::LocalServerKind kind, const std::string& endpoint);
  void use_program(const std::string& address);
  void use_mcp_server(const tq_base::Json& transport);
  void use_provider(const std::string& id);
  void hold_meeting();
  void serve_an_assistant();
  void attempt(std::string_view command, const tq_base::Json& arguments);

  std::string next_far_address() { return far_address(++far_addresses_used_); }

  int far_addresses_used_ = 0;
};

}  // namespace tq_faults
