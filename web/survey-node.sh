#!/bin/sh
# The browser edition's program under node, started as any program is.
exec node "$(dirname "$0")/survey.js" "$@"
