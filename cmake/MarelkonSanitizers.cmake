# ENABLE_SANITIZERS builds everything with AddressSanitizer (leaks included)
# and UndefinedBehaviorSanitizer; any finding aborts the run.
if(ENABLE_SANITIZERS)
    set(_marelkon_sanitize -fsanitize=address,undefined -fno-sanitize-recover=undefined
                           -fno-omit-frame-pointer)
    add_compile_options(${_marelkon_sanitize})
    add_link_options(${_marelkon_sanitize})
endif()
