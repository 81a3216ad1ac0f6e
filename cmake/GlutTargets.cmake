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

# GNU ld for Windows puts the import tables of the DLLs a program uses in the order of the names of
# the import libraries they come from, the path included (it sorts the .idata sections by archive
# name, as dlltool's import libraries need). Windows' own import libraries are named by the
# MinGW sysroot's path, /usr/...; freeglut's package names its own by an absolute path into the
# checkout, so a checkout under /tmp and one under /work would make two different programs. A copy
# of the import library in the build tree is linked instead, which CMake names by its path
# relative to the folder the link runs in: the same name, and so the same program, wherever the
# checkout is. The target stays freeglut's own, and its DLL the one that is installed.
function(spinning_triangle_import_library_in_build_tree target)
    get_target_property(configs ${target} IMPORTED_CONFIGURATIONS)
    foreach(config IN LISTS configs)
        get_target_property(implib ${target} IMPORTED_IMPLIB_${config})
        if(implib)
            get_filename_component(name ${implib} NAME)
            set(copy ${PROJECT_BINARY_DIR}/import-libraries/${config}/${name})
            configure_file(${implib} ${copy} COPYONLY)
            set_target_properties(${target} PROPERTIES IMPORTED_IMPLIB_${config} ${copy})
        endif()
    endforeach()
endfunction()

find_package(OpenGL REQUIRED)
if(WIN32)
    find_package(FreeGLUT CONFIG QUIET)
endif()
if(FreeGLUT_FOUND AND NOT TARGET GLUT::GLUT)
    if(TARGET FreeGLUT::freeglut)
        if(MINGW)
            spinning_triangle_import_library_in_build_tree(FreeGLUT::freeglut)
        endif()
        add_library(GLUT::GLUT ALIAS FreeGLUT::freeglut)
    else()
        add_library(GLUT::GLUT ALIAS FreeGLUT::freeglut_static)
    endif()
else()
    find_package(GLUT REQUIRED)
endif()
