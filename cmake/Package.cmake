# Package.cmake — installs the manual pages and the package documents, and describes the Debian
# package. Whatever the install rules put under the prefix goes into the one package. On Windows,
# a zip of the program, its message file and the README.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME survey)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Survey maintainers")
set(CPACK_PACKAGE_CONTACT "Survey maintainers <maintainers@users.noreply.c-seed-24576ba9.example>")
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/PackageWindows.cmake)
  return()
endif()

# Every manual page in docs/ goes in compressed the Debian way: best compression, no name and no
# time stamp in the header, so the same page always gives the same bytes.
set(SURVEY_PACKAGE_DOCS ${PROJECT_BINARY_DIR}/package-docs)
function(survey_install_compressed source destination name)
  set(copy ${SURVEY_PACKAGE_DOCS}/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${source}
    VERBATIM)
  set_property(GLOBAL APPEND PROPERTY SURVEY_COMPRESSED_DOCS ${copy}.gz)
  install(FILES ${copy}.gz DESTINATION ${destination})
endfunction()

file(GLOB SURVEY_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.[1-9])
foreach(page ${SURVEY_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX REPLACE ".*\\.([1-9])$" "\\1" section ${name})
  survey_install_compressed(${page} ${CMAKE_INSTALL_MANDIR}/man${section} ${name})
endforeach()

set(SURVEY_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
survey_install_compressed(${PROJECT_SOURCE_DIR}/packaging/changelog ${SURVEY_DOC_DIR}
                          changelog.Debian)
get_property(compressed_docs GLOBAL PROPERTY SURVEY_COMPRESSED_DOCS)
add_custom_target(compressed_docs ALL DEPENDS ${compressed_docs})

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${SURVEY_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME})

set(CPACK_GENERATOR DEB)
# The first packaging of this version; packaging/changelog names the same version at its top.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(SURVEY_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console exercise: map coordinates from two root finders")
# The summary above becomes the first line of the Debian description; this is the body.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "For each of seven locations the user names a root of a fixed function and its\n"
       "neighbouring roots. survey brackets the root, estimates it by bisection and by\n"
       "the secant method, and writes the disagreement as map coordinates with walking\n"
       "directions to coords.dat in the temporary directory.")
if(EXISTS ${PROJECT_SOURCE_DIR}/cmake/Map.cmake)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "\n.\n"
         "survey-map draws a coords.dat as an SVG map of the seven locations, with\n"
         "the walk between them and the walking directions as a table.")
endif()
if(SURVEY_CHECK_BUILT)
  string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION
         "\n.\n"
         "survey-check judges a class's hand-ins (a folder or a zip of coords.dat and\n"
         "the kept answers): each replayed through the program itself, with a CSV\n"
         "table, a class page and a feedback page per student.")
endif()
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The run-time dependencies are read off the installed binaries (dpkg-shlibdeps): none for the
# statically linked survey, whatever any other installed program links against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(BUILD_TESTING)
  add_subdirectory(tests/install)
endif()
