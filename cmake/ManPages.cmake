# The manual pages framesmith(1), sprtool(1) and savemend(1), made from the
# reference pages docs/NAME.md at build time, installed with the programs.
# Without pandoc the build goes on without them.
find_program(PANDOC_EXECUTABLE pandoc)
find_program(GZIP_EXECUTABLE gzip)
set(MAN_PAGE_DIR ${CMAKE_BINARY_DIR}/man)
set(MAN_PAGE_SUMMARY_framesmith "compile a sprite description script and its frames into a .spr file")
set(MAN_PAGE_SUMMARY_sprtool "inspect, preview, unpack, check and build sprite files")
set(MAN_PAGE_SUMMARY_savemend "repair saved games in place")
set(MAN_PAGES "")
if(PANDOC_EXECUTABLE AND GZIP_EXECUTABLE)
  foreach(page framesmith sprtool savemend)
    set(input ${CMAKE_SOURCE_DIR}/docs/${page}.md)
    set(output ${MAN_PAGE_DIR}/${page}.1)
    add_custom_command(OUTPUT ${output} ${output}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${MAN_PAGE_DIR}
      COMMAND ${CMAKE_COMMAND} -DPANDOC=${PANDOC_EXECUTABLE} -DGZIP=${GZIP_EXECUTABLE} -DINPUT=${input}
              -DOUTPUT=${output} -DNAME=${page} "-DSUMMARY=${MAN_PAGE_SUMMARY_${page}}"
              -DVERSION=${PROJECT_VERSION} -DFILTER=${CMAKE_SOURCE_DIR}/cmake/ManPageHeadings.lua
              -P ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake
      DEPENDS ${input} ${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake ${CMAKE_SOURCE_DIR}/cmake/ManPageHeadings.lua
      VERBATIM)
    list(APPEND MAN_PAGES ${output})
    install(FILES ${output}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${MAN_PAGES})
  # A build of the programs alone (scripts/convert-examples.sh) is installed
  # whole too, their pages included.
  foreach(program framesmith sprtool savemend)
    add_dependencies(${program} man_pages)
  endforeach()
else()
  message(STATUS "pandoc or gzip not found: the manual pages are not made")
endif()
