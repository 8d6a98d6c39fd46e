# marelkon_add_qtest(<name>
#     SOURCES <files...>
#     LIBRARIES <targets...>
#     [WIDGETS]              run on the offscreen platform plugin
#     [LABELS <labels...>]   e.g. integration, dovecot, proxy
#     [TIMEOUT <seconds>])
#
# One Qt Test executable, registered with CTest. Every test runs with its own
# settings, registry and autostart folders under the build tree, so no test can
# touch the files of the user who runs it.
function(marelkon_add_qtest name)
    cmake_parse_arguments(ARG "WIDGETS" "TIMEOUT" "SOURCES;LIBRARIES;LABELS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} Qt6::Test marelkon::warnings)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set(sandbox "${CMAKE_BINARY_DIR}/test-sandbox/${name}")
    set(env
        "MARELKON_SETTINGS_DIR=${sandbox}/settings"
        "MARELKON_REGISTRY_DIR=${sandbox}/registry"
        "MARELKON_AUTOSTART_DIR=${sandbox}/autostart"
        "XDG_CONFIG_HOME=${sandbox}/xdg-config"
        "XDG_DATA_HOME=${sandbox}/xdg-data"
        "QT_QPA_PLATFORM=offscreen")
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "${env}"
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}")
endfunction()
