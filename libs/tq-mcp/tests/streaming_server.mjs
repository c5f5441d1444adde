// An MCP server whose answer to a tool call is streamed in the way that the path names.
import { createServer } from "node:http";
import { json } from "node:stream/consumers";

const events = { "content-type": "text/event-stream" };
const event = (message) => `data: ${JSON.stringify(message)}\r\n\r\n`;
const written = (response, bytes) => new Promise((done) => response.write(bytes, done));

async function flood(response, bytes) {
  while (!response.destroyed) await written(response, bytes);
}

let pong;
const answers = {
  async "/ping-then-dribble"(response, id) {
    response.writeHead(200, events).write(event({ id: "p", method: "ping" }));
    const text = await new Promise((resolve) => (pong = resolve));
    // The stream stays open afterwards.
    for (const byte of Buffer.from(event({ id, result: { content: [{ type: "text", text }] } }))) {
      await written(response, Buffer.of(byte));
    }
  },
  async "/dies-in-stream"(response) {
    await written(response.writeHead(200, events), "data: {");
    response.destroy();
  },
  async "/dies-in-body"(response) {
    await written(response.writeHead(200, { "content-type": "application/json" }), "{");
    response.destroy();
  },
  "/dies-at-once": (response) => response.destroy(),
  "/endless-events": (response) => flood(response.writeHead(200, events), event({ method: "log" }).repeat(1000)),
  "/endless-event": (response) => flood(response.writeHead(200, events), "x".repeat(65536)),
  "/endless-body": (response) =>
    flood(response.writeHead(200, { "content-type": "application/json" }), " ".repeat(65536)),
};

createServer(async (request, response) => {
  const message = await json(request);
  if (message.method === "tools/call") return answers[request.url](response, message.id);
  if (message.id === "p") pong(`é ${request.headers["mcp-session-id"]} ${JSON.stringify(message.result)}`);
  if (message.method !== "initialize") return response.writeHead(202).end();
  response.writeHead(200, { ...events, "mcp-session-id": "s1" });
  response.end(event({ id: message.id, result: { protocolVersion: "2025-11-25" } }));
}).listen();
