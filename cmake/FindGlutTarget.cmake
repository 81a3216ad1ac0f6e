# Provides GLUT::GLUT. CMake's FindGLUT serves Linux and macOS; a freeglut built for Windows
# (MinGW or a package manager's MSVC build) ships its own CMake package instead, which FindGLUT
# does not know, so there we take freeglut's own targets under the same name.
if(WIN32)
    find_package(FreeGLUT CONFIG QUIET)
endif()
if(FreeGLUT_FOUND AND NOT TARGET GLUT::GLUT)
    if(TARGET FreeGLUT::freeglut)
        add_library(GLUT::GLUT ALIAS FreeGLUT::freeglut)
    else()
        add_library(GLUT::GLUT ALIAS FreeGLUT::freeglut_static)
    endif()
else()
    find_package(GLUT REQUIRED)
endif()
