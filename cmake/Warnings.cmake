# Warnings for the project's own code.
#
# Every target built from our sources gets JUCE's recommended warnings (through
# the plug-in target) plus the flags below. JUCE and Eigen headers are system
# headers, so a build prints only warnings about our own code. With
# QUELMIRA_WERROR on (CI turns it on) any such warning fails the build.
option(QUELMIRA_WERROR "Fail the build on a warning in the project's own sources" OFF)

if(MSVC)
    set(QUELMIRA_WARNING_FLAGS /W4 /permissive-)
    set(QUELMIRA_WERROR_FLAG /WX)
else()
    set(QUELMIRA_WARNING_FLAGS -Wall -Wextra -Wshadow -Wconversion -Wno-unused-parameter)
    set(QUELMIRA_WERROR_FLAG -Werror)
endif()
if(QUELMIRA_WERROR)
    list(APPEND QUELMIRA_WARNING_FLAGS ${QUELMIRA_WERROR_FLAG})
endif()

# The folder that holds the JUCE modules (JUCE records it on every module target).
get_target_property(QUELMIRA_JUCE_MODULES juce_core INTERFACE_JUCE_MODULE_PATH)

# Includes JUCE's module folder as a system folder (a folder named both ways is
# searched as a system folder), and compiles JUCE's own module sources, which
# a target built on JUCE compiles too, without warnings: they include their
# headers by relative path, which no system folder covers.
function(quelmira_juce_as_system target)
    if(QUELMIRA_JUCE_MODULES)
        target_include_directories(${target} SYSTEM PRIVATE ${QUELMIRA_JUCE_MODULES})
        file(GLOB juce_sources ${QUELMIRA_JUCE_MODULES}/*/*.cpp)
        set_property(SOURCE ${juce_sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -w)
    endif()
endfunction()

# A target built only from our sources.
function(quelmira_warnings target)
    target_compile_options(${target} PRIVATE ${QUELMIRA_WARNING_FLAGS})
    quelmira_juce_as_system(${target})
endfunction()

# The plug-in target also compiles JUCE's module sources: the flags go on our
# sources only.
function(quelmira_source_warnings target)
    set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${QUELMIRA_WARNING_FLAGS})
    quelmira_juce_as_system(${target})
endfunction()

# Lets an executable use the JUCE modules already compiled into a static
# library (its headers, defines and link dependencies) without compiling the
# module sources a second time.
function(quelmira_use_juce_from target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()
