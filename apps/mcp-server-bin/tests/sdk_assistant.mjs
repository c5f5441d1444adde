// An outside assistant on the official client. It starts the server of a configuration and plays one scenario, whose
// plan comes on standard input, then prints what it saw as JSON:
//   calls [request…]         each request in turn: its result, or its error's code and message
//   cancel slow-arguments    after two slow searches to time one: a slow search that runs on, then four that it cancels
//                            once they have started, then a listing; the order in which that search and the listing
//                            came back
import { text } from "node:stream/consumers";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [configuration, scenario] = [JSON.parse(process.argv[2]), process.argv[3]];
const plan = JSON.parse(await text(process.stdin));
const transport = new StdioClientTransport(configuration.mcpServers.quelvo);
const client = new Client({ name: "assistant", version: "1" });
await client.connect(transport);

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const search = (args, options) => client.callTool({ name: "search_notes", arguments: args }, undefined, options);

async function settled(request) {
  try {
    if (request.method === "tools/call") return await client.callTool(request.params);
    if (request.method === "tools/list") return await client.listTools(request.params);
    if (request.method === "resources/list") return await client.listResources(request.params);
    throw new Error(`no such request in this client: ${request.method}`);
  } catch (error) {
    if (error.code === undefined) throw error;
    return { error: { code: error.code, message: error.message } };
  }
}

const scenarios = {
  async calls(requests) {
    const results = [];
    for (const request of requests) results.push(await settled(request));
    return results;
  },
  async cancel(slow) {
    // Long enough for a call to be under way on the server, and far shorter than a slow search, on any machine.
    await search(slow, { timeout: 600000 }); // The first reads the history from the disk.
    const started = Date.now();
    await search(slow, { timeout: 600000 });
    const underWayMs = (Date.now() - started) / 6;

    const order = [];
    const reference = search(slow, { timeout: 600000 }).then(() => order.push("reference"));
    // Started later, they would end later than the first search if they were not stopped.
    await pause(underWayMs);
    const cancels = [1, 2, 3, 4].map(() => new AbortController());
    const cancelled = cancels.map((cancel) => search(slow, { signal: cancel.signal }).catch(() => {}));
    await pause(underWayMs);
    for (const cancel of cancels) cancel.abort();
    await Promise.all(cancelled);
    const listing = client.listTools({}, { timeout: 600000 }).then(() => order.push("listing"));
    await Promise.all([reference, listing]);
    return order;
  },
};

const seen = await scenarios[scenario](plan);
await client.close();
console.log(JSON.stringify(seen));
