# What the command line's code needs, for the browser build: nlohmann-json, header-only, taken from
# the build machine through a folder of its own (the machine's other headers are not the
# browser's); and iconv, which the module brings itself (web/iconv_web.cpp).
find_path(VELTOMA_NLOHMANN_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${headers})
file(CREATE_LINK ${VELTOMA_NLOHMANN_DIR}/nlohmann ${headers}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${headers})
add_library(Iconv::Iconv INTERFACE IMPORTED)

# std::to_chars of a double, which the browser's C++ library lacks.
add_compile_options(-include ${PROJECT_SOURCE_DIR}/web/fixed_to_chars.h)

# The browser's compiler is clang, which finds unused functions and fields in code that only one
# of the kernels uses; those stay warnings there (the native build with GCC holds the rest).
add_compile_options(-Wno-error=unused-function -Wno-error=unused-private-field)
