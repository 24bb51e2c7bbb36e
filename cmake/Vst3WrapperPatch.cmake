# JUCE 7.0.5's VST3 wrapper copies each input bus's channel mapping (a struct
# holding a std::vector) by value on every process call: one heap allocation on
# the host's audio thread per call. Later JUCE releases bind it by reference.
# We leave the installed JUCE alone and compile the wrapper against a copy of
# that one header with the fix, generated here from the installed file and put
# first on the wrapper's include path (the wrapper includes it with angle
# brackets). A JUCE whose header no longer has the copy gets no patched copy.
function(quelmira_patch_vst3_wrapper wrapper_target)
    set(relative juce_audio_processors/format_types/juce_VST3Common.h)
    set(installed "${JUCE_MODULES_DIR}/${relative}")
    if(NOT JUCE_MODULES_DIR OR NOT EXISTS "${installed}")
        message(STATUS "VST3 wrapper: ${relative} not found, wrapper left as installed")
        return()
    endif()
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${installed}")
    file(READ "${installed}" text)
    set(copying "const auto mapping = map[busIndex];")
    string(FIND "${text}" "${copying}" at)
    if(at EQUAL -1)
        message(STATUS "VST3 wrapper: installed JUCE binds its bus mapping by reference already")
        return()
    endif()
    string(REPLACE "${copying}" "const auto& mapping = map[busIndex];" text "${text}")
    set(patched_root "${CMAKE_BINARY_DIR}/patched_juce")
    # Written through a scratch file so an unchanged header keeps its time stamp.
    file(WRITE "${patched_root}/scratch/juce_VST3Common.h" "${text}")
    configure_file("${patched_root}/scratch/juce_VST3Common.h" "${patched_root}/${relative}" COPYONLY)
    target_include_directories(${wrapper_target} BEFORE PRIVATE "${patched_root}")
    message(STATUS "VST3 wrapper: bus mapping bound by reference (${patched_root})")
endfunction()
