# Build-time settings of the program (no settings file, no environment variable).
set(ZELVORA_HOMEPAGE "https://zelvora.example/" CACHE STRING
    "Homepage address opened by the homepage button and the About window's link")
set(ZELVORA_RC4_KEY "5A656C766F" CACHE STRING
    "Key of the RC4 commands, as hexadecimal digits (1 to 256 bytes)")

# The desktop entry's id (its file name without ".desktop"), which the window names to the desktop
# so that launchers and task bars pair the two. Not a setting.
set(ZELVORA_APP_ID "example.zelvora.Zelvora")

string(LENGTH "${ZELVORA_RC4_KEY}" _rc4_hex_length)
math(EXPR _rc4_odd "${_rc4_hex_length} % 2")
if(_rc4_hex_length EQUAL 0 OR _rc4_hex_length GREATER 512 OR _rc4_odd
   OR NOT ZELVORA_RC4_KEY MATCHES "^[0-9A-Fa-f]*$")
  message(FATAL_ERROR "ZELVORA_RC4_KEY must be 2 to 512 hexadecimal digits, an even number of them")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${PROJECT_BINARY_DIR}/generated/BuildSettings.h @ONLY)

# "BuildSettings.h" for the targets that read a setting.
add_library(settings INTERFACE)
target_include_directories(settings INTERFACE ${PROJECT_BINARY_DIR}/generated)
