#include <gmock/gmock.h>
#include <openssl/evp.h>

#include "tq_app_context/assets.hpp"
#include "tq_app_context/embedded.hpp"
#include "tq_app_context/permissions.hpp"
#include "tq_base/sha256.hpp"
#include "tq_test/check.hpp"
#include "tq_test/sandbox.hpp"

namespace tq_app_context {
namespace {

using testing::HasSubstr;
using tq_test::must;

// How the policy names a script: the base64 of its SHA-256.
std::string script_hash(std::string_view body) {
  const tq_base::Sha256::Digest digest = tq_base::Sha256().update(body).finish();
  std::string text(4 * ((digest.size() + 2) / 3) + 1, '\0');
  text.resize(
      EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest.data(), static_cast<int>(digest.size())));
  return text;
}

TEST(Assets, AreServedAsBuiltAndThePolicyNamesExactlyTheScripts) {
  const auto built = tq_test::built_program("Quelvo").parent_path().parent_path() / "hub";
  std::string script_sources = "; script-src 'self'";
  for (const EmbeddedAsset& asset : embedded_assets()) {
    const ServedAsset served = must(serve_asset(asset.key));
    EXPECT_TRUE(served.body == must(tq_base::read_file(built / asset.key.substr(1)))) << asset.key;
    EXPECT_EQ(served.content_security_policy.has_value(), served.content_type == "text/html");
    if (served.content_type != "text/javascript") continue;
    script_sources += " 'sha256-" + script_hash(served.body) + "'";
  }
  EXPECT_THAT(script_sources, HasSubstr("sha256"));
  EXPECT_THAT(must(must(serve_asset("/")).content_security_policy),
              testing::AllOf(testing::StartsWith("default-src 'self'; "), testing::EndsWith(script_sources)));
}

TEST(Assets, APathIsDecodedAndOneThatNamesNothingGivesTheEntryDocument) {
  for (const char* path : {"", "/", "/index", "/history/42", "/assets/gone.js", "/../../etc/passwd", "/%", "/%0"}) {
    const ServedAsset served = must(serve_asset(path));
    EXPECT_THAT(served.body, HasSubstr("<title>Quelvo Hub</title>")) << path;
    EXPECT_TRUE(served.content_security_policy) << path;
  }
  const std::string key(embedded_assets().front().key);
  ASSERT_THAT(key, testing::StartsWith("/assets/"));
  EXPECT_NE(must(serve_asset("/%61" + key.substr(2))).content_type, "text/html");
}

TEST(Assets, OnlyTheApplicationsOriginIsItsOwn) {
  EXPECT_TRUE(is_application_url("quelvo://hub/index.html?hud=1#hud"));
  for (const char* url : {"https://hub/", "quelvo://hub.example/", "quelvo://hub@example/", "quelvo://hub:1/",
                          "about:blank", "data:text/html,x", "blob:quelvo://hub/1", "file:///index.html", ""}) {
    EXPECT_FALSE(is_application_url(url)) << url;
  }
}

TEST(Permissions, AWindowGetsOnlyTheHostCommandsGrantedToIt) {
  const std::tuple<const char*, std::string, std::optional<Service>> rows[] = {
      {"main", "plugin:event|listen", Service::Events},
      {"main", "plugin:opener|open_url", Service::OpenUrl},
      {"main", "plugin:opener|open_path", std::nullopt},
      {"main", "plugin:window|hide", std::nullopt},
      {"main", "plugin:global-shortcut|register", std::nullopt},
      {"hud", "plugin:window|hide", Service::HideWindow},
      {"hud", "plugin:opener|open_url", std::nullopt},
      {"other", "plugin:event|listen", std::nullopt},
      {"other", "get_health", Service::Application},
  };
  for (const auto& [window, command, service] : rows) {
    if (service) {
      EXPECT_EQ(must(authorize(window, command)), service) << command;
    } else {
      EXPECT_EQ(tq_test::error_text(authorize(window, command)), "Command " + command + " not allowed by ACL");
    }
  }
}

TEST(Permissions, TheOpenerTakesOnlyWebMailAndTelephoneAddresses) {
  for (const char* url : {"https://example.com/a", "http://example.com", "mailto:a@example.com", "tel:+123"}) {
    EXPECT_TRUE(url_to_open(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ssh://host", "/bin/sh", "https://", ""}) {
    EXPECT_FALSE(url_to_open(url)) << url;
  }
}

}  // namespace
}  // namespace tq_app_context
