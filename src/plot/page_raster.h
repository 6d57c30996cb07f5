// The page as PNG or PDF for word processors and LaTeX: the SVG document rendered by librsvg onto a
// cairo surface. Built only where the build finds librsvg and cairo; elsewhere the functions say
// that it is not built.
#pragma once

#include <string>
#include <string_view>

namespace terraquake::plot {

enum class RasterFormat {
  Png,  // twice the SVG's size in pixels (192 dpi for its 96 px to the inch)
  Pdf,  // one page of the SVG's size, 72 points to the SVG's 96 px
};

// Whether this build renders PNG and PDF.
bool rasterOutputBuilt();

// The file name ending of a format: ".png", ".pdf".
std::string_view rasterExtension(RasterFormat format);

// Renders the SVG document `svg` of `width` x `height` px into `out` as a whole file of `format`.
// Returns false with `error` set when librsvg cannot read the document or cairo cannot draw it, or
// when the build has no librsvg.
bool renderRaster(const std::string& svg, double width, double height, RasterFormat format,
                  std::string& out, std::string& error);

}  // namespace terraquake::plot
