// The drawing layer's GL side: the batch drawn into the canvas, one draw
// call per run of shapes of one kind.
//
// Positions reach the vertex shaders in canvas pixels (grid steps for
// ovals), turned into clip space with y flipped, because GL counts
// framebuffer rows from the bottom while the canvas counts them from the
// top. Pixel centres then sit at (x + 0.5, y + 0.5) in canvas coordinates,
// with no half-pixel offset anywhere.
//
// Polygons go to the rasteriser as triangles. Ovals go as one point (or one
// quad) each, covering a square a little larger than the oval; the fragment
// shader then keeps exactly the pixels that the coverage rule of
// render/draw.h admits, in 32-bit integer arithmetic, so every driver draws
// the same pixels.
//
// Colour and alpha reach the fragment shaders as normalised bytes through a
// flat varying, so every fragment of a shape outputs exactly component / 255
// and the blender sees the same 8-bit values the batch recorded.

#include "render/draw_gl.h"

#include <cstddef>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/draw.h"
#include "render/gl.h"
#include "render/oval_coverage.h"

namespace render {
namespace {

constexpr const char* kPolygonVertexShader = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec4 color;
uniform vec2 pixelToClipScale;
uniform vec2 pixelToClipOffset;
flat out vec4 shapeColor;
void main() {
  gl_Position = vec4(position * pixelToClipScale + pixelToClipOffset, 0.0, 1.0);
  shapeColor = color;
}
)";

constexpr const char* kPolygonFragmentShader = R"(#version 330 core
flat in vec4 shapeColor;
out vec4 fragColor;
void main() {
  fragColor = shapeColor;
}
)";

// What the oval shaders share, written from render/oval_coverage.h ahead of
// each one's source: the grid, and the 12-vertex oval's vertices from
// kSmallOvalVertexTable, relative to the centre and with y down the screen
// (the table's y runs up), given the offsets x = (x0, x1, x2) and
// y = (y0, y1, y2).
std::string OvalShaderPrefix() {
  std::string prefix = "#version 330 core\n";
  prefix += "const int ovalSubpixels = " + std::to_string(kSubpixels) + ";\n";
  prefix += "const int ovalVertexCount = " + std::to_string(kSmallOvalVertices) + ";\n";
  prefix += "ivec2[ovalVertexCount] ovalVertices(ivec3 x, ivec3 y) {\n";
  prefix += "  return ivec2[ovalVertexCount](";
  // One offset as GLSL: sign * component, the y flipped.
  const auto term = [](std::int32_t sign, std::int32_t at, char axis) {
    if (sign == 0) return std::string("0");
    return std::string(sign < 0 ? "-" : "") + axis + "." + "xyz"[at];
  };
  const char* separator = "";
  for (const SmallOvalVertex& v : kSmallOvalVertexTable) {
    prefix += separator;
    prefix += "ivec2(" + term(v.xSign, v.xAt, 'x') + ", " + term(-v.ySign, v.yAt, 'y') + ")";
    separator = ", ";
  }
  prefix += ");\n}\n";
  return prefix;
}

// One oval: a point of `side` pixels about its centre, or, with `quads`,
// the same square as a strip of two triangles (drawn instanced, one
// instance per oval). The parts of the edge test that do not depend on the
// pixel are worked out here, once per oval: for edge k from vertex A to B,
// d = B - A, the pixel centre P (relative to the centre C) passes when
// d.y P.x - d.x P.y >= d.y A.x - d.x A.y + (0 if the edge covers its ties,
// else 1).
constexpr const char* kOvalVertexShader = R"(
layout(location = 0) in ivec2 centre;
layout(location = 1) in ivec3 offsetX;
layout(location = 2) in ivec3 offsetY;
layout(location = 3) in vec4 color;
layout(location = 4) in int side;
uniform vec2 pixelToClipScale;
uniform vec2 pixelToClipOffset;
uniform bool quads;
flat out ivec2 ovalCentre;
flat out ivec3 ovalX;
flat out ivec3 ovalY;
flat out int passAt[ovalVertexCount];
flat out vec4 ovalColor;
void main() {
  vec2 at = vec2(centre) / float(ovalSubpixels);
  if (quads) {
    at += (vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) - 0.5) * float(side);
  }
  gl_Position = vec4(at * pixelToClipScale + pixelToClipOffset, 0.0, 1.0);
  gl_PointSize = float(side);
  ivec2 v[ovalVertexCount] = ovalVertices(offsetX, offsetY);
  for (int k = 0; k < ovalVertexCount; ++k) {
    ivec2 a = v[k];
    ivec2 d = v[(k + 1) % ovalVertexCount] - a;
    bool coversTies = d.y > 0 || (d.y == 0 && d.x <= 0);
    passAt[k] = d.y * a.x - d.x * a.y + (coversTies ? 0 : 1);
  }
  ovalCentre = centre;
  ovalX = offsetX;
  ovalY = offsetY;
  ovalColor = color;
}
)";

// The coverage rule: the pixel centre against every edge, in grid steps
// relative to the oval's centre (y down the screen). The oval is symmetric
// about its centre, so edge k + n / 2 runs opposite to edge k: one d serves
// both.
constexpr const char* kOvalFragmentShader = R"(
flat in ivec2 ovalCentre;
flat in ivec3 ovalX;
flat in ivec3 ovalY;
flat in int passAt[ovalVertexCount];
flat in vec4 ovalColor;
uniform int canvasHeight;
out vec4 fragColor;
void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  ivec2 p = ivec2(pixel.x, canvasHeight - 1 - pixel.y) * ovalSubpixels + ovalSubpixels / 2 -
            ovalCentre;
  ivec2 v[ovalVertexCount] = ovalVertices(ovalX, ovalY);
  const int edgePairs = ovalVertexCount / 2;
  bool inside = true;
  for (int k = 0; k < edgePairs; ++k) {
    ivec2 d = v[k + 1] - v[k];
    int s = d.y * p.x - d.x * p.y;
    inside = inside && s >= passAt[k] && -s >= passAt[k + edgePairs];
  }
  if (!inside) discard;
  fragColor = ovalColor;
}
)";

struct GlObjects {
  bool ready = false;
  GLuint polygonProgram = 0;
  GLuint ovalProgram = 0;
  GLint quadsLocation = -1;
  GLuint polygonArray = 0;
  GLuint pointArray = 0;
  GLuint quadArray = 0;
  GLuint vertexBuffer = 0;
  GLuint indexBuffer = 0;
  GLuint ovalBuffer = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

GlObjects objects;

// The info log of a shader or a program, through the pair of queries for it
// (glGetShaderiv and glGetShaderInfoLog, or the program's).
template <typename GetInteger, typename GetLog>
std::string InfoLog(GLuint object, GetInteger getInteger, GetLog getLog) {
  GLint length = 0;
  getInteger(object, GL_INFO_LOG_LENGTH, &length);
  std::vector<GLchar> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
  getLog(object, static_cast<GLsizei>(log.size()), nullptr, log.data());
  return log.data();
}

GLuint CompileShader(GLenum type, const char* source, const char* what, std::string* error) {
  const GLuint shader = gl::CreateShader(type);
  gl::ShaderSource(shader, 1, &source, nullptr);
  gl::CompileShader(shader);
  GLint compiled = GL_FALSE;
  gl::GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled != GL_TRUE) {
    if (error) {
      *error = std::string("the ") + what + " shader does not compile: " +
               InfoLog(shader, gl::GetShaderiv, gl::GetShaderInfoLog);
    }
    gl::DeleteShader(shader);
    return 0;
  }
  return shader;
}

bool BuildProgram(const char* vertexSource, const char* fragmentSource, const char* what,
                  GLuint* program, std::string* error) {
  const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource, what, error);
  if (vertex == 0) return false;
  const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, what, error);
  if (fragment == 0) {
    gl::DeleteShader(vertex);
    return false;
  }
  *program = gl::CreateProgram();
  gl::AttachShader(*program, vertex);
  gl::AttachShader(*program, fragment);
  gl::LinkProgram(*program);
  // The program keeps what it needs; the shaders go once it is linked.
  gl::DeleteShader(vertex);
  gl::DeleteShader(fragment);
  GLint linked = GL_FALSE;
  gl::GetProgramiv(*program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    if (error) {
      *error = std::string("the ") + what + " program does not link: " +
               InfoLog(*program, gl::GetProgramiv, gl::GetProgramInfoLog);
    }
    return false;
  }
  return true;
}

// The uniforms that stay the same for the canvas's lifetime, set once in
// `program` (which is left in use). x: 0..width to -1..1; y: 0..height to
// 1..-1, the flip between canvas rows (top first) and GL rows (bottom first).
void SetCanvasUniforms(GLuint program, std::int32_t width, std::int32_t height) {
  gl::UseProgram(program);
  gl::Uniform2f(gl::GetUniformLocation(program, "pixelToClipScale"),
                2.0f / static_cast<float>(width), -2.0f / static_cast<float>(height));
  gl::Uniform2f(gl::GetUniformLocation(program, "pixelToClipOffset"), -1.0f, 1.0f);
}

// The oval attributes of instance `first` onwards in the bound array.
void OvalAttributes(std::size_t first) {
  const std::size_t base = first * sizeof(OvalInstance);
  auto at = [base](std::size_t offset) { return reinterpret_cast<const void*>(base + offset); };
  gl::VertexAttribIPointer(0, 2, GL_INT, sizeof(OvalInstance), at(offsetof(OvalInstance, centreX)));
  gl::VertexAttribIPointer(1, 3, GL_SHORT, sizeof(OvalInstance), at(offsetof(OvalInstance, offsetX)));
  gl::VertexAttribIPointer(2, 3, GL_SHORT, sizeof(OvalInstance), at(offsetof(OvalInstance, offsetY)));
  gl::VertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OvalInstance),
                          at(offsetof(OvalInstance, r)));
  gl::VertexAttribIPointer(4, 1, GL_UNSIGNED_BYTE, sizeof(OvalInstance),
                           at(offsetof(OvalInstance, side)));
}

// Sets every piece of GL state the draw depends on, whatever the canvas,
// the present or anyone else left bound, then draws the batch run by run.
void DrawBatchWithGl(const DrawBatch& batch) {
  if (!objects.ready) return;
  gl::BindFramebuffer(GL_FRAMEBUFFER, CanvasFramebuffer());
  gl::Viewport(0, 0, objects.width, objects.height);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_STENCIL_TEST);
  gl::Disable(GL_SCISSOR_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_PROGRAM_POINT_SIZE);
  gl::Enable(GL_BLEND);
  gl::BlendEquation(GL_FUNC_ADD);
  if (batch.blendMode() == kBlendAdditive) {
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE);
  } else {
    gl::BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }

  const auto vertices = batch.vertices();
  const auto indices = batch.indices();
  const auto ovals = batch.ovals();
  if (!vertices.empty()) {
    gl::BindBuffer(GL_ARRAY_BUFFER, objects.vertexBuffer);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertices.size_bytes()),
                      vertices.data());
    gl::BindVertexArray(objects.polygonArray);
    gl::BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indices.size_bytes()),
                      indices.data());
  }
  if (!ovals.empty()) {
    gl::BindBuffer(GL_ARRAY_BUFFER, objects.ovalBuffer);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ovals.size_bytes()),
                      ovals.data());
  }

  for (const Run& run : batch.runs()) {
    switch (run.kind) {
      case RunKind::kPolygons:
        gl::UseProgram(objects.polygonProgram);
        gl::BindVertexArray(objects.polygonArray);
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_SHORT,
                         reinterpret_cast<const void*>(run.first * sizeof(VertexIndex)));
        break;
      case RunKind::kOvalPoints:
        gl::UseProgram(objects.ovalProgram);
        gl::Uniform1i(objects.quadsLocation, 0);
        gl::BindVertexArray(objects.pointArray);
        gl::DrawArrays(GL_POINTS, static_cast<GLint>(run.first), static_cast<GLsizei>(run.count));
        break;
      case RunKind::kOvalQuads:
        gl::UseProgram(objects.ovalProgram);
        gl::Uniform1i(objects.quadsLocation, 1);
        gl::BindVertexArray(objects.quadArray);
        gl::BindBuffer(GL_ARRAY_BUFFER, objects.ovalBuffer);
        OvalAttributes(run.first);
        gl::DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(run.count));
        break;
    }
  }
  gl::BindVertexArray(0);
}

// The oval attributes of an array over the oval buffer: per vertex for
// points, per instance for quads.
void SetUpOvalArray(GLuint array, GLuint divisor) {
  gl::BindVertexArray(array);
  gl::BindBuffer(GL_ARRAY_BUFFER, objects.ovalBuffer);
  for (GLuint location = 0; location < 5; ++location) {
    gl::EnableVertexAttribArray(location);
    gl::VertexAttribDivisor(location, divisor);
  }
  OvalAttributes(0);
}

}  // namespace

bool InitDrawing(std::int32_t width, std::int32_t height, std::string* error) {
  ShutdownDrawing();
  if (width <= 0 || height <= 0) {
    if (error) *error = "the drawing area is empty";
    return false;
  }
  const std::string ovalPrefix = OvalShaderPrefix();
  if (!BuildProgram(kPolygonVertexShader, kPolygonFragmentShader, "polygon",
                    &objects.polygonProgram, error) ||
      !BuildProgram((ovalPrefix + kOvalVertexShader).c_str(),
                    (ovalPrefix + kOvalFragmentShader).c_str(), "oval", &objects.ovalProgram,
                    error)) {
    ShutdownDrawing();
    return false;
  }
  SetCanvasUniforms(objects.polygonProgram, width, height);
  SetCanvasUniforms(objects.ovalProgram, width, height);
  gl::Uniform1i(gl::GetUniformLocation(objects.ovalProgram, "canvasHeight"), height);
  objects.quadsLocation = gl::GetUniformLocation(objects.ovalProgram, "quads");
  gl::UseProgram(0);

  // Storage for a full batch, made once: reallocating it at every flush
  // costs a software rasteriser more than the drawing.
  gl::GenBuffers(1, &objects.vertexBuffer);
  gl::GenBuffers(1, &objects.indexBuffer);
  gl::GenBuffers(1, &objects.ovalBuffer);
  gl::GenVertexArrays(1, &objects.polygonArray);
  gl::GenVertexArrays(1, &objects.pointArray);
  gl::GenVertexArrays(1, &objects.quadArray);

  gl::BindVertexArray(objects.polygonArray);
  gl::BindBuffer(GL_ARRAY_BUFFER, objects.vertexBuffer);
  gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, objects.indexBuffer);
  constexpr auto kVertices = static_cast<GLsizeiptr>(DrawBatch::kVertexCapacity);
  gl::BufferData(GL_ARRAY_BUFFER, kVertices * static_cast<GLsizeiptr>(sizeof(Vertex)), nullptr,
                 GL_STREAM_DRAW);
  gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                 3 * kVertices * static_cast<GLsizeiptr>(sizeof(VertexIndex)), nullptr,
                 GL_STREAM_DRAW);
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, x)));
  gl::EnableVertexAttribArray(1);
  gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          reinterpret_cast<const void*>(offsetof(Vertex, r)));

  gl::BindBuffer(GL_ARRAY_BUFFER, objects.ovalBuffer);
  gl::BufferData(GL_ARRAY_BUFFER,
                 DrawBatch::kOvalCapacity * static_cast<GLsizeiptr>(sizeof(OvalInstance)),
                 nullptr, GL_STREAM_DRAW);
  SetUpOvalArray(objects.pointArray, 0);
  SetUpOvalArray(objects.quadArray, 1);
  gl::BindVertexArray(0);

  // The largest point the driver draws; a driver that does not say gets
  // quads for every oval.
  GLfloat pointSizes[2] = {1.0f, 1.0f};
  gl::GetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
  if (const GLenum status = gl::GetError(); status != GL_NO_ERROR) {
    if (error) *error = "GL error " + std::to_string(status) + " while setting up drawing";
    ShutdownDrawing();
    return false;
  }
  objects.width = width;
  objects.height = height;
  objects.ready = true;
  SetDrawTarget({width, height, pointSizes[1], DrawBatchWithGl});
  return true;
}

void ShutdownDrawing() {
  SetDrawTarget({});
  for (GLuint* array : {&objects.polygonArray, &objects.pointArray, &objects.quadArray}) {
    if (*array != 0) gl::DeleteVertexArrays(1, array);
  }
  for (GLuint* buffer : {&objects.vertexBuffer, &objects.indexBuffer, &objects.ovalBuffer}) {
    if (*buffer != 0) gl::DeleteBuffers(1, buffer);
  }
  if (objects.polygonProgram != 0) gl::DeleteProgram(objects.polygonProgram);
  if (objects.ovalProgram != 0) gl::DeleteProgram(objects.ovalProgram);
  objects = GlObjects{};
}

}  // namespace render
