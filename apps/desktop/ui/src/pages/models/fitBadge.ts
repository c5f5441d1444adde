import type { ModelFitStatus } from "@/api";
import type { Tone } from "@/components";

export const gigabytes = (megabytes: number) => Math.round(megabytes / 1024);

export function fitBadge(fit: ModelFitStatus): { text: string; tone: Tone; installable: boolean } {
  if (fit === "optimal") return { text: "Optimal Fit", tone: "emerald", installable: true };
  if ("tight_fit" in fit) {
    return {
      text: `Tight Fit (${gigabytes(fit.tight_fit.available_ram_mb)} GB avail)`,
      tone: "amber",
      installable: true,
    };
  }
  const text =
    "insufficient_ram" in fit
      ? `Needs ${gigabytes(fit.insufficient_ram.required_ram_mb)} GB RAM`
      : `Needs ${fit.insufficient_disk.required_disk_mb} MB disk`;
  return { text, tone: "rose", installable: false };
}
