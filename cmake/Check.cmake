# Check.cmake — survey-check, the teacher's tool that judges a class's hand-ins: each coords.dat
# replayed from the student's kept answers through the program itself (survey_replay, in this
# process), the pictures of survey-map (survey_map_core), and zips read with zlib's raw inflate.
# A target without zlib builds everything else and leaves survey-check out.
# A program linked statically takes zlib's archive.
if(SURVEY_STATIC_PROGRAM)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB QUIET)
if(NOT ZLIB_FOUND)
  message(STATUS "zlib not found: survey-check is not built")
  return()
endif()

file(GLOB SURVEY_CHECK_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/check/*.cpp)
list(REMOVE_ITEM SURVEY_CHECK_SOURCES ${PROJECT_SOURCE_DIR}/src/check/main.cpp
     ${PROJECT_SOURCE_DIR}/src/check/in_process_run.cpp)
add_library(survey_check_core STATIC ${SURVEY_CHECK_SOURCES})
target_link_libraries(survey_check_core PUBLIC survey_replay survey_map_core ZLIB::ZLIB)

add_executable(survey-check ${PROJECT_SOURCE_DIR}/src/check/main.cpp)
target_compile_definitions(survey-check PRIVATE SURVEY_CHECK_VERSION="${PROJECT_VERSION}")
target_link_libraries(survey-check PRIVATE survey_check_core)
# The host's calls take names in the process's code page: survey-check.exe asks for UTF-8, the
# encoding of the names in its reports (Windows 10 1903 and later).
if(WIN32)
  enable_language(RC)
  set(SURVEY_CHECK_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/survey-check.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/survey-check.rc.in
                 ${PROJECT_BINARY_DIR}/survey-check.rc @ONLY)
  target_sources(survey-check PRIVATE ${PROJECT_BINARY_DIR}/survey-check.rc)
  set_property(SOURCE ${PROJECT_BINARY_DIR}/survey-check.rc APPEND PROPERTY OBJECT_DEPENDS
               ${SURVEY_CHECK_MANIFEST})
endif()
set(SURVEY_CHECK_BUILT ON)

if(WIN32)
  install(TARGETS survey-check RUNTIME DESTINATION .)
else()
  install(TARGETS survey-check RUNTIME DESTINATION bin)
endif()
# Linked like survey, so the package that ships it depends on no shared library.
if(SURVEY_STATIC_PROGRAM)
  target_link_options(survey-check PRIVATE -static)
endif()
