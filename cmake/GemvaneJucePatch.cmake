# JUCE 7.0.5's Linux window peer paints from a frame timer that runs at the
# display's refresh rate (100 Hz where none is reported, as under Xvfb) for
# as long as a window exists, whether or not anything waits to be painted:
# about 1 % of a core for an editor at rest. No public call reaches that
# timer, so gemvane_juce compiles a copy of the juce_gui_basics module whose
# peer stops the timer once nothing is left to paint (no repaint region, no
# paint in flight, its image released, no frame listener) and starts it again
# at the next repaint. Nothing else in the module changes; its headers are
# the same, so every other target keeps including the installed ones.
# Included by GemvaneJuce.cmake after find_package(JUCE).

get_target_property(_gui_sources juce_gui_basics INTERFACE_SOURCES)
set(_gui_dir "")
foreach(src IN LISTS _gui_sources)
  if(src MATCHES "^(.*)/juce_gui_basics\\.cpp$")
    set(_gui_dir "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT _gui_dir)
  message(FATAL_ERROR "juce_gui_basics.cpp not among the sources of juce::juce_gui_basics: ${_gui_sources}")
endif()

set(_copy_dir "${CMAKE_BINARY_DIR}/juce_patched/juce_gui_basics")
set(_peer native/juce_linux_Windowing.cpp)
# Timestamps are kept: an unchanged module is not compiled again.
file(COPY "${_gui_dir}/" DESTINATION "${_copy_dir}" PATTERN juce_linux_Windowing.cpp EXCLUDE)
file(READ "${_gui_dir}/${_peer}" _text)

# Each change is made at a line that must appear exactly once: with another
# JUCE release the module is built as installed (its timer runs at rest)
# rather than from a wrongly patched peer.
set(_patch_ok TRUE)
function(gemvane_juce_replace anchor replacement)
  string(FIND "${_text}" "${anchor}" first)
  string(FIND "${_text}" "${anchor}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(WARNING "JUCE's ${_peer} is not the 7.0.5 this build patches (\"${anchor}\"): built as installed")
    set(_patch_ok FALSE PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "${anchor}" "${replacement}" _text "${_text}")
  set(_text "${_text}" PARENT_SCOPE)
endfunction()

# A repaint starts the sleeping timer.
gemvane_juce_replace("repainter->repaint (area.getIntersection (bounds.withZeroOrigin()));"
  "{ repainter->repaint (area.getIntersection (bounds.withZeroOrigin())); if (! vBlankManager.isTimerRunning()) updateVBlankTimer(); }")
# The repaint manager says when it has nothing to do.
gemvane_juce_replace("        void dispatchDeferredRepaints()"
  "        bool isIdle() const { return regionsNeedingRepaint.isEmpty() && image.isNull() && XWindowSystem::getInstance()->getNumPaintsPendingForWindow (peer.windowH) == 0; }\n\n        void dispatchDeferredRepaints()")
# After a frame with nothing left to do the timer stops.
gemvane_juce_replace("repainter->dispatchDeferredRepaints();"
  "repainter->dispatchDeferredRepaints();\n\n        if (vBlankListeners.isEmpty() && (repainter == nullptr || repainter->isIdle())) vBlankManager.stopTimer();")

if(_patch_ok)
  file(WRITE "${CMAKE_BINARY_DIR}/juce_patched/peer.cpp.new" "${_text}")
  file(COPY_FILE "${CMAKE_BINARY_DIR}/juce_patched/peer.cpp.new" "${_copy_dir}/${_peer}" ONLY_IF_DIFFERENT)
  list(TRANSFORM _gui_sources REPLACE "^${_gui_dir}/" "${_copy_dir}/")
  set_property(TARGET juce_gui_basics PROPERTY INTERFACE_SOURCES ${_gui_sources})
endif()
