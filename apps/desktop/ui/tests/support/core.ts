import { act } from "@testing-library/react";
import type { Command } from "@/api/commands";
import type { CoreEvents } from "@/api/events";
import { previewBackend } from "@/preview/backend";

// Each test knows the arguments of the command that it answers.
type Handler = (args: any) => unknown;

/** Answers as the preview would, which takes its parameters in the order of the argument keys. */
function previewAnswer(command: Command, args: object): unknown {
  const name = command.replace(/_(\w)/g, (_, letter: string) => letter.toUpperCase());
  const method = (previewBackend as Record<string, (...parameters: any[]) => unknown>)[name];
  const parameters = Object.values(args);
  return method?.(...(command === "set_active_model" ? parameters.reverse() : parameters));
}

/** Puts the page inside the application. Commands without a handler are answered from the preview's data. */
export function installCore(handlers: Partial<Record<Command, Handler>> = {}) {
  const calls: { command: string; args: any }[] = [];
  const listeners = new Set<{ event: string; handler: Handler }>();
  window.__QUELVO__ = {
    async invoke(command: Command, sent) {
      const args = JSON.parse(JSON.stringify(sent));
      calls.push({ command, args });
      const handler = handlers[command];
      return handler ? handler(args) : previewAnswer(command, args);
    },
    async listen(event, handler) {
      const listener = { event, handler };
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    hideWindow: () => Promise.reject("not allowed for this window"),
  };
  return {
    handlers,
    sent: (command: Command) => calls.filter((call) => call.command === command).map((call) => call.args),
    emit: <Name extends keyof CoreEvents>(name: Name, payload: CoreEvents[Name]) =>
      act(async () => [...listeners].filter(({ event }) => event === name).forEach(({ handler }) => handler(payload))),
  };
}

/** A handler that fails as the core does, with a bare string. */
export const failing = (message: string) => () => Promise.reject(message);

/** A handler whose calls wait until the test settles them, each by its number from 0. */
export function held() {
  const pending: PromiseWithResolvers<unknown>[] = [];
  const handler = () => pending[pending.push(Promise.withResolvers()) - 1]!.promise;
  return Object.assign(handler, {
    answer: (call: number, value: unknown) => act(async () => pending[call]!.resolve(value)),
    fail: (call: number, message: string) => act(async () => pending[call]!.reject(message)),
  });
}
