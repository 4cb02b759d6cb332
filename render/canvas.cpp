/*
 * Keeps one offscreen canvas: a texture of the given size attached to its own framebuffer, held
 * with its size in one file-level record. CreateCanvas throws away any earlier canvas, builds the
 * new one, and leaves it bound with the viewport covering it, so later drawing lands on it.
 * ClearCanvas, CopyCanvasToWindow and ReadCanvas each bind the canvas themselves, whatever was
 * bound before. DestroyCanvas resets the record to zeros.
 */
#include "render/canvas.h"

#include <algorithm>

#include "render/gl.h"

namespace render {
namespace {

// All zeros means no canvas exists; DestroyCanvas returns the record to this state.
struct Canvas {
  GLuint framebuffer = 0;
  GLuint texture = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

Canvas canvas;

}  // namespace

bool CreateCanvas(std::int32_t width, std::int32_t height, std::string* error) {
  // Without this, calling it a second time would leak the earlier texture and framebuffer.
  DestroyCanvas();
  gl::GenTextures(1, &canvas.texture);
  gl::BindTexture(GL_TEXTURE_2D, canvas.texture);
  // No pixel data is given, so the contents are undefined until the canvas is cleared or drawn on.
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  gl::GenFramebuffers(1, &canvas.framebuffer);
  gl::BindFramebuffer(GL_FRAMEBUFFER, canvas.framebuffer);
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, canvas.texture, 0);
  if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (error) *error = "the canvas framebuffer is incomplete";
    // This resets width and height to 0, so a failed canvas makes ReadCanvas return nothing.
    DestroyCanvas();
    return false;
  }
  canvas.width = width;
  canvas.height = height;
  gl::Viewport(0, 0, width, height);
  return true;
}

void DestroyCanvas() {
  if (canvas.framebuffer != 0) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::DeleteFramebuffers(1, &canvas.framebuffer);
  }
  if (canvas.texture != 0) gl::DeleteTextures(1, &canvas.texture);
  // Zeroed names make a second DestroyCanvas do nothing, and make CanvasFramebuffer return 0.
  canvas = Canvas{};
}

std::uint32_t CanvasFramebuffer() { return canvas.framebuffer; }

void ClearCanvas() {
  gl::BindFramebuffer(GL_FRAMEBUFFER, canvas.framebuffer);
  gl::ClearColor(0, 0, 0, 1);
  gl::Clear(GL_COLOR_BUFFER_BIT);
}

void CopyCanvasToWindow() {
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, canvas.framebuffer);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl::BlitFramebuffer(0, 0, canvas.width, canvas.height, 0, 0, canvas.width, canvas.height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // The canvas is rebound for both reading and drawing, so drawing after a present goes on the
  // canvas again.
  gl::BindFramebuffer(GL_FRAMEBUFFER, canvas.framebuffer);
}

std::vector<std::uint8_t> ReadCanvas(std::int32_t x, std::int32_t y, std::int32_t width,
                                     std::int32_t height) {
  // The rectangle must lie inside the canvas; the subtractions cannot
  // overflow once the sizes are known to be positive.
  if (width <= 0 || height <= 0 || x < 0 || y < 0 || x > canvas.width - width ||
      y > canvas.height - height) {
    return {};
  }
  // Converting to size_t before the multiply keeps width * height * 4 out of 32-bit overflow.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
  std::vector<std::uint8_t> upsideDown(rows.size());
  gl::BindFramebuffer(GL_FRAMEBUFFER, canvas.framebuffer);
  // Rows come back packed, width * 4 bytes each, which matches the stride used below.
  gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
  // GL counts rows from the bottom; the canvas counts them from the top.
  gl::ReadPixels(x, canvas.height - y - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                 upsideDown.data());
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  // With a canvas height of 100, y 10 and height 20, GL rows 70..89 are read. Buffer row 19 (GL
  // row 89) becomes output row 0, which is canvas row 10.
  for (std::int32_t row = 0; row < height; ++row) {
    const std::uint8_t* from = upsideDown.data() + stride * (height - 1 - row);
    std::copy(from, from + stride, rows.data() + stride * row);
  }
  return rows;
}

}  // namespace render
