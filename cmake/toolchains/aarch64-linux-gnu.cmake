# aarch64-linux-gnu.cmake — a cross build with Debian's aarch64 compiler; its tests and its
# build-time tools run under qemu-user, with the cross C library as its root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SURVEY_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
