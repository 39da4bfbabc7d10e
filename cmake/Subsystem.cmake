# add_subsystem(NAME [DIR FOLDER] [DEPS...])
# Sources of folder FOLDER (NAME when not given; recursively, without *_test.cpp and
# main_*.cpp) form the static library NAME; every main_<prog>.cpp becomes the program <prog>
# in build/bin. A source that a library of its own holds already (add_module) is left out.
function(add_subsystem name)
  set(dir ${name})
  if(ARGC GREATER 2 AND ARGV1 STREQUAL "DIR")
    set(dir ${ARGV2})
    list(REMOVE_AT ARGN 0 1)
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  get_property(modules GLOBAL PROPERTY MODULE_SOURCES)
  if(modules)
    list(REMOVE_ITEM srcs ${modules})
  endif()
  set(mains ${srcs})
  list(FILTER mains INCLUDE REGEX "/main_[a-z0-9_]+\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/main_[a-z0-9_]+\\.cpp$")
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARGN})
  foreach(m ${mains})
    get_filename_component(base ${m} NAME_WE)
    string(REGEX REPLACE "^main_" "" prog ${base})
    add_executable(${prog} ${m})
    target_link_libraries(${prog} PRIVATE ${name})
    set_property(GLOBAL APPEND PROPERTY ALL_PROGRAMS ${prog})
    # Every program of the system and the stand-ins go together into one bin directory.
    install(TARGETS ${prog} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endforeach()
endfunction()

# add_module(NAME SOURCES... DEPS ...)
# A module that lower subsystems link too, built as the static library NAME from SOURCES
# (paths from the source directory) on DEPS; its folder's subsystem leaves them out.
function(add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 M "" "" "SOURCES;DEPS")
  list(TRANSFORM M_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
  set_property(GLOBAL APPEND PROPERTY MODULE_SOURCES ${M_SOURCES})
endfunction()

# add_test_folder(DIR): every *_test.cpp in DIR (not recursive) makes one GoogleTest program
# named after the folder; other .cpp files there are helpers compiled into it.
function(add_test_folder dir)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  file(GLOB helpers CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER helpers EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER helpers EXCLUDE REGEX "/main_[a-z0-9_]+\\.cpp$")
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${dir})
  string(REPLACE "/" "_" tname "test_${rel}")
  add_executable(${tname} ${tests} ${helpers})
  target_link_libraries(${tname} PRIVATE utilities requests sidedoors outside e2e_harness
                        GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${tname} PRIVATE
    SOURCE_DIR="${CMAKE_SOURCE_DIR}" BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    TEST_BIN_DIR="${TEST_PROGRAM_DIR}" BUILD_DIR="${CMAKE_BINARY_DIR}"
    CMAKE_COMMAND="${CMAKE_COMMAND}")
  set_target_properties(${tname} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_dependencies(${tname} all_programs)
  # Parameterised tests are named by their name generators, never by their values.
  gtest_discover_tests(${tname} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endfunction()
