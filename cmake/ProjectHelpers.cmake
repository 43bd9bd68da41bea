# Warnings for our own code only; errors when PLANKAT_WARNINGS_AS_ERRORS is on (scripts/test and CI).
option(PLANKAT_WARNINGS_AS_ERRORS "Treat compiler warnings in our own code as errors" OFF)
set(PLANKAT_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# GCC 12 warns falsely about std::string's operator+(const char*, std::string&&) when it inlines it
# at -O2/-O3 ("__builtin_memcpy ... may overlap", GCC bug 105651, fixed in GCC 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND PLANKAT_WARNINGS -Wno-restrict)
endif()
if(PLANKAT_WARNINGS_AS_ERRORS)
  list(APPEND PLANKAT_WARNINGS -Werror)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer over everything we compile (its own build folder).
option(PLANKAT_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PLANKAT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The instrumentation confuses GCC's flow analysis (false "may be used uninitialized" in std::variant
  # moves); the plain build keeps that warning.
  list(APPEND PLANKAT_WARNINGS -Wno-maybe-uninitialized)
endif()

# libFuzzer targets (fuzz/, clang only): everything compiled with coverage feedback, AddressSanitizer
# and UndefinedBehaviorSanitizer; only the fuzz_* programs link libFuzzer's main.
option(PLANKAT_FUZZ "Build the libFuzzer targets of fuzz/ (needs clang)" OFF)
if(PLANKAT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PLANKAT_FUZZ needs clang: -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

function(add_subdirectory_if_present dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# Every library sees only the headers of the libraries it declares: each library's headers are
# linked into a folder of its own under <build>/include/<library>/, keeping their path from the
# source root ("plankat/support/Text.h"), and that folder is the library's only include folder.
function(_plankat_stage_headers name out_dir)
  set(_dir ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${_dir})
  file(MAKE_DIRECTORY ${_dir})
  foreach(_h ${ARGN})
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_h})
    get_filename_component(_sub ${_dir}/${_rel} DIRECTORY)
    file(MAKE_DIRECTORY ${_sub})
    file(CREATE_LINK ${_h} ${_dir}/${_rel} SYMBOLIC)
  endforeach()
  set(${out_dir} ${_dir} PARENT_SCOPE)
endfunction()

function(_plankat_absolute out)
  set(_abs)
  foreach(_f ${ARGN})
    get_filename_component(_a ${_f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND _abs ${_a})
  endforeach()
  set(${out} ${_abs} PARENT_SCOPE)
endfunction()

# plankat_library(NAME [INTERFACE] [EXPLICIT] [SOURCES ...] [HEADERS ...] [EXCLUDE ...]
#                 [DEPS ...] [PRIVATE_DEPS ...])
# A static library of the *.cpp of the calling folder (plus SOURCES) whose headers are the *.h of the
# folder (plus HEADERS); EXPLICIT takes only the files listed; EXCLUDE drops files of the folder.
# INTERFACE makes a header-only library. DEPS are the libraries its headers expose, PRIVATE_DEPS
# those only its sources use.
set_property(GLOBAL PROPERTY PLANKAT_OWN_LIBRARIES "")
function(plankat_library name)
  cmake_parse_arguments(ARG "INTERFACE;EXPLICIT" "" "SOURCES;HEADERS;EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  _plankat_absolute(_src ${ARG_SOURCES})
  _plankat_absolute(_hdr ${ARG_HEADERS})
  if(NOT ARG_EXPLICIT)
    file(GLOB _gs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB _gh CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(APPEND _src ${_gs})
    list(APPEND _hdr ${_gh})
  endif()
  if(ARG_EXCLUDE)
    _plankat_absolute(_ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM _src ${_ex})
    list(REMOVE_ITEM _hdr ${_ex})
  endif()
  _plankat_stage_headers(${name} _inc ${_hdr})
  if(ARG_INTERFACE)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${_inc})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  else()
    add_library(${name} STATIC ${_src})
    target_include_directories(${name} PUBLIC ${_inc})
    target_compile_options(${name} PRIVATE ${PLANKAT_WARNINGS})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY PLANKAT_OWN_LIBRARIES ${name})
endfunction()

# plankat_program(NAME SOURCES ... LIBS ... [OUTPUT_NAME N]): an executable of ours.
function(plankat_program name)
  cmake_parse_arguments(ARG "" "OUTPUT_NAME" "SOURCES;LIBS" ${ARGN})
  _plankat_absolute(_src ${ARG_SOURCES})
  add_executable(${name} ${_src})
  target_compile_options(${name} PRIVATE ${PLANKAT_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
endfunction()

# plankat_test(NAME [SOURCES ...] LIBS ... [ENV ...] [ALSO_UNDER_LOCALE L] [ALSO_ON_SERVER]): a
# GoogleTest binary registered with CTest. It sees the headers of the libraries it links and those of
# tests/ (shared test helpers), and runs under the locale of its environment (tests/UserLocale.cpp).
# Each test runs with a private registry and the offscreen Qt platform. ALSO_UNDER_LOCALE registers a
# second run under locale L ("NAME_L"), where PLANKAT_TEST_LOCALE names it. ALSO_ON_SERVER registers a
# run whose databases are made on the PostgreSQL test server ("NAME_pg", ZEMIS_TEST_BACKEND=postgresql;
# see tests/TestDatabase.h).
function(plankat_test name)
  cmake_parse_arguments(ARG "ALSO_ON_SERVER" "ALSO_UNDER_LOCALE" "SOURCES;LIBS;ENV" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  plankat_program(${name} SOURCES ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/UserLocale.cpp
                  LIBS ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  set(_env "QT_QPA_PLATFORM=offscreen;ZEMIS_REGISTRY=${CMAKE_BINARY_DIR}/test-registry/${name}.xml;PLANKAT_BUILD_DIR=${CMAKE_BINARY_DIR};PLANKAT_SOURCE_DIR=${CMAKE_SOURCE_DIR};${ARG_ENV}")
  if(PLANKAT_SANITIZE)
    string(APPEND _env ";LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan-suppressions.txt")
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "LC_ALL=C;${_env}" TIMEOUT 300)
  if(ARG_ALSO_UNDER_LOCALE)
    add_test(NAME ${name}_${ARG_ALSO_UNDER_LOCALE} COMMAND ${name})
    string(REPLACE "test-registry/${name}.xml" "test-registry/${name}_${ARG_ALSO_UNDER_LOCALE}.xml" _env "${_env}")
    set_tests_properties(${name}_${ARG_ALSO_UNDER_LOCALE} PROPERTIES
      ENVIRONMENT "LC_ALL=${ARG_ALSO_UNDER_LOCALE};PLANKAT_TEST_LOCALE=${ARG_ALSO_UNDER_LOCALE};${_env}" TIMEOUT 300)
  endif()
  if(ARG_ALSO_ON_SERVER)
    add_test(NAME ${name}_pg COMMAND ${name})
    set(_pg_env "${_env}")
    string(REPLACE "test-registry/${name}.xml" "test-registry/${name}_pg.xml" _pg_env "${_pg_env}")
    set_tests_properties(${name}_pg PROPERTIES ENVIRONMENT "LC_ALL=C;ZEMIS_TEST_BACKEND=postgresql;${_pg_env}" TIMEOUT 600)
  endif()
endfunction()

# Refuses a cycle among our libraries: the graph of their declared links must be acyclic.
function(_plankat_visit lib path)
  if(${lib} IN_LIST path)
    list(APPEND path ${lib})
    string(REPLACE ";" " -> " _p "${path}")
    message(FATAL_ERROR "Libraries depend on each other in a cycle: ${_p}")
  endif()
  get_property(_done GLOBAL PROPERTY PLANKAT_LAYERS_CHECKED)
  if(${lib} IN_LIST _done)
    return()
  endif()
  get_property(_own GLOBAL PROPERTY PLANKAT_OWN_LIBRARIES)
  get_target_property(_type ${lib} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(_links ${lib} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(_links ${lib} LINK_LIBRARIES)
  endif()
  list(APPEND path ${lib})
  foreach(_l ${_links})
    if(_l IN_LIST _own)
      _plankat_visit(${_l} "${path}")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY PLANKAT_LAYERS_CHECKED ${lib})
endfunction()

function(plankat_check_layers)
  get_property(_own GLOBAL PROPERTY PLANKAT_OWN_LIBRARIES)
  foreach(_lib ${_own})
    _plankat_visit(${_lib} "")
  endforeach()
endfunction()
