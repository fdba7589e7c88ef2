Object.defineProperty(window, 'ipc', { value: Object.freeze({ postMessage: s=> window.webkit.messageHandlers.ipc.postMessage(s) }) });
