#ifndef RAMULUS_APP_STAGEDOUTPUTS_H
#define RAMULUS_APP_STAGEDOUTPUTS_H

#include "LabelColours.h"
#include "OutputSet.h"
#include "TextFile.h"

#include <string>
#include <vector>

// The outputs of one command: each is written into its folder's staging
// area, and all appear under their final names together at commitAll(). A
// command that fails half-way leaves none of them behind (see OutputSet for
// the commit, the folder lock and what happens after a kill).
class StagedOutputs
{
public:
  // Checks before the work that the output can be written (OutputSet::expect).
  void expect(const std::string& finalPath, OutputSet::Kind kind = OutputSet::Kind::File)
  {
    m_set.expect(finalPath, kind);
  }

  // The path to write the file to.
  std::string add(const std::string& finalPath)
  {
    m_final.push_back(finalPath);
    return m_set.stage(finalPath);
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
    m_set.commit();
    written.insert(written.end(), m_final.begin(), m_final.end());
  }

private:
  OutputSet m_set;
  std::vector<std::string> m_final;
};

#endif
