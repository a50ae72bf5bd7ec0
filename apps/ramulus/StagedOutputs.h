#ifndef RAMULUS_APP_STAGEDOUTPUTS_H
#define RAMULUS_APP_STAGEDOUTPUTS_H

#include "LabelColours.h"
#include "OutputFile.h"
#include "TextFile.h"

#include <memory>
#include <string>
#include <vector>

// The outputs of one command: each is written under its temporary name, and
// all appear under their final names together at commitAll(). A command that
// fails half-way leaves none of them behind.
class StagedOutputs
{
public:
  // The temporary path to write the file to.
  const std::string& add(const std::string& finalPath)
  {
    m_files.emplace_back(new OutputFile(finalPath));
    return m_files.back()->temporaryPath();
  }

  void addText(const std::string& finalPath, const std::string& text)
  {
    TextFile::writeTo(add(finalPath), finalPath, text);
  }

  // Both colour tables of a label volume.
  void addColourTables(const std::string& volumePath, const std::vector<Label>& labels)
  {
    addText(LabelColours::slicerPath(volumePath), LabelColours::slicerTable(labels));
    addText(LabelColours::itksnapPath(volumePath), LabelColours::itksnapTable(labels));
  }

  void commitAll(std::vector<std::string>& written)
  {
    for (auto& file : m_files)
    {
      file->commit();
      written.push_back(file->finalPath());
    }
  }

private:
  std::vector<std::unique_ptr<OutputFile>> m_files;
};

#endif
