import type { JsonObject, McpToolResult } from "@/api";
import { prettyJson } from "@/lib/text";

const RESULT_MAX_CHARS = 120_000;

function parseJson(text: string, failureMessage: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    throw new Error(failureMessage);
  }
}

const isText = (value: unknown) => typeof value === "string";

export function parseToolArguments(text: string): JsonObject {
  const value = parseJson(text, 'Enter valid JSON arguments, for example {"query":"launch"}.');
  if (typeof value !== "object" || value === null || Array.isArray(value)) {
    throw new Error("Tool arguments must be a JSON object.");
  }
  return value as JsonObject;
}

export function parseStringMap(text: string): Record<string, string> {
  const map = parseToolArguments(text || "{}");
  if (!Object.values(map).every(isText)) {
    throw new Error("Environment variables and HTTP headers must be JSON objects with string values.");
  }
  return map as Record<string, string>;
}

export function parseCommandArguments(text: string): string[] {
  const value = parseJson(text || "[]", 'Command arguments must be a JSON array, for example ["--read-only"].');
  if (!Array.isArray(value) || !value.every(isText))
    throw new Error("Command arguments must be a JSON array of strings.");
  return value;
}

export function formatToolResult({ content, structuredContent }: McpToolResult): string {
  const items: (JsonObject | null)[] = Array.isArray(content) ? content : [];
  const pieces = items.map((item) => (item?.type === "text" && isText(item.text) ? item.text : prettyJson(item)));
  if (structuredContent !== undefined) pieces.push(`Structured result:\n${prettyJson(structuredContent)}`);
  const text = pieces.join("\n\n").trim() || "The tool returned no content.";
  if (text.length <= RESULT_MAX_CHARS) return text;
  return `${text.slice(0, RESULT_MAX_CHARS)}\n[Display shortened at 120,000 characters.]`;
}
