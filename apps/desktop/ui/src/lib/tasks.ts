import { useCallback, useRef, useState } from "react";
import { errorMessageText } from "./text";

/** Runs work and shows its failure. Never rejects; answers whether the work succeeded. */
export type Attempt = (work: () => Promise<unknown>) => Promise<boolean>;

/**
 * The text of the last failure. Only a later attempt that succeeds clears it: attempts may end out of order, and an
 * attempt that has only started proves nothing yet.
 */
export function useFailure(describe: (failure: unknown) => string = errorMessageText) {
  const [error, setError] = useState<string | null>(null);
  const [order] = useState(() => ({ started: 0, shown: 0, succeeded: 0 }));
  const attempt: Attempt = useCallback(
    async (work) => {
      const number = ++order.started;
      try {
        await work();
        order.succeeded = Math.max(order.succeeded, number);
        if (order.shown < number) setError(null);
        return true;
      } catch (failure) {
        if (number > order.succeeded) {
          order.shown = number;
          setError(describe(failure));
        }
        return false;
      }
    },
    [describe, order],
  );
  return { error, setError, attempt };
}

/** Whether any of the work given to the returned function is still running. */
export function useBusy() {
  const [running, setRunning] = useState(0);
  const whileBusy = useCallback(async <Result>(work: () => Promise<Result>) => {
    setRunning((count) => count + 1);
    try {
      return await work();
    } finally {
      setRunning((count) => count - 1);
    }
  }, []);
  return [running > 0, whileBusy] as const;
}

/**
 * Which keys have work running, such as the rows being deleted. Work for a key that is still running is not started
 * again: a second click on the same row must not send a second delete.
 */
export function useBusyKeys() {
  const [shown, setShown] = useState<ReadonlySet<string>>(() => new Set());
  // State would miss a second click in the same turn of the event loop.
  const running = useRef(new Set<string>());
  const whileBusy = useCallback(async (key: string, work: () => Promise<unknown>) => {
    if (running.current.has(key)) return;
    running.current.add(key);
    setShown(new Set(running.current));
    try {
      await work();
    } finally {
      running.current.delete(key);
      setShown(new Set(running.current));
    }
  }, []);
  const isBusy = useCallback((key: string) => shown.has(key), [shown]);
  return [isBusy, whileBusy] as const;
}

/** Runs work one piece at a time, in order: the core answers calls in any order, so overlapping saves would race. */
export function useSerialQueue() {
  const [enqueue] = useState(() => {
    let last: Promise<unknown> = Promise.resolve();
    return <Result>(work: () => Promise<Result>) => {
      const result = last.then(work);
      last = result.catch(ignoreFailure);
      return result;
    };
  });
  return enqueue;
}

/** Marks a failure that the user can do nothing about and loses nothing by. */
export function ignoreFailure(): void {}
