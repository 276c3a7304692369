# The hardening Debian builds its packages with: position-independent executables, fortified
# libc calls, a stack protector and a read-only relocation table bound at start-up.
include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

add_compile_options(-fstack-protector-strong)
add_link_options(-Wl,-z,relro -Wl,-z,now)

# _FORTIFY_SOURCE at level 2 where nothing sets a level: a level the distribution's flags give
# (dpkg-buildflags' CPPFLAGS, which debhelper adds to CXXFLAGS, or the build's CXXFLAGS) or its
# compiler defines of itself stays as it is. It works only where the compiler optimises, so a
# plain Debug build goes without it.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _build_type)
set(_given_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_build_type}}")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -O2 -dM -E -x c++ /dev/null
                OUTPUT_VARIABLE _predefined ERROR_QUIET)
if(_given_flags MATCHES "_FORTIFY_SOURCE")
  message(STATUS "_FORTIFY_SOURCE: as the build's flags set it")
elseif(_predefined MATCHES "#define _FORTIFY_SOURCE")
  message(STATUS "_FORTIFY_SOURCE: as the compiler defines it")
else()
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>")
endif()
