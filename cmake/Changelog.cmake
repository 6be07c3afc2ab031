# Writes the package's changelog (cmake -P, at every build): the revision's date is that of
# the sources, so that two builds of them ship the same file. SOURCE_DATE_EPOCH when the
# builder sets it, else the last commit's time, else the day after the release; never before
# the release's own entry, which is dated at the release. The files are rewritten only when
# their text changes.
#   -DSOURCE_DIR= -DINPUT= -DOUTPUT= -DRELEASE_EPOCH= and the @...@ names of INPUT
set(source_date "$ENV{SOURCE_DATE_EPOCH}")
if(source_date STREQUAL "" AND GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                  WORKING_DIRECTORY ${SOURCE_DIR}
                  OUTPUT_VARIABLE source_date OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE git_result ERROR_QUIET)
  if(NOT git_result EQUAL 0)
    set(source_date "")
  endif()
endif()
if(NOT source_date MATCHES "^[0-9]+$" OR source_date LESS_EQUAL RELEASE_EPOCH)
  math(EXPR source_date "${RELEASE_EPOCH} + 86400")
endif()
# string(TIMESTAMP) gives the time SOURCE_DATE_EPOCH holds when it is set.
set(ENV{SOURCE_DATE_EPOCH} ${RELEASE_EPOCH})
string(TIMESTAMP TOVARIN_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(ENV{SOURCE_DATE_EPOCH} ${source_date})
string(TIMESTAMP TOVARIN_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)

configure_file(${INPUT} ${OUTPUT} @ONLY)
# Compressed as the policy asks: gzip -9, no name or time stamp inside.
if(NOT EXISTS ${OUTPUT}.gz OR ${OUTPUT} IS_NEWER_THAN ${OUTPUT}.gz)
  execute_process(COMMAND gzip -9nc ${OUTPUT} OUTPUT_FILE ${OUTPUT}.gz.new
                  COMMAND_ERROR_IS_FATAL ANY)
  file(RENAME ${OUTPUT}.gz.new ${OUTPUT}.gz)
endif()
