# vmx_test_dir(label LIBS ... [WIN_LIBS ...]): every *Test.cpp of the calling
# folder becomes a core test executable (no Qt) with that label, linking LIBS;
# with Qt, every win/*Test.cpp becomes a window test linking LIBS and
# WIN_LIBS. support/*.cpp is linked into each, win/support/*.cpp into the
# window tests.
function(vmx_test_dir label)
  cmake_parse_arguments(A "" "RESOURCE_LOCK;FIXTURES;TIMEOUT" "LIBS;WIN_LIBS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*Test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  set(extra)
  foreach(p RESOURCE_LOCK FIXTURES TIMEOUT)
    if(A_${p})
      list(APPEND extra ${p} ${A_${p}})
    endif()
  endforeach()
  foreach(t ${tests})
    get_filename_component(name ${t} NAME_WE)
    vmx_test(${label}_${name} LABEL ${label} SOURCES ${t} ${support} LIBS ${A_LIBS} ${extra})
  endforeach()
  file(GLOB win_tests CONFIGURE_DEPENDS ${dir}/win/*Test.cpp)
  if(win_tests AND NOT VMX_WITH_QT)
    return()
  endif()
  file(GLOB win_support CONFIGURE_DEPENDS ${dir}/win/support/*.cpp)
  foreach(t ${win_tests})
    get_filename_component(name ${t} NAME_WE)
    vmx_test(${label}_win_${name} LABEL ${label} SOURCES ${t} ${support} ${win_support}
             LIBS ${A_LIBS} ${A_WIN_LIBS} ${extra})
  endforeach()
endfunction()
