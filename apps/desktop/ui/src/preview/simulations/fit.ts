import type { HardwareSpecs, ModelFitStatus, ModelManifestEntry } from "@/api";

export function evaluatePreviewFit(entry: ModelManifestEntry, hardware: HardwareSpecs): ModelFitStatus {
  const { available_disk_mb, available_ram_mb } = hardware;
  const { disk_required_mb, min_ram_mb, recommended_ram_mb } = entry;
  if (available_disk_mb < disk_required_mb) {
    return { insufficient_disk: { available_disk_mb, required_disk_mb: disk_required_mb } };
  }
  if (available_ram_mb < min_ram_mb) return { insufficient_ram: { available_ram_mb, required_ram_mb: min_ram_mb } };
  if (available_ram_mb < recommended_ram_mb) return { tight_fit: { available_ram_mb, recommended_ram_mb } };
  return "optimal";
}
