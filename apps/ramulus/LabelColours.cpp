#include "LabelColours.h"

#include "ImageFile.h"

#include <cmath>
#include <sstream>

namespace
{
std::string stem(const std::string& volumePath)
{
  return volumePath.substr(0, volumePath.size() - ImageFile::extension(volumePath).size());
}

// Slicer reads a name up to the next blank.
std::string withoutBlanks(std::string name)
{
  for (char& c : name)
    if (c == ' ' || c == '\t')
      c = '_';
  return name;
}

std::string withoutQuotes(std::string name)
{
  for (char& c : name)
    if (c == '"')
      c = '\'';
  return name;
}
}

void LabelColours::colour(unsigned value, int rgb[3])
{
  // Hues a golden angle apart, three levels of brightness: neighbouring
  // labels (a vessel and its children, adjacent segments) differ clearly.
  const double hue = std::fmod(value * 137.50776405, 360.0) / 60.0;
  const double v = 1.0 - 0.2 * (value % 3);
  const double s = 0.75;
  const double c = v * s, x = c * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0)), m = v - c;
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(hue) % 6)
  {
  case 0: r = c, g = x; break;
  case 1: r = x, g = c; break;
  case 2: g = c, b = x; break;
  case 3: g = x, b = c; break;
  case 4: r = x, b = c; break;
  default: r = c, b = x; break;
  }
  rgb[0] = static_cast<int>(std::lround(255 * (r + m)));
  rgb[1] = static_cast<int>(std::lround(255 * (g + m)));
  rgb[2] = static_cast<int>(std::lround(255 * (b + m)));
}

std::string LabelColours::slicerTable(const std::vector<Label>& labels)
{
  std::ostringstream out;
  out << "# Colour table written by ramulus\n# " << labels.size() + 1 << " values\n";
  out << "0 background 0 0 0 0\n";
  for (const Label& label : labels)
  {
    if (label.value == 0)
      continue;
    int rgb[3];
    colour(label.value, rgb);
    out << label.value << ' ' << withoutBlanks(label.name) << ' ' << rgb[0] << ' ' << rgb[1] << ' ' << rgb[2]
        << " 255\n";
  }
  return out.str();
}

std::string LabelColours::itksnapTable(const std::vector<Label>& labels)
{
  std::ostringstream out;
  out << "################################################\n"
         "# ITK-SnAP Label Description File\n"
         "# File format:\n"
         "# IDX   -R-  -G-  -B-  -A--  VIS MSH  LABEL\n"
         "# Fields:\n"
         "#    IDX:   Zero-based index\n"
         "#    -R-:   Red color component (0..255)\n"
         "#    -G-:   Green color component (0..255)\n"
         "#    -B-:   Blue color component (0..255)\n"
         "#    -A-:   Label transparency (0.00 .. 1.00)\n"
         "#    VIS:   Label visibility (0 or 1)\n"
         "#    MSH:   Label mesh visibility (0 or 1)\n"
         "#  LABEL:   Label description\n"
         "################################################\n";
  out << "    0     0    0    0        0  0  0    \"Clear Label\"\n";
  for (const Label& label : labels)
  {
    if (label.value == 0)
      continue;
    int rgb[3];
    colour(label.value, rgb);
    out << "  " << label.value << "   " << rgb[0] << ' ' << rgb[1] << ' ' << rgb[2] << "        1  1  1    \""
        << withoutQuotes(label.name) << "\"\n";
  }
  return out.str();
}

std::string LabelColours::slicerPath(const std::string& volumePath)
{
  return stem(volumePath) + ".ctbl";
}

std::string LabelColours::itksnapPath(const std::string& volumePath)
{
  return stem(volumePath) + ".itksnap.txt";
}

