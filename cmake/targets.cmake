# One folder is one target, made of every .cpp file below it.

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
  set_property(GLOBAL APPEND PROPERTY TARVEX_LIBRARIES ${name})
endfunction()

# tarvex_program(NAME [libraries it uses...]) is what `cmake --install` puts into bin/.
function(tarvex_program name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN})
  install(TARGETS ${name})
endfunction()

# tarvex_tests(NAME [libraries it uses...]) builds NAME_tests, which runs in its source folder.
function(tarvex_tests name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
  add_executable(${name}_tests ${sources})
  target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name}_tests PRIVATE ${ARGN} GTest::gmock GTest::gtest_main)
  # Tables of cases take the optimiser far longer than they take to run.
  target_compile_options(${name}_tests PRIVATE -O0)
  include(GoogleTest)
  gtest_discover_tests(${name}_tests TEST_PREFIX ${name}. WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
                       DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
endfunction()

# tarvex_all_libraries(VAR) lists the libraries below src/.
function(tarvex_all_libraries var)
  get_property(libraries GLOBAL PROPERTY TARVEX_LIBRARIES)
  set(${var} ${libraries} PARENT_SCOPE)
endfunction()
