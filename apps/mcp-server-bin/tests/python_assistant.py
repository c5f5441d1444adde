# An outside assistant on the official Python client. It starts the server of a configuration in a mode of the client
# ("default", which is "auto", a version, or "legacy") and plays one scenario, whose plan comes on standard input, then prints what it saw
# as JSON:
#   everything {tool: arguments}   the version it settled on; each tool's text, called with its arguments; each
#                                  resource's text; the errors of an unknown resource and of a bad argument; and after a
#                                  call that it cancelled, the number of tools
#   cancel slow-arguments          as in sdk_assistant.mjs: the order in which a slow search that runs on and a listing
#                                  after four cancelled searches came back
import json
import sys
import time

import anyio
from mcp import Client, StdioServerParameters
from mcp.shared.exceptions import MCPError


def error_of(exception):
    return {"code": exception.code, "message": exception.message}


async def everything(client, calls):
    seen = {"version": client.protocol_version, "texts": {}}
    for tool in (await client.list_tools()).tools:
        result = await client.call_tool(tool.name, calls[tool.name])
        seen["texts"][tool.name] = result.content[0].text
    for resource in (await client.list_resources()).resources:
        seen["texts"][resource.uri] = (await client.read_resource(resource.uri)).contents[0].text
    try:
        await client.read_resource("tq://history")
    except MCPError as error:
        seen["unknown"] = error_of(error)
    bad = await client.call_tool("search_notes", {"query": "budget", "top_k": "many"})
    seen["bad"] = {"isError": bad.is_error, "text": bad.content[0].text}
    async with anyio.create_task_group() as tasks:
        tasks.start_soon(client.call_tool, "search_notes", {"query": "budget"})
        await anyio.sleep(0)
        tasks.cancel_scope.cancel()
    seen["after_cancel"] = len((await client.list_tools(cache_mode="bypass")).tools)
    return seen


async def cancel(client, slow):
    search = lambda: client.call_tool("search_notes", slow)
    await search()  # The first reads the history from the disk.
    started = time.monotonic()
    await search()
    under_way = (time.monotonic() - started) / 6

    order = []

    async def reference():
        await search()
        order.append("reference")

    async def cancelled(scope):
        with scope:
            await search()

    async with anyio.create_task_group() as tasks:
        tasks.start_soon(reference)
        # Started later, they would end later than the first search if they were not stopped.
        await anyio.sleep(under_way)
        scopes = [anyio.CancelScope() for _ in range(4)]
        async with anyio.create_task_group() as cancels:
            for scope in scopes:
                cancels.start_soon(cancelled, scope)
            await anyio.sleep(under_way)
            for scope in scopes:
                scope.cancel()
        await client.list_tools(cache_mode="bypass")
        order.append("listing")
    return order


async def main():
    configuration, mode, scenario = json.loads(sys.argv[1]), sys.argv[2], sys.argv[3]
    plan = json.loads(sys.stdin.read())
    server = configuration["mcpServers"]["quelvo"]
    parameters = StdioServerParameters(command=server["command"], args=server["args"], env=server.get("env"))
    modes = {} if mode == "default" else {"mode": mode}
    async with Client(parameters, **modes, read_timeout_seconds=600) as client:
        seen = await {"everything": everything, "cancel": cancel}[scenario](client, plan)
    print(json.dumps(seen))


anyio.run(main)
