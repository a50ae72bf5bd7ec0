#include "postprocessing/VesselIDRelabeling.h"

#include "postprocessing/IdToResectionStatusRelabelingRule.h"
#include "postprocessing/IdToSegmentRelabelingRule.h"
#include "postprocessing/IdToTypeRelabelingRule.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <typeinfo>
#include <vector>

namespace
{

// Relabels pixels[0 .. count) through a label table of one of this folder's
// rules. Ids below the table's size take their label from a 16-bit copy of
// it; any other id is handed to the rule, which reports it exactly as a call
// per voxel would.
void relabelThroughTable(std::uint16_t* pixels, std::uint32_t count, const std::vector<unsigned int>& table,
                         const AbstractRelabelingRule& rule)
{
  const std::size_t limit = table.size() < 65536 ? table.size() : 65536;
  std::vector<std::uint16_t> labels(limit);
  for (std::size_t id = 0; id < limit; ++id)
    labels[id] = static_cast<std::uint16_t>(table[id]);
  labels[0] = 0; // the background is never relabeled (the table has at least one entry)

  const std::uint16_t* lut = labels.data();
  for (std::uint32_t i = 0; i < count; ++i)
  {
    const std::uint16_t v = pixels[i];
    if (v < limit)
      pixels[i] = lut[v];
    else
    {
      const unsigned int id = v;
      pixels[i] = static_cast<std::uint16_t>(rule.getNewLabel(id));
    }
  }
}

void relabelThroughRule(std::uint16_t* pixels, std::uint32_t count, const AbstractRelabelingRule& rule)
{
  for (std::uint32_t i = 0; i < count; ++i)
  {
    const unsigned int id = pixels[i];
    if (id != 0)
      pixels[i] = static_cast<std::uint16_t>(rule.getNewLabel(id));
  }
}

} // namespace

// The label table of a rule of this folder, or null for any other rule,
// including a subclass that may answer differently from its table.
const std::vector<unsigned int>* VesselIDRelabeling::labelTableOf(const AbstractRelabelingRule& rule)
{
  const std::type_info& type = typeid(rule);
  if (type == typeid(IdToSegmentRelabelingRule))
    return &static_cast<const IdToSegmentRelabelingRule&>(rule).labelTable;
  if (type == typeid(IdToTypeRelabelingRule))
    return &static_cast<const IdToTypeRelabelingRule&>(rule).labelTable;
  if (type == typeid(IdToResectionStatusRelabelingRule))
    return &static_cast<const IdToResectionStatusRelabelingRule&>(rule).labelTable;
  return nullptr;
}

zorvIpPicDescriptor* VesselIDRelabeling::relabel(zorvIpPicDescriptor* pic, AbstractRelabelingRule* rule, bool copy)
{
  if (pic == nullptr || rule == nullptr)
    throw std::runtime_error("Error in VesselIDRelabeling::relabel(...): parameter == NULL!");
  if (pic->dim != 3)
    throw std::runtime_error("Error in VesselIDRelabeling::relabel(...): pic->dim!=3");
  if (pic->type != ZORV_PIC_UNSIGNED_INT || pic->bitsPerElement != 16)
    throw std::runtime_error("Error in VesselIDRelabeling::relabel(...): wrong datatype (!=zorvIpUInt2_t)");

  // An image whose byte size does not fit in 32 bits has a wrapped element
  // or byte count (and, if it was allocated by that count, a buffer shorter
  // than its extents say): refused rather than half relabeled or overrun.
  if (!_zorvIpPicCheckedSize(pic, nullptr))
    throw std::runtime_error("Error in VesselIDRelabeling::relabel(...): image too large (size beyond 32 bits)");

  const std::uint32_t count = _zorvIpPicElements(pic);
  // Pixels to relabel but nowhere to read them from: refused like a missing
  // image rather than read through a null pointer.
  if (count != 0 && pic->data == nullptr)
    throw std::runtime_error("Error in VesselIDRelabeling::relabel(...): parameter == NULL!");

  zorvIpPicDescriptor* result = pic;
  if (copy)
  {
    result = zorvIpPicClone(pic);
    if (result == nullptr)
      throw std::runtime_error("Error in VesselIDRelabeling::relabel(...): zorvIpPicClone failed!");
  }

  std::uint16_t* pixels = static_cast<std::uint16_t*>(result->data);
  try
  {
    if (count != 0)
    {
      const std::vector<unsigned int>* table = labelTableOf(*rule);
      if (table != nullptr && !table->empty())
        relabelThroughTable(pixels, count, *table, *rule);
      else
        relabelThroughRule(pixels, count, *rule);
    }
  }
  catch (...)
  {
    if (copy)
      zorvIpPicFree(result);
    throw;
  }
  return result;
}
