# Web.cmake — the browser edition, built with the WebAssembly toolchain (make web): the program on
# the browser host as two scripts for the page (its run-time support, and its machine code as
# data, so the page works when opened from disk), the same program for node on the real file
# system (the tests hold it against the native build), and the map tool's picture-making core for
# the page. The page itself is put together in SURVEY_PAGE_DIR.
set(SURVEY_PAGE_DIR ${PROJECT_SOURCE_DIR}/build-web CACHE PATH "Where make web puts the page")
set(SURVEY_NATIVE_BUILD ${PROJECT_SOURCE_DIR}/build CACHE PATH "The native build the tests use")
set(web_dir ${PROJECT_SOURCE_DIR}/web)

# The program on the plain POSIX host has no use here.
set_target_properties(survey PROPERTIES EXCLUDE_FROM_ALL ON)

add_library(browser_console STATIC ${PROJECT_SOURCE_DIR}/src/textio/host/browser/browser_console.cpp)
target_link_libraries(browser_console PUBLIC textio)

# The run waits for a line from the page without blocking it: the wait suspends the program.
set(web_program_options -sASYNCIFY=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1)

# Its machine code goes to the page in a script of its own (a page opened from disk cannot fetch
# the .wasm beside it), which the page compiles at once, while the terminal widget still loads.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_executable(survey_page ${web_dir}/main.cpp)
target_link_libraries(survey_page PRIVATE survey_core browser_console)
target_link_options(survey_page PRIVATE ${web_program_options} -sENVIRONMENT=web
  -sMODULARIZE=1 -sEXPORT_NAME=createSurvey -sEXPORTED_RUNTIME_METHODS=FS,UTF8ToString
  "SHELL:--embed-file ${SURVEY_MESSAGE_FILE}@/coord.err" "SHELL:--post-js ${web_dir}/exit_in_wait.js")
set_property(TARGET survey_page APPEND PROPERTY LINK_DEPENDS ${web_dir}/exit_in_wait.js)
add_custom_command(TARGET survey_page POST_BUILD
  COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/wasm_as_script.py
          $<TARGET_FILE_DIR:survey_page>/survey_page.wasm surveyProgramCode
          $<TARGET_FILE_DIR:survey_page>/survey_code.js
  VERBATIM)
add_dependencies(survey_page message_file)

# For node, straight on the real file system and environment, started by a small script (so a
# test can run it as it runs any program), with the message file beside it.
set(node_dir ${PROJECT_BINARY_DIR}/node)
add_executable(survey_node ${web_dir}/main.cpp)
target_link_libraries(survey_node PRIVATE survey_core browser_console)
target_link_options(survey_node PRIVATE ${web_program_options} -sENVIRONMENT=node -sNODERAWFS=1
  -sSINGLE_FILE=1 "SHELL:--pre-js ${web_dir}/node_environment.js")
set_target_properties(survey_node PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${node_dir}
                                             OUTPUT_NAME survey)
add_custom_command(TARGET survey_node POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/survey-node.sh ${node_dir}/survey
  COMMAND ${CMAKE_COMMAND} -E copy ${SURVEY_MESSAGE_FILE} ${node_dir}/coord.err
  VERBATIM)
add_dependencies(survey_node message_file)

# The map tool's core, without its command line; it reports a malformed file by exceptions.
file(GLOB map_core_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/map/*.cpp)
list(REMOVE_ITEM map_core_sources ${PROJECT_SOURCE_DIR}/src/map/main.cpp
     ${PROJECT_SOURCE_DIR}/src/map/output_file.cpp ${PROJECT_SOURCE_DIR}/src/map/output_file_windows.cpp)
add_executable(survey_map_page ${web_dir}/map.cpp ${map_core_sources})
target_include_directories(survey_map_page PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(survey_map_page PRIVATE -fexceptions)
target_link_options(survey_map_page PRIVATE -fexceptions -sENVIRONMENT=web -sSINGLE_FILE=1
  -sMODULARIZE=1 -sEXPORT_NAME=createSurveyMap -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=_draw_coordinate_file,_picture_bytes,_picture_length,_malloc,_free)

# The README's notes on the reports, for the page to show beside a report, made from the README.
include(${PROJECT_SOURCE_DIR}/cmake/MarkdownPython.cmake)
set(notes_script ${PROJECT_BINARY_DIR}/survey_notes.js)
add_custom_command(OUTPUT ${notes_script}
  COMMAND ${SURVEY_MARKDOWN_PYTHON} ${PROJECT_SOURCE_DIR}/tools/readme_notes.py
          ${PROJECT_SOURCE_DIR}/README.md ${notes_script}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/tools/readme_notes.py
  VERBATIM)

# The page: its own files, the terminal widget from the pinned npm packages, and the scripts. The
# page's own script comes in pieces, classic scripts sharing the page's scope (a page opened from
# disk cannot load modules), in the order index.html loads them.
set(page_scripts terminal.js line_editor.js results.js test_hooks.js runner.js)
list(TRANSFORM page_scripts PREPEND ${web_dir}/ OUTPUT_VARIABLE page_script_sources)
set(xterm_dir ${web_dir}/node_modules/@xterm/xterm)
set(fflate_script ${web_dir}/node_modules/fflate/umd/index.js)
add_custom_target(web_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${SURVEY_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/index.html ${page_script_sources} ${web_dir}/style.css
          ${web_dir}/README.txt
          ${xterm_dir}/lib/xterm.js ${xterm_dir}/css/xterm.css
          $<TARGET_FILE_DIR:survey_page>/survey_page.js $<TARGET_FILE_DIR:survey_page>/survey_code.js
          $<TARGET_FILE_DIR:survey_map_page>/survey_map_page.js ${notes_script} ${SURVEY_PAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${fflate_script} ${SURVEY_PAGE_DIR}/fflate.js
  DEPENDS survey_page survey_map_page ${notes_script} ${web_dir}/index.html ${page_script_sources}
          ${web_dir}/style.css ${web_dir}/README.txt
  VERBATIM)

# The release artefact (make web-package): the page's files in a folder survey-web-VERSION, zipped
# beside the native build's Debian package. Unpacked anywhere it runs from disk, or from any static
# web server, as it is. The tests run the unpacked zip.
set(web_package_name survey-web-${PROJECT_VERSION})
set(web_package_zip ${SURVEY_NATIVE_BUILD}/${web_package_name}.zip)
set(web_package_files index.html ${page_scripts} style.css xterm.js xterm.css survey_page.js survey_code.js
    survey_map_page.js survey_notes.js fflate.js README.txt)
set(web_package_stage ${PROJECT_BINARY_DIR}/package)
list(TRANSFORM web_package_files PREPEND ${SURVEY_PAGE_DIR}/ OUTPUT_VARIABLE web_package_sources)
add_custom_target(web_package
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web_package_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web_package_stage}/${web_package_name}
  COMMAND ${CMAKE_COMMAND} -E copy ${web_package_sources} ${web_package_stage}/${web_package_name}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${web_package_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${web_package_stage}
          ${CMAKE_COMMAND} -E tar cf ${web_package_zip} --format=zip -- ${web_package_name}
  DEPENDS web_page
  VERBATIM)

# The web tests (make web-test): the node build against the native program, the page in headless
# Chromium, and a typed session in Chromium, Firefox ESR and WebKitGTK's MiniBrowser. They need
# the native build's program, map tool and end-to-end tests.
enable_testing()
add_test(NAME web.node_build_matches_native
         COMMAND ${CMAKE_COMMAND} -E env SURVEY_SECOND_BINARY=${node_dir}/survey
                 ${SURVEY_NATIVE_BUILD}/tests/e2e_tests --gtest_filter=Backends.*)
# The page tests run the release zip, unpacked afresh into a folder of its own (where they also
# leave their screenshots).
set(unpacked ${PROJECT_BINARY_DIR}/unpacked)
add_test(NAME web.unpack_package
         COMMAND ${CMAKE_COMMAND} -E chdir ${unpacked} ${CMAKE_COMMAND} -E tar xf ${web_package_zip})
add_test(NAME web.clean_unpacked COMMAND ${CMAKE_COMMAND} -E rm -rf ${unpacked})
add_test(NAME web.make_unpacked COMMAND ${CMAKE_COMMAND} -E make_directory ${unpacked})
set_tests_properties(web.clean_unpacked PROPERTIES FIXTURES_SETUP web_clean)
set_tests_properties(web.make_unpacked PROPERTIES FIXTURES_SETUP web_folder FIXTURES_REQUIRED web_clean)
set_tests_properties(web.unpack_package PROPERTIES FIXTURES_SETUP web_unpacked
                     FIXTURES_REQUIRED web_folder)
add_test(NAME web.page_in_chromium
         COMMAND node ${PROJECT_SOURCE_DIR}/tests/web/page_test.mjs ${unpacked}/${web_package_name}
                 ${SURVEY_NATIVE_BUILD})
add_test(NAME web.page_in_three_engines
         COMMAND node ${PROJECT_SOURCE_DIR}/tests/web/engines_test.mjs
                 ${unpacked}/${web_package_name} ${SURVEY_NATIVE_BUILD})
set_tests_properties(web.page_in_chromium web.page_in_three_engines PROPERTIES
                     FIXTURES_REQUIRED web_unpacked)
set_tests_properties(web.node_build_matches_native web.page_in_chromium web.page_in_three_engines
                     PROPERTIES TIMEOUT 900)
