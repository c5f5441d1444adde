import { SectionHeader } from "@/components";

export function AppRoot() {
  return <SectionHeader title="Quelvo" subtitle="Hollin-Quiet Voice Hub" />;
}
