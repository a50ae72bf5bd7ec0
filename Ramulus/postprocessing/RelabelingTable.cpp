#include "postprocessing/RelabelingTable.h"

#include <iostream>
#include <stdexcept>

unsigned int RelabelingTable::lookUp(const std::vector<unsigned int>& table, unsigned int id, const char* message)
{
  if (id >= table.size())
  {
    std::cout << "Range overflow: " << id << std::endl;
    throw std::runtime_error(message);
  }
  return table[id];
}
