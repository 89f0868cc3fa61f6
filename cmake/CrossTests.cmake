# CrossTests.cmake — the unit tests of a cross build, run under the emulator. GoogleTest is built
# here from the Debian source package with the cross compiler. MPFR and the x87 unit are not at
# hand, so the tests replay reference results recorded on x86-64 (tests/data/reference), with
# their sweeps shortened to the recorded length. End-to-end tests stay native: they compare the
# cross program with the native one from the native build.
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
find_package(Threads REQUIRED)
include(GoogleTest)

file(GLOB CROSS_UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/*.cpp)
# Tests whose every check is an MPFR model of the program's own steps.
list(FILTER CROSS_UNIT_TEST_SOURCES EXCLUDE REGEX "/(bracket|root_finders)_test\\.cpp$")
# The Linux-only tests run under the emulator too when the target is Linux.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  file(GLOB CROSS_LINUX_UNIT_TEST_SOURCES CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/tests/unit/linux/*.cpp)
  list(APPEND CROSS_UNIT_TEST_SOURCES ${CROSS_LINUX_UNIT_TEST_SOURCES})
endif()
add_executable(unit_tests ${CROSS_UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE test_support gtest gtest_main Threads::Threads)
target_include_directories(unit_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(
  unit_tests PRIVATE SURVEY_TEST_REPLAY_REFERENCES=1
                     SURVEY_REFERENCE_DIR="${PROJECT_SOURCE_DIR}/tests/data/reference")
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 900)
