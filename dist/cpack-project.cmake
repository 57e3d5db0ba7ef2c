# Read by cpack before it makes the packages (CPACK_PROJECT_CONFIG_FILE):
# dates them by SOURCE_DATE_EPOCH, which dpkg-deb takes for every timestamp
# in a package. Unless it is set already, it is the time of the source tree's
# last commit, or outside a git checkout the date of the changelog's latest
# entry (as dpkg-buildpackage does), so that building the same commit twice
# gives the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C ${CPACK_KESTRUM_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT epoch)
    execute_process(COMMAND dpkg-parsechangelog -l ${CPACK_KESTRUM_CHANGELOG} -S Timestamp
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
