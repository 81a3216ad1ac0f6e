# Initial cache for building freeglut 3.x from source for 64-bit Windows with MinGW-w64, into
# build/windows/prefix, where the preset windows finds it (scripts/build-windows:
# cmake -C cmake/freeglut-mingw-w64.cmake -S <freeglut source> -B <build>). Its demos and its
# static library are not needed; its warnings are freeglut's own business.
get_filename_component(top ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(CMAKE_TOOLCHAIN_FILE ${top}/cmake/mingw-w64-x86_64.cmake CACHE FILEPATH "")
set(CMAKE_BUILD_TYPE Release CACHE STRING "")
set(CMAKE_INSTALL_PREFIX ${top}/build/windows/prefix CACHE PATH "")
set(FREEGLUT_BUILD_DEMOS OFF CACHE BOOL "")
set(FREEGLUT_BUILD_STATIC_LIBS OFF CACHE BOOL "")
