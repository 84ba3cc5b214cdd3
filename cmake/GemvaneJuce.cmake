# JUCE is compiled once, into gemvane_juce; every other target links that
# library and sees the module headers with the same configuration.
find_package(JUCE CONFIG REQUIRED)
# The window peer's frame timer sleeps at rest (see the file).
include(${CMAKE_CURRENT_LIST_DIR}/GemvaneJucePatch.cmake)

set(GEMVANE_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_audio_basics juce_audio_devices)

set(GEMVANE_JUCE_DEFINITIONS
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_JACK=0
  JUCE_ALSA=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)
foreach(m IN LISTS GEMVANE_JUCE_MODULES)
  list(APPEND GEMVANE_JUCE_DEFINITIONS JUCE_MODULE_AVAILABLE_${m}=1)
endforeach()

# The audio processor classes (and the extended GUI classes they need) are for
# the plug-in. No header of the modules above depends on their availability
# flags, so those flags stay private to this library and adding the modules
# leaves every other target's compilation as it was.
set(GEMVANE_JUCE_PLUGIN_MODULES juce_gui_extra juce_audio_processors)

add_library(gemvane_juce STATIC ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
foreach(m IN LISTS GEMVANE_JUCE_MODULES GEMVANE_JUCE_PLUGIN_MODULES)
  target_link_libraries(gemvane_juce PRIVATE juce::${m})
endforeach()
target_compile_definitions(gemvane_juce PUBLIC ${GEMVANE_JUCE_DEFINITIONS})
get_target_property(_juce_core_inc juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(gemvane_juce SYSTEM PUBLIC ${_juce_core_inc})
# Debian's JUCE is de-bundled: its image codecs use the system libraries.
target_link_libraries(gemvane_juce PUBLIC png jpeg)
# JUCE's own sources are not ours to warn about.
target_compile_options(gemvane_juce PRIVATE -w)
