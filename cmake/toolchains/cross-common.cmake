# cross-common.cmake — what every cross toolchain file shares: the Debian cross compilers named by
# their triple, the cross C library's root for the linker and the emulator, and emulated tests.
set(CMAKE_C_COMPILER ${SURVEY_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${SURVEY_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${SURVEY_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# qemu-user is named after the processor, except where it names the family (SURVEY_CROSS_QEMU).
if(NOT SURVEY_CROSS_QEMU)
  set(SURVEY_CROSS_QEMU ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${SURVEY_CROSS_QEMU} -L /usr/${SURVEY_CROSS_TRIPLE})
