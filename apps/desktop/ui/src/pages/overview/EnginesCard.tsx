import { Cpu } from "lucide-react";
import type { DashboardSnapshot } from "@/api";
import { Badge, TitledCard } from "@/components";

const spaced = (name: string) => name.replaceAll("_", " ");

export function EnginesCard({ snapshot }: { snapshot: DashboardSnapshot }) {
  const { privacy_policy: policy, hotkey } = snapshot;
  const tiles = [
    ["Active STT Engine", snapshot.active_stt_label, `Hotkey: ${hotkey.shortcut} (${spaced(hotkey.trigger)})`],
    ["Fast Tier (<25 words)", snapshot.active_fast_llm_label, "Low-latency Dictate / Whisper"],
    ["Deep Tier (Command/Scribe)", snapshot.active_deep_llm_label, "XML-fenced Command, Scribe, Dev"],
  ];
  return (
    <TitledCard
      icon={Cpu}
      title="Active STT & Tiered LLM Pipeline"
      right={
        policy.air_gapped_local_only ? (
          <Badge tone="emerald">100% Offline</Badge>
        ) : (
          <Badge tone="sky">Retention: {spaced(policy.retention_policy)}</Badge>
        )
      }
    >
      <div className="grid gap-3 @2xl:grid-cols-3">
        {tiles.map(([label, engine, caption]) => (
          <div key={label} className="tile flex flex-col gap-1">
            <span className="eyebrow">{label}</span>
            <span className="flex-1 font-medium">{engine}</span>
            <span className="hint">{caption}</span>
          </div>
        ))}
      </div>
    </TitledCard>
  );
}
