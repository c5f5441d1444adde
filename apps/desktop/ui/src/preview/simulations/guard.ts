import type { ContextGuardDecision, PiiRedaction, RunDictationInput } from "@/api";

const CONTEXT_MAX_CHARS = 500;

const SENSITIVE_PATTERNS = [
  [
    "api_key_or_token",
    "[REDACTED_API_KEY]",
    /\b(?:sk-ant-[\w-]{8,}|sk-proj-[\w-]{8,}|sk-[A-Za-z0-9]{16,}|ghp_\w{10,}|AKIA[A-Z0-9]{16})\b/g,
  ],
  ["bearer_credential", "Bearer [REDACTED_TOKEN]", /\bBearer\s+[\w.-]{12,}/gi],
  ["social_security_number", "[REDACTED_SSN]", /\b\d{3}-\d{2}-\d{4}\b/g],
  ["credit_card_number", "[REDACTED_CARD]", /\b(?:\d[ -]*?){13,16}\b/g],
  ["email_address", "[REDACTED_EMAIL]", /[\w.%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,}/g],
] as const;

export function scrubPreviewText(text: string, scrubEmails: boolean) {
  let sanitized = text.slice(0, CONTEXT_MAX_CHARS);
  const redactions: PiiRedaction[] = [];
  for (const [kind, replacement, pattern] of SENSITIVE_PATTERNS) {
    if (kind === "email_address" && !scrubEmails) continue;
    sanitized = sanitized.replace(pattern, (match, offset: number) => {
      redactions.push({ kind, start_char: offset, end_char: offset + match.length, replacement });
      return replacement;
    });
  }
  return { sanitized, redactions };
}

const PASSWORD_MANAGERS = [
  "com.1password.1password",
  "com.agilebits.onepassword7",
  "com.bitwarden.desktop",
  "com.apple.passwords",
  "com.apple.keychainaccess",
  "org.keepassxc.keepassxc",
  "com.dashlane.dashlane",
  "com.lastpass.lastpass",
  "com.enpass.enpass",
];

const SENSITIVE_URL_FRAGMENTS = [
  "bank",
  "chase.com",
  "wellsfargo.com",
  "citi.com",
  "capitalone.com",
  "hsbc.com",
  "paypal.com",
  "stripe.com/login",
  "accounts.google.com",
  "login.microsoftonline.com",
  "appleid.apple.com",
  "okta.com",
  "vault.",
  "1password.com",
  "bitwarden.com",
];

const SENSITIVE_TITLE = /sign in|log in|online banking|password|passkey/i;

function blockReason(input: RunDictationInput, customBlockedBundles: string[]): string | null {
  const bundle = (input.app_bundle_id ?? "com.apple.TextEdit").toLowerCase();
  const url = input.browser_url?.toLowerCase() ?? "";
  if (input.ax_role === "AXSecureTextField") return "secure_text_field";
  if (PASSWORD_MANAGERS.includes(bundle) || input.app_category === "password_manager") return "password_manager_app";
  if (customBlockedBundles.some((blocked) => blocked.toLowerCase() === bundle)) return "custom_blocked_app";
  if (input.is_url_bar) return "browser_url_bar";
  const sensitive =
    input.app_category === "banking_finance" ||
    SENSITIVE_URL_FRAGMENTS.some((fragment) => url.includes(fragment)) ||
    SENSITIVE_TITLE.test(input.window_title ?? "");
  return sensitive ? "banking_or_auth_context" : null;
}

export function evaluatePreviewGuard(input: RunDictationInput, customBlockedBundles: string[]): ContextGuardDecision {
  const reason = blockReason(input, customBlockedBundles);
  return reason ? { status: "hard_blocked", reason } : { status: "allow", max_chars: CONTEXT_MAX_CHARS };
}
