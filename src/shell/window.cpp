// The start sequence: the command line to GLUT, the window, the callbacks, the event loop.
#include "shell/window.h"

#include "glut_headers.h"
#include "shell/keyboard.h"

#ifdef __EMSCRIPTEN__
namespace {

// What freeglut's default reshape does on the desktop: the viewport follows the window's drawing
// buffer. Emscripten's GLUT has no default reshape, and the page gives the buffer the screen's
// device pixels for the window's 256 by 256 CSS pixels (web/page.js), so that the picture is
// sharp on a high-density screen; GLUT calls this whenever the buffer's size changes.
void followTheDrawingBuffer(int width, int height) { glViewport(0, 0, width, height); }

} // namespace
#endif

int runWindow(int* argc, char** argv, void (*frame)())
{
    // GLUT takes the arguments it recognises out of the vector; the program reads none itself.
    glutInit(argc, argv);
    // Set after glutInit, so they win over -geometry on the command line.
    glutInitWindowPosition(mainWindowX, mainWindowY);
    glutInitWindowSize(mainWindowSize, mainWindowSize);
    // The depth buffer is asked for but never used: depth testing stays off.
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow(mainWindowTitle);
    glutDisplayFunc(frame);
    glutIdleFunc(frame);
    glutKeyboardFunc(handleKey);
#ifdef __EMSCRIPTEN__
    glutReshapeFunc(followTheDrawingBuffer);
#endif
    glutMainLoop();
    return 0; // should the loop ever return
}
