#ifndef RAMULUS_APP_LABELCOLOURS_H
#define RAMULUS_APP_LABELCOLOURS_H

#include <string>
#include <vector>

// Colour tables for the label volumes the tool writes (vessel ids, segments,
// resection status, masks), so that viewers show them coloured and named:
//   <stem>.ctbl          3D Slicer colour table: "# comment" lines, then one
//                        line "index name R G B A" per label (0..255 each;
//                        names without blanks)
//   <stem>.itksnap.txt   ITK-SNAP label description file: one line
//                        "IDX R G B A VIS MSH "LABEL"" per label (A from 0 to 1)
// where <stem> is the volume's path without its image extension. Label 0 is
// the transparent background in both.
struct Label
{
  unsigned value = 0;
  std::string name;
};

class LabelColours
{
public:
  // A distinct, stable colour for a label value (the same in every table).
  static void colour(unsigned value, int rgb[3]);

  static std::string slicerTable(const std::vector<Label>& labels);
  static std::string itksnapTable(const std::vector<Label>& labels);

  static std::string slicerPath(const std::string& volumePath);
  static std::string itksnapPath(const std::string& volumePath);
};

#endif
