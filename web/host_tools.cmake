# The build-time tools of the page's build run on the build machine: the
# font reader is made in a native build of its own, in host-tools/, and run
# from there.
include(ExternalProject)
set(angulon_host_dir ${CMAKE_BINARY_DIR}/host-tools)
ExternalProject_Add(angulon_host_tools
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${angulon_host_dir}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release -DANGULON_WITH_SDL=OFF -DANGULON_BUILD_TESTS=OFF
             -DANGULON_FONT=${ANGULON_FONT} "-DANGULON_FALLBACK_FONTS=${ANGULON_FALLBACK_FONTS}"
  BUILD_COMMAND ${CMAKE_COMMAND} --build ${angulon_host_dir} --target fontgen
  BUILD_BYPRODUCTS ${angulon_host_dir}/console/fontgen
  INSTALL_COMMAND "")
add_executable(fontgen IMPORTED)
add_dependencies(fontgen angulon_host_tools)
set_target_properties(fontgen PROPERTIES IMPORTED_LOCATION ${angulon_host_dir}/console/fontgen)

# Emscripten's C++ library lacks std::bit_cast, and exceptions are off
# unless asked for.
add_compile_options(-fexceptions "SHELL:-include ${PROJECT_SOURCE_DIR}/web/compat.h")
add_link_options(-fexceptions)
