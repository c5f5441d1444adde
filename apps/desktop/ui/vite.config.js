import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vitest/config";

const MAIN_SCRIPT_MAX_BYTES = 493_000;

/** The main script is parsed at every start, so a build that outgrows its budget fails. */
const scriptBudget = {
  name: "script-budget",
  generateBundle(_options, bundle) {
    for (const file of Object.values(bundle)) {
      if (file.type === "chunk" && file.isEntry && new Blob([file.code]).size > MAIN_SCRIPT_MAX_BYTES) {
        this.error(`${file.fileName} is larger than ${MAIN_SCRIPT_MAX_BYTES} bytes`);
      }
    }
  },
};

export default defineConfig({
  plugins: [react(), tailwindcss(), scriptBudget],
  resolve: { alias: { "@": `${import.meta.dirname}/src` } },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: { outDir: "../../../build/hub", emptyOutDir: true, modulePreload: false, reportCompressedSize: false },
  test: {
    environment: "jsdom",
    include: ["tests/**/*.test.{ts,tsx}"],
    setupFiles: ["tests/support/setup.ts"],
    restoreMocks: true,
    cache: false,
    maxWorkers: 2,
    testTimeout: 60_000,
  },
});
