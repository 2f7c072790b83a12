# framesmith runs once per sprite, often hundreds of times in a build, and the
# dynamic loader took longer to bring in libtiff with its eight codec libraries,
# libstdc++ (one codec needs it) and the C library than framesmith takes to
# convert a small sprite. framesmith_link_statically makes a program one
# position-independent static executable instead, from the archives
# pkg-config --static names. The cost: a fixed libtiff or C library reaches the
# program when it is built again. Where an archive is missing or such a link
# fails, the program links the shared libraries as before.

option(FRAMESMITH_STATIC_CODECS "Link framesmith as one static executable with its own image libraries" ON)

function(framesmith_link_statically target)
  if(NOT FRAMESMITH_STATIC_CODECS OR FRAMESMITH_SANITIZE OR FRAMESMITH_TSAN)
    return()
  endif()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FRAMESMITH_CODECS QUIET libtiff-4 libpng zlib)
  if(NOT FRAMESMITH_CODECS_FOUND)
    message(STATUS "${target}: shared libraries (pkg-config knows no libtiff-4, libpng, zlib)")
    return()
  endif()
  set(archives "")
  foreach(name IN LISTS FRAMESMITH_CODECS_STATIC_LIBRARIES)
    # The C library's own parts come with -static-pie.
    if(name MATCHES "^(m|pthread|dl|rt|c)$")
      continue()
    endif()
    find_library(archive_${name} NAMES lib${name}.a HINTS ${FRAMESMITH_CODECS_STATIC_LIBRARY_DIRS} NO_CACHE)
    if(NOT archive_${name})
      message(STATUS "${target}: shared libraries (no lib${name}.a)")
      return()
    endif()
    list(APPEND archives ${archive_${name}})
  endforeach()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static-pie)
  set(CMAKE_REQUIRED_LIBRARIES ${archives})
  check_cxx_source_compiles("#include <tiffio.h>\nint main() { return TIFFGetVersion() == nullptr; }"
                            FRAMESMITH_STATIC_PIE_LINKS)
  if(NOT FRAMESMITH_STATIC_PIE_LINKS)
    message(STATUS "${target}: shared libraries (no static position-independent link)")
    return()
  endif()
  set_target_properties(${target} PROPERTIES OWN_IMAGE_LIBRARIES ON)
  target_link_libraries(${target} PRIVATE ${archives})
  target_link_options(${target} PRIVATE -static-pie)
  message(STATUS "${target}: one static executable with its own image libraries")
endfunction()
