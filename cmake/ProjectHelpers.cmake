# Warnings as errors for our own code only.
set(PLANKAT_WARNINGS -Wall -Wextra -Werror -Wno-unused-parameter)

function(add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# plankat_library(NAME [DEPS ...]): a static library of every *.cpp in the calling folder.
function(plankat_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} STATIC ${_src} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${PLANKAT_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# plankat_test(NAME SOURCES ... LIBS ...): a GoogleTest binary registered with CTest.
# Each test runs with a private registry and the offscreen Qt platform.
function(plankat_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PLANKAT_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZEMIS_REGISTRY=${CMAKE_BINARY_DIR}/test-registry/${name}.xml;PLANKAT_BUILD_DIR=${CMAKE_BINARY_DIR};PLANKAT_SOURCE_DIR=${CMAKE_SOURCE_DIR};${ARG_ENV}"
    TIMEOUT 300)
endfunction()
