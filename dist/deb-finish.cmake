# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS):
# adds to each the control fields CPack has no variable for
# (CPACK_KESTRUM_FIELDS_<package>, set in dist/CMakeLists.txt) and builds it
# again with dpkg-deb: files owned by root, sorted, dated by
# SOURCE_DATE_EPOCH (dist/cpack-project.cmake), compressed with xz, as
# Debian's own packages are.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  execute_process(COMMAND dpkg-deb --field ${deb} Package
                  OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  # The package's top folder is /, whatever the umask made of this one.
  file(CHMOD ${tree} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
       GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  if(DEFINED CPACK_KESTRUM_FIELDS_${package})
    file(READ ${tree}/DEBIAN/control control)
    string(REGEX REPLACE "\n+$" "" control "${control}")
    file(WRITE ${tree}/DEBIAN/control "${control}\n${CPACK_KESTRUM_FIELDS_${package}}\n")
  endif()
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${tree} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
