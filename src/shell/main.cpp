// The program's entry: it describes the one window, hands the callbacks to GLUT and gives the
// thread to GLUT's event loop. Everything after that happens in displayFrame and handleKey.
#include "glut_headers.h"
#include "render/display_frame.h"
#include "shell/keyboard.h"

#ifdef _WIN32
#include <stdlib.h> // __argc, __argv
#include <windows.h>
#endif

namespace {

// GLUT takes the arguments it recognises out of the vector; the program reads none itself.
// Position and size are set after glutInit, so they win over -geometry on the command line.
int startProgram(int* argc, char** argv)
{
    glutInit(argc, argv);
    glutInitWindowPosition(100, 100);
    glutInitWindowSize(256, 256);
    // The depth buffer is asked for but never used: depth testing stays off.
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("OpenGL glut Sample");
    glutDisplayFunc(displayFrame);
    glutIdleFunc(displayFrame);
    glutKeyboardFunc(handleKey);
    glutMainLoop();
    return 0;
}

} // namespace

#ifdef _WIN32

// A GUI-subsystem program, so no console opens. The runtime library has already split the
// command line into __argc and __argv; the parameters are not needed.
int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*showCommand*/)
{
    return startProgram(&__argc, __argv);
}

#else

int main(int argc, char** argv) { return startProgram(&argc, argv); }

#endif
