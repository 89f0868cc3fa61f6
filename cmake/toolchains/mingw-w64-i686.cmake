# mingw-w64-i686.cmake — 32-bit x86 Windows executables with Debian's g++-mingw-w64-i686.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# The working precision runs on the x87 unit either way; double arithmetic that the compiler
# places by itself goes to SSE2, as on the 64-bit build, so that it is rounded to double at every
# step instead of carrying the x87's wider intermediate results.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
