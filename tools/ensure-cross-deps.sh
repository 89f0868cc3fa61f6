#!/usr/bin/env bash
# Installs the Debian packages the cross builds need, when any is missing: the cross compilers,
# the emulator that runs their programs and tests, and GoogleTest's sources, built with each
# cross compiler. Only `make cross` and `make cross-check` need them, never `make run` or
# `make test`.
set -euo pipefail
needed=(cmake make googletest qemu-user g++-aarch64-linux-gnu g++-riscv64-linux-gnu
  g++-s390x-linux-gnu)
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
