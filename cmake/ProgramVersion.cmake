# Writes OUTPUT, a header with the project's version and, when the sources are
# a git checkout, the commit they were built from. Run at every build (cmake
# -P), so that a new commit shows without configuring again; the header is
# rewritten only when its text changes, so nothing recompiles otherwise.
#
#   cmake -DSOURCE_DIR=... -DVERSION=1.0.0 -DOUTPUT=.../ProgramVersion.h -P ProgramVersion.cmake
set(commit "")
# Only the tree's own .git: a tarball unpacked inside another checkout must
# not take that checkout's commit.
if(EXISTS "${SOURCE_DIR}/.git")
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
      OUTPUT_VARIABLE commit RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT status EQUAL 0)
      set(commit "")
    endif()
    if(commit)
      # diff rather than diff-index: it looks past a file's changed time to its contents.
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" diff --quiet HEAD --
        RESULT_VARIABLE changed ERROR_QUIET)
      if(NOT changed EQUAL 0)
        string(APPEND commit "-modified")
      endif()
    endif()
  endif()
endif()

if(commit)
  set(text "${VERSION} (commit ${commit})")
else()
  set(text "${VERSION}")
endif()
set(content "// Written by cmake/ProgramVersion.cmake at build time.\n#pragma once\n\n#define FRAMESMITH_VERSION_TEXT \"${text}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
