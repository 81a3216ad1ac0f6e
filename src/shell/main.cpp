// The program's entry: the window, with displayFrame drawing every frame, and GLUT's event loop,
// which the program never leaves. Everything after that happens in displayFrame and handleKey.
#include "render/display_frame.h"
#include "shell/window.h"

#ifdef _WIN32

#include <stdlib.h> // __argc, __argv
#include <windows.h>

// A GUI-subsystem program, so no console opens. The runtime library has already split the
// command line into __argc and __argv; the parameters are not needed.
int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*showCommand*/)
{
    return runWindow(&__argc, __argv, displayFrame);
}

#else

int main(int argc, char** argv) { return runWindow(&argc, argv, displayFrame); }

#endif
