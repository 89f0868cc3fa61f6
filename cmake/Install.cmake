# Install.cmake — the program and its message file go to the same bin directory, so a run that
# finds the program along PATH finds the message file there too.
install(TARGETS survey RUNTIME DESTINATION bin)
if(TARGET message_file)
  install(FILES ${SURVEY_MESSAGE_FILE} DESTINATION bin)
endif()
