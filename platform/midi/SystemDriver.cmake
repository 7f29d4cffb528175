# The system's MIDI ports: the ALSA sequencer and JACK drivers and the choice
# between them (included by CMakeLists.txt when VMX_WITH_SYSTEM_MIDI is on).
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::ALSA)
  pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET GLOBAL alsa)
endif()
if(NOT TARGET PkgConfig::JACK)
  pkg_check_modules(JACK REQUIRED IMPORTED_TARGET GLOBAL jack)
endif()
file(GLOB vmx_system_driver_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/SystemDriverSelect.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/SystemDriverNames.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/alsa/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/jack/*.cpp)
# VMX_SYSTEM_MIDI tells the drivers' own tests that the drivers are built in.
add_library(vmx_system_midi INTERFACE)
target_link_libraries(vmx_system_midi INTERFACE PkgConfig::ALSA PkgConfig::JACK)
target_compile_definitions(vmx_system_midi INTERFACE VMX_SYSTEM_MIDI=1)
set(vmx_system_driver_libs vmx_system_midi)
