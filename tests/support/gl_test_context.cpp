/*
 * Creates, once per process, a hidden desktop OpenGL 3.3 core context on EGL's Mesa surfaceless
 * platform, then builds and resets the drawing canvas for pixel tests. The file-level Context
 * records whether creation was tried, whether it worked, why it failed, the renderer name and the
 * canvas size last built. AcquireGlCanvas runs MakeContext only on its first call and rebuilds the
 * canvas only when the size changes. Unless GRAVITY_ALLOW_ANY_GL=1, any renderer other than
 * llvmpipe is refused.
 */
#include "tests/support/gl_test_context.h"

#include <cstdlib>
#include <cstring>

#include "render/canvas.h"
#include "render/draw.h"
#include "render/draw_gl.h"
#include "render/gl.h"

#if GRAVITY_HAVE_EGL
#include <EGL/egl.h>
#include <EGL/eglext.h>
#endif

namespace test_support {
namespace {

// Only the exact value "1" counts, so "true", "yes" or "01" leave the option off.
bool EnvIsOne(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::strcmp(value, "1") == 0;
}

struct Context {
  bool tried = false;
  bool ok = false;
  std::string failure;  // why there is no context, once tried
  std::string renderer;
  int width = 0;
  int height = 0;
};

Context context;

#if GRAVITY_HAVE_EGL

void* LookUp(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

// The extension list is separated by spaces, so a hit must also be a whole word: searching
// "EGL_KHR_no_config" in "EGL_KHR_no_config_context" finds text followed by '_', rejects it and
// searches again from the next character.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == ' ' || at[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool MakeContext(std::string* failure) {
  const bool anyRenderer = EnvIsOne("GRAVITY_ALLOW_ANY_GL");
  if (!anyRenderer) {
    // Ask Mesa for its software rasteriser even where a GPU is present, so
    // a machine with one still gives the reference pixels. A value the
    // caller set on purpose is left alone.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("GALLIUM_DRIVER", "llvmpipe", 0);
  }

  // Querying EGL_NO_DISPLAY yields the client extensions, which must hold the surfaceless platform
  // before a display for it can be asked for.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    *failure = "EGL has no EGL_MESA_platform_surfaceless (is Mesa's libegl-mesa0 installed?)";
    return false;
  }
  auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (getPlatformDisplay == nullptr) {
    *failure = "EGL has no eglGetPlatformDisplayEXT";
    return false;
  }
  EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                          nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
    *failure = "cannot initialise the EGL surfaceless display";
    return false;
  }
  if (!eglBindAPI(EGL_OPENGL_API)) {
    *failure = "EGL cannot bind the desktop OpenGL API";
    return false;
  }
  const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!HasExtension(displayExtensions, "EGL_KHR_surfaceless_context")) {
    *failure = "EGL has no EGL_KHR_surfaceless_context";
    return false;
  }

  // The canvas is a framebuffer object, so the context needs no surface and
  // no particular config.
  EGLConfig config = EGL_NO_CONFIG_KHR;
  // Without EGL_KHR_no_config_context a real config is needed, so the first one supporting desktop
  // OpenGL is taken; a surface type of 0 demands no surface kind.
  if (!HasExtension(displayExtensions, "EGL_KHR_no_config_context")) {
    const EGLint wanted[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1) {
      *failure = "EGL offers no config for desktop OpenGL";
      return false;
    }
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                               EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK,
                               EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                               EGL_NONE};
  EGLContext glContext = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  if (glContext == EGL_NO_CONTEXT) {
    *failure = "EGL cannot create an OpenGL 3.3 core context";
    return false;
  }
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, glContext)) {
    *failure = "EGL cannot make the context current without a surface";
    return false;
  }
  // gl::Load reports the name of an entry point it could not find, and that name becomes the
  // failure text.
  if (const char* missing = gl::Load(LookUp)) {
    *failure = std::string("the GL context lacks ") + missing;
    return false;
  }
  const auto* name = reinterpret_cast<const char*>(gl::GetString(GL_RENDERER));
  context.renderer = name != nullptr ? name : "";
  // A substring match, so any renderer string containing "llvmpipe", version text included,
  // passes.
  if (!anyRenderer && context.renderer.find("llvmpipe") == std::string::npos) {
    *failure = "the renderer is \"" + context.renderer +
               "\", not Mesa llvmpipe; pixel results are only defined on llvmpipe "
               "(set GRAVITY_ALLOW_ANY_GL=1 to run on it anyway)";
    return false;
  }
  // The display and context live until the process ends.
  return true;
}

#else

bool MakeContext(std::string* failure) {
  *failure = "the tests were built without EGL (pkg-config found no egl)";
  return false;
}

#endif

}  // namespace

bool GlRequired() { return EnvIsOne("GRAVITY_REQUIRE_GL"); }

std::string GlRendererName() { return context.renderer; }

bool AcquireGlCanvas(int width, int height, std::string* reason) {
  // tried is set before the attempt, so a failure is made once and its message reused on every
  // later call, with no retry.
  if (!context.tried) {
    context.tried = true;
    context.ok = MakeContext(&context.failure);
  }
  if (!context.ok) {
    if (reason) *reason = context.failure;
    return false;
  }
  // context.width starts at 0, so the first successful call always builds the canvas; a failed
  // build resets the size to 0 so the next call tries again.
  if (width != context.width || height != context.height) {
    render::ShutdownDrawing();
    std::string error;
    if (!render::CreateCanvas(width, height, &error) ||
        !render::InitDrawing(width, height, &error)) {
      context.width = 0;
      context.height = 0;
      if (reason) *reason = "cannot set up the canvas: " + error;
      return false;
    }
    context.width = width;
    context.height = height;
  }
  // Flushing before the clear draws anything still queued from the previous test now, so it cannot
  // land on top of the freshly cleared canvas.
  render::ResetDrawState();
  render::Flush();
  render::ClearCanvas();
  return true;
}

std::vector<std::uint8_t> ReadPicture(int x, int y, int width, int height) {
  // Queued drawing is flushed first so the read-back sees everything drawn so far.
  render::Flush();
  return render::ReadCanvas(x, y, width, height);
}

}  // namespace test_support
