#!/bin/sh
# Runs a command on an X server of its own (Xvfb). The server picks a free display number itself
# (-displayfd), so runs side by side never fight over one, as xvfb-run -a can when two start at
# once or another system on the machine uses the same numbers. The server does not reset when its
# last client leaves (-noreset): a client that comes just then would find no server to talk to.
# The programs get XDG folders of their own, so that nothing the user keeps is read or written.
set -u
home=$(mktemp -d)
for kind in CONFIG STATE CACHE DATA; do
    mkdir -p "$home/$kind"
    export "XDG_${kind}_HOME=$home/$kind"
done
ready=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$ready" 2>/dev/null &
server=$!
tries=0
while [ ! -s "$ready" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 300 ]; then
        echo "with-xvfb.sh: Xvfb did not start" >&2
        kill "$server" 2>/dev/null
        rm -f "$ready"
        rm -rf "$home"
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.1
done
DISPLAY=":$(head -n 1 "$ready")"
export DISPLAY
rm -f "$ready"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$home"
exit $status
