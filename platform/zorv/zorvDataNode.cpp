#include "zorvDataNode.h"

namespace zorv
{

void DataNode::SetData(BaseData* data)
{
  m_Data = data;
  Modified();
}

std::string DataNode::GetName() const
{
  std::string name;
  GetStringProperty("name", name);
  return name;
}

void DataNode::SetProperty(const std::string& key, PropertyValue value)
{
  m_Properties[key] = std::move(value);
  Modified();
}

namespace
{
template <typename T>
bool getAs(const std::map<std::string, DataNode::PropertyValue>& properties, const std::string& key, T& value)
{
  const auto it = properties.find(key);
  if (it == properties.end())
    return false;
  const T* stored = std::get_if<T>(&it->second);
  if (!stored)
    return false;
  value = *stored;
  return true;
}
} // namespace

bool DataNode::GetBoolProperty(const std::string& key, bool& value) const
{
  return getAs(m_Properties, key, value);
}

bool DataNode::GetFloatProperty(const std::string& key, float& value) const
{
  return getAs(m_Properties, key, value);
}

bool DataNode::GetStringProperty(const std::string& key, std::string& value) const
{
  return getAs(m_Properties, key, value);
}

bool DataNode::GetColor(Color& color) const
{
  return getAs(m_Properties, "color", color);
}

bool DataNode::IsVisible() const
{
  bool visible = true;
  GetBoolProperty("visible", visible);
  return visible;
}

} // namespace zorv
