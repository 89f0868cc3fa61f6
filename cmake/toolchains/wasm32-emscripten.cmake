# The browser edition's toolchain (make web): Debian's emscripten, whose C++ library predates a
# few things the code uses; a small header gives them to every file of this build alone.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
set(CMAKE_CXX_FLAGS_INIT "-include ${CMAKE_CURRENT_LIST_DIR}/../web/libcxx_compat.h")
