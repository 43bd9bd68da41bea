# Fails when a source file includes a header across the layers: the module (plankat/) never includes
# the host (zemis/); the host includes of the module only its view of the host (plankat/host/), the
# Vx ABI (plankat/addon/vx/) and the support library (plankat/support/); the host's command-line tool
# also checks coordinate systems with the module's catalog (plankat/crs/). Inside the module, the
# add-on (plankat/addon/) and the dialogs (plankat/ui/) sit on top: only the add-on and the
# command-line tool include the add-on (its Vx ABI, plankat/addon/vx/, lies below everything), and
# only they include the dialogs.
# Usage: cmake -DSOURCE_DIR=<root> -P CheckIncludes.cmake
file(GLOB_RECURSE _module RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/plankat/*.h ${SOURCE_DIR}/plankat/*.cpp)
file(GLOB_RECURSE _host RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/zemis/*.h ${SOURCE_DIR}/zemis/*.cpp)
set(_faults "")
foreach(_f ${_module} ${_host})
  file(STRINGS ${SOURCE_DIR}/${_f} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
  foreach(_l ${_lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*" "\\1" _inc "${_l}")
    if(_f MATCHES "^plankat/" AND _inc MATCHES "^zemis/")
      string(APPEND _faults "  ${_f}: ${_inc}\n")
    elseif(_f MATCHES "^plankat/" AND NOT _f MATCHES "^plankat/(addon|cli)/"
           AND _inc MATCHES "^plankat/addon/" AND NOT _inc MATCHES "^plankat/addon/vx/")
      string(APPEND _faults "  ${_f}: ${_inc}\n")
    elseif(_f MATCHES "^plankat/" AND NOT _f MATCHES "^plankat/(addon|cli|ui)/" AND _inc MATCHES "^plankat/ui/")
      string(APPEND _faults "  ${_f}: ${_inc}\n")
    elseif(_f MATCHES "^zemis/" AND _inc MATCHES "^plankat/" AND NOT _inc MATCHES "^plankat/(host|addon/vx|support)/"
           AND NOT (_f MATCHES "^zemis/cli/" AND _inc MATCHES "^plankat/crs/"))
      string(APPEND _faults "  ${_f}: ${_inc}\n")
    endif()
  endforeach()
endforeach()
if(_faults)
  message(FATAL_ERROR "Includes across the layers:\n${_faults}")
endif()
list(LENGTH _module _m)
list(LENGTH _host _h)
message(STATUS "Includes checked in ${_m} module and ${_h} host files")
