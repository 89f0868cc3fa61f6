# Install.cmake — the program and its message file go to the same directory, so a run that finds
# the program along PATH finds the message file there too. On Windows that directory is the top
# of the unpacked zip, with the README beside them.
if(WIN32)
  set(SURVEY_PROGRAM_DESTINATION .)
else()
  set(SURVEY_PROGRAM_DESTINATION bin)
endif()
install(TARGETS survey RUNTIME DESTINATION ${SURVEY_PROGRAM_DESTINATION})
if(TARGET message_file)
  install(FILES ${SURVEY_MESSAGE_FILE} DESTINATION ${SURVEY_PROGRAM_DESTINATION})
endif()
