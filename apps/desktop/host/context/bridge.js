// Runs in the Hub's page before any of its scripts. The other end is page_bridge.cpp.
(() => {
  const host = window.webkit.messageHandlers.quelvo;

  // A failure travels as a value, since the web view would wrap a rejection in an Error.
  async function invoke(command, args) {
    const answer = JSON.parse(await host.postMessage(JSON.stringify({ command, args })));
    if ("error" in answer) throw answer.error;
    return answer.ok;
  }

  async function listen(event, handler) {
    const deliver = ({ detail }) => handler(JSON.parse(detail));
    // Subscribed before the host agrees, so that an event sent meanwhile is not missed.
    window.addEventListener(event, deliver);
    const unlisten = () => window.removeEventListener(event, deliver);
    try {
      await invoke("plugin:event|listen", { event });
    } catch (refusal) {
      unlisten();
      throw refusal;
    }
    return unlisten;
  }

  const hideWindow = () => invoke("plugin:window|hide", {});

  Object.defineProperty(window, "__QUELVO__", { value: Object.freeze({ invoke, listen, hideWindow }) });
})();
