# ENABLE_SANITIZERS builds everything with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer; any finding aborts the run.
# MARELKON_SANITIZERS narrows the list: "undefined" alone serves long fuzzing
# runs, where AddressSanitizer's bookkeeping of every allocation would cost
# most of the time (scripts/fuzz.sh --fast).
set(MARELKON_SANITIZERS "address,undefined" CACHE STRING
    "The -fsanitize= list that ENABLE_SANITIZERS uses")
if(ENABLE_SANITIZERS)
    set(_marelkon_sanitize -fsanitize=${MARELKON_SANITIZERS} -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer)
    add_compile_options(${_marelkon_sanitize})
    add_link_options(${_marelkon_sanitize})
endif()
