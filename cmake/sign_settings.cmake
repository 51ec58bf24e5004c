# The sign settings the product reads (BETABRITE_SIGN_*), taken from the one
# list the library's settings code uses: each {"NAME", "meaning"} line of
# sign-usb-library/src/settings/setting_names.h. Sets MARQUEON_SIGN_SETTINGS
# to the names, and configures again when the list changes.
set(MARQUEON_SIGN_SETTINGS_LIST ${CMAKE_SOURCE_DIR}/sign-usb-library/src/settings/setting_names.h)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MARQUEON_SIGN_SETTINGS_LIST})
file(STRINGS ${MARQUEON_SIGN_SETTINGS_LIST} marqueon_setting_lines REGEX "^ *{\"BETABRITE_SIGN_[A-Z0-9_]+\", ")
set(MARQUEON_SIGN_SETTINGS "")
foreach(line IN LISTS marqueon_setting_lines)
  string(REGEX REPLACE "^ *{\"(BETABRITE_SIGN_[A-Z0-9_]+)\".*" "\\1" name "${line}")
  list(APPEND MARQUEON_SIGN_SETTINGS ${name})
endforeach()
if(NOT MARQUEON_SIGN_SETTINGS)
  message(FATAL_ERROR "no sign settings found in ${MARQUEON_SIGN_SETTINGS_LIST}")
endif()
