// The GLUT and OpenGL declarations, wherever this platform keeps them.
// freeglut's <GL/glut.h> brings <GL/gl.h> along (and on Windows the calling-convention macros
// that <GL/gl.h> needs), so both subsystems include this one header and nothing else of GL.
#pragma once

#if defined(__APPLE__)
#include <GLUT/glut.h>
#elif __has_include(<GL/glut.h>)
#include <GL/glut.h>
#else
#include <GL/freeglut.h>
#endif
