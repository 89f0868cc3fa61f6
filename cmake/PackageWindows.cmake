# PackageWindows.cmake — the Windows zip: one folder holding survey.exe, survey-map.exe,
# survey-check.exe (where the cross build has zlib), coord.err and the README, named after the
# architecture so that the 32-bit and 64-bit zips can lie side by side.
# The README is README.txt, made from README.md and the student handout for Windows (plain ASCII,
# CR LF, Windows steps and wording, the folder of this zip's own architecture), so that it tells
# the same notes as README.md and, like the handout, no root of f.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(survey_windows_flavour win64)
else()
  set(survey_windows_flavour win32)
endif()
include(${PROJECT_SOURCE_DIR}/cmake/MarkdownPython.cmake)
set(SURVEY_WINDOWS_README ${PROJECT_BINARY_DIR}/README.txt)
add_custom_command(
  OUTPUT ${SURVEY_WINDOWS_README}
  COMMAND ${SURVEY_MARKDOWN_PYTHON} ${PROJECT_SOURCE_DIR}/tools/make_windows_readme.py
          ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/handout.md ${PROJECT_VERSION}
          ${survey_windows_flavour} ${SURVEY_WINDOWS_README}
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/handout.md
          ${PROJECT_SOURCE_DIR}/tools/make_windows_readme.py
  COMMENT "Making README.txt for Windows"
  VERBATIM)
add_custom_target(windows_readme ALL DEPENDS ${SURVEY_WINDOWS_README})
install(FILES ${SURVEY_WINDOWS_README} DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${survey_windows_flavour})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
