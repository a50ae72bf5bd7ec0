#ifndef RAMULUS_APP_RELABELCOMMAND_H
#define RAMULUS_APP_RELABELCOMMAND_H

#include "Command.h"
#include "LabelColours.h"

#include <Ramulus/Ramulus.h>

#include <string>
#include <vector>

// `ramulus relabel`: maps a vessel-ID volume through the tree to liver
// segments, vessel types (type + 1) or resection states.
class RelabelCommand
{
public:
  // `ramulus relabel` on the tool's command line.
  static Command declare(CLI::App& tool);
  static void relabel(const std::string& ids, const std::string& tree, const std::string& by,
                      const std::string& out);

  // Relabels a 16-bit vessel-ID descriptor in place by the rule `by`
  // (segment, type or resection) and gives the labels it now holds with their
  // names; UserError for ids the forest does not have. The names are for
  // messages.
  static std::vector<Label> relabelInMemory(const std::vector<ArVesselTree>& trees, const std::string& by,
                                            zorvIpPicDescriptor* ids, const std::string& idsName,
                                            const std::string& treeName);
  // UsageError unless `by` is segment, type or resection.
  static void checkRule(const std::string& by);
};

#endif
