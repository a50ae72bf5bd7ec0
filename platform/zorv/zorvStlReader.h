#ifndef ZORV_STLREADER_H
#define ZORV_STLREADER_H

// STL surfaces (ASCII or binary) read with VTK, coincident vertices merged,
// without the toolkit's surface type (the fuzzer builds it alone).

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

#include <string>

namespace zorv
{
// The triangles of the STL file at `path`; null for a file that cannot be
// read, is not STL or holds no triangles. Prints nothing.
vtkSmartPointer<vtkPolyData> ReadStlPolyData(const std::string& path);
}

#endif
