# framesmith runs once per sprite, often hundreds of times in a build, and the
# dynamic loader takes longer to bring in libtiff with its eight codec libraries
# (and libstdc++, which one of them needs) than framesmith takes to convert a
# small sprite. framesmith_link_codecs_statically gives a program its own copies
# of the image libraries instead, from the static archives pkg-config --static
# names; only the C library stays shared. The cost: a fixed libtiff reaches the
# program when it is built again. Where an archive is missing, the program links
# the shared libraries as before.

option(FRAMESMITH_STATIC_CODECS "Link framesmith with its own copies of libtiff, libpng and their codecs" ON)

function(framesmith_link_codecs_statically target)
  if(NOT FRAMESMITH_STATIC_CODECS OR FRAMESMITH_SANITIZE OR FRAMESMITH_TSAN)
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FRAMESMITH_CODECS QUIET libtiff-4 libpng zlib)
  if(NOT FRAMESMITH_CODECS_FOUND)
    message(STATUS "${target}: shared image libraries (pkg-config knows no libtiff-4, libpng, zlib)")
    return()
  endif()
  set(archives "")
  set(system_libraries "")
  foreach(name IN LISTS FRAMESMITH_CODECS_STATIC_LIBRARIES)
    if(name MATCHES "^(m|pthread|dl|rt|c)$")
      list(APPEND system_libraries ${name})
      continue()
    endif()
    find_library(archive_${name} NAMES lib${name}.a HINTS ${FRAMESMITH_CODECS_STATIC_LIBRARY_DIRS} NO_CACHE)
    if(NOT archive_${name})
      message(STATUS "${target}: shared image libraries (no lib${name}.a)")
      return()
    endif()
    list(APPEND archives ${archive_${name}})
  endforeach()
  list(REMOVE_DUPLICATES system_libraries)
  # The archives come before the shared libraries the sprite library names, so
  # they resolve everything, and --as-needed leaves the shared ones unloaded.
  target_link_libraries(${target} PRIVATE ${archives} ${system_libraries})
  target_link_options(${target} PRIVATE LINKER:--as-needed -static-libstdc++ -static-libgcc)
  message(STATUS "${target}: own copies of the image libraries")
endfunction()
