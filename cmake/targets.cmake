# One folder is one target, made of every .cpp file below it.

include(${CMAKE_CURRENT_LIST_DIR}/precompiled.cmake)

option(TARVEX_UNITY "Compile the servers' libraries a few files at a time" ON)

# tarvex_unity(TARGET [ALONE FILE...]) compiles the sources of TARGET a few at a time, so that what their headers
# declare is parsed, instantiated and compiled once a batch rather than once a file: the servers' files include most
# of the project and are short. A file that defines a helper of the same name as another file of TARGET is compiled
# ALONE, since the unnamed namespaces of one batch are one.
function(tarvex_unity target)
  cmake_parse_arguments(PARSE_ARGV 1 unity "" "" ALONE)
  if(NOT TARVEX_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  list(TRANSFORM unity_ALONE PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set_source_files_properties(${unity_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

function(tarvex_add_folders parent)
  file(GLOB lists CONFIGURE_DEPENDS ${parent}/*/CMakeLists.txt)
  foreach(list IN LISTS lists)
    cmake_path(GET list PARENT_PATH folder)
    add_subdirectory(${folder})
  endforeach()
endfunction()

# tarvex_library(NAME [libraries it uses...])
function(tarvex_library name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
  tarvex_precompiled(${name})
  set_property(GLOBAL APPEND PROPERTY TARVEX_LIBRARIES ${name})
endfunction()

# tarvex_program(NAME [libraries it uses...]) is what `cmake --install` puts into bin/.
function(tarvex_program name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN})
  tarvex_precompiled(${name})
  install(TARGETS ${name})
endfunction()

# tarvex_test_flags(TARGET) builds TARGET as every test is built.
function(tarvex_test_flags target)
  # Tables of cases take the optimiser far longer than they take to run.
  target_compile_options(${target} PRIVATE -O0)
  set_property(TARGET ${target} PROPERTY TARVEX_TESTING ON)
  tarvex_precompiled(${target})
endfunction()

# tarvex_tests(NAME [libraries it uses...]) builds NAME_tests, which runs in its source folder.
function(tarvex_tests name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  tarvex_test_flags(${name}_tests)
  include(GoogleTest)
  gtest_discover_tests(${name}_tests TEST_PREFIX ${name}. WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# tarvex_all_libraries(VAR) lists the libraries below src/.
function(tarvex_all_libraries var)
  get_property(libraries GLOBAL PROPERTY TARVEX_LIBRARIES)
  set(${var} ${libraries} PARENT_SCOPE)
endfunction()
