// The start sequence: the command line to GLUT, the window, the callbacks, the event loop.
#include "shell/window.h"

#include "glut_headers.h"
#include "shell/keyboard.h"

int runWindow(int* argc, char** argv, void (*frame)(), void (*afterCreate)())
{
    // GLUT takes the arguments it recognises out of the vector; the program reads none itself.
    glutInit(argc, argv);
    // Set after glutInit, so they win over -geometry on the command line.
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(mainWindowSize, mainWindowSize);
    // The depth buffer is asked for but never used: depth testing stays off.
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(mainWindowTitle);
    if (afterCreate != nullptr) {
        afterCreate();
    }
    glutDisplayFunc(frame);
    glutIdleFunc(frame);
    glutKeyboardFunc(handleKey);
    glutMainLoop();
    return 0;
}
