set(MARELKON_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# marelkon_program_version(<target> <c++ namespace>)
#
# Writes ProgramVersion.h with the version of the current CMake project (the
# program's project() call) and puts it on the target's include path. The
# foundation reads the numbers through ProgramIdentity; nothing else keeps a
# version of its own.
function(marelkon_program_version target namespace)
    set(MARELKON_VERSION_NAMESPACE "${namespace}")
    set(out_dir "${CMAKE_CURRENT_BINARY_DIR}/generated/${target}")
    configure_file("${MARELKON_CMAKE_DIR}/ProgramVersion.h.in"
                   "${out_dir}/ProgramVersion.h" @ONLY)
    target_include_directories(${target} PUBLIC "${out_dir}")
endfunction()

# marelkon_copy_help(<target> <folder>)
#
# Copies the program's German help pages next to the built program, where
# ShowHelp looks for them.
function(marelkon_copy_help target folder)
    # A target of its own that runs with every build, so an edited page is
    # copied even when the program itself is not relinked.
    add_custom_target(${target}_help ALL
        COMMAND ${CMAKE_COMMAND} -E copy_directory
                "${folder}" "$<TARGET_FILE_DIR:${target}>/hilfe"
        COMMENT "Copying help pages of ${target}"
        VERBATIM)
    add_dependencies(${target} ${target}_help)
endfunction()

# marelkon_add_program(<target>
#     SOURCES <files...>
#     LIBRARIES <targets...>
#     [HELP <folder with the German help pages>])
#
# A program of the suite. Each program gets a folder of its own,
# <build>/bin/<target>/, so that its help pages lie next to it in "hilfe".
function(marelkon_add_program target)
    cmake_parse_arguments(ARG "" "HELP" "SOURCES;LIBRARIES" ${ARGN})
    add_executable(${target} ${ARG_SOURCES})
    set_target_properties(${target} PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin/${target}")
    target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES} marelkon::warnings)
    if(ARG_HELP)
        marelkon_copy_help(${target} "${ARG_HELP}")
        set_target_properties(${target} PROPERTIES MARELKON_HELP_FOLDER "${ARG_HELP}")
    endif()
endfunction()
