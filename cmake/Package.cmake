# Package.cmake — installs the manual page and the README, and describes the Debian package; on
# Windows, a zip of the program, its message file and the README.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME survey)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Survey maintainers")
set(CPACK_PACKAGE_CONTACT "Survey maintainers <maintainers@users.noreply.c-seed-24576ba9.example>")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackageWindows.cmake)
  return()
endif()

install(FILES ${PROJECT_SOURCE_DIR}/docs/survey.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/survey)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console exercise: map coordinates from two root finders")
# The summary above becomes the first line of the Debian description; this is the body.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "For each of seven locations the user names a root of a fixed function and its\n"
       "neighbouring roots. survey brackets the root, estimates it by bisection and by\n"
       "the secant method, and writes the disagreement as map coordinates with walking\n"
       "directions to coords.dat in the temporary directory.")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The run-time dependencies are read off the installed binary (dpkg-shlibdeps), so they follow
# whatever the program links against on the build host.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(SURVEY_TESTS)
  add_subdirectory(tests/install)
endif()
