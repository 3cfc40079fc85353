# JUCE's recommended warnings, as errors, for our own sources only.
set(OMBRIVE_WARNING_FLAGS
    -Wall -Wextra -Wpedantic -Wstrict-aliasing -Wuninitialized
    -Wunused-parameter -Wsign-compare -Wsign-conversion -Wunreachable-code
    -Wcast-align -Wno-implicit-fallthrough
    -Wno-ignored-qualifiers -Wswitch-enum -Wredundant-decls -Wno-strict-overflow
    -Wshadow -Woverloaded-virtual -Wreorder -Wzero-as-null-pointer-constant -Werror)
# Only gcc knows this one; clang (the sanitizer and fuzz builds) would reject it as unknown.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND OMBRIVE_WARNING_FLAGS -Wno-maybe-uninitialized)
endif()

function(ombrive_strict_warnings)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS ${OMBRIVE_WARNING_FLAGS})
endfunction()
