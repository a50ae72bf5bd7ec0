#ifndef RAMULUS_MODEL_VESSELPROPERTIES_H
#define RAMULUS_MODEL_VESSELPROPERTIES_H

/// \file
/// \class VesselProperties
/// The attributes of one vessel. Only the vessel system (type) steers the
/// library (the samplers select by it, the relabeling maps it); the flags and
/// extraProperty are carried along uninterpreted. Virtual operations: the
/// destructor only.
class VesselProperties
{
public:
  /// Vessel system. Other values are stored and passed on unchanged, so the
  /// underlying type is fixed to int.
  enum NType : int
  {
    HEPA = 1,
    PORTA = 2
  };

  VesselProperties() = default;
  VesselProperties(const VesselProperties&) = default; ///< Member-wise copy.
  VesselProperties& operator=(const VesselProperties&) = default; ///< Member-wise assignment.
  virtual ~VesselProperties() = default;

  /// Compares the five attributes of the text format; extraProperty is left out.
  bool operator==(const VesselProperties& other) const
  {
    return firstFlag == other.firstFlag && secondFlag == other.secondFlag && segment == other.segment &&
           resectionStatus == other.resectionStatus && type == other.type;
  }
  bool operator!=(const VesselProperties& other) const { return !(*this == other); } ///< Not operator==.

  bool firstFlag = true;   ///< first flag of the text format
  bool secondFlag = false; ///< second flag of the text format
  int segment = 1;         ///< 1: not defined
  int resectionStatus = 1; ///< 1: not defined
  NType type = PORTA;      ///< vessel system
  int extraProperty = 0;   ///< carried along uninterpreted; not part of the text
};

#endif
