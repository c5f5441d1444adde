// An outside assistant on the official client's second generation. It starts the server of a configuration with the
// given version negotiation ("auto" or "legacy") and plays one scenario, whose plan comes on standard input, then
// prints what it saw as JSON. The scenarios are those of python_assistant.py.
import { text } from "node:stream/consumers";
import { Client } from "@modelcontextprotocol/client";
import { StdioClientTransport } from "@modelcontextprotocol/client/stdio";

const [configuration, mode, scenario] = [JSON.parse(process.argv[2]), process.argv[3], process.argv[4]];
const plan = JSON.parse(await text(process.stdin));
const client = new Client({ name: "assistant", version: "1" }, { versionNegotiation: { mode } });
await client.connect(new StdioClientTransport(configuration.mcpServers.quelvo));

const long = { timeout: 600000 };
const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const fresh = { ...long, cacheMode: "bypass" };

const scenarios = {
  async everything(calls) {
    const seen = { version: client.getNegotiatedProtocolVersion(), texts: {} };
    for (const { name } of (await client.listTools({}, long)).tools) {
      seen.texts[name] = (await client.callTool({ name, arguments: calls[name] }, long)).content[0].text;
    }
    for (const { uri } of (await client.listResources({}, long)).resources) {
      seen.texts[uri] = (await client.readResource({ uri }, long)).contents[0].text;
    }
    try {
      await client.readResource({ uri: "tq://history" }, long);
    } catch (error) {
      if (error.code === undefined) throw error;
      seen.unknown = { code: error.code, message: error.message };
    }
    const bad = await client.callTool({ name: "search_notes", arguments: { query: "budget", top_k: "many" } }, long);
    seen.bad = { isError: bad.isError, text: bad.content[0].text };
    const cancel = new AbortController();
    const cancelled = client.callTool(
      { name: "search_notes", arguments: { query: "budget" } },
      { signal: cancel.signal },
    );
    cancel.abort();
    await cancelled.catch(() => {});
    seen.after_cancel = (await client.listTools({}, fresh)).tools.length;
    return seen;
  },
  async cancel(slow) {
    const search = (options = long) => client.callTool({ name: "search_notes", arguments: slow }, options);
    await search(); // The first reads the history from the disk.
    const started = Date.now();
    await search();
    const underWayMs = (Date.now() - started) / 6;

    const order = [];
    const reference = search().then(() => order.push("reference"));
    // Started later, they would end later than the first search if they were not stopped.
    await pause(underWayMs);
    const cancels = [1, 2, 3, 4].map(() => new AbortController());
    const cancelled = cancels.map((cancel) => search({ signal: cancel.signal }).catch(() => {}));
    await pause(underWayMs);
    for (const cancel of cancels) cancel.abort();
    await Promise.all(cancelled);
    const listing = client.listTools({}, fresh).then(() => order.push("listing"));
    await Promise.all([reference, listing]);
    return order;
  },
};

const seen = await scenarios[scenario](plan);
await client.close();
console.log(JSON.stringify(seen));
