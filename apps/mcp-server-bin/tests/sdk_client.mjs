// An outside assistant: starts the server of a configuration with the official client, makes the given tool calls,
// reads every resource, and prints each text under its tool's name or its resource's address.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [configuration, calls] = process.argv.slice(2).map((text) => JSON.parse(text));
const client = new Client({ name: "assistant", version: "1" });
client.onerror = (error) => {
  console.error(error);
  process.exitCode = 1;
};
await client.connect(new StdioClientTransport(configuration.mcpServers.quelvo));

const texts = {};
for (const { name } of (await client.listTools()).tools) {
  texts[name] = (await client.callTool({ name, arguments: calls[name] })).content[0].text;
}
for (const { uri } of (await client.listResources()).resources) {
  texts[uri] = (await client.readResource({ uri })).contents[0].text;
}
await client.close();
console.log(JSON.stringify(texts));
