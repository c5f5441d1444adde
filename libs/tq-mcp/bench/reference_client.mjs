// Calls "echo" with the official client: for each line of input as many times as it says, then prints a line.
import { createInterface } from "node:readline";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [command, ...args] = process.argv.slice(2);
const client = new Client({ name: "reference", version: "1" });
await client.connect(new StdioClientTransport({ command, args, stderr: "ignore" }));
await client.listTools();

for await (const line of createInterface({ input: process.stdin })) {
  for (let left = Number(line); left > 0; --left) {
    await client.callTool({ name: "echo", arguments: { message: "hello" } });
  }
  console.log();
}
await client.close();
