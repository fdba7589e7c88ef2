// The top document hands each message to the shell's own script world, where alone the
// message channel exists: frames of other origins can neither reach that channel nor
// dispatch events in this document. The relay (message_post_relay_webkit.js) listens
// for the message event named here, and hands each answer that rides a message's reply
// back as the answer event: the callback id, one space and the answer's JSON text.
(() => { const dispatch = EventTarget.prototype.dispatchEvent.bind(document); const Message = CustomEvent; Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> { dispatch(new Message('__orvel_ipc_message__', { detail: s })); } }) }); })();
(() => {
  const listen = EventTarget.prototype.addEventListener.bind(document);
  const parse = JSON.parse;
  listen('__orvel_ipc_answer__', (event) => {
    const answer = event.detail;
    if (typeof answer !== 'string') return;
    const space = answer.indexOf(' ');
    window.@NAMING_bridge_global@.runCallback(Number(answer.slice(0, space)), parse(answer.slice(space + 1)));
  });
})();
