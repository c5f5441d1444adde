import type { RunDictationInput } from "@/api";
import { SIGN_IN_URL } from "@/lib/samples";

/** Shaped like a key, so that the scrubber has something to find. */
const MADE_UP_KEY = `sk-proj-${"Example0".repeat(5)}`;

export const GUARD_TESTS: Record<string, RunDictationInput> = {
  "Test PII Scrub": {
    mode: "developer",
    raw_transcript: "check at security rs",
    app_bundle_id: "com.microsoft.VSCode",
    app_name: "Visual Studio Code",
    app_category: "code_ide",
    ax_role: "AXTextArea",
    is_url_bar: false,
    surrounding_context: `const KEY = "${MADE_UP_KEY}"; // ask robin@example.com about evaluate_context_guard()`,
  },
  "Test AXSecure": {
    mode: "dictate",
    raw_transcript: "sensitive password entry",
    app_bundle_id: "com.1password.1password",
    app_name: "1Password",
    app_category: "password_manager",
    ax_role: "AXSecureTextField",
    is_url_bar: false,
    surrounding_context: "Master Password",
  },
  "Test URL Bar": {
    mode: "dictate",
    raw_transcript: "navigate to banking",
    app_bundle_id: "com.apple.Safari",
    app_name: "Safari",
    app_category: "browser",
    ax_role: "AXTextField",
    is_url_bar: true,
    browser_url: SIGN_IN_URL,
    surrounding_context: SIGN_IN_URL,
  },
};
