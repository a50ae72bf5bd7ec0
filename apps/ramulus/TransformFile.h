#ifndef RAMULUS_APP_TRANSFORMFILE_H
#define RAMULUS_APP_TRANSFORMFILE_H

#include <string>

// A 4 x 4 matrix in a text file: 16 finite numbers, row by row, separated by
// white space, nothing after them. Anything else is a UserError naming the
// file.
namespace TransformFile
{
void read(const std::string& path, double matrix[4][4]);
}

#endif
