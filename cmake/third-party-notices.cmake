# THIRD-PARTY-NOTICES.txt, installed beside LICENSE: the code of other authors that the shipped
# programs contain, and its licence. pocketfft (BSD 3-clause), the equivalent-linear analysis's FFT,
# is compiled into the programs below and into the Python module; a binary redistribution must
# reproduce its copyright notice, conditions and disclaimer. They are read from the leading comment
# of the header the build compiles (TERRAQUAKE_POCKETFFT_HEADER, src/eql), so that the notice
# cannot differ from the code built; a header without that comment stops the configure.
#
# Sets, for the Debian copyright file (debian-documents.cmake):
#   TERRAQUAKE_POCKETFFT_PROGRAMS   the programs that contain pocketfft
#   TERRAQUAKE_POCKETFFT_HOLDERS    its copyright lines without "Copyright (C)", one a line
#   TERRAQUAKE_POCKETFFT_LICENCE    its conditions and disclaimer
set(TERRAQUAKE_POCKETFFT_PROGRAMS terraquake-suite terraquake-eql terraquake-study)
set(TERRAQUAKE_NOTICES_FILE ${PROJECT_BINARY_DIR}/THIRD-PARTY-NOTICES.txt)

set(header "${TERRAQUAKE_POCKETFFT_HEADER}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${header}")
file(READ "${header}" source)
string(REPLACE "\r\n" "\n" source "${source}")
string(FIND "${source}" "*/" comment_end)
set(comment "")
if(source MATCHES "^[ \t\n]*/\\*" AND NOT comment_end EQUAL -1)
  string(SUBSTRING "${source}" 0 ${comment_end} comment)
  string(REGEX REPLACE "^[ \t\n]*/\\*" "" comment "${comment}")
  string(STRIP "${comment}" comment)
endif()
# The copyright lines, and the licence from its first condition to the end of its disclaimer: the
# three conditions of the BSD 3-clause licence, the last one on the holders' names, and the
# disclaimer of warranty and liability.
string(REGEX MATCHALL "[^\n]*Copyright[^\n]*" copyright_lines "${comment}")
string(FIND "${comment}" "Redistribution and use in source and binary forms" licence_start)
if(NOT copyright_lines OR licence_start EQUAL -1 OR
   NOT comment MATCHES "Redistributions of source code must retain" OR
   NOT comment MATCHES "Redistributions in binary form must reproduce" OR
   NOT comment MATCHES "Neither the name of" OR
   NOT comment MATCHES "THIS SOFTWARE IS PROVIDED BY THE COPYRIGHT HOLDERS" OR
   NOT comment MATCHES "SUCH DAMAGE\\.$")
  message(FATAL_ERROR "${header}: no leading comment with pocketfft's copyright lines, the three "
                      "conditions of its BSD licence and its disclaimer, which the shipped "
                      "programs must reproduce (THIRD-PARTY-NOTICES.txt): take the header as "
                      "pocketfft publishes it")
endif()
set(TERRAQUAKE_POCKETFFT_HOLDERS "")
foreach(line IN LISTS copyright_lines)
  string(REGEX REPLACE "^[ \t]*Copyright[ \t]*(\\([Cc]\\)[ \t]*)?" "" holder "${line}")
  string(STRIP "${holder}" holder)
  string(APPEND TERRAQUAKE_POCKETFFT_HOLDERS "${holder}\n")
endforeach()
string(STRIP "${TERRAQUAKE_POCKETFFT_HOLDERS}" TERRAQUAKE_POCKETFFT_HOLDERS)
string(SUBSTRING "${comment}" ${licence_start} -1 TERRAQUAKE_POCKETFFT_LICENCE)

# The notice: which programs hold the code, then the header's comment as it stands. Line ends as
# LICENSE's, which is shipped as the repository holds it.
string(REPLACE ";" ", " programs "${TERRAQUAKE_POCKETFFT_PROGRAMS}")
set(notice "Third-party notices
===================

Terraquake is free software under the MIT licence (see LICENSE). Some of its
programs also contain code of other authors, under the licences below.

pocketfft, the fast Fourier transform of the equivalent-linear analysis
-----------------------------------------------------------------------

Contained in: ${programs},
and the compiled part of the Python module (terraquake._terraquake).

Its copyright notice, conditions and disclaimer, as its source states them:

${comment}
")
file(CONFIGURE OUTPUT ${TERRAQUAKE_NOTICES_FILE} CONTENT "${notice}")
install(FILES ${TERRAQUAKE_NOTICES_FILE} DESTINATION ${TERRAQUAKE_INSTALL_DOCDIR})

# The list of programs against the built ones: each shipped program and the Python module holds
# pocketfft's code exactly when the notice names it.
if(BUILD_TESTING AND NOT CMAKE_CROSSCOMPILING)
  set(binaries)
  foreach(program terraquake terraquake-plot terraquake-convert terraquake-suite terraquake-eql
                  terraquake-study)
    if(program IN_LIST TERRAQUAKE_POCKETFFT_PROGRAMS)
      list(APPEND binaries "contains=$<TARGET_FILE:${program}>")
    else()
      list(APPEND binaries "lacks=$<TARGET_FILE:${program}>")
    endif()
  endforeach()
  if(TARGET _terraquake)
    list(APPEND binaries "contains=$<TARGET_FILE:_terraquake>")
  endif()
  # One argument, the list's items parted by "|" (a ";" would part the test's own arguments).
  string(REPLACE ";" "|" binaries "${binaries}")
  add_test(NAME third_party_notices
           COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DBINARIES=${binaries}"
                   -P ${CMAKE_CURRENT_LIST_DIR}/third-party-notices-test.cmake)
endif()
