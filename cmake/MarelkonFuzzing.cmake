# marelkon_add_fuzz_target(<name>
#     SOURCES <files...>          the target: defines LLVMFuzzerTestOneInput
#     LIBRARIES <targets...>
#     CORPUS <folder>)            seed inputs, kept small, in the repository
#
# With MARELKON_BUILD_FUZZERS (preset "fuzz", clang): a libFuzzer program
# fuzz_<name> with AddressSanitizer and UndefinedBehaviorSanitizer, built by
# the target "fuzzers"; scripts/fuzz.sh runs them.
# Otherwise, with the tests: fuzz_replay_<name>, the same target code over a
# small main that runs every file of the corpus once, as the CTest
# fuzz_replay_<name>. So the normal build (and CI) checks the corpus in
# seconds without clang or a fuzzing run.
if(MARELKON_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "MARELKON_BUILD_FUZZERS needs clang (cmake --preset fuzz).")
    endif()
    # Coverage for libFuzzer in every library the targets link, without the
    # container and string templates of Qt and the C++ library.
    add_compile_options(-fsanitize=fuzzer-no-link
        "-fsanitize-coverage-ignorelist=${CMAKE_CURRENT_LIST_DIR}/fuzz-coverage-ignorelist.txt")
    add_custom_target(fuzzers)
    file(WRITE "${CMAKE_BINARY_DIR}/fuzzers/targets.txt" "")
endif()

function(marelkon_add_fuzz_target name)
    cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBRARIES" ${ARGN})
    if(MARELKON_BUILD_FUZZERS)
        add_executable(fuzz_${name} ${ARG_SOURCES})
        target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBRARIES} marelkon::warnings)
        target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
        set_target_properties(fuzz_${name} PROPERTIES
            RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzzers")
        add_dependencies(fuzzers fuzz_${name})
        # Each target with its seed corpus, for scripts/fuzz.sh.
        file(APPEND "${CMAKE_BINARY_DIR}/fuzzers/targets.txt" "${name} ${ARG_CORPUS}\n")
    elseif(MARELKON_BUILD_TESTS)
        add_executable(fuzz_replay_${name} ${ARG_SOURCES}
            "${CMAKE_SOURCE_DIR}/foundation/fuzz/ReplayMain.cpp")
        target_link_libraries(fuzz_replay_${name} PRIVATE ${ARG_LIBRARIES} marelkon::warnings)
        add_test(NAME fuzz_replay_${name} COMMAND fuzz_replay_${name} "${ARG_CORPUS}")
        set(sandbox "${CMAKE_BINARY_DIR}/test-sandbox/fuzz_replay_${name}")
        set_tests_properties(fuzz_replay_${name} PROPERTIES
            ENVIRONMENT "MARELKON_SETTINGS_DIR=${sandbox}/settings;MARELKON_REGISTRY_DIR=${sandbox}/registry;MARELKON_AUTOSTART_DIR=${sandbox}/autostart;XDG_CONFIG_HOME=${sandbox}/xdg-config;XDG_DATA_HOME=${sandbox}/xdg-data"
            TIMEOUT 120
            LABELS fuzz)
    endif()
endfunction()
