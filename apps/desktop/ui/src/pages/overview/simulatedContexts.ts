import type { RunDictationInput } from "@/api";
import { SIGN_IN_URL } from "@/lib/samples";

export interface SimulatedAppContext {
  id: string;
  label: string;
  sample_transcript: string;
  app: Required<
    Pick<
      RunDictationInput,
      "app_bundle_id" | "app_name" | "app_category" | "ax_role" | "is_url_bar" | "browser_url" | "surrounding_context"
    >
  >;
}

export const WORK_CHAT: SimulatedAppContext = {
  id: "slack",
  label: "Slack (Work Chat)",
  sample_transcript: "hey team, you know, let's meet at three actually make it four pm to review Tarnwick.",
  app: {
    app_bundle_id: "com.tinyspeck.slackmacgap",
    app_name: "Slack",
    app_category: "work_chat",
    ax_role: "AXTextArea",
    is_url_bar: false,
    browser_url: null,
    surrounding_context: "Channel #eng-voice-ai — shipping phase 3 desktop hub",
  },
};

export const SIMULATED_APP_CONTEXTS: SimulatedAppContext[] = [
  {
    id: "vscode",
    label: "VS Code (Dev Mode)",
    sample_transcript: "um check at security rs and uh update evaluate context guard for AXSecureTextField",
    app: {
      app_bundle_id: "com.microsoft.VSCode",
      app_name: "Visual Studio Code",
      app_category: "code_ide",
      ax_role: "AXTextArea",
      is_url_bar: false,
      browser_url: null,
      surrounding_context: "pub fn evaluate_context_guard(ctx: &SecurityContext) -> ContextGuardDecision",
    },
  },
  WORK_CHAT,
  {
    id: "1password",
    label: "1Password (Hard-Block Test)",
    sample_transcript: "my secret vault passphrase",
    app: {
      app_bundle_id: "com.1password.1password",
      app_name: "1Password",
      app_category: "password_manager",
      ax_role: "AXSecureTextField",
      is_url_bar: false,
      browser_url: null,
      surrounding_context: "Vault Master Password",
    },
  },
  {
    id: "safari_url",
    label: "Safari URL Bar (Hard-Block Test)",
    sample_transcript: "open internal dashboard",
    app: {
      app_bundle_id: "com.apple.Safari",
      app_name: "Safari",
      app_category: "browser",
      ax_role: "AXTextField",
      is_url_bar: true,
      browser_url: SIGN_IN_URL,
      surrounding_context: SIGN_IN_URL,
    },
  },
];
