# Debian's hardening for every optimised build that is not instrumented:
# the compiler and linker flags that dpkg-buildflags gives with all hardening
# features on (stack protector, _FORTIFY_SOURCE, format checks, read-only
# relocations bound at start-up; PIE is the compiler's default), so that the
# package is built as Debian builds its own, and the tests run what ships.
# Included by the top CMakeLists.txt before any target. A Debug build, the
# sanitizer builds (whose runtimes do not take _FORTIFY_SOURCE) and a system
# without dpkg-buildflags keep the compiler's defaults.
if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR KESTRUM_SANITIZE OR KESTRUM_FUZZ)
  return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
  return()
endif()

# dpkg-buildflags maps the folder it runs in ($PWD) to "." in debugging
# information: the top of the source tree, so that the binaries do not depend
# on where the tree is. The build tree is mapped the same way below.
function(kestrum_dpkg_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            PWD=${PROJECT_SOURCE_DIR} ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

kestrum_dpkg_buildflags(CPPFLAGS cppflags)
kestrum_dpkg_buildflags(CFLAGS cflags)
kestrum_dpkg_buildflags(CXXFLAGS cxxflags)
kestrum_dpkg_buildflags(LDFLAGS ldflags)
# Its map also renames __FILE__ ("./src/..."): the top CMakeLists.txt's own
# map for it ("src/...", as assertion messages say) is given again after it,
# and wins (SHELL: keeps CMake from dropping the repeated option).
add_compile_options(${cppflags} "$<$<COMPILE_LANGUAGE:C>:${cflags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>"
                    "SHELL:-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/="
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_link_options(${ldflags})
message(STATUS "Hardening flags from dpkg-buildflags: ${cxxflags} ${cppflags} ${ldflags}")
