#ifndef ZORV_RENDERINGMANAGER_H
#define ZORV_RENDERINGMANAGER_H

// The process-wide rendering manager. Its render views belong to the host:
// the host installs handlers; without handlers the calls only count (useful
// for a headless run and for tests).

#include "zorvBaseGeometry.h"

#include <functional>

namespace zorv
{

class RenderingManager
{
public:
  using InitializeViewsHandler = std::function<void(const BaseGeometry*)>;
  using UpdateHandler = std::function<void()>;

  static RenderingManager* GetInstance();

  /// Re-initialises the render views so that they show `geometry` (null:
  /// the views keep their geometry).
  void InitializeViews(const BaseGeometry* geometry);
  void RequestUpdateAll();

  /// Host hooks; an empty function removes the hook. Each returns the old one.
  InitializeViewsHandler SetInitializeViewsHandler(InitializeViewsHandler handler);
  UpdateHandler SetUpdateHandler(UpdateHandler handler);

  /// Number of InitializeViews calls and the bounds of the last geometry given.
  unsigned long GetInitializeViewsCount() const { return m_InitializeCount; }
  bool GetLastBounds(double bounds[6]) const;

private:
  RenderingManager() = default;

  InitializeViewsHandler m_InitializeViews;
  UpdateHandler m_Update;
  unsigned long m_InitializeCount = 0;
  bool m_HasLastBounds = false;
  double m_LastBounds[6] = {0, 0, 0, 0, 0, 0};
};

} // namespace zorv

#endif
