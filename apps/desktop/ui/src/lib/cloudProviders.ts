import type { CloudProviderKind } from "@/api";

interface CloudProviderPreset {
  label: string;
  endpoint: string;
  model: string;
  account: string;
}

export const GEMINI_API_BASE = "https://generativelanguage.googleapis.com";
const OPENAI_API_BASE = "https://api.openai.com/v1";

export const CLOUD_PROVIDER_PRESETS: Record<CloudProviderKind, CloudProviderPreset> = {
  open_ai: { label: "OpenAI", endpoint: OPENAI_API_BASE, model: "gpt-4o-mini", account: "openai_default" },
  anthropic: {
    label: "Anthropic",
    endpoint: "https://api.anthropic.com",
    model: "claude-haiku-4-5",
    account: "anthropic_default",
  },
  groq: {
    label: "Groq",
    endpoint: "https://api.groq.com/openai/v1",
    model: "llama-3.3-70b-versatile",
    account: "groq_default",
  },
  deepgram: {
    label: "Deepgram",
    endpoint: "https://api.deepgram.com/v1",
    model: "nova-3",
    account: "deepgram_default",
  },
  assembly_ai: {
    label: "AssemblyAI",
    endpoint: "https://api.assemblyai.com/v2",
    model: "universal-2",
    account: "assemblyai_default",
  },
  open_router: {
    label: "OpenRouter",
    endpoint: "https://openrouter.ai/api/v1",
    model: "anthropic/claude-haiku-4.5",
    account: "openrouter_default",
  },
  custom_https: {
    label: "Custom API",
    endpoint: OPENAI_API_BASE,
    model: "gpt-4o-mini",
    account: "custom_https_default",
  },
};

const SPEECH_MODEL_NAME = /whisper|transcribe/i;

export function providerCapabilities(kind: CloudProviderKind, modelName: string) {
  const speechOnly = kind === "deepgram" || kind === "assembly_ai";
  return {
    speech: speechOnly || kind === "open_ai" || kind === "groq",
    text: !speechOnly && !SPEECH_MODEL_NAME.test(modelName),
  };
}

export function defaultSpeechModel(kind: CloudProviderKind, modelName: string): string {
  if (kind === "open_ai" && !SPEECH_MODEL_NAME.test(modelName)) return "whisper-1";
  if (kind === "groq" && !/whisper/i.test(modelName)) return "whisper-large-v3-turbo";
  return modelName;
}
