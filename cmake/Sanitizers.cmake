# QUELMIRA_SANITIZE=address,undefined or thread instruments every target of the tree.
if(QUELMIRA_SANITIZE AND NOT MSVC)
    add_compile_options(-fsanitize=${QUELMIRA_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${QUELMIRA_SANITIZE})
endif()
