# Build-time settings of the program (no settings file, no environment variable).
set(ZELVORA_HOMEPAGE "https://zelvora.example/" CACHE STRING
    "Homepage address opened by the homepage button and the About window's link")
set(ZELVORA_RC4_KEY "5A656C766F" CACHE STRING
    "Key of the RC4 commands, as hexadecimal digits (1 to 256 bytes)")
set(ZELVORA_PANE_CODEPAGE "CP949" CACHE STRING
    "Code page of the panes' bytes, as glibc iconv names it")

# The desktop entry's id (its file name without ".desktop"), which the window names to the desktop
# so that launchers and task bars pair the two. Not a setting.
set(ZELVORA_APP_ID "example.zelvora.Zelvora")

string(LENGTH "${ZELVORA_RC4_KEY}" _rc4_hex_length)
math(EXPR _rc4_odd "${_rc4_hex_length} % 2")
if(_rc4_hex_length EQUAL 0 OR _rc4_hex_length GREATER 512 OR _rc4_odd
   OR NOT ZELVORA_RC4_KEY MATCHES "^[0-9A-Fa-f]*$")
  message(FATAL_ERROR "ZELVORA_RC4_KEY must be 2 to 512 hexadecimal digits, an even number of them")
endif()

# The pane code page must be one iconv converts both ways, and one in which ASCII stands for
# itself (the panes copy ASCII runs without asking iconv).
if(NOT DEFINED _zelvora_checked_codepage OR NOT _zelvora_checked_codepage STREQUAL ZELVORA_PANE_CODEPAGE)
  try_run(_codepage_runs _codepage_compiles
          SOURCES ${CMAKE_CURRENT_LIST_DIR}/check_codepage.cpp
          COMPILE_DEFINITIONS "-DZELVORA_PANE_CODEPAGE=\"${ZELVORA_PANE_CODEPAGE}\""
          RUN_OUTPUT_VARIABLE _codepage_output)
  if(NOT _codepage_compiles OR NOT _codepage_runs EQUAL 0)
    message(FATAL_ERROR "ZELVORA_PANE_CODEPAGE \"${ZELVORA_PANE_CODEPAGE}\": ${_codepage_output}")
  endif()
  set(_zelvora_checked_codepage "${ZELVORA_PANE_CODEPAGE}" CACHE INTERNAL "")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${PROJECT_BINARY_DIR}/generated/BuildSettings.h @ONLY)

# "BuildSettings.h" for the targets that read a setting.
add_library(settings INTERFACE)
target_include_directories(settings INTERFACE ${PROJECT_BINARY_DIR}/generated)
