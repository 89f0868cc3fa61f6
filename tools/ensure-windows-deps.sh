#!/usr/bin/env bash
# Installs the Debian packages of the Windows step (make windows, windows-test, windows-package):
# CMake and the build machine's own compiler for the message-file generator, the MinGW-w64 cross
# compilers of both architectures in the thread model that needs no thread DLL, their binutils
# (objdump checks the imports), Wine to run the 64-bit build, and util-linux's setpriv for the
# suite's unprivileged runs. `make run` and `make test` never call it.
set -euo pipefail
needed=(cmake make g++ g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 util-linux)
missing=()
for p in "${needed[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
