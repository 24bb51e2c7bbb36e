# What a Windows build needs beyond the portable CMake.

# A path baked into a test executable, as that executable sees it: a Windows
# build cross-compiled here runs under Wine, which shows the Unix root as Z:.
function(quelmira_runtime_path out path)
    if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
        set(${out} "Z:${path}" PARENT_SCOPE)
    else()
        set(${out} "${path}" PARENT_SCOPE)
    endif()
endfunction()

# JUCE's PNG and JPEG loaders are always compiled. JUCE modules packaged without
# their bundled codec sources (Debian's) need the system's libpng, libjpeg and
# zlib; on Linux JUCE links them through pkg-config itself, on Windows we do,
# in that order, as static libraries.
if(WIN32 AND NOT MSVC AND JUCE_MODULES_DIR)
    file(STRINGS "${JUCE_MODULES_DIR}/juce_core/juce_core.h" QUELMIRA_JUCE_WITHOUT_PNG
         REGEX "^#define JUCE_INCLUDE_PNGLIB_CODE 0")
    if(QUELMIRA_JUCE_WITHOUT_PNG)
        find_path(QUELMIRA_PNG_INCLUDE_DIR png.h REQUIRED)
        find_path(QUELMIRA_JPEG_INCLUDE_DIR NAMES jpeglib.h jpegint.h REQUIRED)
        find_library(QUELMIRA_PNG_LIBRARY NAMES libpng16.a png16 REQUIRED)
        find_library(QUELMIRA_JPEG_LIBRARY NAMES libjpeg.a jpeg REQUIRED)
        find_library(QUELMIRA_ZLIB_LIBRARY NAMES libz.a z REQUIRED)
        add_library(quelmira_image_libraries INTERFACE)
        target_include_directories(quelmira_image_libraries SYSTEM INTERFACE
            ${QUELMIRA_PNG_INCLUDE_DIR} ${QUELMIRA_JPEG_INCLUDE_DIR})
        target_link_libraries(quelmira_image_libraries INTERFACE
            ${QUELMIRA_PNG_LIBRARY} ${QUELMIRA_JPEG_LIBRARY} ${QUELMIRA_ZLIB_LIBRARY})
    endif()
endif()

# Links the image libraries into a target that compiles JUCE's graphics module.
function(quelmira_link_image_libraries target)
    if(TARGET quelmira_image_libraries)
        target_link_libraries(${target} PRIVATE quelmira_image_libraries)
    elseif(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()

# A VERSIONINFO resource for a plug-in module (JUCE 7.0.5 gives one to apps
# only). Skipped where the framework already added a resource script.
function(quelmira_add_version_resource target company product file_name)
    if(NOT WIN32 OR NOT TARGET ${target})
        return()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\.rc$")
            return()
        endif()
    endforeach()
    set(QUELMIRA_RC_COMPANY "${company}")
    set(QUELMIRA_RC_PRODUCT "${product}")
    set(QUELMIRA_RC_FILE "${file_name}")
    set(QUELMIRA_RC_VERSION "${PROJECT_VERSION}")
    set(QUELMIRA_RC_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(script "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
    configure_file("${PROJECT_SOURCE_DIR}/cmake/VersionResource.rc.in" "${script}" @ONLY)
    target_sources(${target} PRIVATE "${script}")
endfunction()
