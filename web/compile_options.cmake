# Emscripten's C++ library of this release lacks std::bit_cast, and
# exceptions are off unless asked for.
add_compile_options(-fexceptions "SHELL:-include ${PROJECT_SOURCE_DIR}/web/compat.h")
add_link_options(-fexceptions)
