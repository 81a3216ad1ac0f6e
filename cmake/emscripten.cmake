# The Emscripten toolchain, wherever it is installed, for the web preset: emsdk's (EMSCRIPTEN, or
# beside the em++ on the PATH) or Debian's emscripten package. This is what emcmake would pass
# as the toolchain file, so the web build needs no wrapper around cmake.
set(roots "")
if(DEFINED ENV{EMSCRIPTEN})
    list(APPEND roots "$ENV{EMSCRIPTEN}")
endif()
find_program(SPINNING_TRIANGLE_EMXX em++)
if(SPINNING_TRIANGLE_EMXX)
    get_filename_component(emxx "${SPINNING_TRIANGLE_EMXX}" REALPATH)
    get_filename_component(emxx_dir "${emxx}" DIRECTORY)
    list(APPEND roots "${emxx_dir}")
endif()
list(APPEND roots /usr/share/emscripten)
foreach(root IN LISTS roots)
    if(EXISTS "${root}/cmake/Modules/Platform/Emscripten.cmake")
        include("${root}/cmake/Modules/Platform/Emscripten.cmake")
        return()
    endif()
endforeach()
message(FATAL_ERROR "no Emscripten toolchain found (looked in: ${roots}): install Debian's "
    "emscripten package, or activate emsdk")
