# Tools.cmake — build-time generators: the message file coord.err, made from data/ and placed
# beside the program, where the program looks for it first.
# The generator runs during the build, so it must be built for the build machine: a cross build
# takes a generator built elsewhere (SURVEY_MESSAGE_GENERATOR) or builds one with the build
# machine's compiler.
set(SURVEY_MESSAGE_GENERATOR "" CACHE FILEPATH "make_message_file built for the build machine")
if(SURVEY_MESSAGE_GENERATOR)
  set(message_generator ${SURVEY_MESSAGE_GENERATOR})
  set(message_generator_depends ${SURVEY_MESSAGE_GENERATOR})
elseif(CMAKE_CROSSCOMPILING)
  include(ExternalProject)
  set(host_tools_dir ${PROJECT_BINARY_DIR}/host-tools)
  ExternalProject_Add(
    host_tools
    SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/host-tools
    BINARY_DIR ${host_tools_dir}
    CMAKE_ARGS -DSURVEY_SOURCE_DIR=${PROJECT_SOURCE_DIR} -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${host_tools_dir}/make_message_file)
  set(message_generator ${host_tools_dir}/make_message_file)
  set(message_generator_depends host_tools ${message_generator})
else()
  add_executable(make_message_file tools/make_message_file.cpp)
  target_include_directories(make_message_file PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set(message_generator make_message_file)
  set(message_generator_depends make_message_file)
endif()

set(SURVEY_MESSAGE_TABLE ${PROJECT_SOURCE_DIR}/data/coord_messages.txt)
set(SURVEY_MESSAGE_FILE ${PROJECT_BINARY_DIR}/coord.err)
# A Windows build's file takes the Windows wordings of the table.
if(WIN32)
  set(message_wording --windows)
else()
  set(message_wording)
endif()
add_custom_command(
  OUTPUT ${SURVEY_MESSAGE_FILE}
  COMMAND ${message_generator} ${message_wording} ${SURVEY_MESSAGE_TABLE} ${SURVEY_MESSAGE_FILE}
  DEPENDS ${message_generator_depends} ${SURVEY_MESSAGE_TABLE}
  COMMENT "Making the message file coord.err"
  VERBATIM)
add_custom_target(message_file ALL DEPENDS ${SURVEY_MESSAGE_FILE})

# The shipped files must be accepted by the program's own reader and word every status: this
# build's, and the one the Windows zips ship, made here as well (in windows-messages/).
if(BUILD_TESTING)
  enable_testing()
  set(SURVEY_WINDOWS_MESSAGE_FILE ${PROJECT_BINARY_DIR}/windows-messages/coord.err)
  add_custom_command(
    OUTPUT ${SURVEY_WINDOWS_MESSAGE_FILE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/windows-messages
    COMMAND ${message_generator} --windows ${SURVEY_MESSAGE_TABLE} ${SURVEY_WINDOWS_MESSAGE_FILE}
    DEPENDS ${message_generator_depends} ${SURVEY_MESSAGE_TABLE}
    COMMENT "Making the Windows message file windows-messages/coord.err"
    VERBATIM)
  add_custom_target(windows_message_file ALL DEPENDS ${SURVEY_WINDOWS_MESSAGE_FILE})
  add_executable(check_message_file tools/check_message_file.cpp)
  target_link_libraries(check_message_file PRIVATE textio)
  add_dependencies(check_message_file message_file windows_message_file)
  add_test(NAME shipped_message_file_words_every_status COMMAND check_message_file
           WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  add_test(NAME windows_message_file_words_every_status COMMAND check_message_file
           WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/windows-messages)
  # Each file speaks of its own system's causes.
  add_test(NAME message_files_speak_of_their_system
           COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/docs/message_files_test.py
                   ${SURVEY_MESSAGE_TABLE} ${SURVEY_MESSAGE_FILE} ${SURVEY_WINDOWS_MESSAGE_FILE})
endif()

# `make run` at a terminal keeps the typed answers through this relay (a Linux host tool).
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  add_executable(keep_answers tools/keep_answers.cpp)
  target_link_libraries(keep_answers PRIVATE util)
  if(BUILD_TESTING)
    add_test(NAME run.keep_answers_at_a_terminal
             COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/run/keep_answers_test.py
                     $<TARGET_FILE:keep_answers> $<TARGET_FILE:survey> ${PROJECT_BINARY_DIR})
    set_tests_properties(run.keep_answers_at_a_terminal PROPERTIES TIMEOUT 300)
    # The tests that drive a terminal with pexpect run with the first python3 that has it (the
    # system's, where a Python of another origin comes first on the path without it).
    function(survey_python_drives_terminals usable candidate)
      execute_process(COMMAND ${candidate} -c "import pexpect" RESULT_VARIABLE failed
                      OUTPUT_QUIET ERROR_QUIET)
      if(failed)
        set(${usable} FALSE PARENT_SCOPE)
      endif()
    endfunction()
    find_program(SURVEY_PEXPECT_PYTHON NAMES python3 PATHS /usr/bin
                 VALIDATOR survey_python_drives_terminals REQUIRED)
    # Ctrl-S, a long paste and the key that follows: the relay ends with the program.
    add_test(NAME run.keep_answers_typed_ahead
             COMMAND ${SURVEY_PEXPECT_PYTHON} ${PROJECT_SOURCE_DIR}/tests/run/typed_ahead_test.py
                     $<TARGET_FILE:keep_answers> $<TARGET_FILE:survey> ${PROJECT_BINARY_DIR})
    set_tests_properties(run.keep_answers_typed_ahead PROPERTIES TIMEOUT 600)
    # What make run's script says and draws after a run: the map, a possible decimal comma.
    add_test(NAME run.closing_lines
             COMMAND ${SURVEY_PEXPECT_PYTHON} ${PROJECT_SOURCE_DIR}/tests/run/closing_lines_test.py
                     $<TARGET_FILE:survey> $<TARGET_FILE:keep_answers> $<TARGET_FILE:survey-map>
                     ${PROJECT_BINARY_DIR})
    set_tests_properties(run.closing_lines PROPERTIES TIMEOUT 600)
    # make run itself, over a build folder of the test's own whose programs are this build's.
    add_test(NAME run.make_run_at_a_terminal
             COMMAND python3 ${PROJECT_SOURCE_DIR}/tests/run/make_run_test.py ${PROJECT_SOURCE_DIR}
                     ${PROJECT_BINARY_DIR})
    set_tests_properties(run.make_run_at_a_terminal PROPERTIES TIMEOUT 600)
  endif()
endif()
