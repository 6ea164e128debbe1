#pragma once

// The composed view painted into a PNG file (quillet-cat --png). The header
// is free of Qt.

#include <string>

namespace quillet {

// Composes the message file ("-": standard input) with real fonts and paints
// the whole view into the PNG file out, width pixels wide (0: as wide as the
// view). Returns the exit status: 0, 1 when the composition ended in an error
// line (the picture is still written), 3 when the image cannot be written.
// Messages go to stderr after "quillet-cat: ".
int RenderPng(const std::string &file, const std::string &out, int width);

// The file manager's preview: the first screen of the view (its top, as high
// as three quarters of its width) scaled down to fit size x size pixels,
// into the PNG file out. The exit status as RenderPng's.
int RenderThumbnail(const std::string &file, const std::string &out, int size);

} // namespace quillet
