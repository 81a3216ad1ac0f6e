// A peer: the same spinning triangle in the same window, drawn the way current code would, from
// a vertex buffer with positions and colours, through a small shader that turns it, in one draw
// call per frame.
#define GL_GLEXT_PROTOTYPES 1
#include "glut_headers.h"
#include "shell/window.h"

#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

GLuint program = 0;
GLint angleLocation = -1;
float angleDegrees = 0.0F;

const char* const vertexShader = R"(#version 120
uniform float angle;
attribute vec2 position;
attribute vec3 colour;
varying vec3 shade;
void main()
{
    float c = cos(angle);
    float s = sin(angle);
    gl_Position = vec4(c * position.x - s * position.y, s * position.x + c * position.y, 0.0, 1.0);
    shade = colour;
})";

const char* const fragmentShader = R"(#version 120
varying vec3 shade;
void main() { gl_FragColor = vec4(shade, 1.0); })";

// A rejected shader would leave a frame that only clears, and the benchmark would quietly
// measure that as the peer: stop instead, with the driver's own words. `getStatus` and `getLog`
// are the shader or the program flavour of the GL queries.
void stopUnlessOk(GLuint object, GLenum status, void (*getStatus)(GLuint, GLenum, GLint*),
                  void (*getLog)(GLuint, GLsizei, GLsizei*, GLchar*), const char* what)
{
    GLint ok = GL_FALSE;
    getStatus(object, status, &ok);
    if (ok == GL_TRUE) {
        return;
    }
    GLint length = 0;
    getStatus(object, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
    getLog(object, length, nullptr, log.data());
    std::fprintf(stderr, "bench-peer: %s failed:\n%s\n", what, log.c_str());
    std::exit(EXIT_FAILURE);
}

GLuint compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    stopUnlessOk(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog,
                 kind == GL_VERTEX_SHADER ? "compiling the vertex shader"
                                          : "compiling the fragment shader");
    return shader;
}

void linkProgram(GLuint program)
{
    glLinkProgram(program);
    stopUnlessOk(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog,
                 "linking the shaders");
}

void setUp()
{
    // Each corner: position x, y, then colour r, g, b.
    const GLfloat vertices[] = {
        0.0F,   1.0F,  1.0F, 0.0F, 0.0F, // red, top
        0.87F,  -0.5F, 0.0F, 1.0F, 0.0F, // green, lower right
        -0.87F, -0.5F, 0.0F, 0.0F, 1.0F, // blue, lower left
    };
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);

    program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertexShader));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragmentShader));
    glBindAttribLocation(program, 0, "position");
    glBindAttribLocation(program, 1, "colour");
    linkProgram(program);
    glUseProgram(program);
    angleLocation = glGetUniformLocation(program, "angle");

    const GLsizei stride = 5 * sizeof(GLfloat);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    // GL takes the offset into the bound buffer as a pointer; there is no other way to say it.
    glVertexAttribPointer(
        1, 3, GL_FLOAT, GL_FALSE, stride,
        reinterpret_cast<const void*>(2 * sizeof(GLfloat))); // NOLINT(performance-no-int-to-ptr)
}

void drawFrame()
{
    // Set up on the first frame, once GLUT has made the window's GL context current: the shared
    // start sequence takes only the frame, as the program's does.
    static bool setUpDone = false;
    if (!setUpDone) {
        setUp();
        setUpDone = true;
    }
    glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    glUniform1f(angleLocation, angleDegrees * 3.14159265F / 180.0F);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    angleDegrees = std::fmod(angleDegrees + 1.0F, 360.0F);
    glutSwapBuffers();
}

} // namespace

int main(int argc, char** argv) { return runWindow(&argc, argv, drawFrame); }
