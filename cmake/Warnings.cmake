# Warnings for the project's own targets (JUCE's module sources are compiled
# inside the plug-in target, so only the flags common to both are added there).
function(quelmira_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 /permissive-)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
    endif()
endfunction()

# Lets an executable use the JUCE modules already compiled into a static
# library (its headers, defines and link dependencies) without compiling the
# module sources a second time.
function(quelmira_use_juce_from target library)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE ${library})
endfunction()
