# Compiled-in network weights.
#
# quelmira_add_weights(<target> <network>) turns models/weights/<network>.json
# and <network>.f32 into a C++ source in the build tree and adds it to <target>.
# The generator checks the manifest against the data and fails the build on any
# mismatch; the source is regenerated whenever the manifest, the data or the
# generator changes.
set(QUELMIRA_WEIGHT_GENERATOR ${QUELMIRA_PYTHONPATH}/quelmira_tools/weights/generate_weight_source.py)
set(QUELMIRA_WEIGHT_DIR ${PROJECT_SOURCE_DIR}/models/weights)

function(quelmira_add_weights target network)
    set(manifest ${QUELMIRA_WEIGHT_DIR}/${network}.json)
    set(data ${QUELMIRA_WEIGHT_DIR}/${network}.f32)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/weights/${network}.cpp)
    if(NOT EXISTS ${manifest} OR NOT EXISTS ${data})
        message(FATAL_ERROR "Weights of ${network}: ${manifest} and ${data} must both exist")
    endif()

    add_custom_command(
        OUTPUT ${source}
        COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${QUELMIRA_PYTHONPATH}
                ${Python3_EXECUTABLE} -m quelmira_tools.weights.generate_weight_source
                --manifest ${manifest} --data ${data} --output ${source}
        DEPENDS ${QUELMIRA_WEIGHT_GENERATOR} ${manifest} ${data}
        COMMENT "Generating compiled-in weights of ${network}"
        VERBATIM)
    target_sources(${target} PRIVATE ${source})
endfunction()
