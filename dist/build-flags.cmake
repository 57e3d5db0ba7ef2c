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

# dpkg-buildflags maps the folder it runs in to "." (-ffile-prefix-map), in
# debugging information and in __FILE__ alike; its map is dropped for this
# project's own below, which names sources as assertion messages do
# ("src/..."), and the build tree as "build/", so that the binaries do not
# depend on where the trees are.
function(kestrum_dpkg_buildflags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            ${DPKG_BUILDFLAGS} --get ${kind}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE flags
    OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-ffile-prefix-map=")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

kestrum_dpkg_buildflags(CPPFLAGS cppflags)
kestrum_dpkg_buildflags(CFLAGS cflags)
kestrum_dpkg_buildflags(CXXFLAGS cxxflags)
kestrum_dpkg_buildflags(LDFLAGS ldflags)
# With several maps that match, the compiler takes the last one given.
add_compile_options(${cppflags} "$<$<COMPILE_LANGUAGE:C>:${cflags}>"
                    "$<$<COMPILE_LANGUAGE:CXX>:${cxxflags}>"
                    -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                    -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_link_options(${ldflags})
message(STATUS "Hardening flags from dpkg-buildflags: ${cxxflags} ${cppflags} ${ldflags}")
