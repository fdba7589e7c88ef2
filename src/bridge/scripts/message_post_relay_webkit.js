// Runs in the shell's own script world of the top document only, the one world in
// which the message channel exists. It forwards what the page's window.ipc hands over,
// and hands an answer that rides the message's reply to the page's shim
// (message_post_shim_webkit.js names both events); a message answered some other way
// is replied to with nothing.
document.addEventListener('__orvel_ipc_message__', (event) => {
  window.webkit.messageHandlers.ipc.postMessage(event.detail).then((answer) => {
    if (typeof answer === 'string') {
      document.dispatchEvent(new CustomEvent('__orvel_ipc_answer__', { detail: answer }));
    }
  });
});
