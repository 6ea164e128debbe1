# quillet_add_program(name source...): a program file of Quillet. It links the
# widest layer that exists and carries the version note.
function(quillet_add_program name)
    add_executable(${name} ${ARGN} $<TARGET_OBJECTS:quillet_version_note>)
    if(TARGET quillet_gui AND name STREQUAL "quillet")
        target_link_libraries(${name} PRIVATE quillet_gui)
    elseif(TARGET quillet_qt)
        target_link_libraries(${name} PRIVATE quillet_qt)
    else()
        target_link_libraries(${name} PRIVATE quillet_core)
    endif()
endfunction()
