#include <gmock/gmock.h>

#include "http/root_store.hpp"
#include "tq_base/process.hpp"
#include "tq_base/strings.hpp"
#include "tq_security/http_client.hpp"
#include "tq_test/check.hpp"
#include "tq_test/loopback_server.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_security {
namespace {

using testing::HasSubstr;
using tq_test::error_text;
using tq_test::must;

class Tls : public testing::Test {
 protected:
  Tls() {
    const auto made = must(tq_base::run_process(
        openssl("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -noenc -days 2 -subj /CN=test "
                "-addext subjectAltName=IP:127.0.0.1 -keyout key.pem -out cert.pem")));
    if (!made.status.success()) tq_test::abandon(made.errors);
    options.trusted_roots_pem = must(tq_base::read_file(folder / "cert.pem"));
  }

  tq_base::Command openssl(const std::string& arguments) const {
    // Into a pipe, the server would hold its lines back until it ends.
    const std::string line = "-oL openssl " + arguments;
    const auto words = tq_base::split(line, ' ');
    return {.program = "stdbuf", .arguments = {words.begin(), words.end()}, .working_directory = folder.path()};
  }

  void serve(const std::string& arguments) {
    server = must(
        tq_base::ChildProcess::spawn(openssl("s_server -accept 127.0.0.1:0 -cert cert.pem -key key.pem " + arguments)));
    port = output_line_after("ACCEPT 127.0.0.1:");
  }

  std::string output_line_after(std::string_view start) {
    std::string output;
    while (output.find('\n', output.find(start)) == output.npos) {
      char byte = 0;
      const auto limit = tq_base::WaitLimit::within(std::chrono::minutes(1));
      if (must(server->read_output({&byte, 1}, limit)) == 0) tq_test::abandon("the server ended: " + output);
      output += byte;
    }
    output.pop_back();
    return output.substr(output.find(start) + start.size());
  }

  HttpResult<std::string> get(const std::string& path = "/", const std::string& host = "127.0.0.1") const {
    TQ_TRY(const HttpClient client, build_pqc_http_client(options));
    TQ_TRY(auto reply, client.send({.url = *tq_base::Url::parse("https://" + host + ":" + port + path)}));
    return reply.read_body();
  }

  tq_test::TempDir folder;
  PqcHttpClientOptions options{.follow_redirects = true};
  std::unique_ptr<tq_base::ChildProcess> server;
  std::string port;
};

TEST_F(Tls, OffersExactlyOurSuitesGroupsAndProtocolAndAgreesOnTheHybridGroup) {
  serve("-www -groups X25519MLKEM768 -alpn h2,http/1.1");
  const std::string page = must(get());
  EXPECT_THAT(page, HasSubstr("Supported groups: X25519MLKEM768:x25519:secp256r1:secp384r1\n"));
  EXPECT_THAT(page, HasSubstr("Shared groups: X25519MLKEM768\n"));
  EXPECT_THAT(page, testing::ContainsRegex("both SSL end points:\nTLS_AES_256_GCM_SHA384\\s+"
                                           "TLS_CHACHA20_POLY1305_SHA256\\s+TLS_AES_128_GCM_SHA256\\s+Signature"));
  EXPECT_EQ(output_line_after("ALPN protocols advertised by the client: "), "http/1.1");
}

TEST_F(Tls, ReachesAClassicalPeer) {
  for (const std::string group : {"X25519", "P-384"}) {
    serve("-www -groups " + group);
    EXPECT_THAT(must(get()), HasSubstr("TLSv1.3")) << group;
  }
}

TEST_F(Tls, RefusesAnOldProtocol) {
  serve("-www -tls1_2");
  const auto page = get();
  ASSERT_THAT(error_text(page), HasSubstr("protocol version"));
  EXPECT_TRUE(page.error().is_connect());
}

TEST_F(Tls, RefusesAnotherNameAndAnUnknownRootWhateverTheEnvironmentTrusts) {
  serve("-www");
  EXPECT_THAT(error_text(get("/", "localhost")), HasSubstr("subject name"));
  options.trusted_roots_pem.reset();
  const tq_test::ScopedVariable trusted("SSL_CERT_FILE", (folder / "cert.pem").string());
  EXPECT_THAT(error_text(get()), HasSubstr("self-signed certificate"));
  options.trusted_roots_pem = "no certificate";
  EXPECT_EQ(error_text(get()), "the trusted roots hold no certificate");
}

TEST_F(Tls, FollowsADowngradeOnlyToLoopback) {
  const tq_test::LoopbackServer plain(tq_test::WireReply{.body = "local"});
  folder.write("near", "HTTP/1.0 302 Found\r\nLocation: " + std::string(plain.url().text()) + "\r\n\r\n");
  folder.write("far", "HTTP/1.0 302 Found\r\nLocation: http://127.0.0.2:1/\r\n\r\n");
  serve("-HTTP");
  EXPECT_EQ(error_text(get("/far")), "refusing HTTPS-to-HTTP redirect downgrade");
  EXPECT_EQ(must(get("/near")), "local");
}

TEST(PublicRoots, AreCompiledIn) {
  ASSERT_NE(public_roots(), nullptr);
  STACK_OF(X509)* roots = X509_STORE_get1_all_certs(public_roots());
  EXPECT_GT(sk_X509_num(roots), 100);
  OSSL_STACK_OF_X509_free(roots);
}

}  // namespace
}  // namespace tq_security
