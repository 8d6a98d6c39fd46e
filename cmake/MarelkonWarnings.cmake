# One interface target that carries the warning flags; every target of the
# project links it, so the flags are set in exactly one place.
add_library(marelkon_warnings INTERFACE)
add_library(marelkon::warnings ALIAS marelkon_warnings)

target_compile_options(marelkon_warnings INTERFACE
    -Wall
    -Wextra
    -Wpedantic
    -Wshadow
    -Wnon-virtual-dtor
    -Woverloaded-virtual
    -Wcast-qual
    -Wformat=2
    -Wimplicit-fallthrough
    -Wmissing-declarations
    -Wundef
)

if(MARELKON_WARNINGS_AS_ERRORS)
    target_compile_options(marelkon_warnings INTERFACE -Werror)
endif()

# Qt: no implicit casts that silently lose text, no deprecated API.
target_compile_definitions(marelkon_warnings INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_DISABLE_DEPRECATED_BEFORE=0x060400
)
