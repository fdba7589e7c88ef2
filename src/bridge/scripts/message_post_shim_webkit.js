// The top document hands each message to the shell's own script world, where alone the
// message channel exists: frames of other origins can neither reach that channel nor
// dispatch events in this document. The relay (message_post_relay_webkit.js) listens
// for the event named here.
(() => { const dispatch = EventTarget.prototype.dispatchEvent.bind(document); const Message = CustomEvent; Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> { dispatch(new Message('__orvel_ipc_message__', { detail: s })); } }) }); })();
