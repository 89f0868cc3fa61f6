#!/usr/bin/env python3
"""wasm_as_script.py — a WebAssembly module as a script a page can load from disk.

    wasm_as_script.py MODULE.wasm VARIABLE SCRIPT.js

A page opened from disk may load scripts but not fetch a file beside it, so the module's bytes
travel in a script: SCRIPT.js sets the global VARIABLE to them in base64. The page decodes and
compiles them itself, as soon as the script has run, while the rest of the page still loads.
"""
import base64
import sys


def main():
    module, variable, script = sys.argv[1:4]
    with open(module, "rb") as f:
        code = base64.b64encode(f.read()).decode("ascii")
    with open(script, "w", encoding="ascii", newline="\n") as f:
        f.write(f'var {variable} = "{code}";\n')


if __name__ == "__main__":
    main()
