#!/usr/bin/env bash
# Installs the Debian packages a step needs, when any is missing.
#
#   ensure-deps.sh program   what building and running the program needs (make run)
#   ensure-deps.sh test      that, and what the tests, the benchmarks and the package need
#                            (make test, make bench, make package; the default)
#   ensure-deps.sh windows   the Windows step (make windows, windows-test, windows-package)
#   ensure-deps.sh cross     the cross builds (make cross, cross-check)
#   ensure-deps.sh clang     clang with libc++, and what the tests need (make clang-test)
#   ensure-deps.sh handout   the student handout (make handout): the Markdown parser, and chromium
#                            to print it as a PDF
#   ensure-deps.sh web       the browser edition (make web, web-test, bench-web): also the npm
#                            packages pinned by web/package-lock.json
# `make run` and `make test` never install the cross compilers, Wine, the emulator, emscripten or
# a browser.
set -euo pipefail

# The compiler cache is not needed, but makes every rebuild after the first one quick; zlib reads
# survey-check's zips.
program_packages=(g++ cmake make ccache libcli11-dev zlib1g-dev)
# The tests' packages include acl (setfacl, getfacl) and util-linux's setpriv, with which the
# tests give a directory or a file an ACL and run a program as another user.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev libgmp-dev
  dpkg-dev file groff-base strace lintian librsvg2-bin libxml2-utils python3 python3-markdown-it
  libtinyxml2-dev python3-pexpect acl util-linux)
# The build machine's compiler makes the message-file generator; zlib for MinGW-w64 reads
# survey-check.exe's zips; the MinGW-w64 cross compilers of
# both architectures come in the thread model that needs no thread DLL, with their binutils
# (objdump checks the imports); Wine runs the 64-bit build, and util-linux's setpriv the suite's
# unprivileged runs, with libvterm as the terminal it reads; python3 and its Markdown parser make
# the zips' README.txt.
windows_packages=(cmake make g++ g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 libz-mingw-w64-dev
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686 wine wine64 util-linux libvterm-dev python3
  python3-markdown-it)
# The cross compilers, the emulator that runs their programs and tests, and GoogleTest's sources,
# built with each cross compiler.
cross_packages=(cmake make googletest qemu-user g++-aarch64-linux-gnu g++-riscv64-linux-gnu
  g++-s390x-linux-gnu g++-i686-linux-gnu)
# clang with libc++ and its fuzzer runtime; GoogleTest's sources, built with them.
clang_packages=(clang libc++-dev libc++abi-dev libclang-rt-dev googletest)
# The WebAssembly toolchain, node and npm for it and for the pinned packages (the terminal widget,
# and puppeteer-core, which drives Debian's chromium and firefox-esr and never downloads a browser
# of its own); WebKitGTK's WebDriver (with its MiniBrowser) and Xvfb, for the page's test in WebKit;
# the Markdown parser for the README's notes that the page shows.
web_packages=(cmake make g++ emscripten nodejs npm chromium python3 python3-markdown-it firefox-esr
  webkit2gtk-driver xvfb xauth)

# The handout is made from its Markdown by the same parser as the README's tools and printed by
# the browser the web step uses.
handout_packages=(python3 python3-markdown-it chromium)

case "${1:-test}" in
  program) needed=("${program_packages[@]}") ;;
  test) needed=("${program_packages[@]}" "${test_packages[@]}") ;;
  windows) needed=("${windows_packages[@]}") ;;
  cross) needed=("${cross_packages[@]}") ;;
  clang) needed=("${program_packages[@]}" "${test_packages[@]}" "${clang_packages[@]}") ;;
  web) needed=("${web_packages[@]}") ;;
  handout) needed=("${handout_packages[@]}") ;;
  *)
    echo "usage: $0 [program|test|windows|cross|clang|web|handout]" >&2
    exit 2
    ;;
esac

# The pinned npm packages, installed again whenever the lock file is newer than the install.
npm_packages() {
  [ "${1:-test}" = web ] || return 0
  local web
  web="$(dirname "$0")/../web"
  [ "$web/node_modules/.package-lock.json" -nt "$web/package-lock.json" ] && return 0
  echo "installing the npm packages of web/package-lock.json"
  npm ci --prefix "$web" --no-audit --no-fund --loglevel=error
}

missing=()
for p in "${needed[@]}"; do
  # A node package from elsewhere may bring npm with it, and then conflicts with Debian's.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  # A package whose triggers another install has still to run is in place and usable.
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null |
    grep -Eq "install ok (installed|triggers-pending|triggers-awaited)" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  npm_packages "${1:-test}"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}; install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
npm_packages "${1:-test}"
