# i686-linux-gnu.cmake — a 32-bit x86 build with Debian's i686 compiler, run under qemu-i386 (these
# machines' kernels run no 32-bit program themselves), with the cross C library as its root. Its
# arithmetic is the 32-bit Windows build's: the working precision on the x87 unit, with long
# double in its 12-byte layout, and the double arithmetic the compiler places by itself on SSE2.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(SURVEY_CROSS_TRIPLE i686-linux-gnu)
set(SURVEY_CROSS_QEMU i386)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/cross-common.cmake)
