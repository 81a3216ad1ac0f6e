// The window that the benchmark's programs share with spinning-triangle: same position, size,
// display mode and title, `frame` as display and idle callback, and the program's own keyboard
// callback, so Escape ends them as it ends the program.
#pragma once

#include "glut_headers.h"
#include "shell/keyboard.h"

// `setUp` runs once the window and its GL context exist. Does not return.
inline int runInWindow(int* argc, char** argv, void (*frame)(), void (*setUp)() = nullptr)
{
    glutInit(argc, argv);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(256, 256);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("OpenGL glut Sample");
    if (setUp != nullptr) {
        setUp();
    }
    glutDisplayFunc(frame);
    glutIdleFunc(frame);
    glutKeyboardFunc(handleKey);
    glutMainLoop();
    return 0;
}
