# Map.cmake — survey-map, the companion that draws a coordinate file as a map and the target
# function with its roots. It shares constants with the program (headers: the target function's,
# the field widths of the records, the number of locations and the file's name) and, of its
# run-time conventions, only the host's rule for where that file lives; it is installed beside it.
# CLI11 is headers only; a Windows build takes the build machine's copy from a folder of its own,
# never the machine's whole include directory.
find_path(CLI11_INCLUDE_DIR CLI/CLI.hpp REQUIRED NO_CMAKE_FIND_ROOT_PATH)
if(CMAKE_CROSSCOMPILING)
  file(COPY ${CLI11_INCLUDE_DIR}/CLI DESTINATION ${PROJECT_BINARY_DIR}/cli11)
  set(CLI11_INCLUDE_DIR ${PROJECT_BINARY_DIR}/cli11)
endif()

file(GLOB SURVEY_MAP_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/map/*.cpp)
# The pictures (survey_map_core) know no command line and no file system, so they build for any
# host; the command line and the writing of files are the tool's own layer.
set(SURVEY_MAP_COMMAND_SOURCES ${PROJECT_SOURCE_DIR}/src/map/main.cpp
                               ${PROJECT_SOURCE_DIR}/src/map/output_file.cpp)
list(REMOVE_ITEM SURVEY_MAP_SOURCES ${SURVEY_MAP_COMMAND_SOURCES}
     ${PROJECT_SOURCE_DIR}/src/map/output_file_windows.cpp)
if(WIN32)
  set(SURVEY_MAP_COMMAND_SOURCES ${PROJECT_SOURCE_DIR}/src/map/main.cpp
                                 ${PROJECT_SOURCE_DIR}/src/map/output_file_windows.cpp)
endif()
add_library(survey_map_core STATIC ${SURVEY_MAP_SOURCES})
target_include_directories(survey_map_core PUBLIC ${PROJECT_SOURCE_DIR}/src)

add_executable(survey-map ${SURVEY_MAP_COMMAND_SOURCES})
target_include_directories(survey-map PRIVATE ${CLI11_INCLUDE_DIR})
target_compile_definitions(survey-map PRIVATE SURVEY_MAP_VERSION="${PROJECT_VERSION}")
target_link_libraries(survey-map PRIVATE survey_map_core textio)

# Beside survey: bin/ of an installed tree, the top folder of a Windows zip.
if(WIN32)
  install(TARGETS survey-map RUNTIME DESTINATION .)
else()
  install(TARGETS survey-map RUNTIME DESTINATION bin)
endif()
# Linked like survey, so the package that ships both depends on no shared library.
if(SURVEY_STATIC_PROGRAM)
  target_link_options(survey-map PRIVATE -static)
endif()
