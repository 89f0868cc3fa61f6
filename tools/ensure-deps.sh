#!/usr/bin/env bash
# Installs the Debian packages a step needs, when any is missing.
#
#   ensure-deps.sh program   what building and running the program needs (make run)
#   ensure-deps.sh test      that, and what the tests, the benchmarks and the package need
#                            (make test, make bench, make package; the default)
set -euo pipefail

# The compiler cache is not needed, but makes every rebuild after the first one quick.
program_packages=(g++ cmake make ccache libcli11-dev)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev libgmp-dev
  dpkg-dev file groff-base strace lintian librsvg2-bin libxml2-utils python3)

case "${1:-test}" in
  program) needed=("${program_packages[@]}") ;;
  test) needed=("${program_packages[@]}" "${test_packages[@]}") ;;
  *)
    echo "usage: $0 [program|test]" >&2
    exit 2
    ;;
esac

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
apt-get install -y -qq "${missing[@]}"
