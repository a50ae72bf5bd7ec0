#include "zorvRenderingManager.h"

#include <algorithm>

namespace zorv
{

RenderingManager* RenderingManager::GetInstance()
{
  static RenderingManager instance;
  return &instance;
}

void RenderingManager::InitializeViews(const BaseGeometry* geometry)
{
  ++m_InitializeCount;
  if (geometry)
  {
    geometry->GetBounds(m_LastBounds);
    m_HasLastBounds = true;
  }
  if (m_InitializeViews)
    m_InitializeViews(geometry);
}

void RenderingManager::RequestUpdateAll()
{
  if (m_Update)
    m_Update();
}

RenderingManager::InitializeViewsHandler RenderingManager::SetInitializeViewsHandler(InitializeViewsHandler handler)
{
  std::swap(handler, m_InitializeViews);
  return handler;
}

RenderingManager::UpdateHandler RenderingManager::SetUpdateHandler(UpdateHandler handler)
{
  std::swap(handler, m_Update);
  return handler;
}

bool RenderingManager::GetLastBounds(double bounds[6]) const
{
  std::copy(m_LastBounds, m_LastBounds + 6, bounds);
  return m_HasLastBounds;
}

} // namespace zorv
