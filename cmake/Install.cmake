# What `cmake --install` puts under the prefix: the programs, the table
# library with its header, the CMake package and the pkg-config file that
# find it, the man pages, the starter word list and the licence.
include(CMakePackageConfigHelpers)

install(TARGETS trainer words)

set(DBF_PACKAGE vocabulary-dbf)
set(DBF_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/${DBF_PACKAGE})

set_target_properties(table PROPERTIES PUBLIC_HEADER ${PROJECT_SOURCE_DIR}/table/dbf.h)
install(TARGETS table EXPORT vocabulary-dbf-targets
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${DBF_PACKAGE})
install(EXPORT vocabulary-dbf-targets NAMESPACE vocabulary:: DESTINATION ${DBF_CMAKE_DIR})
configure_package_config_file(cmake/vocabulary-dbf-config.cmake.in
  ${PROJECT_BINARY_DIR}/${DBF_PACKAGE}-config.cmake
  INSTALL_DESTINATION ${DBF_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/${DBF_PACKAGE}-config-version.cmake
  VERSION ${DBF_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/${DBF_PACKAGE}-config.cmake
  ${PROJECT_BINARY_DIR}/${DBF_PACKAGE}-config-version.cmake
  DESTINATION ${DBF_CMAKE_DIR})

# The pkg-config file finds the prefix from its own place, so that the
# installed tree works wherever it is moved (a package's staging folder).
set(PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH PKGCONFIG_TO_PREFIX /${PKGCONFIG_DIR} /)
string(REGEX REPLACE "/$" "" PKGCONFIG_TO_PREFIX ${PKGCONFIG_TO_PREFIX})
# The library is written in C++ but uses nothing of its runtime (no
# exceptions, no operator new; tests/consumer/run links a C program against
# it): a program links it alone, static or shared.
configure_file(cmake/vocabulary-dbf.pc.in ${PROJECT_BINARY_DIR}/${DBF_PACKAGE}.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${DBF_PACKAGE}.pc DESTINATION ${PKGCONFIG_DIR})

# Installs `file` compressed as Debian wants man pages and changelogs: gzip -9n,
# the best compression, without the name or time stamp.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(install_compressed file destination)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${file}.gz
    COMMAND ${GZIP_PROGRAM} -9nf -k ${file}
    DEPENDS ${file}
    COMMENT "Compressing ${name}")
  add_custom_target(compress_${name} ALL DEPENDS ${file}.gz)
  install(FILES ${file}.gz DESTINATION ${destination})
endfunction()

# Every man/NAME.SECTION.in, with the version filled in.
file(GLOB MAN_TEMPLATES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.in)
foreach(template IN LISTS MAN_TEMPLATES)
  get_filename_component(page ${template} NAME_WLE)
  string(REGEX REPLACE "^.*\\.([0-9])[^.]*$" "\\1" section ${page})
  configure_file(${template} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  install_compressed(${PROJECT_BINARY_DIR}/man/${page} ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/data/words.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/vocabulary-trainer)

# The licence, as the machine-readable copyright file Debian asks for: a
# header, then LICENSE with every line indented and blank lines as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE LICENSE_TEXT)
string(STRIP "${LICENSE_TEXT}" LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" LICENSE_TEXT "${LICENSE_TEXT}")
string(REGEX REPLACE "\n" "\n " LICENSE_TEXT "${LICENSE_TEXT}")
configure_file(cmake/copyright.in ${PROJECT_BINARY_DIR}/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
