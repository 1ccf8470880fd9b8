# The Windows build takes {fmt} and nlohmann/json in their header-only forms from the build host, and puts only
# those two folders on the include path, so that no other header of the host can slip in.
set(TARVEX_HOST_INCLUDE_DIR /usr/include CACHE PATH "Where the build host keeps the fmt and nlohmann headers")

set(staged ${PROJECT_BINARY_DIR}/header-only)
file(MAKE_DIRECTORY ${staged})
foreach(folder fmt nlohmann)
  if(NOT EXISTS ${TARVEX_HOST_INCLUDE_DIR}/${folder})
    message(FATAL_ERROR "${TARVEX_HOST_INCLUDE_DIR}/${folder} is missing: install the {fmt} and nlohmann/json headers")
  endif()
  file(CREATE_LINK ${TARVEX_HOST_INCLUDE_DIR}/${folder} ${staged}/${folder} SYMBOLIC)
endforeach()

add_library(fmt::fmt INTERFACE IMPORTED)
target_include_directories(fmt::fmt SYSTEM INTERFACE ${staged})
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${staged})
