// embed.mjs HUB_FOLDER BRIDGE_SCRIPT OUTPUT: writes the source that defines what embedded.hpp declares.
import { createHash } from "node:crypto";
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync } from "node:zlib";

const [folder, bridgeScript, output] = process.argv.slice(2);

function literal(bytes) {
  return `"${Array.from(bytes, (byte) => `\\${byte.toString(8)}`).join("")}"sv`;
}

function entry(name) {
  const bytes = readFileSync(join(folder, name));
  const hash = name.endsWith(".js") ? `'sha256-${createHash("sha256").update(bytes).digest("base64")}'` : "";
  return `{${literal(Buffer.from(`/${name}`))}, ${literal(brotliCompressSync(bytes))}, ${bytes.length}, "${hash}"}`;
}

const names = readdirSync(folder, { recursive: true }).filter((name) => statSync(join(folder, name)).isFile());

writeFileSync(
  output,
  `#include "tq_app_context/embedded.hpp"

namespace tq_app_context {
using namespace std::string_view_literals;
constexpr EmbeddedAsset kAssets[] = {${names.sort().map(entry).join(",\n")}};
std::span<const EmbeddedAsset> embedded_assets() { return kAssets; }
std::string_view bridge_script() { return ${literal(readFileSync(bridgeScript))}; }
}
`,
);
