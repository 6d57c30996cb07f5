# The two documents Debian wants of every package in usr/share/doc/PACKAGE, made from the
# project's own: `copyright` in the machine-readable format (the holder and the licence text taken
# from LICENSE, so that the two cannot differ, and pocketfft's from the header built, as in
# THIRD-PARTY-NOTICES.txt) and `changelog.gz`, CHANGELOG.md rewritten as a Debian changelog (see
# debian-changelog.cmake) and compressed with gzip -9n.
set(TERRAQUAKE_DEBIAN_DIR ${PROJECT_BINARY_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no line 'Copyright (c) ...' followed by the licence text")
endif()
set(TERRAQUAKE_COPYRIGHT "${CMAKE_MATCH_1}")
# A licence text as a field's continuation lines: each line indented by one blank, an empty (or
# blank) line written as a lone full stop (replaced twice: in a run of them, the matches overlap).
function(terraquake_continuation_lines out text)
  string(STRIP "${text}" text)
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REGEX REPLACE "\n[ \t]*\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${out} " ${text}" PARENT_SCOPE)
endfunction()
terraquake_continuation_lines(TERRAQUAKE_LICENCE_TEXT "${CMAKE_MATCH_2}")
# pocketfft's code in the programs (third-party-notices.cmake), as installed in the package (under
# /usr): its holders and its licence.
list(TRANSFORM TERRAQUAKE_POCKETFFT_PROGRAMS PREPEND usr/${CMAKE_INSTALL_BINDIR}/
     OUTPUT_VARIABLE TERRAQUAKE_POCKETFFT_FILES)
string(REPLACE ";" " " TERRAQUAKE_POCKETFFT_FILES "${TERRAQUAKE_POCKETFFT_FILES}")
string(REPLACE "\n" "\n           " TERRAQUAKE_POCKETFFT_COPYRIGHT "${TERRAQUAKE_POCKETFFT_HOLDERS}")
terraquake_continuation_lines(TERRAQUAKE_POCKETFFT_LICENCE_TEXT "${TERRAQUAKE_POCKETFFT_LICENCE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian-copyright.in ${TERRAQUAKE_DEBIAN_DIR}/copyright
               @ONLY)

add_custom_command(
  OUTPUT ${TERRAQUAKE_DEBIAN_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR}/CHANGELOG.md
          -DOUTPUT=${TERRAQUAKE_DEBIAN_DIR}/changelog -DPACKAGE=${CPACK_PACKAGE_NAME}
          -DVERSION=${PROJECT_VERSION} "-DMAINTAINER=${CPACK_PACKAGE_CONTACT}"
          -P ${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake
  COMMAND gzip -9 -n -f ${TERRAQUAKE_DEBIAN_DIR}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake
  COMMENT "changelog.gz" VERBATIM)
add_custom_target(debian_documents ALL DEPENDS ${TERRAQUAKE_DEBIAN_DIR}/changelog.gz)
install(FILES ${TERRAQUAKE_DEBIAN_DIR}/copyright ${TERRAQUAKE_DEBIAN_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The changelog's conversion against one written by hand.
if(BUILD_TESTING)
  add_test(NAME debian_changelog
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/debian_changelog_test.sh
                   ${CMAKE_CURRENT_LIST_DIR}/debian-changelog.cmake)
endif()
