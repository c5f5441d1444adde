import { ShieldCheck, X } from "lucide-react";
import { useState } from "react";
import type { PrivacyPolicyConfig } from "@/api";
import { Badge, Button, Form, onFirstClick, TitledCard, ToggleRow } from "@/components";
import { platform } from "@/lib/platform";
import type { PolicyChange } from "@/shell/useDashboard";

const SWITCHES = [
  {
    field: "air_gapped_local_only",
    label: "Hollin Mode (Local-Only Kill Switch)",
    description: "Blocks all outbound HTTP, cloud BYOK and remote MCP calls in the core, before any client is created.",
  },
  {
    field: "scrub_emails_in_context",
    label: "Scrub Email Addresses in Context Window",
    description:
      "Redacts email addresses alongside Luhn-valid card numbers, social security numbers, common API key formats and bearer tokens.",
  },
  {
    field: "store_raw_audio_for_reprocess",
    label: "Retain Encrypted 16 kHz Audio for Re-Process",
    description: "Ignored automatically when Retention Policy is set to Ephemeral.",
  },
] as const;

interface Props {
  policy: PrivacyPolicyConfig;
  /** Answers whether the change was stored. */
  onChange: (change: PolicyChange) => Promise<boolean>;
}

export function PolicyCard({ policy, onChange }: Props) {
  return (
    <TitledCard
      icon={ShieldCheck}
      title="Global Privacy & Kill Switch"
      right={
        policy.air_gapped_local_only ? <Badge tone="emerald">HOLLIN MODE</Badge> : <Badge tone="sky">HYBRID</Badge>
      }
    >
      <div className="flex flex-col gap-2">
        {SWITCHES.map(({ field, ...texts }) => (
          <ToggleRow
            key={field}
            {...texts}
            checked={policy[field]}
            onChange={(on) => onChange(() => ({ [field]: on }))}
          />
        ))}
      </div>
      <BlockedApps policy={policy} onChange={onChange} />
    </TitledCard>
  );
}

function BlockedApps({ policy, onChange }: Props) {
  const [typed, setTyped] = useState("");
  const { appId, appIdPlaceholder, builtInBlockedApps } = platform();
  const changeList = (change: (ids: string[]) => string[]) =>
    onChange((latest) => ({ custom_blocked_bundles: change(latest.custom_blocked_bundles) }));

  async function block() {
    const id = typed.trim();
    if (!id || policy.custom_blocked_bundles.includes(id)) return;
    if (await changeList((ids) => (ids.includes(id) ? ids : [...ids, id]))) setTyped("");
  }

  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-baseline justify-between gap-x-3">
        <h4 className="text-xs font-medium">Custom Hard-Blocked {appId}s</h4>
        <span className="hint">{builtInBlockedApps}</span>
      </div>
      <Form className="flex gap-2" onSubmit={block}>
        <input
          className="field"
          aria-label={`${appId} to hard-block`}
          placeholder={appIdPlaceholder}
          spellCheck={false}
          value={typed}
          onChange={(event) => setTyped(event.target.value)}
        />
        <Button type="submit">Block</Button>
      </Form>
      <div className="flex flex-wrap gap-1.5 empty:hidden">
        {[...new Set(policy.custom_blocked_bundles)].map((id) => (
          <Badge key={id} tone="rose">
            {id}
            <button
              type="button"
              aria-label={`Remove ${id} from hard-blocked apps`}
              className="-mr-1 shrink-0 rounded-full p-1 hover:bg-rose-500/20"
              onClick={onFirstClick(() => changeList((ids) => ids.filter((other) => other !== id)))}
            >
              <X aria-hidden className="size-3" />
            </button>
          </Badge>
        ))}
      </div>
    </div>
  );
}
