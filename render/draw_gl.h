// The drawing layer's GL side: shaders and buffers that draw the batch of
// render/draw.h into the canvas.
#pragma once

#include <cstdint>
#include <string>

namespace render {

// Creates the GL objects for a canvas of width x height pixels and makes
// them the drawing layer's target; a GL 3.3 core context must be current,
// gl::Load done and the canvas created. On failure returns false with the
// reason (a shader log, say) in *error.
bool InitDrawing(std::int32_t width, std::int32_t height, std::string* error);

// Drops what the batch holds, deletes the GL objects and leaves the layer
// without a target.
void ShutdownDrawing();

}  // namespace render
