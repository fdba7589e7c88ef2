// Fetches one message that was too large to send inline and hands it to the page
// callback. The shell parks the message in its channel data queue and evaluates this
// script with the three upper-case placeholders below replaced by numbers; the index
// is null when the value goes to the callback without a { message, index } wrapper.
(function () {
  'use strict';
  const callbackId = __CALLBACK_ID__;
  const dataId = __DATA_ID__;
  const index = __INDEX__;
  const bridge = window['@NAMING_bridge_global@'];
  bridge
    .invoke('@NAMING_channel_fetch_key@', null, {
      headers: { '@NAMING_channel_id_header@': String(dataId) },
    })
    .then((message) => {
      bridge.runCallback(callbackId, index === null ? message : { message, index });
    })
    .catch((error) => {
      console.error(error);
    });
})();
