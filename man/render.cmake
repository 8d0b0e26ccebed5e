# Writes one manual page as a package gives it, run as
#   cmake -DPAGE=<page.1> -DOUTPUT=<file> -DFORM=gzip|text [-DTOOL=<gzip or groff>] -P render.cmake
# gzip: compressed at the highest level with no name or time in its header, as Debian wants
# its manuals, so that two builds give the same bytes; text: formatted by groff for reading
# anywhere, as in the Windows package, where there is no man.
if(FORM STREQUAL "gzip")
  execute_process(COMMAND ${TOOL} -9 -n -c ${PAGE} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
elseif(FORM STREQUAL "text")
  # -k reads the page as UTF-8; -P-cbou: no escape sequences and no overstrikes; no
  # hyphenation, which would break the names of commands and files.
  execute_process(COMMAND ${TOOL} -k -man -Tutf8 -P-cbou -rHY=0 ${PAGE}
                  OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
else()
  message(FATAL_ERROR "FORM must be gzip or text")
endif()
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "${TOOL} failed on ${PAGE}: ${failed}")
endif()
