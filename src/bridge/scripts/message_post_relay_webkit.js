// Runs in the shell's own script world of the top document only, the one world in
// which the message channel exists, and forwards what the page's window.ipc hands over
// (message_post_shim_webkit.js names the event).
document.addEventListener('__orvel_ipc_message__', (event) => {
  window.webkit.messageHandlers.ipc.postMessage(event.detail);
});
