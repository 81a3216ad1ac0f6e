# Provides the targets GLUT::GLUT and OpenGL::GL on every platform, so src/ never knows where it
# is built.
#  - Emscripten brings GL and GLUT itself (its FindOpenGL gives no OpenGL::GL), so both are
#    plain interface targets there, carrying the link options that immediate mode needs.
#  - A freeglut built for Windows (MinGW, or a package manager's MSVC build) ships its own CMake
#    package, which FindGLUT does not know; there we take freeglut's own target.
#  - Elsewhere CMake's FindGLUT and FindOpenGL serve (Linux, macOS).
if(EMSCRIPTEN)
    add_library(spinning_triangle_web_gl INTERFACE)
    # glBegin/glEnd and the matrix stack, emulated over WebGL.
    target_link_options(spinning_triangle_web_gl INTERFACE "SHELL:-s LEGACY_GL_EMULATION=1")
    add_library(OpenGL::GL ALIAS spinning_triangle_web_gl)
    add_library(spinning_triangle_web_glut INTERFACE)
    add_library(GLUT::GLUT ALIAS spinning_triangle_web_glut)
    return()
endif()

find_package(OpenGL REQUIRED)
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
