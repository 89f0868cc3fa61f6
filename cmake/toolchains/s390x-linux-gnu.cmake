# s390x-linux-gnu.cmake — a cross build with Debian's s390x compiler; its tests and its
# build-time tools run under qemu-user, with the cross C library as its root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SURVEY_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
