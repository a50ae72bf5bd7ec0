#ifndef RAMULUS_TOOLS_OFFSCREENPICTURE_H
#define RAMULUS_TOOLS_OFFSCREENPICTURE_H

#include <string>

class vtkRenderWindow;

// Renders `window` and saves what it shows (its back buffer, so an off-screen
// window works too) as a PNG file at `path`. False when the file cannot be
// written. The window needs a display to render on (Xvfb is enough).
bool saveWindowAsPng(vtkRenderWindow* window, const std::string& path);

#endif
