# The window module's boundary as it is linked: it exports its one C entry
# point and nothing of its C++ (window_abi.h), and, where the package links
# its own C++ runtime, it needs no shared one.
#   cmake -DMODULE=<angulon-window.so> -DSTATIC_RUNTIME=ON|OFF -P window_module.cmake
cmake_policy(SET CMP0007 NEW)
execute_process(COMMAND nm -D --defined-only --format=just-symbols ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm cannot read ${MODULE}")
endif()
string(REPLACE "\n" ";" symbols "${symbols}")
# The linker's own marks of the module's data are no symbols of ours.
list(REMOVE_ITEM symbols "" __bss_start _edata _end)
if(NOT symbols STREQUAL "angulonWindowCalls")
  message(FATAL_ERROR "the module exports ${symbols}, not angulonWindowCalls alone")
endif()

if(STATIC_RUNTIME)
  execute_process(COMMAND readelf -d ${MODULE} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "readelf cannot read ${MODULE}")
  endif()
  if(dynamic MATCHES "\\[(libstdc\\+\\+|libgcc_s)[^]]*\\]")
    message(FATAL_ERROR "the module needs the shared C++ runtime: ${CMAKE_MATCH_0}")
  endif()
endif()
