# The program's folders, in one place: its executable in bin/ (the window
# program in libexec/) and its data in share/velmorax, below the install
# prefix and below the build root alike.
# The program finds its data from its own location (platform/Folders.cpp).
set(VMX_BIN_SUBDIR bin)
set(VMX_DATA_SUBDIR share/velmorax)
set(VMX_DATA_DIR ${PROJECT_BINARY_DIR}/${VMX_DATA_SUBDIR})  # in the build tree
file(RELATIVE_PATH VMX_DATA_FROM_BINDIR /vmx/${VMX_BIN_SUBDIR} /vmx/${VMX_DATA_SUBDIR})
# The window program, which velmorax finds from bin/, in a folder of its own
# below libexec/, from which it finds the data in turn.
set(VMX_LIBEXEC_SUBDIR libexec/velmorax)
file(RELATIVE_PATH VMX_WINDOW_FROM_BINDIR /vmx/${VMX_BIN_SUBDIR} /vmx/${VMX_LIBEXEC_SUBDIR}/velmorax-window)
file(RELATIVE_PATH VMX_DATA_FROM_LIBEXECDIR /vmx/${VMX_LIBEXEC_SUBDIR} /vmx/${VMX_DATA_SUBDIR})

# vmx_library(name SOURCES ... LIBS ...): a static library whose headers are
# included from the repository root ("status/StatusRecord.h").
function(vmx_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT A_SOURCES)
    message(FATAL_ERROR "${name}: no sources")
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${A_LIBS})
endfunction()

# vmx_subsystem(name [LIBS ...] [WIN_LIBS ...]): one subsystem folder. Its own
# *.cpp make the Qt-free core vmx_<name> (linking LIBS); with Qt, win/*.cpp
# make the window target vmx_<name>_win, which links the core, framework/win
# and WIN_LIBS. A window source outside win/ would land in the core, where the
# layering test (tests/layers) finds its framework/win include.
function(vmx_subsystem name)
  cmake_parse_arguments(A "" "" "LIBS;WIN_LIBS" ${ARGN})
  file(GLOB core CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  vmx_library(vmx_${name} SOURCES ${core} LIBS ${A_LIBS})
  file(GLOB win CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/win/*.cpp)
  if(VMX_WITH_QT AND win)
    vmx_library(vmx_${name}_win SOURCES ${win} LIBS vmx_${name} vmx_framework_win ${A_WIN_LIBS})
  endif()
endfunction()

# vmx_test(name LABEL label SOURCES ... LIBS ... [RESOURCE_LOCK lock] [LAUNCHER program]):
# a GoogleTest executable whose cases CTest discovers one by one; with
# LAUNCHER, each case runs as "program executable --gtest_filter=...".
function(vmx_test name)
  cmake_parse_arguments(A "" "LABEL;RESOURCE_LOCK;FIXTURES;TIMEOUT;LAUNCHER" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_LAUNCHER)
    # GoogleTest's discovery runs the cases through this property, cross
    # compiling or not.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${A_LAUNCHER})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${A_LIBS} vmx_test_source GTest::gtest GTest::gmock GTest::gtest_main)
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

# vmx_subdir(dir): a folder the build names must exist; a missing one is an
# error, so a typo or a lost folder never silently drops code or tests.
macro(vmx_subdir dir)
  if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}/${dir}: no CMakeLists.txt")
  endif()
  add_subdirectory(${dir})
endmacro()
