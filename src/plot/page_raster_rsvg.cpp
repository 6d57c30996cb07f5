// PNG and PDF through librsvg and cairo.
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <string>
#include <string_view>

#include "plot/page_raster.h"

namespace terraquake::plot {

namespace {

// The PNG's pixels to one of the SVG's.
constexpr double kPngScale = 2;
// PDF points (1/72 in) to one SVG pixel (1/96 in).
constexpr double kPdfPointsPerPixel = 72.0 / 96.0;

// cairo's stream writer: appends to the std::string `closure`.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string cairoProblem(cairo_status_t status) {
  return cairo_status_to_string(status);
}

}  // namespace

bool rasterOutputBuilt() {
  return true;
}

bool renderRaster(const std::string& svg, double width, double height, RasterFormat format,
                  std::string& out, std::string& error) {
  GError* problem = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &problem);
  if (handle == nullptr) {
    error = std::string("librsvg cannot read the page: ") +
            (problem != nullptr ? problem->message : "unknown problem");
    if (problem != nullptr) g_error_free(problem);
    return false;
  }
  out.clear();
  cairo_surface_t* surface = nullptr;
  double scale = 1;
  if (format == RasterFormat::Png) {
    scale = kPngScale;
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(width * scale),
                                         static_cast<int>(height * scale));
  } else {
    scale = kPdfPointsPerPixel;
    surface =
        cairo_pdf_surface_create_for_stream(appendToString, &out, width * scale, height * scale);
  }
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, scale, scale);
  const RsvgRectangle viewport = {0, 0, width, height};
  const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &problem) != FALSE;
  cairo_destroy(cr);
  if (!drawn) {
    error = std::string("librsvg cannot draw the page: ") +
            (problem != nullptr ? problem->message : "unknown problem");
  }
  if (problem != nullptr) g_error_free(problem);
  if (drawn && format == RasterFormat::Png) {
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, appendToString, &out);
    if (status != CAIRO_STATUS_SUCCESS)
      error = "cairo cannot write the PNG: " + cairoProblem(status);
  }
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  if (error.empty() && status != CAIRO_STATUS_SUCCESS) error = "cairo: " + cairoProblem(status);
  cairo_surface_destroy(surface);
  g_object_unref(handle);
  return error.empty() && drawn;
}

std::string_view rasterExtension(RasterFormat format) {
  return format == RasterFormat::Png ? ".png" : ".pdf";
}

}  // namespace terraquake::plot

// Fontconfig and Pango, which librsvg sets its text with, keep their font lists until the process
// ends and never free them: not leaks of this program. The sanitizer build's leak checker is told
// so, and still reports every other leak.
#if defined(__SANITIZE_ADDRESS__)
#define TERRAQUAKE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERRAQUAKE_LEAK_CHECKED 1
#endif
#endif
#ifdef TERRAQUAKE_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpango-1.0.so\n"
         "leak:libpangoft2-1.0.so\n";
}
// Without the list of suppressions used on standard error at the end.
extern "C" const char* __lsan_default_options() {
  return "print_suppressions=0";
}
#endif
