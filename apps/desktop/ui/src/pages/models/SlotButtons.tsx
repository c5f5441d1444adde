import type { ModelSlot } from "@/api";
import { Button } from "@/components";
import type { Routing } from "./routing";

const LABELS = {
  stt: { active: "Active STT", inactive: "Use STT" },
  fast_llm: { active: "Active Fast", inactive: "Set Fast" },
  deep_llm: { active: "Active Deep", inactive: "Set Deep" },
  embedding: { active: "Active Embed", inactive: "Set Embed" },
};

export const TEXT_SLOTS = ["fast_llm", "deep_llm"] as const;

interface Props<Slot extends ModelSlot> {
  slots: readonly Slot[];
  routing: Routing;
  /** What the routing holds for a slot that this candidate serves. */
  id: string;
  onChoose: (slot: Slot) => void;
}

export function SlotButtons<Slot extends ModelSlot>({ slots, routing, id, onChoose }: Props<Slot>) {
  return slots.map((slot) => (
    <Button key={slot} size="small" pressed={routing[slot] === id} onClick={() => onChoose(slot)}>
      {routing[slot] === id ? LABELS[slot].active : LABELS[slot].inactive}
    </Button>
  ));
}
