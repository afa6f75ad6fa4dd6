# `cpack -G DEB` in the build folder: one Debian package with the programs,
# the library and its header, the man pages, the starter word list and the
# copyright file, its dependencies found by dpkg-shlibdeps: the C and C++
# runtimes, and the libraries `words import` reads other programs' files
# with (libzip4, libsqlite3-0, libzstd1, libxml2, zlib1g).
set(CPACK_PACKAGE_NAME vocabulary-trainer)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the vocabulary trainer developers")
set(PACKAGE_MAINTAINER "the vocabulary trainer developers <vocabulary-trainer@example.org>"
  CACHE STRING "The Debian package's maintainer, name and mail address")
set(CPACK_PACKAGE_CONTACT ${PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console vocabulary trainer on dBASE III table files")
set(CPACK_PACKAGE_DESCRIPTION
  "A vocabulary trainer for a text console: enter words with their meaning,
take multiple-choice tests and look through the list. The words live in a
dBASE III table file that other dBASE tools read and write. The words
program creates, imports (also Anki decks, Mnemosyne collections, KDE
vocabulary documents and spreadsheets, with their review history), exports
and checks such tables; the table-file
library and its header are included for programs of one's own.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}_${PROJECT_VERSION})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

# Debian wants a changelog even of a package made from its own sources: one
# entry for this version, dated by SOURCE_DATE_EPOCH when set.
string(TIMESTAMP PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(cmake/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
install_compressed(${PROJECT_BINARY_DIR}/changelog ${CMAKE_INSTALL_DOCDIR})

include(CPack)
