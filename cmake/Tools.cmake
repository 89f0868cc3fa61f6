# Tools.cmake — build-time generators: the message file coord.err, made from data/ and placed
# beside the program, where the program looks for it first.
add_executable(make_message_file tools/make_message_file.cpp)
target_include_directories(make_message_file PRIVATE ${PROJECT_SOURCE_DIR}/src)

set(SURVEY_MESSAGE_TABLE ${PROJECT_SOURCE_DIR}/data/coord_messages.txt)
set(SURVEY_MESSAGE_FILE ${PROJECT_BINARY_DIR}/coord.err)
add_custom_command(
  OUTPUT ${SURVEY_MESSAGE_FILE}
  COMMAND make_message_file ${SURVEY_MESSAGE_TABLE} ${SURVEY_MESSAGE_FILE}
  DEPENDS make_message_file ${SURVEY_MESSAGE_TABLE}
  COMMENT "Making the message file coord.err"
  VERBATIM)
add_custom_target(message_file ALL DEPENDS ${SURVEY_MESSAGE_FILE})

# The shipped file must be accepted by the program's own reader and word every status.
if(BUILD_TESTING)
  enable_testing()
  add_executable(check_message_file tools/check_message_file.cpp)
  target_link_libraries(check_message_file PRIVATE textio)
  add_dependencies(check_message_file message_file)
  add_test(NAME shipped_message_file_words_every_status COMMAND check_message_file
           WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
endif()
