// The tool's image files on a phantom's 8-bit vessel segmentation and tissue
// mask, against the ITK reader and writer the tool used before, on the same
// data in the same run:
//   write: ITK's NIfTI writer (one gzip stream) vs ours (parallel gzip
//          members, level 6 on all cores and on one; level 1 on all cores);
//   read:  ITK's reader converting to float (as the tool read before) vs ours
//          in the stored 8-bit type, each on both files.
// Every file written is read back by both readers and compared voxel for
// voxel. Prints one tab-separated line per measurement:
//   volume  operation  best_seconds  file_bytes
// usage: bench_imagefile WORK_DIR SIZE REPEATS
#include "ImageFile.h"
#include "NiftiFile.h"

#include "VesselPhantom.h"

#include <itkImage.h>
#include <itkImageFileReader.h>
#include <itkImageFileWriter.h>

#include <CommandLine.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
double bestOf(int repeats, const std::function<void()>& work)
{
  double best = 1e300;
  for (int r = 0; r < repeats; ++r)
  {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

long long sizeOf(const std::string& path)
{
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? -1 : static_cast<long long>(size);
}

using Image = itk::Image<unsigned char, 3>;

void writeWithItk(const std::string& path, const ImageGeometry& g, const std::vector<std::uint8_t>& voxels)
{
  auto image = Image::New();
  Image::RegionType region;
  for (unsigned i = 0; i < 3; ++i)
    region.SetSize(i, g.size[i]);
  image->SetRegions(region);
  image->GetPixelContainer()->SetImportPointer(const_cast<std::uint8_t*>(voxels.data()), voxels.size(), false);
  auto writer = itk::ImageFileWriter<Image>::New();
  writer->SetFileName(path);
  writer->SetInput(image);
  writer->SetUseCompression(true);
  writer->Update();
}

bool itkReadsTheSame(const std::string& path, const std::vector<std::uint8_t>& voxels)
{
  auto reader = itk::ImageFileReader<itk::Image<float, 3>>::New();
  reader->SetFileName(path);
  reader->Update();
  const float* v = reader->GetOutput()->GetBufferPointer();
  for (std::size_t i = 0; i < voxels.size(); ++i)
    if (v[i] != static_cast<float>(voxels[i]))
      return false;
  return true;
}

bool weReadTheSame(const std::string& path, const std::vector<std::uint8_t>& voxels)
{
  ImageGeometry g;
  const VoxelBuffer buffer = ImageFile::readVoxelBuffer(path, g);
  return buffer.type() == VoxelBuffer::Type::UInt8 && buffer.count() == voxels.size() &&
         std::equal(voxels.begin(), voxels.end(), buffer.as<std::uint8_t>());
}
}

int main(int argc, char** argv)
{
  std::string work;
  unsigned size = 0;
  int repeats = 0;
  CLI::App app("Times the tool's image reading and writing against the ITK reader and writer.", "bench_imagefile");
  cmdline::configure(app);
  app.add_option("WORK_DIR", work, "folder for the images")->required();
  app.add_option("SIZE", size, "phantom extent in voxels per axis")->required()->check(cmdline::wholeNumber(8, 4096));
  app.add_option("REPEATS", repeats, "runs; the best time counts")->required()->check(cmdline::wholeNumber(1, 1000));
  int exitCode = 0;
  if (!cmdline::parse(app, argc, argv, exitCode))
    return exitCode;
  phantom::Parameters parameters;
  parameters.sizeX = parameters.sizeY = parameters.sizeZ = size;
  parameters.seed = 1;
  parameters.tissue = true;
  const phantom::Phantom p = phantom::generate(parameters);
  ImageGeometry g;
  g.size = {{size, size, size}};

  bool allSame = true;
  for (const auto& volume : {std::make_pair(std::string("vessels"), &p.vessels),
                             std::make_pair(std::string("tissue"), &p.tissue)})
  {
    const std::string& name = volume.first;
    const std::vector<std::uint8_t>& voxels = *volume.second;
    const std::string itkFile = work + "/" + name + "-itk.nii.gz";
    const std::string ourFile = work + "/" + name + "-ours.nii.gz";
    const std::string oneThread = work + "/" + name + "-ours-1thread.nii.gz";
    const std::string fast = work + "/" + name + "-ours-level1.nii.gz";
    auto line = [&](const std::string& operation, double seconds, const std::string& file) {
      std::cout << name << '\t' << operation << '\t' << seconds << '\t' << (file.empty() ? -1 : sizeOf(file))
                << std::endl;
    };
    line("write itk", bestOf(repeats, [&] { writeWithItk(itkFile, g, voxels); }), itkFile);
    line("write ours", bestOf(repeats, [&] { ImageFile::write(ourFile, g, voxels.data()); }), ourFile);
    line("write ours 1 thread",
         bestOf(repeats, [&] { NiftiFile::write(oneThread, g, NiftiFile::Type::UInt8, voxels.data(), 6, 1); }),
         oneThread);
    line("write ours level 1",
         bestOf(repeats, [&] { NiftiFile::write(fast, g, NiftiFile::Type::UInt8, voxels.data(), 1); }), fast);
    for (const std::string& file : {itkFile, ourFile})
    {
      const std::string which = file == itkFile ? "itk file" : "our file";
      line("read itk float, " + which, bestOf(repeats, [&] {
             auto reader = itk::ImageFileReader<itk::Image<float, 3>>::New();
             reader->SetFileName(file);
             reader->Update();
           }),
           "");
      line("read ours 8-bit, " + which, bestOf(repeats, [&] {
             ImageGeometry read;
             const VoxelBuffer buffer = ImageFile::readVoxelBuffer(file, read);
           }),
           "");
    }
    for (const std::string& file : {itkFile, ourFile, oneThread, fast})
    {
      const bool same = itkReadsTheSame(file, voxels) && weReadTheSame(file, voxels);
      allSame = allSame && same;
      if (!same)
        std::cerr << file << " does not read back\n";
    }
  }
  std::cout << "threads\t" << std::min(8u, std::thread::hardware_concurrency()) << "\t\t\n";
  std::cout << "all read back\t" << (allSame ? "yes" : "no") << "\t\t\n";
  return allSame ? 0 : 1;
}
