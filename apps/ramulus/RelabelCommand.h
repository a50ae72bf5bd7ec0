#ifndef RAMULUS_APP_RELABELCOMMAND_H
#define RAMULUS_APP_RELABELCOMMAND_H

#include <string>

// `ramulus relabel`: maps a vessel-ID volume through the tree to liver
// segments, vessel types (type + 1) or resection states.
class RelabelCommand
{
public:
  static const char* help();
  static int run(int argc, char** argv);
  static void relabel(const std::string& ids, const std::string& tree, const std::string& by,
                      const std::string& out);
};

#endif
