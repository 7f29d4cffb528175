# vmx_library(name SOURCES ... LIBS ...): a static library whose headers are
# included from the repository root ("app/status/StatusRecord.h").
function(vmx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)  # a folder whose sources have not come yet
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# vmx_test(name LABEL label SOURCES ... LIBS ... [RESOURCE_LOCK lock]):
# a GoogleTest executable whose cases CTest discovers one by one.
function(vmx_test name)
  cmake_parse_arguments(A "" "LABEL;RESOURCE_LOCK;FIXTURES;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set(props LABELS "${A_LABEL}")
  if(A_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${A_RESOURCE_LOCK}")
  endif()
  if(A_FIXTURES)
    list(APPEND props FIXTURES_REQUIRED "${A_FIXTURES}")
  endif()
  if(A_TIMEOUT)
    list(APPEND props TIMEOUT "${A_TIMEOUT}")
  endif()
  list(APPEND props ENVIRONMENT "VMX_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()

# Folders are added as they come into being, so a partial tree still configures.
macro(vmx_subdir dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endmacro()
