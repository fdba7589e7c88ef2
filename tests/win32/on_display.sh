#!/bin/sh
# Runs a command on a virtual display of its own. The prefix's wine server is restarted
# before and stopped after, so that wine opens this display and no later test inherits it.
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
status=$?
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
exit $status
