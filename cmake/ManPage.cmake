# Makes a manual page from a reference page under docs/ (cmake -P): pandoc
# turns the Markdown into man, with a NAME section of its own, since the page
# itself opens with its synopsis; then a copy compressed as Debian installs
# manual pages.
#
#   cmake -DPANDOC=... -DGZIP=... -DINPUT=docs/sprtool.md -DOUTPUT=.../sprtool.1
#         -DNAME=sprtool -DSUMMARY="..." -DVERSION=1.0.0 -DFILTER=.../ManPageHeadings.lua -P ManPage.cmake
set(name_section "${OUTPUT}.name")
file(WRITE "${name_section}" ".SH NAME\n${NAME} \\- ${SUMMARY}\n")
execute_process(
  COMMAND "${PANDOC}" --from=gfm --to=man --standalone --shift-heading-level-by=-1
          --metadata=title=${NAME} --metadata=section=1
          "--metadata=footer=framesmith ${VERSION}" "--metadata=header=framesmith manual"
          --lua-filter=${FILTER} --include-before-body=${name_section} "${INPUT}" --output=${OUTPUT}
  RESULT_VARIABLE status)
file(REMOVE "${name_section}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "pandoc could not make ${OUTPUT} from ${INPUT}")
endif()
# -n: no name or time in the header, so the same page compresses to the same bytes.
execute_process(COMMAND "${GZIP}" -9 -n -c "${OUTPUT}" OUTPUT_FILE "${OUTPUT}.gz" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${OUTPUT}")
endif()
