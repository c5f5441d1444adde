#include <sys/resource.h>

#include "raw_server.hpp"
#include "tq_base/process.hpp"
#include "tq_security/http_client.hpp"
#include "tq_test/bench.hpp"
#include "tq_test/check.hpp"

namespace {

using tq_security::RawServer;
using tq_test::must;

void send_a_gigabyte(const RawServer::Peer& peer) {
  const std::string block(1'000'000, 'x');
  peer.receive();
  peer.send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n");
  for (int sent = 0; sent < 1000 && peer.send(block); ++sent) continue;
}

void download(const RawServer& server) {
  auto reply = must(must(tq_security::build_pqc_http_client({})).send({.url = server.url()}));
  while (!must(reply.next_chunk()).empty()) continue;
}

double peak_megabytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace

// First in the program, since the peak never falls again.
TQ_BENCHMARK(HttpStreamMemory) {
  const RawServer server(send_a_gigabyte);
  const double before = peak_megabytes();
  download(server);
  return {.what = "HTTP client, memory for a 1 GB body",
          .figure = peak_megabytes() - before,
          .unit = "MB",
          .target = tq_test::at_most(20)};
}

TQ_BENCHMARK(HttpStreamSpeed) {
  const RawServer server(send_a_gigabyte);
  const tq_base::Command curl{"curl", {"--silent", "--output", "/dev/null", std::string(server.url().text())}};
  return {.what = "HTTP client, 1 GB from loopback, against curl",
          .figure = tq_test::median_ms(3, [&] { download(server); }),
          .reference = tq_test::median_ms(3, [&] { must(tq_base::run_process(curl)); }),
          .target = tq_test::at_most_times_reference(1.3)};
}
