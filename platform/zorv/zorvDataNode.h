#ifndef ZORV_DATANODE_H
#define ZORV_DATANODE_H

// A display node: one data object plus its display properties (name,
// colour, opacity, visibility and free bool / float / string properties).
// The node holds a reference to its data. Every change of data or property
// raises an itk::ModifiedEvent, through which a data storage tells its
// listeners (and the host's render views) that the node changed.
//
// Property names used by the toolkit: "name" (string), "visible" (bool),
// "opacity" (float), "color" (three floats), "binary" (bool).

#include "zorvBaseData.h"

#include <array>
#include <map>
#include <string>
#include <variant>

namespace zorv
{

class DataNode : public itk::Object
{
public:
  using Self = DataNode;
  using Superclass = itk::Object;
  using Pointer = itk::SmartPointer<Self>;
  using ConstPointer = itk::SmartPointer<const Self>;
  itkNewMacro(Self);
  itkTypeMacro(DataNode, itk::Object);

  using Color = std::array<float, 3>;
  using PropertyValue = std::variant<bool, float, std::string, Color>;

  /// Attaches data (replacing earlier data; null detaches).
  void SetData(BaseData* data);
  BaseData* GetData() const { return m_Data.GetPointer(); }

  void SetName(const std::string& name) { SetStringProperty("name", name); }
  /// The "name" property, empty when unset.
  std::string GetName() const;

  void SetBoolProperty(const std::string& key, bool value) { SetProperty(key, value); }
  void SetFloatProperty(const std::string& key, float value) { SetProperty(key, value); }
  void SetStringProperty(const std::string& key, const std::string& value) { SetProperty(key, value); }
  void SetColor(float r, float g, float b) { SetProperty("color", Color{r, g, b}); }
  void SetOpacity(float opacity) { SetFloatProperty("opacity", opacity); }
  void SetVisibility(bool visible) { SetBoolProperty("visible", visible); }

  /// Each getter returns false (and leaves `value` alone) when the property
  /// is missing or of another type.
  bool GetBoolProperty(const std::string& key, bool& value) const;
  bool GetFloatProperty(const std::string& key, float& value) const;
  bool GetStringProperty(const std::string& key, std::string& value) const;
  bool GetColor(Color& color) const;
  bool GetOpacity(float& opacity) const { return GetFloatProperty("opacity", opacity); }
  /// The "visible" property; true when unset.
  bool IsVisible() const;

  bool HasProperty(const std::string& key) const { return m_Properties.count(key) != 0; }
  const std::map<std::string, PropertyValue>& GetProperties() const { return m_Properties; }

protected:
  DataNode() = default;
  ~DataNode() override = default;

private:
  void SetProperty(const std::string& key, PropertyValue value);

  BaseData::Pointer m_Data;
  std::map<std::string, PropertyValue> m_Properties;
};

} // namespace zorv

#endif
