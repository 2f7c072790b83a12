# Shell completion installed with the programs, and the Debian packages
# (`cpack -G DEB` in the build folder): `framesmith`, the programs with their
# manual pages and completion, and `framesmith-dev`, the library, its headers
# and its CMake package.

# bash-completion loads a file by the command's name; one script serves all three.
foreach(program framesmith sprtool savemend)
  install(FILES ${CMAKE_SOURCE_DIR}/completion/framesmith-tools.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program} COMPONENT programs)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/completion/framesmith-tools.zsh
  DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions RENAME _framesmith COMPONENT programs)
install(FILES ${CMAKE_SOURCE_DIR}/completion/framesmith.fish ${CMAKE_SOURCE_DIR}/completion/sprtool.fish
  ${CMAKE_SOURCE_DIR}/completion/savemend.fish
  DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT programs)

set(DEBIAN_MAINTAINER "The framesmith developers <framesmith@example.org>")
set(FRAMESMITH_DEB_PACKAGES framesmith framesmith-dev)
set(FRAMESMITH_DEB_COMPONENTS programs library)
# Debian wants a copyright file and a compressed changelog in each package's
# documentation folder, for packages installed under /usr only.
find_program(GZIP_EXECUTABLE gzip)
foreach(DEBIAN_PACKAGE component IN ZIP_LISTS FRAMESMITH_DEB_PACKAGES FRAMESMITH_DEB_COMPONENTS)
  set(doc_dir ${CMAKE_BINARY_DIR}/debian/${DEBIAN_PACKAGE})
  configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/changelog.in ${doc_dir}/changelog @ONLY)
  if(GZIP_EXECUTABLE)
    execute_process(COMMAND ${GZIP_EXECUTABLE} -9 -n -c ${doc_dir}/changelog OUTPUT_FILE ${doc_dir}/changelog.gz)
    install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright ${doc_dir}/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${DEBIAN_PACKAGE} COMPONENT ${component}
      EXCLUDE_FROM_ALL)
  endif()
endforeach()

install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/framesmith.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME framesmith COMPONENT programs EXCLUDE_FROM_ALL)

set(CPACK_PACKAGE_NAME framesmith)
set(CPACK_PACKAGE_VENDOR "The framesmith developers")
set(CPACK_PACKAGE_CONTACT "${DEBIAN_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL programs library)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME framesmith)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION "sprite compiler and sprite file tools for a 2D strategy game
framesmith compiles a keyword description script and its RGBA TIFF or PNG
frames into a .spr run-length sprite file. sprtool shows what a sprite file
holds (report, contact sheet, animated preview, viewer page), takes one apart
into its script and frames, checks scripts and frames and builds folders of
sprites. savemend repairs saved games.")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME framesmith-dev)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libdevel)
# What the CMake package looks up for the static library.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "libtiff-dev, libpng-dev, zlib1g-dev")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "sprite library of framesmith (static library and headers)
spritelib reads and writes .spr sprite files, imports description scripts
and their frames, and draws sprites into 16-bit surfaces. This package holds
the static library, its headers and a CMake package:
find_package(framesmith 1.0) gives framesmith::spritelib.")
include(CPack)
